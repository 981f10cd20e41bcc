#include "webserver/HttpServer.h"

#include "webserver/FormPart.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr char kMethodGet[] = "GET";
constexpr char kMethodPost[] = "POST";
constexpr char kVersionPrefix[] = "HTTP/";
constexpr char kSevenUp[] = "../../../../../../../";
constexpr int kSevenUpLength = 21;
constexpr int kLeadingEmptyLines = 4; // blank lines tolerated before a request line
constexpr char kBoundaryKey[] = "boundary=";
constexpr char kDelimiterDashes[] = "--";
constexpr char kNameKey[] = "name=\"";
constexpr char kFileNameKey[] = "filename=\"";
constexpr char kPostOkTitle[] = "ok";
constexpr char kPostOkText[] = "Post ok.";
constexpr char kPostFormOk[] = "post form ok.";
constexpr char kPutFormByUser[] = "put form by user.";
constexpr char kStartSend[] = "start send";
constexpr char kSendErrNotFound[] = "send err(not find)";
constexpr char kSendOk[] = "send ok";
constexpr char kSendErr[] = "send err";
constexpr char kRefused[] = "refused";
constexpr char kTypeHtml[] = "text/html";
constexpr int kOnePieceMax = 256 * 1024; // pages up to this size are sent with their header
constexpr int kLingerBytes = 1 << 20; // read and dropped after a refusal, so the answer arrives

constexpr char kStatusLine[] = "HTTP/1.0 %d %s\r\n";
constexpr char kOkLine[] = "HTTP/1.0 200 OK\r\n";
constexpr char kTypeWithCharset[] = "Content-Type:%s;charset=%s\r\n";
constexpr char kTypeWithoutCharset[] = "Content-Type:%s;\r\n";
constexpr char kLengthLine[] = "Content-Length:%ld\r\n\r\n";
constexpr char kRedirectHead[] =
    "HTTP/1.1 302 Object moved\r\n"
    "Location: %s\r\n"
    "Content-Type:text/html;charset=utf-8\r\n"
    "%s"
    "Content-Length:%ld\r\n\r\n";

struct TypeEntry
{
    const char *extension;
    const char *type;
};

const TypeEntry kContentTypes[] = {
    {".htm", "text/html"}, {".html", "text/html"}, {".xml", "text/xml"}, {".xsl", "text/html"},
    {".txt", "text/plain"}, {".c", "text/plain"}, {".cpp", "text/plain"}, {".h", "text/plain"},
    {".m", "text/plain"}, {".ini", "text/plain"}, {".inf", "text/plain"}, {".log", "text/plain"},
    {".bat", "text/plain"}, {".jpg", "image/jpeg"}, {".png", "image/png"}, {".gif", "image/gif"},
};
constexpr char kDefaultType[] = "application/octet-stream";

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

int joinFits(char *out, const char *a, const char *b, const char *c)
{
    const int n = snprintf(out, kTextSize, "%s%s%s", a, b, c);
    return n >= 0 && n < kTextSize ? 1 : 0;
}

} // namespace

HttpServer::HttpServer()
{
    memset(headers, 0, sizeof headers);
    memset(queryNames, 0, sizeof queryNames);
    memset(queryValues, 0, sizeof queryValues);
    queryCount = 0;
    rootPath = static_cast<char *>(calloc(kTextSize, 1));
    memset(extraHeaders, 0, sizeof extraHeaders);
    memset(resolvedRootFor, 0, sizeof resolvedRootFor);
    memset(resolvedRoot, 0, sizeof resolvedRoot);
    logInfo = 1;
    logReceived = 0;
    logSent = 0;
    logOkSwitch = 0;
    logErrors = 0;
}

