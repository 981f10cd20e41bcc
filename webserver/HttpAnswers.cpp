// The answers of the web server: status pages, headers, pages, redirects and whole files,
// with the policy headers every answer carries. The request side is HttpServer.cpp.
#include "webserver/HttpServer.h"

#include "catalog/FileTypes.h"
#include "webserver/CHelpers.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kStartSend[] = "start send";
constexpr char kSendErrNotFound[] = "send err(not find)";
constexpr char kSendOk[] = "send ok";
constexpr char kSendErr[] = "send err";
constexpr int kOnePieceMax = 256 * 1024; // pages up to this size are sent with their header
constexpr char kStatusLine[] = "HTTP/1.0 %d %s\r\n";
constexpr char kStatusPageType[] = "Content-Type:text/html;charset=utf-8\r\n";
constexpr char kStatusPageFormat[] = "<h1>%d %s</h1>\r\n<p>%s</p>\r\n";
constexpr char kStatusJsonFormat[] = "{\"error\":%d,\"status\":%s,\"message\":%s}";
constexpr char kJsonTypeLine[] = "Content-Type:application/json;charset=utf-8\r\n";
constexpr char kKeepAliveLine[] = "Connection: keep-alive";
constexpr char kCloseLine[] = "Connection: close";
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

} // namespace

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
