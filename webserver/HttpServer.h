#pragma once

#include "webserver/NetClass.h"

struct FormPart;
class HtmlPage;

constexpr int kHeaderLines = 164;
constexpr int kTextSize = 1000;     // names, paths, header lines, query texts
constexpr int kQueryPairs = 16;
constexpr int kPartHeaderSize = 3000; // a part's header block, the preamble
constexpr int kHeldPartMax = kChunkSize; // a field kept in memory holds at most this
constexpr int kExtraHeadersSize = 4000;
constexpr int kSmallPageSize = 100000;
constexpr int kRealPathSize = 4096; // PATH_MAX on Linux, what realpath() may write

// Access decisions of checkAccess.
constexpr int kAccessAllow = 1;
constexpr int kAccessHandled = 0; // the hook answered (or closed); the request ends

// Turns a client's bytes into requests: request line and headers, the decoded path and query,
// GET and POST with a multipart form. Answers a plain GET of a file itself and leaves the rest
// to the hooks below. Responses are HTTP/1.0 with Content-Type and Content-Length.
// Every request target is resolved against rootPath first: a target that leaves the root by any
// route is refused (403), one that begins with seven "../" is closed unanswered.
class HttpServer : public NetClass
{
public:
    HttpServer();
    ~HttpServer() override;

    // --- hooks; folder, name and ext come from splitPath of the decoded request path ---
    virtual int onGet(int socket, const char *folder, const char *name, const char *ext); // 1 handled
    virtual void afterGet(int socket, const char *folder, const char *name, const char *ext);
    virtual int onPostBegin(int socket, const char *folder, const char *name, const char *ext); // 1 took it
    // 1: consumed the part's data; 0: keep it in memory; -1: failure, close.
    virtual int onPart(int socket, const char *folder, const char *name, const char *ext,
                       const char *fieldName, const char *fileName, const char *terminator);
    virtual void onField(int socket, const char *folder, const char *name, const char *ext,
                         FormPart *part, const char *fileName, const char *terminator);
    virtual int onPostEnd(int socket, const char *folder, const char *name, const char *ext); // 1 answered
    // Every GET and POST passes here after its target was resolved inside the root and before
    // any action (icons, deletes, uploads, pages, files). fullPath is rootPath + the path;
    // method is "GET" or "POST"; the headers and query are in the fields. Returns kAccessAllow to
    // go on, or kAccessHandled after answering (addResponseHeader may add e.g. Set-Cookie).
    virtual int checkAccess(int socket, const char *fullPath, const char *folder,
                            const char *name, const char *ext, const char *method);

    void onSocketEvent(int socket, int event) override;

    // --- response writers: 1 sent / 0 failed ---
    int sendStatus(int socket, int code, const char *text);   // "HTTP/1.0 %d %s"
    int sendHeader(int socket, long length, const char *type, const char *charset);
    int sendRedirect(int socket, const char *url);            // 302, empty page body
    int sendTextPage(int socket, const char *title, const char *text); // text is HTML
    int sendFile(int socket, const char *path);               // closes the connection after
    // sendHeader ("text/html", no charset) and the page's head, body and tail, without render().
    int sendPage(int socket, HtmlPage &page);
    // Adds one header line (no CRLF) to the next status line or header sent. 1 / 0 when full.
    int addResponseHeader(const char *line);

    // --- request helpers ---
    void getHeader(char *out, const char *name);  // out: kTextSize bytes; last word of the line
    // The whole value of header `name` (any case), e.g. every pair of a Cookie line. out: kTextSize.
    void getHeaderLine(char *out, const char *name);
    void parseQuery(char *path);                  // cuts the path at "?"
    const char *getQuery(const char *name);       // null when absent
    // Decodes %XX escapes into out (kTextSize bytes). 1, or 0 for a bad escape or %00.
    static int urlDecode(char *out, const char *in);
    static void toLower(char *text);
    static const char *contentType(const char *path);
    // rootPath + relative into out (kTextSize bytes) when it stays inside the root (no "..",
    // no backslash, no absolute path, no symbolic link leading out). 1 inside / 0 refused.
    int resolvePath(const char *relative, char *out);
    // Sends the status and closes the connection.
    void refuse(int socket, int code, const char *text);

    // --- fields ---
    char headers[kHeaderLines][kTextSize];
    char queryNames[kQueryPairs][kTextSize];
    char queryValues[kQueryPairs][kTextSize];
    int queryCount;
    char *rootPath; // kTextSize bytes, owned; ends with "/"
    char extraHeaders[kExtraHeadersSize]; // lines for the next response, each ending CRLF

protected:
    char resolvedRootFor[kTextSize]; // the rootPath whose real path resolvedRoot holds
    char resolvedRoot[kRealPathSize];
    void clearHeaders();
    int readHeaders(int socket);   // 1 / 0 (answered or closed)
    void handleGet(int socket);
    void handlePost(int socket);
    int readForm(int socket, const char *folder, const char *name, const char *ext,
                 const char *delimiter, long bodyLength);
    int holdPart(int socket, int index, const char *fieldName, const char *fileName,
                 const char *terminator, long bodyLength, FormPart **out); // 1, 0 refused, -1 gone
    int prepareTarget(int socket, const char *target, int postStyle, char *path); // 1 / 0 ended
    int admitPath(int socket, const char *path, char *folder, char *name, char *ext,
                  const char *method); // splitPath, guards, resolution, checkAccess
};
