#include "webserver/HttpServer.h"

#include "catalog/FileTypes.h"
#include "platform/EntryName.h"
#include "platform/Utf8.h"
#include "webserver/CHelpers.h"
#include "webserver/FormPart.h"
#include "webserver/HtmlPage.h"
#include "webserver/RequestOrigin.h"
#include "webserver/WebPaths.h"

#include <arpa/inet.h>
#include <cctype>
#include <random>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr char kContentLengthHeader[] = "Content-Length";
constexpr char kTransferEncodingHeader[] = "Transfer-Encoding";
constexpr char kOriginHeader[] = "Origin";
constexpr char kRefererHeader[] = "Referer";
constexpr char kFetchSiteHeader[] = "Sec-Fetch-Site";
constexpr long kContentLengthMax = 1L << 50; // far beyond any disk; keeps the sums in range
constexpr char kForeignOrigin[] = "refused write from another origin";
constexpr char kForeignOriginMessage[] =
    "This change was asked by a page that is not this server's own. Open the server's page and try again.";
constexpr char kBadFraming[] = "body framing refused";
constexpr char kVersionPrefix[] = "HTTP/";
constexpr char kSevenUp[] = "../../../../../../../";
constexpr int kSevenUpLength = 21;
constexpr int kLeadingEmptyLines = 4; // blank lines tolerated before a request line
constexpr char kBoundaryParameter[] = "boundary";
constexpr char kDelimiterDashes[] = "--";
constexpr char kDispositionHeader[] = "Content-Disposition";
constexpr char kNameParameter[] = "name";
constexpr char kFileNameParameter[] = "filename";
constexpr char kHostHeader[] = "Host";
constexpr char kExpectHeader[] = "Expect";
constexpr char kExpectContinue[] = "100-continue";
constexpr char kContinueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr char kLocalHostName[] = "localhost";
constexpr char kLocalDomain[] = ".local"; // the machine's own name as multicast DNS spells it
constexpr char kPostOkTitle[] = "ok";
constexpr char kPostOkText[] = "Post ok.";
constexpr char kPostFormOk[] = "post form ok.";
constexpr char kPutFormByUser[] = "put form by user.";
constexpr char kStartSend[] = "start send";
constexpr char kSendErrNotFound[] = "send err(not find)";
constexpr char kSendOk[] = "send ok";
constexpr char kSendErr[] = "send err";
constexpr char kRefused[] = "refused";
constexpr int kOnePieceMax = 256 * 1024; // pages up to this size are sent with their header
constexpr int kHeadBytesMax = kHeaderLines * kTextSize; // past this readHeaders answers 431
constexpr char kHeadTooSlow[] = "request head not in before its deadline, closed";
constexpr char kForeignHost[] = "refused host";
constexpr char kBadFileName[] = "The file name is not valid UTF-8.";

// A file of the storage is shown as what it is, never as a page of this site: no sniffing, and
// in a sandbox without script or origin. Our own pages are never framed, cached or referred.
const char *const kStorageFileHeaders[] = {
    "X-Content-Type-Options: nosniff",
    "Content-Security-Policy: sandbox",
};
const char *const kOwnPageHeaders[] = {
    "X-Frame-Options: DENY",
    // Our own forms and links then carry our address (so the server knows its own pages),
    // and no other site ever learns a folder's address from us.
    "Referrer-Policy: same-origin",
    "Cache-Control: no-store",
};

constexpr char kStatusLine[] = "HTTP/1.0 %d %s\r\n";
constexpr char kStatusPageType[] = "Content-Type:text/html;charset=utf-8\r\n";
constexpr char kStatusPageFormat[] = "<h1>%d %s</h1>\r\n<p>%s</p>\r\n";
constexpr char kStatusJsonFormat[] = "{\"error\":%d,\"status\":%s,\"message\":%s}";
constexpr char kJsonTypeLine[] = "Content-Type:application/json;charset=utf-8\r\n";
constexpr char kKeepAliveLine[] = "Connection: keep-alive";
constexpr char kCloseLine[] = "Connection: close";
constexpr char kConnectionHeader[] = "Connection";
constexpr char kConnectionClose[] = "close";
constexpr char kVersion11[] = "HTTP/1.1";
constexpr char kOkLine[] = "HTTP/1.0 200 OK\r\n";
constexpr char kOkLineKept[] = "HTTP/1.1 200 OK\r\n"; // a 1.0 answer would turn the client to 1.0
constexpr char kTypeWithCharset[] = "Content-Type:%s;charset=%s\r\n";
constexpr char kTypeWithoutCharset[] = "Content-Type:%s;\r\n";
constexpr char kLengthLine[] = "Content-Length:%ld\r\n\r\n";
constexpr char kRedirectHead[] =
    "HTTP/1.1 302 Object moved\r\n"
    "Location: %s\r\n"
    "Content-Type:text/html;charset=utf-8\r\n"
    "%s"
    "Content-Length:%ld\r\n\r\n";


int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The word of `line` after `skip` spaces, into out.
void wordOf(const char *line, int skip, char *out, int capacity)
{
    const char *p = line;
    for (int i = 0; i < skip && p; ++i) {
        p = strchr(p, ' ');
        if (p)
            ++p;
    }
    if (!p) {
        out[0] = 0;
        return;
    }
    const char *end = strchr(p, ' ');
    const size_t n = end ? size_t(end - p) : strlen(p);
    snprintf(out, size_t(capacity), "%.*s", int(n), p);
}

