// DELETE, COPY and MOVE: whole trees, Destination kept to this server and inside the storage,
// links acted on themselves, locked folders left where their passwords are.
#include "webserver/DavServer.h"

#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "webserver/HttpFileServer.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/UniqueFd.h"
#include "webserver/WebPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Only a Destination starting with this prefix is read as an absolute URL; anything else must
// already be a path starting with /.
constexpr char kHttpPrefix[] = "http://";
constexpr char kDavDeleted[] = "dav delete";
constexpr char kDavLockedBelow[] = "dav: a locked folder lies inside";
constexpr long long kDefaultCopyChunk = 1 << 30;

// Copies only user. extended attributes, where dead properties live, using the l-calls so a link's
// own attributes are used. The list is NUL-separated, so i steps past each name and its
// terminator. If listing fails, the loop never runs and the result is 1. An unreadable value is
// skipped, while a failed set makes the result 0.
int copyProperties(const char *from, const char *to)
{
    char names[64 * 1024];
    const ssize_t length = llistxattr(from, names, sizeof names);
    for (ssize_t i = 0; i < length; i += ssize_t(strlen(names + i)) + 1) {
        if (strncmp(names + i, "user.", 5) != 0)
            continue;
        char value[64 * 1024];
        const ssize_t n = lgetxattr(from, names + i, value, sizeof value);
        if (n >= 0 && lsetxattr(to, names + i, value, size_t(n), 0) != 0)
            return 0;
    }
    return 1;
}

