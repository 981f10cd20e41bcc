#pragma once

#include "webserver/DavLockTable.h"

#include <string>
#include <vector>

class HttpFileServer;
class TiXmlDocument;
class TiXmlElement;
struct stat;

// The storage as a WebDAV server (RFC 4918 class 1 and 2) on the page's address and port, so a
// computer mounts the folder tree the page shows: OPTIONS, PROPFIND (Depth 0 and 1), PROPPATCH
// (dead properties kept as extended attributes of the file: they move, copy and go with it),
// MKCOL, GET and HEAD with ranges, PUT, DELETE, COPY, MOVE, LOCK and UNLOCK. It asks the file
// server the page's questions: the one name rule and Marlow's own entries (checkAccess), the
// cross-site rule (changesSomething), folder passwords (given as the password of HTTP Basic
// authentication), the brake on guessing, and the page's notifications.
class DavServer
{
public:
    explicit DavServer(HttpFileServer &server);

    // 1 when the request is a mounting client's and was answered: every method the page never
    // sends, a HEAD of a stored file, and a GET of a stored file with a range, a condition or a
    // Basic password. 0: the page's request, served as before.
    int serve(int socket, const char *method);
    // kAccessAllow, or kAccessHandled after 401: every locked folder on the way to the canonical
    // path must be given its password.
    [[nodiscard]] int checkPasswords(int socket, const char *canonical);

private:
    HttpFileServer &m_server;

    // --- the request being served (each worker serves one at a time) ---
    struct Target
    {
        std::string path;      // decoded, without its leading "/"
        std::string canonical; // RootPath's, below the root
        std::string full;      // rootPath + canonical
        std::string key;       // canonical without its final "/": what locks are kept under
        std::string folder, name, ext; // splitPath of the path
    };
    int isDavRequest(const char *method);
    [[nodiscard]] int admit(int socket, const char *method, Target &target);
    void dispatch(int socket, const char *method, const Target &target);

    // --- answers ---
    int answer(int socket, int code, const char *reason, const std::string &headers = "",
               const std::string &body = "", const char *type = nullptr);
    int answerXml(int socket, int code, const char *reason, const std::string &xml,
                  const std::string &headers = "");
    int answerError(int socket, int code, const char *reason, const char *condition);
    std::string header(const char *name);
    // The body (a bounded XML text) into out; 0 answered (413, or the connection gone).
    [[nodiscard]] int readBody(int socket, std::string &out);
    void startBody(int socket); // 100 Continue when asked; the body's rate floor
    // The body parsed as an XML document with that root element (DAV: namespace): 1; 0 when
    // there is no body; -1 answered (400 when malformed or another root, 413 too large).
    [[nodiscard]] int readXml(int socket, TiXmlDocument &doc, const char *rootName);
    // A body in chunks into the file; 1 when it ended properly, 0 broken off or malformed.
    [[nodiscard]] int readChunkedToFd(int socket, int fd);
    std::string hrefOf(const Target &target, int isFolder) const;
    static std::string etagOf(const struct stat &st);

    // --- methods ---
    void options(int socket);
    void getFile(int socket, const Target &target);
    void put(int socket, const Target &target);
    void mkcol(int socket, const Target &target);
    void remove(int socket, const Target &target);
    void copyOrMove(int socket, const Target &target, int move);
    void propfind(int socket, const Target &target);
    void proppatch(int socket, const Target &target);
    void lock(int socket, const Target &target);
    void unlock(int socket, const Target &target);

    // --- names and paths ---
    static std::string parentKey(const std::string &key); // "a/b" -> "a", "a" -> ""
    static int isFolder(const std::string &full);
    // A temporary name beside `full` that nobody sees: Marlow's own until renamed.
    static std::string temporaryBeside(const std::string &full);
    // A new entry's name (the last part of the target): 1 acceptable; 0 answered (400).
    [[nodiscard]] int acceptableName(int socket, const Target &target);
    // The Destination header as a target on this server, inside the storage; 0 answered.
    [[nodiscard]] int destinationOf(int socket, Target &out);
    // Resolves a decoded path from a client into out; 0 when it leaves the storage.
    [[nodiscard]] int resolve(const std::string &path, Target &out);
    // Where an action on the entry itself acts (rootPath + ...): a link itself, never what it
    // leads to. "" for the root.
    std::string entryOf(const Target &target);
    // Removes a file or a whole folder (links themselves, never what they lead to). 1 / 0.
    [[nodiscard]] int removeTree(const std::string &full);
    [[nodiscard]] int copyTree(const std::string &from, const std::string &to, int depth); // 1 / 0
    // --- (DavTree.cpp: DELETE, COPY, MOVE and the above) ---

    // --- properties (DavProperties.cpp) ---
    struct PropName
    {
        std::string ns;
        std::string local;
        bool operator==(const PropName &o) const { return ns == o.ns && local == o.local; }
    };
    void appendResponse(std::string &xml, const std::string &href, const std::string &full,
                        const std::string &key, const struct stat &st, int mode,
                        const std::vector<PropName> &asked);
    int liveProperty(std::string &out, const PropName &name, const std::string &href,
                     const std::string &key, const struct stat &st, int valueWanted);

    // --- locks (DavLocks.cpp) ---
    DavLockTable m_locks;
    std::string lockDiscovery(const std::string &key);
    static std::string activeLock(const DavLock &lock);
    // The If header holds for the request (412 answered when not; 400 when it does not parse).
    [[nodiscard]] int ifHeaderHolds(int socket, const Target &target);
    // The write may go on: every lock on the way was submitted in the If header; 423 answered.
    [[nodiscard]] int writeAllowed(int socket, const Target &target, int withParent, int withBelow);
    std::vector<std::string> submittedTokens();
};

// The XML of the bodies: parsed with TinyXML within bounds, names read by their namespace.
namespace DavXml {

constexpr size_t kMaxBodyBytes = 1 << 20; // a request body of properties or a lock
constexpr char kProlog[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr char kType[] = "application/xml; charset=utf-8";
constexpr int kMaxDepth = 64;

// Parses a request body within the bounds; false when it is malformed, too deep or uses a
// prefix it never declared.
bool parseBody(const std::string &body, TiXmlDocument &doc);
// Element names with their namespace resolved. false when a prefix is not declared.
bool nameOf(const TiXmlElement *element, std::string &ns, std::string &local);
// Every element's prefix is declared (else the body is malformed).
bool prefixesDeclared(const TiXmlElement *element);
bool is(const TiXmlElement *element, const char *ns, const char *local);
const TiXmlElement *child(const TiXmlElement *element, const char *ns, const char *local);
// The element as text with every namespace it uses declared on it.
std::string standalone(const TiXmlElement *element);
std::string escaped(const std::string &text); // for text and attribute values
// A path's bytes percent-encoded for an href: "/" kept, every byte outside the unreserved set
// escaped, so any name (UTF-8 or not) comes back to the same bytes.
std::string encodedPath(const std::string &path);

} // namespace DavXml
