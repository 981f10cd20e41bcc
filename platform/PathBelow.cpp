/*
 * Keeps paths from outside from leaving a folder. split relies on climbs to reject absolute paths
 * and ".." paths before cleaning each part. isInside compares resolved absolute paths on part
 * boundaries. openFolder then walks the parts with openat, one level at a time, so no link is
 * followed on the way.
 */
#include "platform/PathBelow.h"

#include "platform/EntryName.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PathBelow {

namespace {

constexpr int kNewFolderMode = 0777; // the umask decides

bool isSeparator(char c, bool backslashes)
{
    return c == '/' || (backslashes && c == '\\');
}

// Calls take(part) for each part between separators, empty ones included.
template <typename Take>
void forEachPart(std::string_view path, bool backslashes, Take take)
{
    // Example: "a//b/" yields "a", "", "b" and "" in turn; the step at i == size flushes the last
    // part.
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i], backslashes)) {
            take(path.substr(start, i - start));
            start = i + 1;
        }
    }
}

} // namespace

bool climbs(std::string_view relative, bool backslashes)
{
    if (relative.empty())
        return false;
    // A leading separator means absolute; with backslashes a leading "\" counts too.
    if (isSeparator(relative[0], backslashes))
        return true;
    bool up = false;
    forEachPart(relative, backslashes, [&](std::string_view part) { up = up || part == ".."; });
    return up;
}

bool split(std::string_view relative, std::vector<std::string> &parts, bool *folder)
{
    parts.clear();
    // split always reads "\" as a separator, so "..\x" is rejected here just as "../x" is.
    if (climbs(relative))
        return false;
    forEachPart(relative, true, [&](std::string_view part) {
        // "a/./b" leaves only "a" and "b".
        if (part.empty() || part == ".")
            return;
        parts.push_back(EntryName::cleaned(part));
    });
    if (folder)
        *folder = !relative.empty() && isSeparator(relative.back(), true);
    return !parts.empty();
}

bool isInside(std::string_view path, std::string_view base)
{
    // "/data//" compares as "/data"; a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    if (base == "/")
        return !path.empty() && path[0] == '/';
    // The boundary check below keeps "/data2" from counting as inside "/data".
    if (path.substr(0, base.size()) != base)
        return false;
    return path.size() == base.size() || path[base.size()] == '/';
}

int openFolder(int root, const std::vector<std::string> &parts, size_t count, bool make)
{
    // Works on a duplicate so that root stays open for the caller; with count 0 that duplicate
    // itself is returned.
    UniqueFd current(::dup(root));
    for (size_t i = 0; i < count && i < parts.size() && current.valid(); ++i) {
        const char *part = parts[i].c_str();
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current.get(), part, kFlags);
        // With O_NOFOLLOW a link fails with an error other than ENOENT, so only a part that is
        // truly missing gets created.
        if (next < 0 && errno == ENOENT && make && ::mkdirat(current.get(), part, kNewFolderMode) == 0)
            next = ::openat(current.get(), part, kFlags);
        // A failed step leaves current invalid, and that ends the loop.
        current.reset(next);
    }
    return current.valid() ? current.release() : -1;
}

} // namespace PathBelow
