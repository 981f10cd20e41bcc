// The name and path rules on texts the input chooses: the one rule for a name from outside and
// for a path below a folder, splitting, shortening by characters and by bytes, free names,
// reserved names and the root rule.
#include "FuzzHome.h"

#include "platform/EntryName.h"
#include "platform/PathBelow.h"
#include "platform/Utf8.h"
#include "webserver/HttpServer.h"
#include "webserver/RootPath.h"
#include "webserver/WebPaths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        abort();
}

std::string cut(std::string text, size_t max)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text.substr(0, max);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string root = [] {
        const std::string r = fuzzHome() + "/names/";
        std::filesystem::create_directories(r + "sub");
        for (const char *name : {"a.txt", "a 1.txt", "b", "sub/c.jpg"})
            std::ofstream(r + name) << "x";
        return r;
    }();
    FuzzInput input(data, size);
    const int count = input.byte();
    const int maxBytes = 1 + input.byte();
    const std::string text = cut(input.rest(), kTextSize - 1);

    char folder[kTextSize], name[kTextSize], ext[kTextSize];
    splitPath(text.c_str(), folder, name, ext);
    require(std::string(folder) + name + ext == text);

    char buffer[kTextSize];
    memcpy(buffer, text.c_str(), text.size() + 1);
    cutToChars(buffer, count);
    require(strlen(buffer) <= text.size() || strlen(buffer) <= size_t(count) * 4 + 3);

    const std::string bare = cut(std::string(name) + ext, kTextSize - 1);
    const std::string fitted = EntryName::fitted(bare, size_t(maxBytes));
    require(fitted.size() <= size_t(maxBytes));
    if (isValidUtf8(bare.c_str()))
        require(isValidUtf8(fitted.c_str()));

    // The one name rule, on the raw input, zero bytes and all: what it cleans is always one
    // acceptable entry, and an acceptable name is left as it is.
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const std::string cleaned = EntryName::cleaned(raw);
    require(cleaned.empty() || EntryName::check(cleaned) == EntryName::Fault::None);
    require(cleaned.find('/') == std::string::npos && cleaned.find('\0') == std::string::npos);
    if (EntryName::check(raw) == EntryName::Fault::None)
        require(cleaned == raw);
    std::vector<std::string> parts;
    if (PathBelow::split(raw, parts)) {
        require(!PathBelow::climbs(raw));
        for (const std::string &part : parts)
            require(EntryName::check(part) == EntryName::Fault::None);
    }
    (void)EntryName::isOwnEntry(bare, true);
    (void)hasReservedSegment(text.c_str());

    char lexical[kTextSize];
    RootPath::normalize(text.c_str(), lexical);
    RootPath rule;
    char full[kTextSize], canonical[kTextSize];
    if (rule.resolve(root.c_str(), text.c_str(), full, canonical)) {
        for (const char *p = canonical; (p = strstr(p, "..")); p += 2)
            require(!((p == canonical || p[-1] == '/') && (p[2] == 0 || p[2] == '/')));
        require(canonical[0] != '/');
    }

    char decoded[kTextSize];
    (void)HttpServer::urlDecode(decoded, text.c_str());

    if (!bare.empty() && !strchr(bare.c_str(), '/') && bare.size() < 200) {
        char free[kTextSize];
        snprintf(free, sizeof free, "%s%s", root.c_str(), bare.c_str());
        uniqueName(free);
        struct stat st;
        require(lstat(free, &st) != 0);
    }
    return 0;
}