// Reads a parameter value at p (quoted, with backslash escapes, or a bare token) into out.
const char *parameterValue(const char *p, char *out, int capacity)
{
    int n = 0;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
            // RFC 7578 writers escape '"' and '\\'; any other backslash is a Windows path's.
            if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
                ++p;
            if (n < capacity - 1)
                out[n++] = *p;
        }
        if (*p == '"')
            ++p;
    } else {
        for (; *p && *p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; ++p) {
            if (n < capacity - 1)
                out[n++] = *p;
        }
    }
    out[n] = 0;
    return p;
}

// The value of parameter `key` in a header value such as `form-data; name="f"`, or 0.
int findParameter(const char *value, const char *key, char *out, int capacity)
{
    out[0] = 0;
    const size_t keyLength = strlen(key);
    for (const char *p = value; *p;) {
        while (*p == ';' || *p == ' ' || *p == '\t')
            ++p;
        const char *start = p;
        while (*p && *p != '=' && *p != ';')
            ++p;
        if (*p != '=') {
            continue;
        }
        const char *nameEnd = p;
        while (nameEnd > start && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t'))
            --nameEnd;
        ++p;
        while (*p == ' ' || *p == '\t')
            ++p;
        char scratch[kTextSize];
        const bool wanted = size_t(nameEnd - start) == keyLength && strncasecmp(start, key, keyLength) == 0;
        p = parameterValue(p, wanted ? out : scratch, wanted ? capacity : int(sizeof scratch));
        if (wanted)
            return 1;
        while (*p && *p != ';')
            ++p;
    }
    return 0;
}

// Characters a stored name must not hold become "_": controls, and the marks that turn text
// direction around so that "evil\u202Etxt.exe" reads as a text file.
// The host of a Host value without its port: "[::1]:8080" -> "::1", "name:80" -> "name".
void hostWithoutPort(const char *value, char *out)
{
    if (value[0] == '[') {
        const char *close = strchr(value, ']');
        const size_t n = close ? size_t(close - value - 1) : 0;
        snprintf(out, kTextSize, "%.*s", int(n), value + 1);
        return;
    }
    const char *colon = strrchr(value, ':');
    const size_t n = colon ? size_t(colon - value) : strlen(value);
    snprintf(out, kTextSize, "%.*s", int(n), value);
}

} // namespace

HttpServer::HttpServer()
{
    logInfo = 1;
    logReceived = 0;
    logSent = 0;
    logOkSwitch = 0;
    logErrors = 0;
}

HttpServer::~HttpServer()
{
    // The workers run this object's hooks: they end before any layer of it goes.
    stopWorkers();
}

RequestState &HttpServer::rq()
{
    // On the heap: a few hundred kilobytes for each thread that serves, none for the others.
    thread_local std::unique_ptr<RequestState> state;
    if (!state)
        state.reset(new RequestState());
    return *state;
}

// --- default hooks ---

int HttpServer::onGet(int, const char *, const char *, const char *) { return 0; }
void HttpServer::afterGet(int, const char *, const char *, const char *) {}
int HttpServer::onPostBegin(int, const char *, const char *, const char *) { return 0; }
int HttpServer::onPart(int, const char *, const char *, const char *, const char *, const char *,
                       const char *)
{
    return 0;
}
void HttpServer::onField(int, const char *, const char *, const char *, FormPart *, const char *,
                         const char *)
{
}
void HttpServer::onPartEnd(int, int) {}
int HttpServer::onPostEnd(int, const char *, const char *, const char *) { return 0; }
int HttpServer::wantsRawBody() { return 0; }
void HttpServer::onRawBody(int socket, const char *, const char *, const char *, long)
{
    refuse(socket, 400, "Bad_Request");
}
int HttpServer::checkAccess(int, const char *, const char *, const char *, const char *, const char *)
{
    return kAccessAllow;
}
int HttpServer::serveDav(int, const char *) { return 0; }
int HttpServer::takesChunkedBody(const char *) { return 0; }

// --- one request ---

void HttpServer::onSocketEvent(int socket, int event)
{
    if (event != kEventRead || !findConn(socket))
        return;
    // The head is gathered here without waiting; the request itself goes to a worker.
    if (headArrived(socket))
        handOff(socket);
}

void HttpServer::serveConnection(int socket)
{
    // A connection kept open may already hold its next request, or send it in a moment: the
    // worker waits a little for it before giving the connection back to the poll loop.
    for (;;) {
        handleRequest(socket);
        NetConn *record = findConn(socket);
        if (!record)
            return;
        ++record->served;
        if (!rq().keepAlive) {
            // One answer per connection, whatever the client sent behind its request.
            closeAnswered(socket);
            return;
        }
        freeFormParts(socket);
        record->requestStart = 0;
        record->headDeadline = 0;
        record->rateFloor = 0;
        const long long until = nowMs() + kKeepServingMs;
        // Clients seldom send the next request before the answer: wait for it rather than ask
        // the socket first. Its head deadline starts with its first byte, not here.
        int arrived = record->pending > 0 ? headArrived(socket) : 0;
        while (!arrived && findConn(socket) && nowMs() < until &&
               stopping.load() == 0 && (!runFlag || runFlag->load() != 0)) {
            if (waitReadable(socket, int(until - nowMs())) != 1)
                break;
            arrived = headArrived(socket);
        }
        if (!arrived)
            return; // a head begun but not whole goes on under the poll loop, with its deadline
    }
}