// O_EXCL refuses to write into an existing file, so callers pass a fresh name. If the source ends
// before the size fstat gave, copy_file_range returns 0 and the copy fails; EINTR is retried.
int copyFile(const char *from, const char *to)
{
    UniqueFd in(open(from, O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return 0;
    struct stat st;
    if (fstat(in.get(), &st) != 0)
        return 0;
    UniqueFd out(open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out.valid())
        return 0;
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = copy_file_range(in.get(), nullptr, out.get(), nullptr,
                                          size_t(std::min<off_t>(left, kDefaultCopyChunk)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        left -= n;
    }
    return copyProperties(from, to);
}

} // namespace

// lstat, not stat, so a dangling link left behind is still seen and removed. An entry already gone
// after deleteFile counts as removed; any error from remove_all gives 0.
int DavServer::removeTree(const std::string &full)
{
    // The page's delete first (a file's thumbnails and catalog entry go with it), then
    // whatever a folder still holds; links are removed, never followed.
    m_server.deleteFile(full.c_str());
    struct stat st;
    if (lstat(full.c_str(), &st) != 0)
        return 1;
    std::error_code error;
    std::filesystem::remove_all(full, error);
    return error ? 0 : 1;
}

// When deleteTarget returns false the result is empty, and every caller answers that with 403.
std::string DavServer::entryOf(const Target &target)
{
    char where[kTextSize];
    return m_server.deleteTarget(target.folder.c_str(), target.name.c_str(), target.ext.c_str(), where) ? where : "";
}

// Checks run in this order: an entry to act on (403), then existence by lstat so a dangling link
// can still be deleted (404). Next come locks on the entry, its parent and below, then no
// password-locked folder inside (403). DAV locks at and below the key are dropped only after
// removal succeeds.
void DavServer::remove(int socket, const Target &target)
{
    const std::string entry = entryOf(target);
    const char *where = entry.c_str();
    if (entry.empty()) {
        answer(socket, 403, "Forbidden");
        return;
    }
    struct stat st;
    if (lstat(where, &st) != 0) {
        answer(socket, 404, "Not Found");
        return;
    }
    if (!writeAllowed(socket, target, 1, 1))
        return;
    if (m_server.holdsLockedFolder(where)) {
        m_server.log(socket, kDavLockedBelow);
        answer(socket, 403, "Forbidden");
        return;
    }
    if (!removeTree(where)) {
        answer(socket, 500, "Internal Server Error");
        return;
    }
    m_locks.forgetBelow(target.key);
    m_server.logPair(socket, kDavDeleted, where);
    // The posted name joins name and extension (photo + .jpg gives photo.jpg) as a heap copy that
    // outlives this call.
    if (m_server.notify == 1)
        postServerMsg(kMsgFileDeleted, strdup((target.name + target.ext).c_str()));
    answer(socket, 204, "No Content");
}

// An absolute Destination keeps only its path, and only when its authority equals Host (case
// ignored) and is the server's own name; otherwise 502. The path must start with / and fit
// kTextSize. It loses any query or fragment, then is decoded and resolved. The result is 1 only
// when checkPasswords allows.
int DavServer::destinationOf(int socket, Target &out)
{
    std::string destination = header("Destination");
    if (destination.rfind(kHttpPrefix, 0) == 0) {
        // Only this server: the authority the request was sent to.
        const size_t slash = destination.find('/', strlen(kHttpPrefix));
        const std::string authority = destination.substr(strlen(kHttpPrefix), slash == std::string::npos ? std::string::npos : slash - strlen(kHttpPrefix));
        const std::string host = header("Host");
        if (strcasecmp(authority.c_str(), host.c_str()) != 0 || !HttpServer::isOwnHostName(authority.c_str())) {
            answer(socket, 502, "Bad Gateway");
            return 0;
        }
        destination = slash == std::string::npos ? "/" : destination.substr(slash);
    }
    if (destination.empty() || destination[0] != '/' || destination.size() >= size_t(kTextSize)) {
        answer(socket, 400, "Bad Request");
        return 0;
    }
    const size_t query = destination.find_first_of("?#");
    if (query != std::string::npos)
        destination.resize(query);
    char decoded[kTextSize];
    if (!HttpServer::urlDecode(decoded, destination.c_str())) {
        answer(socket, 400, "Bad Request");
        return 0;
    }
    // decoded + 1 skips the leading /. A path resolving outside the storage, or hasReservedSegment
    // on the asked or resolved form, answers 403.
    if (!resolve(decoded + 1, out) || hasReservedSegment(out.path.c_str()) || hasReservedSegment(out.canonical.c_str())) {
        answer(socket, 403, "Forbidden");
        return 0;
    }
    return checkPasswords(socket, out.canonical.c_str()) == kAccessAllow;
}

// A link is recreated with the same text and never followed. A folder gets its properties, then
// its entries unless depth is 0. Entries isOwnEntry marks are skipped, and depth passes down
// unchanged, so 1 copies the whole tree. The first failure returns 0 and leaves partial work for
// the caller.
int DavServer::copyTree(const std::string &from, const std::string &to, int depth)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode)) {
        char link[kTextSize];
        // One byte is kept back because readlink does not terminate its text.
        const ssize_t n = readlink(from.c_str(), link, sizeof link - 1);
        if (n < 0)
            return 0;
        link[n] = 0;
        return symlink(link, to.c_str()) == 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        // Written beside under a hidden name, named when whole.
        const std::string temporary = temporaryBeside(to);
        if (!copyFile(from.c_str(), temporary.c_str()) || rename(temporary.c_str(), to.c_str()) != 0) {
            unlink(temporary.c_str());
            return 0;
        }
        return 1;
    }
    if (mkdir(to.c_str(), 0755) != 0 || !copyProperties(from.c_str(), to.c_str()))
        return 0;
    if (depth == 0)
        return 1;
    for (const FolderListing::Entry &entry : FolderListing::entries(from.c_str())) {
        if (EntryName::isOwnEntry(entry.name, true))
            continue;
        if (!copyTree(from + "/" + entry.name, to + "/" + entry.name, depth))
            return 0;
    }
    return 1;
}

