/*
 * Handles the WebDAV requests of the file server. serve decides from the method and headers
 * whether a request is DAV's, admit runs it through the server's own preparation and admission,
 * resolve turns it into a Target (full disk path, key without trailing slash, split name), and
 * dispatch hands it to one handler per method. Every answer goes out through answer, which adds
 * queued extra headers, Content-Length and Connection: close, and turns keep-alive off. Bodies are
 * either read whole into memory (readBody) or streamed into a descriptor, after startBody has sent
 * any 100 Continue and reset the connection's rate fields.
 */
#include "webserver/DavServer.h"

#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "webserver/CHelpers.h"
#include "webserver/HttpFileServer.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/UniqueFd.h"
#include "webserver/WebPaths.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Methods this class always takes; GET and HEAD are taken only under the conditions checked in
// isDavRequest.
const char *const kDavMethods[] = {"OPTIONS", "PROPFIND", "PROPPATCH", "MKCOL", "PUT",
                                   "DELETE",  "COPY",     "MOVE",      "LOCK",  "UNLOCK"};
// A whole header line with its CRLF, sent by OPTIONS and with 405 answers.
constexpr char kAllow[] = "Allow: OPTIONS, GET, HEAD, POST, PUT, DELETE, PROPFIND, PROPPATCH, MKCOL, COPY, MOVE, "
                          "LOCK, UNLOCK\r\n";
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr char kBasicPrefix[] = "Basic ";
// The realm names the locked folder, after checkPasswords has replaced quotes, backslashes and
// control bytes with '_'.
constexpr char kRealmFormat[] = "WWW-Authenticate: Basic realm=\"Marlow /%s\", charset=\"UTF-8\"\r\n";
constexpr char kProcFdFormat[] = "/proc/self/fd/%d";
// Prefix, tag, process id and counter: the counter keeps names apart within one process and the
// pid keeps them apart between processes.
constexpr char kTempFormat[] = "%s%s%d-%u";
constexpr char kPasswordWait[] = "password wait";
constexpr char kLockedFolder[] = "locked";
constexpr size_t kOneSendMax = 256 * 1024; // answers up to this size go out with their head

// Atomic, so uploads handled at the same time never get the same number; as an unsigned value it
// wraps around after 2^32 names.
unsigned nextTemporary()
{
    static std::atomic<unsigned> counter{0};
    return counter.fetch_add(1);
}

} // namespace