int HttpServer::headArrived(int socket)
{
    // The head is gathered without waiting, so a client that trickles it holds up nobody; its
    // deadline runs from its first byte.
    NetConn *record = findConn(socket);
    if (!record)
        return 0;
    if (record->requestStart == 0) {
        record->requestStart = nowMs();
        record->headDeadline = record->requestStart + headDeadlineMs;
    }
    if (receiveAvailable(socket) < 0) {
        handleEvent(socket, kEventClose);
        return 0;
    }
    const char *p = record->buffer;
    const char *end = p + record->pending;
    int blanks = 0;
    while (end - p >= 2 && p[0] == '\r' && p[1] == '\n' && blanks <= kLeadingEmptyLines) {
        p += 2;
        ++blanks;
    }
    if (memmem(p, size_t(end - p), kHeaderEnd, strlen(kHeaderEnd)) || blanks > kLeadingEmptyLines ||
        record->pending >= kHeadBytesMax)
        return 1; // whole, or bad enough for readHeaders to answer
    if (nowMs() >= record->headDeadline) {
        log(socket, kHeadTooSlow);
        handleEvent(socket, kEventClose);
    }
    return 0;
}

void HttpServer::handleRequest(int socket)
{
    clearHeaders();
    rq().extraHeaders[0] = 0;
    rq().storageFile = 0;
    rq().scriptRequest = 0;
    rq().keepAlive = 0;
    rq().keepAsked = 0;
    rq().contentLength = -1;
    rq().headOnly = 0;
    rq().davRequest = 0;
    rq().chunkedBody = 0;
    rq().targetCanonical[0] = 0;
    if (NetConn *record = findConn(socket))
        record->dropSends = 0;
    if (!readHeaders(socket))
        return;
    if (NetConn *record = findConn(socket))
        record->headDeadline = 0;
    char method[kTextSize];
    char target[kTextSize];
    char version[kTextSize];
    wordOf(rq().headers[0], 0, method, kTextSize);
    wordOf(rq().headers[0], 1, target, kTextSize);
    wordOf(rq().headers[0], 2, version, kTextSize);
    if (!method[0] || target[0] != '/' || strncmp(version, kVersionPrefix, strlen(kVersionPrefix)) != 0) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    // A body framed two ways, or by a length that is no plain number, is where a request
    // smuggled behind this one would hide: never guessed at.
    if (!readFraming()) {
        logPair(socket, kBadFraming, rq().headers[0]);
        refuse(socket, 400, "Bad_Request");
        return;
    }
    char value[kTextSize];
    getHeaderLine(value, kScriptRequestHeader);
    rq().scriptRequest = value[0] ? 1 : 0;
    getHeaderLine(value, kConnectionHeader);
    rq().keepAlive = rq().scriptRequest && strcmp(version, kVersion11) == 0 && strcasecmp(value, kConnectionClose) != 0;
    rq().keepAsked = rq().keepAlive;
    if (!isOwnHost()) {
        char host[kTextSize];
        getHeaderLine(host, kHostHeader);
        logPair(socket, kForeignHost, host);
        refuse(socket, 400, "Bad_Request", "This server answers only to its own address.");
        return;
    }
    rq().headOnly = strcmp(method, kMethodHead) == 0;
    if (serveDav(socket, method))
        return;
    if (strcmp(method, kMethodGet) == 0 || rq().headOnly)
        handleGet(socket);
    else if (strcmp(method, kMethodPost) == 0)
        handlePost(socket);
    else
        refuse(socket, 501, "Not_Implemented");
}

int HttpServer::isOwnHost()
{
    char value[kTextSize];
    getHeaderLine(value, kHostHeader);
    if (!value[0])
        return 1; // HTTP/1.0 needs none
    return isOwnHostName(value);
}

int HttpServer::isOwnHostName(const char *value)
{
    char host[kTextSize];
    hostWithoutPort(value, host);
    unsigned char address[sizeof(in6_addr)];
    if (inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1)
        return 1;
    if (strcasecmp(host, kLocalHostName) == 0)
        return 1;
    char own[kTextSize] = "";
    if (gethostname(own, sizeof own - 1) != 0 || !own[0])
        return 0;
    if (strcasecmp(host, own) == 0)
        return 1;
    char local[kTextSize * 2];
    snprintf(local, sizeof local, "%s%s", own, kLocalDomain);
    return strcasecmp(host, local) == 0 ? 1 : 0;
}

int HttpServer::readFraming()
{
    int lengths = 0;
    char method[kTextSize];
    wordOf(rq().headers[0], 0, method, kTextSize);
    for (int i = 1; i < kHeaderLines && rq().headers[i][0]; ++i) {
        const char *line = rq().headers[i];
        const size_t te = strlen(kTransferEncodingHeader);
        if (strncasecmp(line, kTransferEncodingHeader, te) == 0 && line[te] == ':') {
            // Bodies come with a length only, but where a chunked one is taken: once, alone.
            const char *value = line + te + 1;
            while (*value == ' ' || *value == '\t')
                ++value;
            if (rq().chunkedBody || strcasecmp(value, "chunked") != 0 || !takesChunkedBody(method))
                return 0;
            rq().chunkedBody = 1;
            continue;
        }
        const size_t cl = strlen(kContentLengthHeader);
        if (strncasecmp(line, kContentLengthHeader, cl) != 0 || line[cl] != ':')
            continue;
        if (++lengths > 1)
            return 0;
        const char *p = line + cl + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        long length = 0;
        const char *digits = p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            length = length * 10 + (*p - '0');
            if (length > kContentLengthMax)
                return 0;
        }
        if (p == digits)
            return 0;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p)
            return 0; // "1 3", "nan", "12abc", "-1", "+5", "0x10"
        rq().contentLength = length;
    }
    return rq().chunkedBody && lengths > 0 ? 0 : 1;
}

