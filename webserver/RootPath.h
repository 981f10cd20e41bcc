#pragma once

#include <mutex>
#include <string>

// The one rule for what lies inside the web server's root. Every route asks it before it
// touches the disk, so that no spelling ("./", "%2e", doubled slashes, links) reaches another
// place than the one the rule decided on.
class RootPath
{
public:
    // Resolves `relative` (a decoded request path below the root, without its leading "/")
    // against `root` (ending in "/"). Writes, each into kTextSize bytes:
    //   full      - root + relative, as spelled;
    //   canonical - the path below the root's real path as the disk resolves it: "" for the root
    //               itself, an existing folder ends in "/", parts that do not exist keep their
    //               spelling without "." and empty segments (a missing root: all of it).
    // Returns 1 inside the root; 0 refused: an absolute path, a backslash, a ".." segment, a
    // link that leads out, or a result that does not fit. The root's real path is worked out
    // once per root text.
    [[nodiscard]] int resolve(const char *root, const char *relative, char *full, char *canonical);

    // "." and empty segments dropped; a trailing "/" kept. ".." is not looked at. kTextSize out.
    static void normalize(const char *relative, char *out);

private:
    std::mutex m_cacheMutex; // the workers resolve at the same time
    bool m_cached = false;
    std::string m_rootText; // the root whose real path m_realRoot holds, when m_cached
    std::string m_realRoot;
};
