#pragma once

#include "webserver/NetClass.h"
#include "webserver/RootPath.h"

#include <string>

struct FormPart;
class HtmlPage;

constexpr int kHeaderLines = 164;
constexpr int kTextSize = 1000;     // names, paths, header lines, query texts
constexpr int kQueryPairs = 16;
constexpr int kPartHeaderSize = 3000; // a part's header block, the preamble
constexpr int kHeldPartMax = kChunkSize; // a field kept in memory holds at most this
constexpr int kExtraHeadersSize = 4000;
constexpr int kSmallPageSize = 100000;
constexpr char kMethodGet[] = "GET";
constexpr char kMethodPost[] = "POST";
constexpr char kMethodHead[] = "HEAD";
constexpr char kTypeHtml[] = "text/html";
constexpr char kTypeJson[] = "application/json";
// The multiple-file page's script marks its requests with this header: it gets short JSON
// answers and, over HTTP/1.1, a connection that stays open for its next file.
constexpr char kScriptRequestHeader[] = "X-Marlow-Upload";
constexpr int kKeepServingMs = 200;   // a kept connection's worker waits this long for the next

// What one request is made of while it is served: its lines, query and the response headers
// being gathered. Each serving thread has its own.
struct RequestState
{
    char headers[kHeaderLines][kTextSize];
    char queryNames[kQueryPairs][kTextSize];
    char queryValues[kQueryPairs][kTextSize];
    int queryCount;
    int queryBroken; // a query name or value held a bad escape or %00 (kept as decoded so far)
    char extraHeaders[kExtraHeadersSize]; // lines for the next response, each ending CRLF
    char targetCanonical[kTextSize]; // where the current request's target leads (RootPath)
    int storageFile;                 // see markStorageFile
    int scriptRequest; // the request carries kScriptRequestHeader
    int keepAlive;     // the connection stays open after this answer
    int keepAsked;     // the client asked to keep it (the script, over HTTP/1.1)
    long contentLength; // the body's length as the head declares it; -1: none declared
    int headOnly;       // a HEAD: every answer goes out without its body
    int davRequest;     // served as WebDAV (a mounting client's), not as the page's
    int chunkedBody;    // the body comes in chunks (takesChunkedBody); contentLength is -1
};

// Access decisions of checkAccess.
constexpr int kAccessAllow = 1;
constexpr int kAccessHandled = 0; // the hook answered (or closed); the request ends