int HttpServer::isOwnOriginRequest(int socket)
{
    char own[kTextSize];
    getHeaderLine(own, kHostHeader);
    if (!own[0]) {
        // HTTP/1.0 without a Host: the address and port the client reached.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        char address[INET_ADDRSTRLEN] = "";
        if (getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) == 0)
            inet_ntop(AF_INET, &local.sin_addr, address, sizeof address);
        snprintf(own, sizeof own, "%s:%d", address, int(ntohs(local.sin_port)));
    }
    char origin[kTextSize];
    char referer[kTextSize];
    char site[kTextSize];
    getHeaderLine(origin, kOriginHeader);
    getHeaderLine(referer, kRefererHeader);
    getHeaderLine(site, kFetchSiteHeader);
    return isOwnOriginWrite(own, origin, referer, site);
}

int HttpServer::changesSomething(const char *method)
{
    // Of a mounting client's methods only OPTIONS and PROPFIND read, as GET and HEAD do.
    static const char *const kReading[] = {kMethodGet, kMethodHead, "OPTIONS", "PROPFIND"};
    for (const char *reading : kReading) {
        if (strcmp(method, reading) == 0)
            return 0;
    }
    return 1;
}

int HttpServer::readHeaders(int socket)
{
    int blanks = 0;
    for (int line = 0; line < kHeaderLines; ++line) {
        const int result = readUntil(socket, rq().headers[line], kTextSize - 1, kLineEnd);
        if (result == -1)
            return 0;
        if (result == -2) {
            refuse(socket, 431, "Request_Header_Fields_Too_Large");
            return 0;
        }
        if (rq().headers[line][0])
            continue;
        if (line > 0)
            return 1;
        if (++blanks > kLeadingEmptyLines) {
            refuse(socket, 400, "Bad_Request");
            return 0;
        }
        line = -1; // a stray line end before the request line (as after a form's epilogue)
    }
    refuse(socket, 431, "Request_Header_Fields_Too_Large");
    return 0;
}

int HttpServer::prepareTarget(int socket, const char *target, int postStyle, char *path)
{
    // The query is split off before decoding, so an escaped "?" or "&" stays part of a name.
    char raw[kTextSize];
    snprintf(raw, sizeof raw, "%s", target);
    parseQuery(raw);
    // Names on the disk need not be UTF-8 (files copied in by other means): a path is its
    // bytes, and the listing's links percent-encode them.
    char decoded[kTextSize];
    if (!urlDecode(decoded, raw)) {
        refuse(socket, 400, "Bad_Request");
        return 0;
    }
    for (int i = 0; i < rq().queryCount; ++i) {
        // A query is what a form sends: "+" stands for a space there ("%2B" for a plus).
        for (char *p = rq().queryValues[i]; *p; ++p) {
            if (*p == '+')
                *p = ' ';
        }
        char value[kTextSize];
        if (!urlDecode(value, rq().queryNames[i]))
            rq().queryBroken = 1;
        memcpy(rq().queryNames[i], value, kTextSize);
        if (!urlDecode(value, rq().queryValues[i]))
            rq().queryBroken = 1;
        memcpy(rq().queryValues[i], value, kTextSize);
    }
    if (postStyle && strcmp(decoded, "/") == 0)
        path[0] = 0;
    else
        snprintf(path, kTextSize, "%s", decoded[0] ? decoded + 1 : decoded);
    return 1;
}

int HttpServer::admitPath(int socket, const char *path, char *folder, char *name, char *ext,
                          const char *method)
{
    splitPath(path, folder, name, ext);
    if (int(strlen(folder)) > kSevenUpLength && strncmp(folder, kSevenUp, kSevenUpLength) == 0) {
        handleEvent(socket, kEventClose);
        return 0;
    }
    char full[kTextSize];
    if (!resolvePath(path, full, rq().targetCanonical)) {
        logPair(socket, kRefused, path);
        refuse(socket, 403, "Forbidden");
        return 0;
    }
    if (changesSomething(method)) {
        if (rq().headOnly) {
            refuse(socket, 405, "Method_Not_Allowed");
            return 0;
        }
        if (!isOwnOriginRequest(socket)) {
            char origin[kTextSize];
            getHeaderLine(origin, kOriginHeader);
            logPair(socket, kForeignOrigin, origin);
            refuse(socket, 403, "Forbidden", kForeignOriginMessage);
            return 0;
        }
    }
    return checkAccess(socket, full, folder, name, ext, method) == kAccessAllow ? 1 : 0;
}

void HttpServer::handleGet(int socket)
{
    char target[kTextSize];
    wordOf(rq().headers[0], 1, target, kTextSize);
    char path[kTextSize];
    if (!prepareTarget(socket, target, 0, path))
        return;
    logPair(socket, kMethodGet, path);
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    if (!admitPath(socket, path, folder, name, ext, kMethodGet))
        return;
    if (onGet(socket, folder, name, ext) == 1)
        return;
    char full[kTextSize * 4];
    snprintf(full, sizeof full, "%s%s%s%s", rootPath, folder, name, ext);
    char fileName[kTextSize * 2];
    snprintf(fileName, sizeof fileName, "%s%s", name, ext);
    const int counted = !rq().headOnly; // a HEAD moves no file: no transfer to show
    if (counted)
        downloadStart(socket, fileSize(full), fileName);
    markStorageFile();
    sendFile(socket, full);
    if (counted)
        downloadDone(socket);
    afterGet(socket, folder, name, ext);
}