HttpServer::~HttpServer()
{
    free(rootPath);
    rootPath = nullptr;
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
int HttpServer::onPostEnd(int, const char *, const char *, const char *) { return 0; }
int HttpServer::checkAccess(int, const char *, const char *, const char *, const char *, const char *)
{
    return kAccessAllow;
}

// --- one request ---

void HttpServer::onSocketEvent(int socket, int event)
{
    clearHeaders();
    if (event != kEventRead || !findConn(socket))
        return;
    if (!readHeaders(socket))
        return;
    char method[kTextSize];
    char target[kTextSize];
    char version[kTextSize];
    wordOf(headers[0], 0, method, kTextSize);
    wordOf(headers[0], 1, target, kTextSize);
    wordOf(headers[0], 2, version, kTextSize);
    if (!method[0] || target[0] != '/' || strncmp(version, kVersionPrefix, strlen(kVersionPrefix)) != 0) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    if (strcmp(method, kMethodGet) == 0)
        handleGet(socket);
    else if (strcmp(method, kMethodPost) == 0)
        handlePost(socket);
    else
        refuse(socket, 501, "Not_Implemented");
}

int HttpServer::readHeaders(int socket)
{
    int blanks = 0;
    for (int line = 0; line < kHeaderLines; ++line) {
        const int result = readUntil(socket, headers[line], kTextSize - 1, kLineEnd);
        if (result == -1)
            return 0;
        if (result == -2) {
            refuse(socket, 431, "Request_Header_Fields_Too_Large");
            return 0;
        }
        if (headers[line][0])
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
    char decoded[kTextSize];
    if (!urlDecode(decoded, raw) || !isValidUtf8(decoded)) {
        refuse(socket, 400, "Bad_Request");
        return 0;
    }
    for (int i = 0; i < queryCount; ++i) {
        char value[kTextSize];
        urlDecode(value, queryNames[i]);
        memcpy(queryNames[i], value, kTextSize);
        urlDecode(value, queryValues[i]);
        memcpy(queryValues[i], value, kTextSize);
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
    if (!resolvePath(path, full)) {
        logPair(socket, kRefused, path);
        refuse(socket, 403, "Forbidden");
        return 0;
    }
    return checkAccess(socket, full, folder, name, ext, method) == kAccessAllow ? 1 : 0;
}

void HttpServer::handleGet(int socket)
{
    char target[kTextSize];
    wordOf(headers[0], 1, target, kTextSize);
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
    downloadStart(socket, fileSize(full), fileName);
    sendFile(socket, full);
    downloadDone(socket);
    afterGet(socket, folder, name, ext);
}

void HttpServer::handlePost(int socket)
{
    char target[kTextSize];
    wordOf(headers[0], 1, target, kTextSize);
    char path[kTextSize];
    if (!prepareTarget(socket, target, 1, path))
        return;
    char value[kTextSize];
    getHeader(value, "Content-Type");
    const char *boundary = strstr(value, kBoundaryKey);
    char delimiter[kTextSize];
    if (boundary) {
        boundary += strlen(kBoundaryKey);
        int length = int(strlen(boundary));
        if (length >= 2 && boundary[0] == '"' && boundary[length - 1] == '"') {
            ++boundary;
            length -= 2;
        }
        snprintf(delimiter, sizeof delimiter, "%s%.*s", kDelimiterDashes, length, boundary);
    }
    getHeader(value, "Content-Length");
    char *end = nullptr;
    errno = 0;
    const double bodyLength = strtod(value, &end);
    if (!boundary || strlen(delimiter) <= strlen(kDelimiterDashes) || !value[0] || *end ||
        errno != 0 || bodyLength < 0 || bodyLength > double(LONG_MAX)) {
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
    readForm(socket, folder, name, ext, delimiter, long(bodyLength));
}

int HttpServer::readForm(int socket, const char *folder, const char *name, const char *ext,
                         const char *delimiter, long bodyLength)
{
    char block[kPartHeaderSize];
    int result;
    do {
        result = readUntil(socket, block, kPartHeaderSize - 1, delimiter); // the preamble
    } while (result == -2);
    if (result == -1)
        return 0;
    char two[3] = {0, 0, 0};
    if (!readExact(socket, two, 2))
        return 0;
    int complete = strcmp(two, kDelimiterDashes) == 0; // a form without parts ends here
    if (!complete && strcmp(two, kLineEnd) != 0) {
        if (readUntil(socket, block, kPartHeaderSize - 1, kLineEnd) < 0) {
            refuse(socket, 400, "Bad_Request");
            return 0;
        }
    }
    char terminator[kTextSize + 4];
    snprintf(terminator, sizeof terminator, "%s%s", kLineEnd, delimiter);
    for (int i = 0; !complete; ++i) {
        result = readUntil(socket, block, kPartHeaderSize - 1, kHeaderEnd);
        if (result == -1)
            return 0;
        if (result == -2) {
            refuse(socket, 431, "Request_Header_Fields_Too_Large");
            return 0;
        }
        char fieldName[kFormPartNameSize] = "";
        char fileName[kFormPartFileNameSize] = "";
        const char *rest = block;
        if (const char *start = strstr(block, kNameKey)) {
            start += strlen(kNameKey);
            const char *quote = strchr(start, '"');
            const int n = quote ? int(quote - start) : int(strlen(start));
            snprintf(fieldName, sizeof fieldName, "%.*s", n, start);
            rest = quote ? quote : start + n;
        }
        if (const char *start = strstr(rest, kFileNameKey)) {
            start += strlen(kFileNameKey);
            const char *quote = strchr(start, '"');
            const char *stop = quote ? quote : start + strlen(start);
            // A browser that sends a full path yields the bare name.
            for (const char *p = start; p < stop; ++p) {
                if (*p == '\\' || *p == '/')
                    start = p + 1;
            }
            snprintf(fileName, kFormPartFileNameMax + 1, "%.*s", int(stop - start), start);
            if (strcmp(fileName, ".") == 0 || strcmp(fileName, "..") == 0) {
                refuse(socket, 403, "Forbidden");
                return 0;
            }
        }
        const int r = onPart(socket, folder, name, ext, fieldName, fileName, terminator);
        if (r == -1) {
            if (findConn(socket))
                handleEvent(socket, kEventClose);
            return 0;
        }
        if (r == 0) {
            if (i >= kConnParts || !findConn(socket)) {
                if (findConn(socket))
                    handleEvent(socket, kEventClose);
                return 0;
            }
            FormPart *part = nullptr;
            const int held = holdPart(socket, i, fieldName, fileName, terminator, bodyLength, &part);
            if (held != 1)
                return 0;
            onField(socket, folder, name, ext, part, fileName, terminator);
        }
        if (!readExact(socket, two, 2))
            return 0;
        complete = strcmp(two, kDelimiterDashes) == 0;
        if (!complete && strcmp(two, kLineEnd) != 0) {
            refuse(socket, 400, "Bad_Request");
            return 0;
        }
    }
    if (onPostEnd(socket, folder, name, ext) == 0)
        sendTextPage(socket, kPostOkTitle, kPostOkText);
    log(socket, kPostFormOk);
    freeFormParts(socket);
    return 1;
}

int HttpServer::holdPart(int socket, int index, const char *fieldName, const char *fileName,
                         const char *terminator, long bodyLength, FormPart **out)
{
    NetConn *record = findConn(socket);
    // A field kept in memory never gets more than one chunk, whatever the body claims.
    const int capacity = bodyLength < kHeldPartMax ? int(bodyLength) : kHeldPartMax;
    auto *part = static_cast<FormPart *>(calloc(1, sizeof(FormPart)));
    snprintf(part->name, sizeof part->name, "%s", fieldName);
    snprintf(part->fileName, sizeof part->fileName, "%s", fileName);
    part->data = static_cast<char *>(calloc(size_t(capacity) + 1, 1));
    part->capacity = capacity;
    record->parts[index] = part;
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

// --- responses ---

int HttpServer::addResponseHeader(const char *line)
{
    const size_t used = strlen(extraHeaders);
    const size_t n = strlen(line);
    if (strpbrk(line, "\r\n") || used + n + 3 > sizeof extraHeaders)
        return 0;
    memcpy(extraHeaders + used, line, n);
    memcpy(extraHeaders + used + n, kLineEnd, 3);
    return 1;
}

int HttpServer::sendStatus(int socket, int code, const char *text)
{
    char response[kTextSize + kExtraHeadersSize];
    const int n = snprintf(response, sizeof response, kStatusLine, code, text);
    const int m = snprintf(response + n, sizeof response - size_t(n), "%s%s", extraHeaders, kLineEnd);
    extraHeaders[0] = 0;
    return sendAll(socket, response, n + m);
}

int HttpServer::sendHeader(int socket, long length, const char *type, const char *charset)
{
    char response[kTextSize * 2 + kExtraHeadersSize];
    int n = snprintf(response, sizeof response, "%s", kOkLine);
    if (charset && charset[0])
        n += snprintf(response + n, sizeof response - size_t(n), kTypeWithCharset, type, charset);
    else
        n += snprintf(response + n, sizeof response - size_t(n), kTypeWithoutCharset, type);
    n += snprintf(response + n, sizeof response - size_t(n), "%s", extraHeaders);
    n += snprintf(response + n, sizeof response - size_t(n), kLengthLine, length);
    extraHeaders[0] = 0;
    return sendAll(socket, response, n);
}

int HttpServer::sendRedirect(int socket, const char *url)
{
    HtmlPage page("", kSmallPageSize);
    char *body = page.render();
    const long length = long(strlen(body));
    char head[kTextSize * 2 + kExtraHeadersSize];
    char location[kTextSize];
    snprintf(location, sizeof location, "%s", url);
    for (char *p = location; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = ' '; // never a second header line out of a URL
    }
    const int n = snprintf(head, sizeof head, kRedirectHead, location, extraHeaders, length);
    extraHeaders[0] = 0;
    const int ok = sendAll(socket, head, n) && sendAll(socket, body, length);
    free(body);
    return ok;
}

int HttpServer::sendTextPage(int socket, const char *title, const char *text)
{
    HtmlPage page(title, kSmallPageSize);
    page.append(text);
    char *body = page.render();
    log(socket, body);
    const long length = long(strlen(body));
    const int ok = sendHeader(socket, length, kTypeHtml, "") && sendAll(socket, body, length);
    free(body);
    return ok;
}

int HttpServer::sendPage(int socket, HtmlPage &page)
{
    const long headLength = long(strlen(page.head));
    const long tailLength = long(strlen(page.tail));
    const long length = headLength + page.bodyLength + tailLength;
    if (length > kOnePieceMax) {
        // A large listing goes out from where it lies, without one more copy of its body.
        return sendHeader(socket, length, kTypeHtml, "") && sendAll(socket, page.head, headLength) &&
               sendAll(socket, page.body, page.bodyLength) && sendAll(socket, page.tail, tailLength);
    }
    // A small page goes out in one piece, header included: one send, one segment.
    char header[kTextSize + kExtraHeadersSize];
    int n = snprintf(header, sizeof header, "%s", kOkLine);
    n += snprintf(header + n, sizeof header - size_t(n), kTypeWithoutCharset, kTypeHtml);
    n += snprintf(header + n, sizeof header - size_t(n), "%s", extraHeaders);
    n += snprintf(header + n, sizeof header - size_t(n), kLengthLine, length);
    extraHeaders[0] = 0;
    char *whole = static_cast<char *>(malloc(size_t(n + length)));
    memcpy(whole, header, size_t(n));
    memcpy(whole + n, page.head, size_t(headLength));
    memcpy(whole + n + headLength, page.body, size_t(page.bodyLength));
    memcpy(whole + n + headLength + page.bodyLength, page.tail, size_t(tailLength));
    const int ok = sendAll(socket, whole, n + length);
    free(whole);
    return ok;
}

int HttpServer::sendFile(int socket, const char *path)
{
    if (!path || !path[0])
        return 0;
    logPair(socket, kStartSend, path);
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
    if (findConn(socket))
        handleEvent(socket, kEventClose);
    return result;
}

void HttpServer::refuse(int socket, int code, const char *text)
{
    NetConn *record = findConn(socket);
    if (!record)
        return;
    if (sendStatus(socket, code, text) && findConn(socket)) {
        // Stop sending and drop what the client still sends, so that closing does not reset
        // the connection before the answer is read.
        shutdown(socket, SHUT_WR);
        record->pending = 0;
        int dropped = 0;
        while (dropped < kLingerBytes && waitReadable(socket, kPollWaitMs) == 1) {
            const ssize_t n = recv(socket, record->buffer, kConnBufferSize, MSG_DONTWAIT);
            if (n <= 0)
                break;
            dropped += int(n);
        }
    }
    if (findConn(socket))
        handleEvent(socket, kEventClose);
}

// --- request helpers ---

void HttpServer::getHeader(char *out, const char *name)
{
    out[0] = 0;
    const size_t n = strlen(name);
    for (const char *line : headers) {
        if (strncmp(line, name, n) != 0)
            continue;
        const char *colon = strchr(line, ':');
        const char *value = colon ? colon + 1 : line;
        const char *space = strrchr(value, ' ');
        snprintf(out, kTextSize, "%s", space ? space + 1 : value);
        return;
    }
}

void HttpServer::getHeaderLine(char *out, const char *name)
{
    out[0] = 0;
    const size_t n = strlen(name);
    for (const char *line : headers) {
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
    for (char *line : headers)
        line[0] = 0;
}

void HttpServer::parseQuery(char *path)
{
    for (int i = 0; i < kQueryPairs; ++i) {
        queryNames[i][0] = 0;
        queryValues[i][0] = 0;
    }
    queryCount = 0;
    char *query = strchr(path, '?');
    if (!query)
        return;
    *query++ = 0;
    for (char *piece = query; piece;) {
        char *next = strchr(piece, '&');
        if (next)
            *next++ = 0;
        char *equals = strchr(piece, '=');
        if (equals && queryCount < kQueryPairs) {
            snprintf(queryNames[queryCount], kTextSize, "%.*s", int(equals - piece), piece);
            snprintf(queryValues[queryCount], kTextSize, "%s", equals + 1);
            ++queryCount;
        }
        piece = next;
    }
}

const char *HttpServer::getQuery(const char *name)
{
    for (int i = 0; i < queryCount; ++i) {
        if (strcmp(queryNames[i], name) == 0)
            return queryValues[i];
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
    for (const TypeEntry &entry : kContentTypes) {
        if (strcmp(ext, entry.extension) == 0)
            return entry.type;
    }
    return kDefaultType;
}

int HttpServer::resolvePath(const char *relative, char *out)
{
    out[0] = 0;
    if (relative[0] == '/' || strchr(relative, '\\'))
        return 0;
    for (const char *segment = relative; segment;) {
        const char *slash = strchr(segment, '/');
        const size_t n = slash ? size_t(slash - segment) : strlen(segment);
        if (n == 2 && segment[0] == '.' && segment[1] == '.')
            return 0;
        segment = slash ? slash + 1 : nullptr;
    }
    if (!joinFits(out, rootPath, relative, ""))
        return 0;
    // A symbolic link may still lead out: the deepest existing part must lie inside the root.
    // The root's own real path is worked out once for each root.
    if (strcmp(resolvedRootFor, rootPath) != 0) {
        if (!realpath(rootPath, resolvedRoot))
            return 1; // no root on disk yet: nothing below it can lead out
        snprintf(resolvedRootFor, sizeof resolvedRootFor, "%s", rootPath);
    }
    const char *realRoot = resolvedRoot;
    char probe[kTextSize];
    snprintf(probe, sizeof probe, "%s", out);
    char real[PATH_MAX];
    while (!realpath(probe, real)) {
        char *slash = strrchr(probe, '/');
        if (!slash)
            return 1;
        *slash = 0; // up to the folder that holds it
    }
    const size_t rootLength = strlen(realRoot);
    if (strncmp(real, realRoot, rootLength) != 0)
        return 0;
    return real[rootLength] == 0 || real[rootLength] == '/' || strcmp(realRoot, "/") == 0 ? 1 : 0;
}