// Turns a client's bytes into requests: request line and headers, the decoded path and query,
// GET and POST with a multipart form. Answers a plain GET of a file itself and leaves the rest
// to the hooks below. Responses are HTTP/1.0 with Content-Type and Content-Length; each
// connection gets one answer and is closed. A request's line and headers must arrive within
// headDeadlineMs of its first byte, and a body must keep up bodyRateFloor, whatever it trickles.
// Every request target is resolved against rootPath first (RootPath): a target that leaves the
// root by any route is refused (403), one that begins with seven "../" is closed unanswered, and
// so is a Host that is not this machine.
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
    // After a part's closing delimiter: complete is 1 when the form goes on properly ("--" or a
    // line end follows), 0 when it broke off there. Every part that onPart took ends here.
    virtual void onPartEnd(int socket, int complete);
    virtual int onPostEnd(int socket, const char *folder, const char *name, const char *ext); // 1 answered
    // 1 when this POST's body is a file itself rather than a form (the query says so).
    virtual int wantsRawBody(); // 0 here
    // A raw body of `length` bytes, after onPostBegin took nothing: read it and answer.
    virtual void onRawBody(int socket, const char *folder, const char *name, const char *ext,
                           long length); // refused (400) here
    // Every GET and POST passes here after its target was resolved inside the root and before
    // any action (icons, deletes, uploads, pages, files). fullPath is rootPath + the path, and
    // targetCanonical holds where it leads (RootPath);
    // method is "GET" or "POST"; the headers and query are in the fields. Returns kAccessAllow to
    // go on, or kAccessHandled after answering (addResponseHeader may add e.g. Set-Cookie).
    virtual int checkAccess(int socket, const char *fullPath, const char *folder,
                            const char *name, const char *ext, const char *method);
    // 1 when the request being served changes something (every POST here). Such a request is
    // refused (403) unless it came from this server's own pages (RequestOrigin), and a HEAD
    // of it is refused (405): a HEAD never changes anything.
    virtual int changesSomething(const char *method);
    // A request the page never sends (WebDAV methods, and a few GETs and HEADs a mounting
    // client sends): 1 when it was taken and answered. 0 here.
    virtual int serveDav(int socket, const char *method);
    // 1 when a request of this method may frame its body in chunks instead of a length (a
    // mounting client's PUT of a file whose size it does not know). 0 here.
    virtual int takesChunkedBody(const char *method);

    void onSocketEvent(int socket, int event) override;
    void serveConnection(int socket) override;

    // --- response writers: 1 sent / 0 failed ---
    // "HTTP/1.0 %d %s" and a short page saying so (and `message`, HTML, when given).
    int sendStatus(int socket, int code, const char *text, const char *message = nullptr);
    int sendHeader(int socket, long length, const char *type, const char *charset);
    // An answer of unknown length, sent as an attachment of that name; the connection's end
    // ends it (no Content-Length, no keep-alive).
    int sendStreamHeader(int socket, const char *type, const char *fileName);
    // The header and a body of `length` bytes in one send.
    int sendHeader(int socket, long length, const char *type, const char *charset, const char *body);
    int sendRedirect(int socket, const char *url);            // 302, empty page; url: a path
    int sendTextPage(int socket, const char *title, const char *text); // text is HTML
    int sendFile(int socket, const char *path);               // closes the connection after
    // sendHeader ("text/html", no charset) and the page's head, body and tail, without render().
    int sendPage(int socket, HtmlPage &page);
    // Adds one header line (no CRLF) to the next status line or header sent. 1 / 0 when full.
    int addResponseHeader(const char *line);
    // The next sendHeader sends a file of the storage, not a page of ours: it goes out so that
    // a browser neither sniffs its type nor runs it as part of this site.
    void markStorageFile() { rq().storageFile = 1; }

    // --- request helpers ---
    // out: kTextSize bytes; the last word of the value of header `name` (any case).
    void getHeader(char *out, const char *name);
    // The whole value of header `name` (any case), e.g. every pair of a Cookie line. out: kTextSize.
    void getHeaderLine(char *out, const char *name);
    void parseQuery(char *path);                  // cuts the path at "?"
    const char *getQuery(const char *name);       // null when absent
    // Decodes %XX escapes into out (kTextSize bytes). 1, or 0 for a bad escape or %00.
    static int urlDecode(char *out, const char *in);
    static void toLower(char *text);
    // A sent file name (bare, valid UTF-8) as it may be stored: unsafe characters replaced,
    // cut to what one name on the disk holds. out: kTextSize.
    static void storedFileName(const char *bare, char *out);
    static const char *contentType(const char *path);
    // rootPath + relative into out (kTextSize bytes) when it stays inside the root (no "..",
    // no backslash, no absolute path, no symbolic link leading out). 1 inside / 0 refused.
    int resolvePath(const char *relative, char *out);
    // The same, also writing where it leads below the root into canonical (RootPath).
    int resolvePath(const char *relative, char *out, char *canonical);
    // Sends the status (and message, HTML, when given) and closes the connection.
    void refuse(int socket, int code, const char *text, const char *message = nullptr);
    // 1 when the Host header names this machine: an IP literal, "localhost" or its own name
    // (any port); a request without one passes. A page of another site that resolves its own
    // name to this machine still sends its name, and is refused.
    int isOwnHost();
    static int isOwnHostName(const char *value); // the same for a Host value given
    // 1 when the request may change something: it came from this server's own pages, or from
    // a plain client that no browser marked as coming from another site (RequestOrigin).
    int isOwnOriginRequest(int socket);

    // The request being served on the calling thread (each worker serves one at a time).
    static RequestState &rq();

    // --- fields ---
    char rootPath[kTextSize] = {}; // ends with "/"