void HttpServer::handlePost(int socket)
{
    char target[kTextSize];
    wordOf(rq().headers[0], 1, target, kTextSize);
    char path[kTextSize];
    if (!prepareTarget(socket, target, 1, path))
        return;
    char value[kTextSize];
    getHeaderLine(value, "Content-Type");
    char boundary[kTextSize];
    const int hasBoundary = findParameter(value, kBoundaryParameter, boundary, sizeof boundary) && boundary[0];
    const int raw = wantsRawBody();
    char delimiter[kTextSize + 4];
    snprintf(delimiter, sizeof delimiter, "%s%s", kDelimiterDashes, boundary);
    const long bodyLength = rq().contentLength;
    if ((!hasBoundary && !raw) || bodyLength < 0) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    logPair(socket, kMethodPost, path);
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    if (!admitPath(socket, path, folder, name, ext, kMethodPost))
        return;
    if (onPostBegin(socket, folder, name, ext) == 1) {
        log(socket, kPutFormByUser);
        return;
    }
    freeFormParts(socket);
    // A client that waits to hear it may send its body (curl for anything large) is told so at
    // once, instead of waiting a second for an answer that never comes.
    char expect[kTextSize];
    getHeaderLine(expect, kExpectHeader);
    if (strcasecmp(expect, kExpectContinue) == 0 && !sendAll(socket, kContinueLine, strlen(kContinueLine)))
        return;
    // A body may be slow, but not slower than the floor: bytes do not buy it more time.
    if (NetConn *record = findConn(socket)) {
        record->rateFloor = bodyRateFloor;
        record->rateWindowStart = nowMs();
        record->rateWindowBytes = 0;
    }
    if (raw)
        onRawBody(socket, folder, name, ext, bodyLength);
    else
        readForm(socket, folder, name, ext, delimiter, bodyLength);
}

int HttpServer::readForm(int socket, const char *folder, const char *name, const char *ext,
                         const char *delimiter, long bodyLength)
{
    FormState form{socket, folder, name, ext, delimiter, bodyLength, {}, 0};
    snprintf(form.terminator, sizeof form.terminator, "%s%s", kLineEnd, delimiter);
    if (!skipPreamble(form))
        return 0;
    for (int index = 0; !form.complete; ++index) {
        char fieldName[kFormPartNameSize];
        char fileName[kFormPartFileNameSize];
        if (!readPartHeaders(form, fieldName, fileName) || !readPartBody(form, index, fieldName, fileName))
            return 0;
    }
    finishForm(form);
    return 1;
}

int HttpServer::skipPreamble(FormState &form)
{
    char block[kPartHeaderSize];
    int result;
    do {
        result = readUntil(form.socket, block, kPartHeaderSize - 1, form.delimiter);
    } while (result == -2);
    if (result == -1)
        return 0;
    char two[3] = {0, 0, 0};
    if (!readExact(form.socket, two, 2))
        return 0;
    form.complete = strcmp(two, kDelimiterDashes) == 0; // a form without parts ends here
    // Anything else on the delimiter's line (padding) is passed over.
    if (!form.complete && strcmp(two, kLineEnd) != 0 &&
        readUntil(form.socket, block, kPartHeaderSize - 1, kLineEnd) < 0) {
        refuse(form.socket, 400, "Bad_Request");
        return 0;
    }
    return 1;
}

int HttpServer::readPartHeaders(FormState &form, char *fieldName, char *fileName)
{
    char block[kPartHeaderSize];
    const int result = readUntil(form.socket, block, kPartHeaderSize - 1, kHeaderEnd);
    if (result == -1)
        return 0;
    if (result == -2) {
        refuse(form.socket, 431, "Request_Header_Fields_Too_Large");
        return 0;
    }
    char disposedName[kTextSize];
    char disposedFile[kTextSize];
    readDisposition(block, disposedName, disposedFile);
    copyText(fieldName, kFormPartNameSize, disposedName);
    // A browser that sends a full path yields the bare name.
    const char *bare = disposedFile;
    for (const char *p = disposedFile; *p; ++p) {
        if (*p == '\\' || *p == '/')
            bare = p + 1;
    }
    if (!isValidUtf8(bare)) {
        refuse(form.socket, 400, "Bad_Request", kBadFileName);
        return 0;
    }
    char fitted[kTextSize];
    storedFileName(bare, fitted);
    copyText(fileName, kFormPartFileNameSize, fitted);
    if (strcmp(fileName, ".") == 0 || strcmp(fileName, "..") == 0) {
        refuse(form.socket, 403, "Forbidden");
        return 0;
    }
    return 1;
}

int HttpServer::readPartBody(FormState &form, int index, const char *fieldName, const char *fileName)
{
    const int taken = onPart(form.socket, form.folder, form.name, form.ext, fieldName, fileName, form.terminator);
    if (taken == -1) {
        if (findConn(form.socket))
            handleEvent(form.socket, kEventClose);
        return 0;
    }
    if (taken == 1) {
        // What follows the part's delimiter tells whether the part is whole.
        const int whole = readPartEnd(form);
        onPartEnd(form.socket, whole);
        if (!whole) {
            refuse(form.socket, 400, "Bad_Request");
            return 0;
        }
        return 1;
    }
    if (index >= kConnParts || !findConn(form.socket)) {
        if (findConn(form.socket))
            handleEvent(form.socket, kEventClose);
        return 0;
    }
    FormPart *part = nullptr;
    if (holdPart(form.socket, index, fieldName, fileName, form.terminator, form.bodyLength, &part) != 1)
        return 0;
    onField(form.socket, form.folder, form.name, form.ext, part, fileName, form.terminator);
    if (!readPartEnd(form)) {
        refuse(form.socket, 400, "Bad_Request");
        return 0;
    }
    return 1;
}

int HttpServer::readPartEnd(FormState &form)
{
    char two[3] = {0, 0, 0};
    if (!readExact(form.socket, two, 2))
        return 0;
    form.complete = strcmp(two, kDelimiterDashes) == 0;
    return form.complete || strcmp(two, kLineEnd) == 0 ? 1 : 0;
}

