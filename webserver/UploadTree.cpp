// Folders dropped on the multiple-file page or picked with the browser's folder picker: each file
// comes with the folder of the tree it belongs in, and that folder is made below the folder the
// page was opened in. The page makes the tree's top first (act=mkdir, at a free name) and sends
// every later file of it into the name it got back.
#include "webserver/HttpFileServer.h"

#include "platform/PathBelow.h"
#include "platform/UniqueFd.h"
#include "platform/Utf8.h"
#include "webserver/WebPaths.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

constexpr char kBadTreeMessage[] = "The folder path is not valid.";
constexpr char kLongTreeMessage[] = "The folder path is too long.";
constexpr char kReservedTreeMessage[] = "Marlow keeps its own data under a name on this path.";
constexpr char kLockedTreeMessage[] = "A folder on this path is locked. Unlock it first.";
constexpr char kTreeNotMadeMessage[] = "The folder could not be made: a file or a link is in its way.";
constexpr char kTreeFolderMade[] = "tree folder";

} // namespace

int HttpFileServer::treeFolder(int socket, const char *folder, int make, std::string &out)
{
    out.clear();
    char value[kTextSize];
    getHeaderLine(value, kTreeFolderHeader);
    if (!value[0])
        return 1;
    char decoded[kTextSize];
    std::vector<std::string> parts;
    if (!urlDecode(decoded, value) || !isValidUtf8(decoded)) {
        refuse(socket, 400, "Bad_Request", kBadTreeMessage);
        return 0;
    }
    // Marlow's own entries are refused as a file of that name is; any other part is cleaned.
    if (hasReservedSegment(decoded)) {
        refuse(socket, 403, "Forbidden", kReservedTreeMessage);
        return 0;
    }
    if (!PathBelow::split(decoded, parts)) {
        refuse(socket, 400, "Bad_Request", kBadTreeMessage);
        return 0;
    }
    char full[kTextSize];
    char canonical[kTextSize];
    if (!resolvePath(folder, full, canonical)) {
        refuse(socket, 403, "Forbidden");
        return 0;
    }
    std::string below = canonical;
    if (!below.empty() && below.back() != '/')
        below += '/';
    for (const std::string &part : parts)
        below += part + '/';
    if (strlen(rootPath) + below.size() >= size_t(kTextSize)) {
        refuse(socket, 400, "Bad_Request", kLongTreeMessage);
        return 0;
    }
    // The addressed folder passed the lock check; every folder below it on the way is asked
    // too, before anything is made there.
    if (isBehindLock(below.c_str()) || isClosedToClient(below.c_str())) {
        logPair(socket, "locked", below.c_str());
        refuse(socket, 403, "Forbidden", kLockedTreeMessage);
        return 0;
    }
    if (make) {
        // One part a step from the addressed folder, never through a link.
        UniqueFd base(open(full, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        UniqueFd made(base.valid() ? PathBelow::openFolder(base.get(), parts, parts.size(), true) : -1);
        if (!made.valid()) {
            refuse(socket, 409, "Conflict", kTreeNotMadeMessage);
            return 0;
        }
        logPair(socket, kTreeFolderMade, below.c_str());
    }
    char reached[kTextSize];
    char reachedCanonical[kTextSize];
    if (!resolvePath(below.c_str(), reached, reachedCanonical) || hasReservedSegment(reachedCanonical)) {
        refuse(socket, 403, "Forbidden");
        return 0;
    }
    out = below;
    return 1;
}

const char *HttpFileServer::uploadFolder(const char *folder)
{
    return uploadState().tree.empty() ? folder : uploadState().tree.c_str();
}