protected:
    RootPath rootResolver;
    void clearHeaders();
    void addPolicyHeaders(const char *type); // for the response about to be sent
    // Sends a JSON answer (200) with the body given; keeps the connection when keepAlive.
    int sendJson(int socket, const std::string &json);
    // The value of the request's cookie `name` when it is exactly `length` characters, into out
    // (length + 1 bytes); "" when the request has none.
    void readCookie(const char *name, int length, char *out);
    // `length` random lowercase hex digits (a token a browser keeps), into out (length + 1).
    static void randomHex(int length, char *out);
    static std::string jsonText(const char *text); // a quoted, escaped JSON string
    int headArrived(int socket);   // 1: line and headers are in; 0: not yet, or closed
    int readHeaders(int socket);   // 1 / 0 (answered or closed)
    // Reads the body's framing into contentLength: one Content-Length of digits only, and no
    // Transfer-Encoding but a lone "chunked" where takesChunkedBody allows it. 0 when the head
    // frames its body any other way (answer 400 and close).
    int readFraming();
    // Sends an answer (head and body, `length` bytes in all, the head its first headLength) in
    // one send; a HEAD gets the head alone, and every further byte of that answer is dropped.
    int sendAnswer(int socket, const char *answer, long headLength, long length);
    void handleRequest(int socket);
    // Content-Disposition of a part's header block: field name and file name (kTextSize each),
    // quoted strings read with their escapes. The file name is "" when none was given.
    static void readDisposition(const char *block, char *fieldName, char *fileName);
    // The value of parameter `key` in a header value such as `form-data; name="f"`; 0 when absent.
    static int headerParameter(const char *value, const char *key, char *out, int capacity);
    void handleGet(int socket);
    void handlePost(int socket);
    // Reads a multipart form part by part, each through the hooks, and answers it. 1 / 0 ended.
    int readForm(int socket, const char *folder, const char *name, const char *ext,
                 const char *delimiter, long bodyLength);
    // A multipart form being read: where it was posted and how far the reading got.
    struct FormState
    {
        int socket;
        const char *folder;
        const char *name;
        const char *ext;
        const char *delimiter; // "--" and the boundary
        long bodyLength;
        char terminator[kTextSize + 8]; // a line end and the delimiter: where a part's data ends
        int complete;                   // the closing delimiter was read
    };
    // The steps of readForm; each returns 1 to go on, 0 when the request ended (answered or
    // closed).
    int skipPreamble(FormState &form); // up to the first delimiter and the end of its line
    // A part's header block: its field name and the file name as it may be stored
    // (kFormPartNameSize and kFormPartFileNameSize bytes).
    int readPartHeaders(FormState &form, char *fieldName, char *fileName);
    // A part's data, to the hook that takes it or held in memory as part `index`.
    int readPartBody(FormState &form, int index, const char *fieldName, const char *fileName);
    // The two bytes after a part's delimiter: "--" ends the form, a line end another part follows.
    // 0 when neither came.
    int readPartEnd(FormState &form);
    void finishForm(FormState &form); // onPostEnd, or the plain "Post ok." page
    int holdPart(int socket, int index, const char *fieldName, const char *fileName,
                 const char *terminator, long bodyLength, FormPart **out); // 1, 0 refused, -1 gone
    int prepareTarget(int socket, const char *target, int postStyle, char *path); // 1 / 0 ended
    int admitPath(int socket, const char *path, char *folder, char *name, char *ext,
                  const char *method); // splitPath, guards, resolution, checkAccess
};