void HttpServer::finishForm(FormState &form)
{
    if (NetConn *record = findConn(form.socket))
        record->rateFloor = 0; // the body is in: the answer is not held to its pace
    if (onPostEnd(form.socket, form.folder, form.name, form.ext) == 0)
        sendTextPage(form.socket, kPostOkTitle, kPostOkText);
    log(form.socket, kPostFormOk);
    freeFormParts(form.socket);
}

int HttpServer::holdPart(int socket, int index, const char *fieldName, const char *fileName,
                         const char *terminator, long bodyLength, FormPart **out)
{
    NetConn *record = findConn(socket);
    // A field kept in memory never gets more than one chunk, whatever the body claims.
    const int capacity = bodyLength < kHeldPartMax ? int(bodyLength) : kHeldPartMax;
    auto *part = static_cast<FormPart *>(calloc(1, sizeof(FormPart)));
    if (!part) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    record->parts[index] = part; // freed with the record from here on
    snprintf(part->name, sizeof part->name, "%s", fieldName);
    snprintf(part->fileName, sizeof part->fileName, "%s", fileName);
    part->data = static_cast<char *>(calloc(size_t(capacity) + 1, 1));
    if (!part->data) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    part->capacity = capacity;
    const int result = readUntil(socket, part->data, capacity, terminator);
    if (result == -1)
        return -1; // the record and its parts are gone with the connection
    if (result == -2) {
        refuse(socket, 413, "Payload_Too_Large");
        return 0;
    }
    part->length = result;
    part->data[result] = 0;
    *out = part;
    return 1;
}

void HttpServer::storedFileName(const char *bare, char *out)
{
    // Marlow's own names and the two dot names stay as they are, for the file layer to refuse.
    const EntryName::Fault fault = EntryName::check(bare);
    const bool refused = fault == EntryName::Fault::OwnEntry || fault == EntryName::Fault::DotName;
    copyText(out, kTextSize, refused ? bare : EntryName::cleaned(bare).c_str());
}

// --- responses ---

int HttpServer::addResponseHeader(const char *line)
{
    const size_t used = strlen(rq().extraHeaders);
    const size_t n = strlen(line);
    if (strpbrk(line, "\r\n") || used + n + 3 > sizeof rq().extraHeaders)
        return 0;
    memcpy(rq().extraHeaders + used, line, n);
    memcpy(rq().extraHeaders + used + n, kLineEnd, 3);
    return 1;
}

void HttpServer::addPolicyHeaders(const char *type)
{
    if (rq().storageFile) {
        for (const char *line : kStorageFileHeaders)
            addResponseHeader(line);
    } else if (type && strcmp(type, kTypeHtml) == 0) {
        for (const char *line : kOwnPageHeaders)
            addResponseHeader(line);
    }
    rq().storageFile = 0;
    // A client that asked to keep the connection is told whether it stays: it must not send
    // its next request into one about to close. (An HTTP/1.0 answer closes unless it says.)
    if (rq().keepAlive)
        addResponseHeader(kKeepAliveLine);
    else if (rq().keepAsked)
        addResponseHeader(kCloseLine);
}

int HttpServer::sendAnswer(int socket, const char *answer, long headLength, long length)
{
    if (!rq().headOnly)
        return sendAll(socket, answer, length);
    const int sent = sendAll(socket, answer, headLength);
    if (NetConn *record = findConn(socket))
        record->dropSends = 1; // whatever the caller sends next is this answer's body
    return sent;
}

int HttpServer::sendStatus(int socket, int code, const char *text, const char *message)
{
    rq().keepAlive = 0; // a refusal ends the connection
    char title[kTextSize];
    copyText(title, sizeof title, text);
    for (char *p = title; *p; ++p) {
        if (*p == '_')
            *p = ' ';
    }
    std::string page;
    if (rq().scriptRequest) {
        const std::string status = jsonText(title);
        const std::string said = jsonText(message ? message : "");
        page.resize(status.size() + said.size() + 64);
        page.resize(size_t(snprintf(page.data(), page.size(), kStatusJsonFormat, code, status.c_str(), said.c_str())));
    } else {
        char html[kTextSize * 3];
        page = std::string(html, size_t(snprintf(html, sizeof html, kStatusPageFormat, code, title,
                                                  message ? message : "")));
    }
    rq().storageFile = 0;
    addPolicyHeaders(kTypeHtml);
    std::string response(kTextSize + kExtraHeadersSize, '\0');
    int n = snprintf(response.data(), response.size(), kStatusLine, code, text);
    n += snprintf(response.data() + n, response.size() - size_t(n), "%s%s",
                  rq().scriptRequest ? kJsonTypeLine : kStatusPageType, rq().extraHeaders);
    n += snprintf(response.data() + n, response.size() - size_t(n), kLengthLine, long(page.size()));
    rq().extraHeaders[0] = 0;
    response.resize(size_t(n));
    response += page;
    return sendAnswer(socket, response.data(), n, long(response.size()));
}

void HttpServer::readCookie(const char *name, int length, char *out)
{
    out[0] = 0;
    static const char kCookieHeader[] = "Cookie:";
    const size_t nameLength = strlen(name);
    for (int i = 0; i < kHeaderLines && rq().headers[i][0]; ++i) {
        if (strncasecmp(rq().headers[i], kCookieHeader, strlen(kCookieHeader)) != 0)
            continue;
        const char *p = rq().headers[i] + strlen(kCookieHeader);
        while (*p) {
            while (*p == ' ' || *p == ';')
                ++p;
            const char *end = strchr(p, ';');
            const size_t n = end ? size_t(end - p) : strlen(p);
            if (n == nameLength + 1 + size_t(length) && strncmp(p, name, nameLength) == 0 && p[nameLength] == '=') {
                memcpy(out, p + nameLength + 1, size_t(length));
                out[length] = 0;
                return;
            }
            p += n;
        }
    }
}