void DavServer::copyOrMove(int socket, const Target &target, int move)
{
    // Order: source (404), Depth and Overwrite (400), Destination, loops and root (403),
    // destination parent (409), name and locks, password-locked folders (403), then replacing what
    // exists.
    struct stat st;
    if (target.key.empty() && move) {
        answer(socket, 403, "Forbidden");
        return;
    }
    // A move takes a link itself; a copy copies what it leads to.
    const std::string source = move ? entryOf(target) : m_server.rootPath + target.key;
    if (source.empty() || lstat(source.c_str(), &st) != 0) {
        answer(socket, 404, "Not Found");
        return;
    }
    const std::string depthText = header("Depth");
    // An absent Depth or infinity means the whole tree. Depth 0 is accepted only for COPY, so a
    // MOVE with 0, like any Depth 1, gets 400.
    int depth = 1; // infinity
    if (depthText == "0" && !move)
        depth = 0;
    else if (!depthText.empty() && strcasecmp(depthText.c_str(), "infinity") != 0) {
        answer(socket, 400, "Bad Request");
        return;
    }
    const std::string overwrite = header("Overwrite");
    // An absent Overwrite acts as T; only F later refuses an existing destination.
    if (!overwrite.empty() && overwrite != "T" && overwrite != "F") {
        answer(socket, 400, "Bad Request");
        return;
    }
    Target destination;
    if (!destinationOf(socket, destination))
        return;
    // Refused: the same entry, the root as destination, and a folder into itself or below it. For
    // example, key a with destination a/b matches the prefix a/, while ab does not.
    if (destination.key == target.key || destination.key.empty() ||
        (S_ISDIR(st.st_mode) && destination.key.rfind(target.key + "/", 0) == 0 && !target.key.empty()) ||
        (S_ISDIR(st.st_mode) && target.key.empty())) {
        answer(socket, 403, "Forbidden");
        return;
    }
    // Destination a/b/c needs a/b to be a folder already, else 409.
    if (!isFolder(m_server.rootPath + parentKey(destination.key))) {
        answer(socket, 409, "Conflict");
        return;
    }
    // A MOVE also needs the source's locks submitted, since the source disappears.
    if (!acceptableName(socket, destination) || !writeAllowed(socket, destination, 1, 1) ||
        (move && !writeAllowed(socket, target, 1, 1)))
        return;
    // A locked folder keeps its password where it is: it is neither moved nor copied.
    char password[kTextSize];
    m_server.folderPassword(target.canonical.c_str(), password);
    if (password[0] || m_server.holdsLockedFolder(source.c_str())) {
        m_server.log(socket, kDavLockedBelow);
        answer(socket, 403, "Forbidden");
        return;
    }
    const std::string to = entryOf(destination); // a link there is replaced, not what it leads to
    if (to.empty()) {
        answer(socket, 403, "Forbidden");
        return;
    }
    struct stat existing;
    // lstat, so a dangling link at the destination counts as existing. With Overwrite F the answer
    // is 412; otherwise the old entry and its DAV locks go before writing, giving 204 rather than
    // 201.
    const int existed = lstat(to.c_str(), &existing) == 0;
    if (existed) {
        if (overwrite == "F") {
            answer(socket, 412, "Precondition Failed");
            return;
        }
        if (m_server.holdsLockedFolder(to.c_str()) || !removeTree(to)) {
            answer(socket, 403, "Forbidden");
            return;
        }
        m_locks.forgetBelow(destination.key);
    }
    int done;
    if (move) {
        done = rename(source.c_str(), to.c_str()) == 0;
        if (done)
            m_locks.forgetBelow(target.key);
    } else {
        done = copyTree(source, to, depth);
        if (!done)
            (void)removeTree(to); // nothing half copied stays
    }
    if (!done) {
        // No space left gives 507; any other failure gives 500.
        answer(socket, errno == ENOSPC ? 507 : 500, errno == ENOSPC ? "Insufficient Storage" : "Internal Server Error");
        return;
    }
    m_server.logPair(socket, move ? "dav move" : "dav copy", to.c_str());
    if (existed)
        answer(socket, 204, "No Content");
    else
        answer(socket, 201, "Created", "Location: " + hrefOf(destination, S_ISDIR(st.st_mode)) + "\r\n");
}