// Returns the key of the enclosing folder: "a/b/c" gives "a/b", and a top-level "c" gives the
// root's empty key.
std::string DavServer::parentKey(const std::string &key)
{
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Follows symbolic links; a missing path is simply not a folder.
int DavServer::isFolder(const std::string &full)
{
    struct stat st;
    return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary name lies in the same folder as full, so the later rename stays on one file system
// and replaces the target in one step.
std::string DavServer::temporaryBeside(const std::string &full)
{
    const size_t slash = full.rfind('/');
    char name[kTextSize];
    snprintf(name, sizeof name, kTempFormat, kUploadTempPrefix, "dav-", int(getpid()), nextTemporary());
    return full.substr(0, slash + 1) + name;
}

DavServer::DavServer(HttpFileServer &server) : m_server(server) {}

// --- which requests ---

int DavServer::isDavRequest(const char *method)
{
    // Any listed DAV method is taken; GET and HEAD go on to the checks below, and every other
    // method stays with the page.
    for (const char *dav : kDavMethods) {
        if (strcmp(method, dav) == 0)
            return 1;
    }
    const int head = strcmp(method, kMethodHead) == 0;
    if (!head && strcmp(method, kMethodGet) != 0)
        return 0;
    // A GET stays the page's unless a mounting client asks what no page asks. A HEAD of a
    // stored file is a client's, which wants its validators.
    char target[kTextSize];
    // The request target is the second word of the request line, copied and cut at the next space.
    snprintf(target, sizeof target, "%s", strchr(HttpServer::rq().headers[0], ' ') + 1);
    if (char *space = strchr(target, ' '))
        *space = 0;
    // A target with a query string always stays with the page.
    if (strchr(target, '?'))
        return 0;
    const int davHeaders = !header("Range").empty() || !header("If-Range").empty() ||
                           header("Authorization").rfind(kBasicPrefix, 0) == 0;
    // A plain GET without Range, If-Range or Basic authorization is left to the page, while a HEAD
    // goes on regardless.
    if (!head && !davHeaders)
        return 0;
    char decoded[kTextSize];
    // Paths that fail to decode, or that start with kResourceFolder after the leading slash, stay
    // with the page.
    if (!HttpServer::urlDecode(decoded, target) || strncmp(decoded + 1, kResourceFolder, strlen(kResourceFolder)) == 0)
        return 0;
    Target probe;
    struct stat st;
    // Taken only when the path resolves to an existing regular file, so a GET of a folder never
    // comes here.
    return resolve(decoded + 1, probe) && stat(probe.full.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

// Returns 0 to leave the request to the page, and 1 once it is taken, whether or not admission
// lets it through; the request is marked as DAV's before admission runs.
int DavServer::serve(int socket, const char *method)
{
    if (!isDavRequest(method))
        return 0;
    HttpServer::rq().davRequest = 1;
    Target target;
    if (admit(socket, method, target))
        dispatch(socket, method, target);
    return 1;
}

// Runs the same target preparation, logging and path admission as the page's requests before
// anything touches the disk; path is the prepared form that resolve then works from.
int DavServer::admit(int socket, const char *method, Target &target)
{
    char requested[kTextSize];
    snprintf(requested, sizeof requested, "%s", strchr(HttpServer::rq().headers[0], ' ') + 1);
    if (char *space = strchr(requested, ' '))
        *space = 0;
    char path[kTextSize];
    if (!m_server.prepareTarget(socket, requested, 0, path))
        return 0;
    m_server.logPair(socket, method, path);
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    if (!m_server.admitPath(socket, path, folder, name, ext, method))
        return 0;
    if (!resolve(path, target))
        return 0; // admitted above: not reached
    return 1;
}

// Fills a Target: full is rootPath plus the canonical path, key is the canonical path without
// trailing slashes, and folder, name and ext come from splitting the requested path. Returns 0 for
// a path of kTextSize bytes or more, or one that resolvePath rejects.
int DavServer::resolve(const std::string &path, Target &out)
{
    char full[kTextSize];
    char canonical[kTextSize];
    if (path.size() >= size_t(kTextSize) || !m_server.resolvePath(path.c_str(), full, canonical))
        return 0;
    out.path = path;
    out.canonical = canonical;
    out.full = std::string(m_server.rootPath) + canonical;
    out.key = out.canonical;
    while (!out.key.empty() && out.key.back() == '/')
        out.key.pop_back();
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    // Trailing slashes are cut before splitting, so a folder such as "docs/" still yields its own
    // name rather than an empty one.
    std::string bare = path;
    while (!bare.empty() && bare.back() == '/')
        bare.pop_back();
    splitPath(bare.c_str(), folder, name, ext);
    out.folder = folder;
    out.name = name;
    out.ext = ext;
    return 1;
}

// OPTIONS is answered before the If header check, and every other method must pass that check
// first.
void DavServer::dispatch(int socket, const char *method, const Target &target)
{
    if (strcmp(method, "OPTIONS") == 0) {
        options(socket);
        return;
    }
    if (!ifHeaderHolds(socket, target))
        return;
    // Coming from serve, only the methods that isDavRequest accepted arrive here, so the final
    // else can only be UNLOCK.
    if (strcmp(method, kMethodGet) == 0 || strcmp(method, kMethodHead) == 0)
        getFile(socket, target);
    else if (strcmp(method, "PROPFIND") == 0)
        propfind(socket, target);
    else if (strcmp(method, "PROPPATCH") == 0)
        proppatch(socket, target);
    else if (strcmp(method, "MKCOL") == 0)
        mkcol(socket, target);
    else if (strcmp(method, "PUT") == 0)
        put(socket, target);
    else if (strcmp(method, "DELETE") == 0)
        remove(socket, target);
    else if (strcmp(method, "COPY") == 0)
        copyOrMove(socket, target, 0);
    else if (strcmp(method, "MOVE") == 0)
        copyOrMove(socket, target, 1);
    else if (strcmp(method, "LOCK") == 0)
        lock(socket, target);
    else
        unlock(socket, target);
}

// --- folder passwords ---

int DavServer::checkPasswords(int socket, const char *canonical)
{
    // Checks the password of every locked folder that lockedFolders reports for the canonical
    // path, one after another. The first folder not opened ends the request with 401 naming it,
    // and kAccessAllow is returned only when all of them open.
    char locks[kLocksMax][kTextSize];
    const int count = m_server.lockedFolders(canonical, locks, kLocksMax);
    if (count == 0)
        return kAccessAllow;
    // Any user name; the password is the folder's.
    const std::string authorization = header("Authorization");
    const int given = authorization.rfind(kBasicPrefix, 0) == 0;
    // Basic credentials are the base64 of user:password; everything after the first colon is the
    // password, so a password may itself contain colons.
    const QByteArray pair = QByteArray::fromBase64(QByteArray::fromStdString(authorization.substr(given ? 6 : 0)));
    const int colon = int(pair.indexOf(':'));
    const std::string password = colon >= 0 ? pair.mid(colon + 1).toStdString() : std::string();
    const char *address = "";
    if (NetConn *record = m_server.findConn(socket))
        address = record->address;
    for (int i = 0; i < count; ++i) {
        char expected[kTextSize];
        m_server.folderPassword(locks[i], expected);
        int open = 0;
        // Checks run in this order: missing credentials are only logged, an address still waiting
        // after failures is refused without comparing, a wrong password adds a failure, and a
        // right one clears them.
        if (!given || colon < 0) {
            m_server.logPair(socket, kLockedFolder, locks[i]);
        } else if (m_server.passwordWaitMs(address, locks[i]) > 0) {
            m_server.logPair(socket, kPasswordWait, address);
        } else if (password != expected) {
            m_server.countFailure(address, locks[i]);
        } else {
            m_server.clearFailures(address, locks[i]);
            open = 1;
        }
        if (!open) {
            std::string realmFolder = locks[i];
            // Quotes, backslashes and control bytes would break the quoted realm or the header
            // line, so each becomes '_'.
            for (char &c : realmFolder) {
                if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                    c = '_';
            }
            char realm[kTextSize * 2];
            snprintf(realm, sizeof realm, kRealmFormat, realmFolder.c_str());
            answer(socket, 401, "Unauthorized", realm);
            return kAccessHandled;
        }
    }
    return kAccessAllow;
}

// --- answers ---

std::string DavServer::header(const char *name)
{
    // Trailing blanks are cut so that comparisons such as Depth == "1" also hold for "1 ".
    char value[kTextSize];
    m_server.getHeaderLine(value, name);
    std::string text = value;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

int DavServer::answer(int socket, int code, const char *reason, const std::string &headers,
                      const std::string &body, const char *type)
{
    HttpServer::rq().keepAlive = 0; // every answer closes its connection, as the page's do
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
    if (type)
        head += std::string("Content-Type: ") + type + "\r\n";
    head += headers;
    // Headers queued for this request are added once and then cleared, so a later answer does not
    // repeat them.
    head += HttpServer::rq().extraHeaders;
    HttpServer::rq().extraHeaders[0] = 0;
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    const long headLength = long(head.size());
    if (body.size() > kOneSendMax) // a long listing goes out from where it lies
        return m_server.sendAnswer(socket, head.data(), headLength, headLength) &&
               m_server.sendAll(socket, body.data(), long(body.size()));
    // A smaller body is appended to the head and goes out in the same call.
    head += body;
    return m_server.sendAnswer(socket, head.data(), headLength, long(head.size()));
}

// Adds the XML prolog and the DavXml::kType content type to any XML answer.
int DavServer::answerXml(int socket, int code, const char *reason, const std::string &xml,
                         const std::string &headers)
{
    return answer(socket, code, reason, headers, DavXml::kProlog + xml, DavXml::kType);
}

// The body of a precondition error: a DAV:error holding one empty element named by condition, such
// as <D:propfind-finite-depth/>.
int DavServer::answerError(int socket, int code, const char *reason, const char *condition)
{
    return answerXml(socket, code, reason, std::string("<D:error xmlns:D=\"DAV:\"><D:") + condition + "/></D:error>");
}

// Returns 1 with out empty when contentLength is 0 or negative, and 0 when the body was refused
// with 413 or could not be read whole; only contentLength is used, so a chunked body is not read
// here.
int DavServer::readBody(int socket, std::string &out)
{
    out.clear();
    const long length = HttpServer::rq().contentLength;
    if (length <= 0)
        return 1;
    // The size is checked before 100 Continue can be sent, so a client waiting on Expect never
    // sends a body that is then refused.
    if (size_t(length) > DavXml::kMaxBodyBytes) {
        m_server.refuse(socket, 413, "Payload_Too_Large");
        return 0;
    }
    startBody(socket);
    out.resize(size_t(length));
    if (!m_server.readExact(socket, out.data(), int(length)))
        return 0;
    if (NetConn *record = m_server.findConn(socket))
        record->rateFloor = 0;
    return 1;
}

void DavServer::startBody(int socket)
{
    // Expect: 100-continue is answered only just before reading, so the client starts sending when
    // the server is ready for it.
    if (strcasecmp(header("Expect").c_str(), "100-continue") == 0)
        m_server.sendAll(socket, kContinue, long(strlen(kContinue)));
    // Starts a fresh rate window for the body, using the server's bodyRateFloor.
    if (NetConn *record = m_server.findConn(socket)) {
        record->rateFloor = m_server.bodyRateFloor;
        record->rateWindowStart = nowMs();
        record->rateWindowBytes = 0;
    }
}

// Copies a chunked body into fd. Each chunk is a hex size line, that many bytes and a CRLF, until
// a size of zero, after which trailer lines are read up to the empty one. Returns 0 on any read
// failure or malformed size. Example: "1a;name=v" announces 26 bytes.
int DavServer::readChunkedToFd(int socket, int fd)
{
    char line[kTextSize];
    for (;;) {
        if (m_server.readUntil(socket, line, kTextSize - 1, "\r\n") < 0)
            return 0;
        char *end = nullptr;
        errno = 0;
        const long long size = strtoll(line, &end, 16);
        // Refuses a line without digits, a size that overflows (strtoll sets errno), and anything
        // after the digits other than an extension or blanks.
        if (end == line || size < 0 || errno != 0 || (*end && *end != ';' && *end != ' ' && *end != '\t'))
            return 0;
        if (size == 0) {
            // Trailers, up to the empty line.
            for (int n; (n = m_server.readUntil(socket, line, kTextSize - 1, "\r\n")) != 0;) {
                if (n < 0)
                    return 0;
            }
            return 1;
        }
        char lineEnd[2];
        if (!m_server.readBodyToFd(socket, fd, size) || !m_server.readExact(socket, lineEnd, 2) ||
            memcmp(lineEnd, "\r\n", 2) != 0)
            return 0;
    }
}

std::string DavServer::hrefOf(const Target &target, int isFolder) const
{
    std::string path = "/" + target.path;
    // Folders always end in '/' and files never do, so an entry gets the same href whichever form
    // was requested.
    if (isFolder && path.back() != '/')
        path += '/';
    if (!isFolder)
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
    return DavXml::encodedPath(path);
}

// A quoted tag built from inode, size and modification time in nanoseconds, all in hex, so a
// rewrite, resize or replacement by another file changes it. Example: inode 0x1f, size 10 and an
// mtime of 1 s give "1f-a-3b9aca00".
std::string DavServer::etagOf(const struct stat &st)
{
    char tag[96];
    snprintf(tag, sizeof tag, "\"%lx-%llx-%llx\"", static_cast<unsigned long>(st.st_ino),
             static_cast<unsigned long long>(st.st_size),
             static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                 static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    return tag;
}

// --- methods ---

void DavServer::options(int socket)
{
    // Declares DAV compliance classes 1 and 2, class 2 being locking, and lists the allowed
    // methods from kAllow.
    answer(socket, 200, "OK", std::string("DAV: 1, 2\r\nMS-Author-Via: DAV\r\n") + kAllow);
}

// Serves a regular file for GET and HEAD with ETag, Last-Modified and at most one byte range.
void DavServer::getFile(int socket, const Target &target)
{
    struct stat st;
    if (stat(target.full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        answer(socket, 404, "Not Found");
        return;
    }
    const std::string etag = etagOf(st);
    long long offset = 0;
    long long length = st.st_size;
    int partial = 0;
    const std::string range = header("Range");
    const std::string ifRange = header("If-Range");
    // Only a single bytes= range is honoured, and with If-Range only when it equals the current
    // ETag; otherwise the whole file goes out with 200.
    if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos && (ifRange.empty() || ifRange == etag)) {
        const std::string bounds = range.substr(6);
        const size_t dash = bounds.find('-');
        char *end = nullptr;
        // The suffix form. Example on a 1000-byte file: bytes=-300 gives offset 700 and length
        // 300, and bytes=-2000 gives offset 0 and the whole file.
        if (dash == 0) {
            const long long suffix = strtoll(bounds.c_str() + 1, &end, 10);
            if (suffix > 0) {
                offset = suffix < st.st_size ? st.st_size - suffix : 0;
                partial = 1;
            }
        } else if (dash != std::string::npos) {
            const long long first = strtoll(bounds.c_str(), &end, 10);
            // An open end means up to the last byte. Example on 1000 bytes: bytes=100- gives
            // 100-999 with length 900, and bytes=100-1500 is cut to 100-999.
            const long long last = dash + 1 < bounds.size() ? strtoll(bounds.c_str() + dash + 1, &end, 10) : st.st_size - 1;
            // A start at or past the end of the file gets 416 with the file's size.
            if (first >= st.st_size) {
                answer(socket, 416, "Range Not Satisfiable", "Content-Range: bytes */" + std::to_string(st.st_size) + "\r\n");
                return;
            }
            // A range that ends before it starts is ignored, and the full file goes out.
            if (first >= 0 && last >= first) {
                offset = first;
                length = std::min<long long>(last, st.st_size - 1) - first + 1;
                partial = 1;
            }
        }
        // length still holds the whole size here, so for a suffix range it is cut to what lies
        // after offset.
        if (partial && dash == 0)
            length = st.st_size - offset;
    }
    char lastModified[64];
    struct tm utc;
    gmtime_r(&st.st_mtime, &utc);
    strftime(lastModified, sizeof lastModified, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    const char *type = HttpServer::contentType(target.full.c_str());
    m_server.markStorageFile();
    m_server.addPolicyHeaders(type);
    std::string headers = "ETag: " + etag + "\r\nLast-Modified: " + lastModified + "\r\nAccept-Ranges: bytes\r\n";
    if (partial)
        headers += "Content-Range: bytes " + std::to_string(offset) + "-" + std::to_string(offset + length - 1) + "/" +
                   std::to_string(st.st_size) + "\r\n";
    std::string head = std::string("HTTP/1.1 ") + (partial ? "206 Partial Content" : "200 OK") +
                       "\r\nContent-Type: " + type + "\r\n" + headers + HttpServer::rq().extraHeaders +
                       "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    HttpServer::rq().extraHeaders[0] = 0;
    HttpServer::rq().keepAlive = 0;
    // HEAD gets the same head with the same Content-Length, but no data and no download records.
    const int counted = !HttpServer::rq().headOnly;
    const std::string fileName = target.name + target.ext;
    if (counted)
        m_server.downloadStart(socket, long(length), fileName.c_str());
    if (m_server.sendAnswer(socket, head.data(), long(head.size()), long(head.size())) && counted)
        m_server.sendFileData(socket, target.full.c_str(), offset, length);
    if (counted)
        m_server.downloadDone(socket);
}

// Returns 1 when EntryName::check finds no fault; otherwise answers 403 for a name reserved as the
// server's own entry and 400 for any other fault.
int DavServer::acceptableName(int socket, const Target &target)
{
    const std::string name = target.name + target.ext;
    const EntryName::Fault fault = EntryName::check(name.c_str());
    if (fault == EntryName::Fault::None)
        return 1;
    answer(socket, fault == EntryName::Fault::OwnEntry ? 403 : 400,
           fault == EntryName::Fault::OwnEntry ? "Forbidden" : "Bad Request");
    return 0;
}

void DavServer::put(int socket, const Target &target)
{
    // A folder cannot be replaced by PUT.
    if (isFolder(target.full)) {
        answer(socket, 405, "Method Not Allowed", kAllow);
        return;
    }
    // The root itself, with its empty key, cannot be written, and the parent folder must already
    // exist.
    if (target.key.empty() || !isFolder(m_server.rootPath + parentKey(target.key))) {
        answer(socket, 409, "Conflict");
        return;
    }
    if (!acceptableName(socket, target) || !writeAllowed(socket, target, 1, 0))
        return;
    const long length = HttpServer::rq().contentLength;
    const int chunked = HttpServer::rq().chunkedBody;
    // A body of unknown length that is not chunked cannot be read.
    if (length < 0 && !chunked) {
        answer(socket, 411, "Length Required");
        return;
    }
    // As the page's uploads: the bytes go into a file without a name, which gets the name only
    // when it is whole; a body that breaks off leaves nothing.
    const std::string folder = m_server.rootPath + parentKey(target.key);
    // O_TMPFILE creates a file with no name in the target's folder; closing it unlinked frees it,
    // which is why a broken upload leaves nothing behind.
    UniqueFd unnamed(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!unnamed.valid()) {
        answer(socket, 507, "Insufficient Storage");
        return;
    }
    struct stat before;
    // Whether the name existed before decides between 204 and 201 at the end.
    const int existed = lstat(target.full.c_str(), &before) == 0;
    m_server.uploadStart(socket, -1, target.full.c_str());
    startBody(socket);
    if (!(chunked ? readChunkedToFd(socket, unnamed.get()) : m_server.readBodyToFd(socket, unnamed.get(), length))) {
        m_server.logPair(socket, "upload broken off, discarded", target.full.c_str());
        // No answer is sent once the connection is already gone.
        if (m_server.findConn(socket))
            answer(socket, 500, "Internal Server Error");
        return;
    }
    if (NetConn *record = m_server.findConn(socket))
        record->rateFloor = 0;
    char procPath[64];
    snprintf(procPath, sizeof procPath, kProcFdFormat, unnamed.get());
    const std::string temporary = temporaryBeside(target.full);
    // linkat through /proc/self/fd gives the unnamed file a temporary name; linkat cannot link
    // onto an existing name, so the rename then replaces any old file in one step.
    if (linkat(AT_FDCWD, procPath, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
        rename(temporary.c_str(), target.full.c_str()) != 0) {
        unlink(temporary.c_str());
        m_server.logPair(socket, "upload could not be stored", target.full.c_str());
        answer(socket, 500, "Internal Server Error");
        return;
    }
    m_server.makeThumbnail(target.full.c_str());
    m_server.uploadDone(socket);
    if (existed)
        answer(socket, 204, "No Content");
    else
        answer(socket, 201, "Created", "Location: " + hrefOf(target, 0) + "\r\n");
}

void DavServer::mkcol(int socket, const Target &target)
{
    // MKCOL with a body is not supported and gets 415.
    if (HttpServer::rq().contentLength > 0) {
        answer(socket, 415, "Unsupported Media Type");
        return;
    }
    struct stat st;
    // Any existing entry, even a file or link, gets 405, and so does the root.
    if (target.key.empty() || lstat(target.full.c_str(), &st) == 0) {
        answer(socket, 405, "Method Not Allowed", kAllow);
        return;
    }
    if (!isFolder(m_server.rootPath + parentKey(target.key))) {
        answer(socket, 409, "Conflict");
        return;
    }
    if (!acceptableName(socket, target) || !writeAllowed(socket, target, 1, 0))
        return;
    if (mkdir(target.full.c_str(), 0755) != 0) {
        // A full disk gives 507, and any other failure is reported as 409.
        answer(socket, errno == ENOSPC ? 507 : 409, errno == ENOSPC ? "Insufficient Storage" : "Conflict");
        return;
    }
    m_server.logPair(socket, "new folder", target.full.c_str());
    answer(socket, 201, "Created");
}