void HttpServer::randomHex(int length, char *out)
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device rng;
    for (int i = 0; i < length; ++i)
        out[i] = kHex[rng() & 0x0F];
    out[length] = 0;
}

int HttpServer::sendJson(int socket, const std::string &json)
{
    return sendHeader(socket, long(json.size()), kTypeJson, "utf-8", json.data());
}

std::string HttpServer::jsonText(const char *text)
{
    std::string out = "\"";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += char(*p);
        } else if (*p < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += char(*p);
        }
    }
    return out + "\"";
}

int HttpServer::sendHeader(int socket, long length, const char *type, const char *charset)
{
    return sendHeader(socket, length, type, charset, nullptr);
}

int HttpServer::sendHeader(int socket, long length, const char *type, const char *charset, const char *body)
{
    addPolicyHeaders(type);
    char response[kTextSize * 2 + kExtraHeadersSize];
    int n = snprintf(response, sizeof response, "%s", rq().keepAlive ? kOkLineKept : kOkLine);
    if (charset && charset[0])
        n += snprintf(response + n, sizeof response - size_t(n), kTypeWithCharset, type, charset);
    else
        n += snprintf(response + n, sizeof response - size_t(n), kTypeWithoutCharset, type);
    n += snprintf(response + n, sizeof response - size_t(n), "%s", rq().extraHeaders);
    n += snprintf(response + n, sizeof response - size_t(n), kLengthLine, length);
    rq().extraHeaders[0] = 0;
    if (!body)
        return sendAnswer(socket, response, n, n);
    // A short answer goes out with its header: one send, one segment.
    std::string whole(response, size_t(n));
    whole.append(body, size_t(length));
    return sendAnswer(socket, whole.data(), n, long(whole.size()));
}

int HttpServer::sendStreamHeader(int socket, const char *type, const char *fileName)
{
    rq().keepAlive = 0;
    markStorageFile();
    addPolicyHeaders(type);
    if (!rq().keepAsked)
        addResponseHeader(kCloseLine); // the connection's end is the answer's end
    // The name twice: plain ASCII for old clients, and the exact UTF-8 name (RFC 6266).
    std::string ascii;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(fileName); *p; ++p)
        ascii += (*p < 0x20 || *p >= 0x7F || *p == '"' || *p == '\\' || *p == '%') ? '_' : char(*p);
    std::string encoded;
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(fileName); *p; ++p) {
        if (isalnum(*p) || strchr("-._~", *p)) {
            encoded += char(*p);
        } else {
            encoded += '%';
            encoded += kHex[*p >> 4];
            encoded += kHex[*p & 0x0F];
        }
    }
    std::string line = "Content-Disposition: attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
    if (line.size() < kTextSize)
        addResponseHeader(line.c_str());
    std::string head = kOkLine;
    head += "Content-Type:";
    head += type;
    head += "\r\n";
    head += rq().extraHeaders;
    head += "\r\n";
    rq().extraHeaders[0] = 0;
    return sendAnswer(socket, head.data(), long(head.size()), long(head.size()));
}

int HttpServer::sendRedirect(int socket, const char *url)
{
    HtmlPage page("", kSmallPageSize);
    std::unique_ptr<char, decltype(&free)> body(page.render(), free);
    const long length = body ? long(strlen(body.get())) : 0;
    char location[kTextSize];
    snprintf(location, sizeof location, "%s", url);
    for (char *p = location; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = ' '; // never a second header line out of a URL
    }
    addPolicyHeaders(kTypeHtml);
    char head[kTextSize * 2 + kExtraHeadersSize];
    const int n = snprintf(head, sizeof head, kRedirectHead, location, rq().extraHeaders, length);
    rq().extraHeaders[0] = 0;
    std::string whole(head, size_t(n));
    if (body)
        whole.append(body.get(), size_t(length));
    return sendAnswer(socket, whole.data(), n, long(whole.size()));
}

int HttpServer::sendTextPage(int socket, const char *title, const char *text)
{
    HtmlPage page(title, kSmallPageSize);
    page.append(text);
    std::unique_ptr<char, decltype(&free)> body(page.render(), free);
    if (!body) {
        handleEvent(socket, kEventClose); // not even an error page could be made
        return 0;
    }
    log(socket, body.get());
    const long length = long(strlen(body.get()));
    return sendHeader(socket, length, kTypeHtml, "") && sendAll(socket, body.get(), length);
}

int HttpServer::sendPage(int socket, HtmlPage &page)
{
    rq().keepAlive = 0; // every page closes its connection after it
    if (page.broken) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    const long headLength = long(strlen(page.head));
    const long tailLength = long(strlen(page.tail));
    const long length = headLength + page.bodyLength + tailLength;
    if (length > kOnePieceMax) {
        // A large listing goes out from where it lies, without one more copy of its body.
        return sendHeader(socket, length, kTypeHtml, "") && sendAll(socket, page.head, headLength) &&
               sendAll(socket, page.body, page.bodyLength) && sendAll(socket, page.tail, tailLength);
    }
    // A small page goes out in one piece, header included: one send, one segment.
    addPolicyHeaders(kTypeHtml);
    char header[kTextSize + kExtraHeadersSize];
    int n = snprintf(header, sizeof header, "%s", kOkLine);
    n += snprintf(header + n, sizeof header - size_t(n), kTypeWithoutCharset, kTypeHtml);
    n += snprintf(header + n, sizeof header - size_t(n), "%s", rq().extraHeaders);
    n += snprintf(header + n, sizeof header - size_t(n), kLengthLine, length);
    rq().extraHeaders[0] = 0;
    std::string whole;
    whole.reserve(size_t(n + length));
    whole.append(header, size_t(n));
    whole.append(page.head, size_t(headLength));
    whole.append(page.body, size_t(page.bodyLength));
    whole.append(page.tail, size_t(tailLength));
    return sendAnswer(socket, whole.data(), n, long(whole.size()));
}

