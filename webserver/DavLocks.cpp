// LOCK and UNLOCK, and the If header every write is checked against: write locks, exclusive or
// shared, of one resource or of a folder and all below it, each until its timeout.
#include "webserver/DavServer.h"

#include "webserver/CHelpers.h"
#include "webserver/HttpFileServer.h"
#include "webserver/UniqueFd.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kDav[] = "DAV:";
constexpr int kDefaultLockSeconds = 3600;
constexpr int kMaxLockSeconds = 7 * 24 * 3600;
constexpr char kTokenPrefix[] = "urn:uuid:";

std::string newToken()
{
    // Each call's value is cut to one byte, so sixteen calls fill the random part of the token.
    std::random_device rng;
    unsigned char bytes[16];
    for (unsigned char &b : bytes)
        b = static_cast<unsigned char>(rng());
    // These set the version and variant bits of a random UUID; the bytes are then printed after
    // the prefix in 8-4-4-4-12 hex groups.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[64];
    snprintf(text, sizeof text, "%s%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", kTokenPrefix,
             bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
             bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// "Second-600, Infinite": the first the server can keep.
int timeoutSeconds(const std::string &value)
{
    // Only the header's first entry is read: "Second-600, Infinite" gives 600, "Second-99999999"
    // is capped at 604800, and a missing header gives 3600.
    if (value.rfind("Second-", 0) == 0) {
        const long seconds = strtol(value.c_str() + 7, nullptr, 10);
        if (seconds > 0)
            return int(std::min<long>(seconds, kMaxLockSeconds));
    }
    if (value.rfind("Infinite", 0) == 0)
        return kMaxLockSeconds;
    return kDefaultLockSeconds;
}

struct Condition
{
    bool negated = false;
    bool isToken = false;
    std::string value;
};

struct ConditionList
{
    std::string resource; // the tagged address; "" for the request's
    std::vector<Condition> conditions;
};

// The If header's lists (RFC 4918 10.4). false when it does not parse.
bool parseIf(const std::string &text, std::vector<ConditionList> &lists)
{
    std::string resource;
    size_t i = 0;
    const auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    for (skip(); i < text.size(); skip()) {
        // A tag applies to every list that follows it until the next tag, so "<a> (x) (y)" gives
        // two lists, both for a.
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (end == std::string::npos)
                return false;
            resource = text.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (text[i] != '(')
            return false;
        ++i;
        ConditionList list;
        list.resource = resource;
        for (skip(); i < text.size() && text[i] != ')'; skip()) {
            Condition condition;
            if (text.compare(i, 3, "Not") == 0) {
                condition.negated = true;
                i += 3;
                skip();
            }
            const char open = i < text.size() ? text[i] : 0;
            const char close = open == '<' ? '>' : open == '[' ? ']' : 0;
            if (!close)
                return false;
            const size_t end = text.find(close, i + 1);
            if (end == std::string::npos)
                return false;
            condition.isToken = open == '<';
            // The value is kept without its brackets: <urn:uuid:x> gives the token "urn:uuid:x",
            // and ["e"] gives the entity tag "e" with its quotes.
            condition.value = text.substr(i + 1, end - i - 1);
            i = end + 1;
            list.conditions.push_back(condition);
        }
        // An unclosed list or an empty "()" makes the whole header fail to parse.
        if (i >= text.size() || list.conditions.empty())
            return false;
        ++i;
        lists.push_back(list);
    }
    return true;
}

} // namespace

std::string DavServer::activeLock(const DavLock &lock)
{
    // Whole seconds left, rounded down and never negative: 90500 ms left is reported as Second-90.
    const long long left = std::max<long long>(0, (lock.expiresMs - nowMs()) / 1000);
    // The owner element goes in as the client sent it, while the href is escaped.
    return std::string("<D:activelock><D:locktype><D:write/></D:locktype><D:lockscope>") +
           (lock.exclusive ? "<D:exclusive/>" : "<D:shared/>") + "</D:lockscope><D:depth>" +
           (lock.infinite ? "infinity" : "0") + "</D:depth>" + lock.owner + "<D:timeout>Second-" +
           std::to_string(left) + "</D:timeout><D:locktoken><D:href>" + lock.token +
           "</D:href></D:locktoken><D:lockroot><D:href>" + DavXml::escaped(lock.href) +
           "</D:href></D:lockroot></D:activelock>";
}

std::string DavServer::lockDiscovery(const std::string &key)
{
    std::string xml;
    // Only locks that reach the key itself are listed; locks on its parent or below it are not.
    for (const DavLock &lock : m_locks.on(key, false, false))
        xml += activeLock(lock);
    return xml;
}

std::vector<std::string> DavServer::submittedTokens()
{
    std::vector<std::string> tokens;
    std::vector<ConditionList> lists;
    // An If header that does not parse submits no tokens here; ifHeaderHolds is where such a
    // header is refused with 400.
    if (!parseIf(header("If"), lists))
        return tokens;
    for (const ConditionList &list : lists) {
        // Negated tokens and list tags are ignored, and any plain token anywhere in the header
        // counts as submitted.
        for (const Condition &condition : list.conditions) {
            if (condition.isToken && !condition.negated)
                tokens.push_back(condition.value);
        }
    }
    return tokens;
}

int DavServer::ifHeaderHolds(int socket, const Target &target)
{
    const std::string text = header("If");
    if (text.empty())
        return 1;
    std::vector<ConditionList> lists;
    if (!parseIf(text, lists)) {
        answer(socket, 400, "Bad Request");
        return 0;
    }
    for (const ConditionList &list : lists) {
        Target resource = target;
        if (!list.resource.empty()) {
            // A tagged list names its resource by address: only this server's, inside the storage.
            std::string path = list.resource;
            const size_t scheme = path.find("://");
            if (scheme != std::string::npos) {
                const size_t slash = path.find('/', scheme + 3);
                path = slash == std::string::npos ? "/" : path.substr(slash);
            }
            char decoded[kTextSize];
            if (path.empty() || path[0] != '/' || path.size() >= size_t(kTextSize) ||
                !HttpServer::urlDecode(decoded, path.c_str()) || !resolve(decoded + 1, resource))
                continue;
        }
        struct stat st;
        const bool exists = stat(resource.full.c_str(), &st) == 0;
        // An entity tag matches as sent or with a weak "W/" prefix, and a missing resource matches
        // no entity tag.
        const std::string etag = exists ? etagOf(st) : std::string();
        const std::vector<DavLock> locks = m_locks.on(resource.key, false, false);
        bool holds = true;
        for (const Condition &condition : list.conditions) {
            bool match;
            if (condition.isToken)
                match = std::any_of(locks.begin(), locks.end(),
                                    [&](const DavLock &l) { return l.token == condition.value; });
            else
                match = exists && (condition.value == etag || condition.value == "W/" + etag);
            // All conditions in one list must hold, each one inverted by Not; a single list that
            // holds is enough.
            holds = holds && (match != condition.negated);
        }
        if (holds)
            return 1;
    }
    // 412 is sent only when no list held, which includes the case where every list was skipped.
    answer(socket, 412, "Precondition Failed");
    return 0;
}

int DavServer::writeAllowed(int socket, const Target &target, int withParent, int withBelow)
{
    // withParent also brings in the locks on the containing folder, since a new or removed member
    // changes it; withBelow brings in locks on anything inside the target.
    const std::vector<DavLock> locks = m_locks.on(target.key, withParent != 0, withBelow != 0);
    if (locks.empty())
        return 1;
    const std::vector<std::string> tokens = submittedTokens();
    const auto submitted = [&](const DavLock &lock) {
        return std::find(tokens.begin(), tokens.end(), lock.token) != tokens.end();
    };
    // Each lock that reaches the target must be answered by a submitted token, and the first one
    // that isn't is named in the 423.
    for (const DavLock &lock : locks) {
        if (submitted(lock))
            continue;
        // One holder of a shared lock speaks for its sharers.
        const bool shared = !lock.exclusive && std::any_of(locks.begin(), locks.end(), [&](const DavLock &other) {
            return !other.exclusive && other.root == lock.root && submitted(other);
        });
        if (shared)
            continue;
        answerXml(socket, 423, "Locked",
                  "<D:error xmlns:D=\"DAV:\"><D:lock-token-submitted><D:href>" + DavXml::escaped(lock.href) +
                      "</D:href></D:lock-token-submitted></D:error>");
        return 0;
    }
    return 1;
}

void DavServer::lock(int socket, const Target &target)
{
    TiXmlDocument doc;
    // A negative result means readXml has already answered; 0 means there is no lockinfo body,
    // which makes this a refresh.
    const int parsed = readXml(socket, doc, "lockinfo");
    if (parsed < 0)
        return;
    const int seconds = timeoutSeconds(header("Timeout"));
    if (parsed == 0) {
        // A refresh: the If header names the lock.
        DavLock held;
        // The refresh renews a lock covering the target whose token the If header submits; if
        // there is none, the answer is 412.
        if (!m_locks.refresh(target.key, submittedTokens(), seconds, &held)) {
            answer(socket, 412, "Precondition Failed");
            return;
        }
        answerXml(socket, 200, "OK", "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery>" + activeLock(held) +
                                         "</D:lockdiscovery></D:prop>");
        return;
    }
    const TiXmlElement *info = doc.RootElement();
    const TiXmlElement *scope = DavXml::child(info, kDav, "lockscope");
    const TiXmlElement *type = DavXml::child(info, kDav, "locktype");
    if (!scope || !type || !DavXml::child(type, kDav, "write")) {
        answer(socket, 400, "Bad Request");
        return;
    }
    DavLock lock;
    lock.exclusive = DavXml::child(scope, kDav, "exclusive") != nullptr;
    if (!lock.exclusive && !DavXml::child(scope, kDav, "shared")) {
        answer(socket, 400, "Bad Request");
        return;
    }
    const std::string depth = header("Depth");
    // Depth may be absent, "0" or "infinity" in any letter case; any other value is refused.
    if (!depth.empty() && depth != "0" && strcasecmp(depth.c_str(), "infinity") != 0) {
        answer(socket, 400, "Bad Request");
        return;
    }
    if (const TiXmlElement *owner = DavXml::child(info, kDav, "owner"))
        lock.owner = DavXml::standalone(owner);
    struct stat st;
    const int exists = lstat(target.full.c_str(), &st) == 0;
    // Depth infinity only widens folders: a file, or an address not yet mapped, is always locked
    // at depth 0, and a folder with no Depth header counts as infinity.
    lock.infinite = depth != "0" && exists && S_ISDIR(st.st_mode);
    lock.root = target.key;
    lock.href = hrefOf(target, exists && S_ISDIR(st.st_mode));
    lock.seconds = seconds;
    lock.expiresMs = nowMs() + seconds * 1000LL;
    lock.token = newToken();
    if (!exists) {
        // A lock of an unmapped address makes an empty file there (RFC 4918 7.3).
        if (target.key.empty() || !isFolder(m_server.rootPath + parentKey(target.key))) {
            answer(socket, 409, "Conflict");
            return;
        }
        // Creating the file adds a member to the parent folder, so the parent's locks are checked
        // as well.
        if (!acceptableName(socket, target) || !writeAllowed(socket, target, 1, 0))
            return;
    }
    DavLock conflict;
    const DavLockTable::Added added = m_locks.add(lock, &conflict);
    if (added == DavLockTable::Added::Conflict) {
        answerXml(socket, 423, "Locked",
                  "<D:error xmlns:D=\"DAV:\"><D:no-conflicting-lock><D:href>" + DavXml::escaped(conflict.href) +
                      "</D:href></D:no-conflicting-lock></D:error>");
        return;
    }
    if (added == DavLockTable::Added::Full) {
        answer(socket, 503, "Service Unavailable");
        return;
    }
    int code = 200;
    if (!exists) {
        // O_EXCL fails if something has appeared at the address since the lstat, and that ends in
        // 409 like any other failure to create.
        UniqueFd made(open(target.full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        code = 201;
        if (!made.valid()) {
            // The lock just added is dropped again, so a failed creation leaves no lock behind.
            m_locks.forgetBelow(lock.root);
            answer(socket, 409, "Conflict");
            return;
        }
    }
    const std::string xml = "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery>" + activeLock(lock) + "</D:lockdiscovery></D:prop>";
    // The new token is returned both in the body and in the Lock-Token header, inside angle
    // brackets, the form unlock strips again.
    answerXml(socket, code, code == 201 ? "Created" : "OK", xml, "Lock-Token: <" + lock.token + ">\r\n");
}

void DavServer::unlock(int socket, const Target &target)
{
    std::string token = header("Lock-Token");
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') {
        answer(socket, 400, "Bad Request");
        return;
    }
    // "<urn:uuid:x>" becomes "urn:uuid:x", the form the table stores.
    token = token.substr(1, token.size() - 2);
    // The token must belong to a lock that reaches the target, so a file below an infinite folder
    // lock releases the folder's lock when given the folder's token.
    if (m_locks.release(target.key, token))
        answer(socket, 204, "No Content");
    else
        answerError(socket, 409, "Conflict", "lock-token-matches-request-uri");
}
