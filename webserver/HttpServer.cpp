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
constexpr char kHostHeader[] = "Host";
constexpr char kExpectHeader[] = "Expect";
constexpr char kExpectContinue[] = "100-continue";
constexpr char kContinueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr char kLocalHostName[] = "localhost";
constexpr char kLocalDomain[] = ".local"; // the machine's own name as multicast DNS spells it
constexpr char kPutFormByUser[] = "put form by user.";
constexpr char kRefused[] = "refused";
constexpr int kHeadBytesMax = kHeaderLines * kTextSize; // past this readHeaders answers 431
constexpr char kHeadTooSlow[] = "request head not in before its deadline, closed";
constexpr char kForeignHost[] = "refused host";

constexpr char kConnectionHeader[] = "Connection";
constexpr char kConnectionClose[] = "close";
constexpr char kVersion11[] = "HTTP/1.1";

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
    const int hasBoundary = headerParameter(value, kBoundaryParameter, boundary, sizeof boundary) && boundary[0];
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