int HttpServer::sendFile(int socket, const char *path)
{
    if (!path || !path[0])
        return 0;
    logPair(socket, kStartSend, path);
    rq().keepAlive = 0; // the connection closes after the file: its header says so
    const char *type = contentType(path);
    const long size = fileSize(path);
    int result;
    if (size < 0) {
        sendStatus(socket, 404, "Not_Found");
        logPair(socket, kSendErrNotFound, path);
        result = 0;
    } else if (sendHeader(socket, size, type, "") && sendFileData(socket, path)) {
        logPair(socket, kSendOk, path);
        result = 1;
    } else {
        logPair(socket, kSendErr, path);
        result = 0;
    }
    closeAnswered(socket);
    return result;
}

void HttpServer::refuse(int socket, int code, const char *text, const char *message)
{
    if (!findConn(socket))
        return;
    if (sendStatus(socket, code, text, message))
        lingerClose(socket);
    if (findConn(socket))
        handleEvent(socket, kEventClose);
}

// --- request helpers ---

void HttpServer::getHeader(char *out, const char *name)
{
    char value[kTextSize];
    getHeaderLine(value, name);
    size_t length = strlen(value);
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        value[--length] = 0;
    const char *space = strrchr(value, ' ');
    snprintf(out, kTextSize, "%s", space ? space + 1 : value);
}

void HttpServer::getHeaderLine(char *out, const char *name)
{
    out[0] = 0;
    const size_t n = strlen(name);
    for (int i = 1; i < kHeaderLines && rq().headers[i][0]; ++i) { // headers[0] is the request line
        const char *line = rq().headers[i];
        if (strncasecmp(line, name, n) != 0 || line[n] != ':')
            continue;
        const char *value = line + n + 1;
        while (*value == ' ' || *value == '\t')
            ++value;
        snprintf(out, kTextSize, "%s", value);
        return;
    }
}

void HttpServer::clearHeaders()
{
    // Every text is read up to its first zero, so an emptied first byte clears a line.
    for (char *line : rq().headers)
        line[0] = 0;
}

void HttpServer::parseQuery(char *path)
{
    for (int i = 0; i < kQueryPairs; ++i) {
        rq().queryNames[i][0] = 0;
        rq().queryValues[i][0] = 0;
    }
    rq().queryCount = 0;
    rq().queryBroken = 0;
    char *query = strchr(path, '?');
    if (!query)
        return;
    *query++ = 0;
    for (char *piece = query; piece;) {
        char *next = strchr(piece, '&');
        if (next)
            *next++ = 0;
        char *equals = strchr(piece, '=');
        if (equals && rq().queryCount < kQueryPairs) {
            snprintf(rq().queryNames[rq().queryCount], kTextSize, "%.*s", int(equals - piece), piece);
            snprintf(rq().queryValues[rq().queryCount], kTextSize, "%s", equals + 1);
            ++rq().queryCount;
        }
        piece = next;
    }
}

const char *HttpServer::getQuery(const char *name)
{
    for (int i = 0; i < rq().queryCount; ++i) {
        if (strcmp(rq().queryNames[i], name) == 0)
            return rq().queryValues[i];
    }
    return nullptr;
}

int HttpServer::urlDecode(char *out, const char *in)
{
    int ok = 1;
    int n = 0;
    for (const char *p = in; *p && n < kTextSize - 1; ++p) {
        if (*p == '%') {
            const int high = hexValue(p[1]);
            const int low = high >= 0 ? hexValue(p[2]) : -1;
            if (low >= 0) {
                const int byte = high * 16 + low;
                if (byte == 0)
                    ok = 0; // a NUL would cut the path short
                else
                    out[n++] = char(byte);
                p += 2;
                continue;
            }
            ok = 0;
        }
        out[n++] = *p;
    }
    out[n] = 0;
    return ok;
}

void HttpServer::toLower(char *text)
{
    for (char *p = text; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
    }
}

const char *HttpServer::contentType(const char *path)
{
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    splitPath(path, folder, name, ext);
    toLower(ext);
    return FileTypes::mimeOf(ext[0] ? ext + 1 : ext);
}

int HttpServer::resolvePath(const char *relative, char *out)
{
    char canonical[kTextSize];
    return resolvePath(relative, out, canonical);
}

int HttpServer::resolvePath(const char *relative, char *out, char *canonical)
{
    return rootResolver.resolve(rootPath, relative, out, canonical);
}

void HttpServer::readDisposition(const char *block, char *fieldName, char *fileName)
{
    fieldName[0] = 0;
    fileName[0] = 0;
    const size_t n = strlen(kDispositionHeader);
    for (const char *line = block; line && *line;) {
        const char *next = strstr(line, kLineEnd);
        if (strncasecmp(line, kDispositionHeader, n) == 0 && line[n] == ':') {
            std::string value(line + n + 1, next ? size_t(next - line - n - 1) : strlen(line + n + 1));
            findParameter(value.c_str(), kNameParameter, fieldName, kTextSize);
            findParameter(value.c_str(), kFileNameParameter, fileName, kTextSize);
            return;
        }
        line = next ? next + strlen(kLineEnd) : nullptr;
    }
}
