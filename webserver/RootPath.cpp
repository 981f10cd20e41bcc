#include "webserver/RootPath.h"

#include "platform/PathBelow.h"
#include "webserver/CHelpers.h"
#include "webserver/HttpServer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

int isDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Follows a normalized path down from the root's real path one lstat a part: with no link on
// the way, where it leads is the root's real path and the parts as spelled. real gets the
// deepest part that exists, tail the rest; directory whether that part is a folder. 0 when a
// link or anything but a missing part is met: realpath has to decide.
int walkBelowRoot(const std::string &realRoot, const char *lexical, char *real, std::string &tail,
                  int &directory)
{
    std::string reached = realRoot;
    directory = 1;
    const char *p = lexical;
    while (*p) {
        const char *slash = strchr(p, '/');
        const size_t n = slash ? size_t(slash - p) : strlen(p);
        if (n == 0) {
            p = slash + 1;
            continue;
        }
        if (!directory)
            break; // a file with more below it: the rest is spelling, as realpath would leave it
        std::string next = reached;
        if (next.back() != '/')
            next += '/';
        next.append(p, n);
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            // Missing at the top may mean the root itself went away: realpath tells.
            if (errno != ENOENT || (reached == realRoot && lstat(realRoot.c_str(), &st) != 0))
                return 0;
            break;
        }
        if (S_ISLNK(st.st_mode))
            return 0;
        reached = next;
        directory = S_ISDIR(st.st_mode) ? 1 : 0;
        p += n;
    }
    tail = p;
    while (!tail.empty() && tail.back() == '/')
        tail.pop_back();
    if (!tail.empty())
        directory = -1;
    if (reached.size() >= PATH_MAX)
        return 0;
    memcpy(real, reached.c_str(), reached.size() + 1);
    return 1;
}

} // namespace

void RootPath::normalize(const char *relative, char *out)
{
    std::string joined;
    for (const char *segment = relative; segment && *segment;) {
        const char *slash = strchr(segment, '/');
        const size_t n = slash ? size_t(slash - segment) : strlen(segment);
        if (n != 0 && !(n == 1 && segment[0] == '.')) {
            if (!joined.empty())
                joined += '/';
            joined.append(segment, n);
        }
        segment = slash ? slash + 1 : nullptr;
    }
    const size_t length = strlen(relative);
    if (!joined.empty() && length > 0 && relative[length - 1] == '/')
        joined += '/';
    copyText(out, kTextSize, joined.c_str());
}

int RootPath::resolve(const char *root, const char *relative, char *full, char *canonical)
{
    full[0] = 0;
    canonical[0] = 0;
    // A backslash is no separator on this disk, but it is on the browser's: refused, not guessed.
    if (strchr(relative, '\\') || PathBelow::climbs(relative, false))
        return 0;
    const int n = snprintf(full, kTextSize, "%s%s", root, relative);
    if (n < 0 || n >= kTextSize) {
        full[0] = 0;
        return 0;
    }
    char lexical[kTextSize];
    normalize(relative, lexical);
    std::string realRoot;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (!m_cached || m_rootText != root) {
            char real[PATH_MAX];
            if (!root[0] || !realpath(root, real)) {
                // No root on disk yet: nothing below it exists, so nothing can lead out.
                m_cached = false;
                copyText(canonical, kTextSize, lexical);
                return 1;
            }
            m_cached = true;
            m_rootText = root;
            m_realRoot = real;
        }
        realRoot = m_realRoot;
    }
    // The deepest part that exists decides where the path leads; the rest keeps its spelling.
    std::string tail;
    char real[PATH_MAX];
    int knownDirectory = -1; // what the walk below saw of the last part that exists
    if (!walkBelowRoot(realRoot, lexical, real, tail, knownDirectory)) {
        std::string probe = realRoot + "/" + lexical;
        while (probe.size() > 1 && probe.back() == '/')
            probe.pop_back();
        tail.clear();
        knownDirectory = -1;
        while (!realpath(probe.c_str(), real)) {
            const size_t slash = probe.rfind('/');
            if (slash == std::string::npos || slash < realRoot.size())
                return 0; // the root itself went away meanwhile
            tail = probe.substr(slash + 1) + (tail.empty() ? "" : "/") + tail;
            probe.erase(slash);
        }
    }
    if (!PathBelow::isInside(real, realRoot))
        return 0;
    const size_t rootLength = realRoot.size();
    std::string below = real + rootLength;
    while (!below.empty() && below[0] == '/')
        below.erase(0, 1);
    if (!tail.empty()) {
        below += (below.empty() ? "" : "/") + tail;
        const size_t length = strlen(lexical);
        if (length > 0 && lexical[length - 1] == '/')
            below += '/';
    } else if (!below.empty() && (knownDirectory >= 0 ? knownDirectory == 1 : isDirectory(real))) {
        below += '/';
    }
    if (below.size() >= size_t(kTextSize))
        return 0;
    copyText(canonical, kTextSize, below.c_str());
    return 1;
}
