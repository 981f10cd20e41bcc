// PROPFIND and PROPPATCH: the live properties from the file's status, the dead ones kept as
// extended attributes of the file itself, so a move takes them along and a delete ends them.
#include "webserver/DavServer.h"

#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "platform/XmlDepth.h"
#include "webserver/UniqueFd.h"
#include "webserver/HttpFileServer.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The namespace URI that DAV: elements are compared against; every DAV: element this file writes
// uses the D prefix that each multistatus root binds to it.
constexpr char kDav[] = "DAV:";
// Every dead property's extended attribute name starts with this, and storedProperties skips any
// attribute without it, so attributes set by other programs never appear as properties.
constexpr char kAttributePrefix[] = "user.marlow.dav.";
// Bounds both directions: PROPPATCH refuses a longer value with 507, and storedProperties reads
// into a buffer of this size, so a longer attribute makes lgetxattr fail and is skipped.
constexpr size_t kAttributeMax = 64 * 1024;
constexpr char kStatusOk[] = "HTTP/1.1 200 OK";
constexpr char kStatusNotFound[] = "HTTP/1.1 404 Not Found";

// ModeAll answers allprop with names and values, ModeNames answers propname with empty elements
// only, and ModeNamed answers the list under DAV:prop.
enum Mode { ModeAll, ModeNames, ModeNamed };

// The live properties listed for allprop and propname, in this order; appendResponse leaves out
// getcontentlength and getcontenttype for folders.
const char *const kLiveNames[] = {"creationdate",   "displayname",      "getlastmodified", "getetag",
                                  "resourcetype",   "getcontentlength", "getcontenttype",  "supportedlock",
                                  "lockdiscovery"};

// The attribute a property is kept under: its namespace and name hashed (FNV-1a, 64 bits); the
// value holds both in full, so a listing needs no table.
std::string attributeName(const std::string &ns, const std::string &local)
{
    unsigned long long hash = 1469598103934665603ULL;
    // Namespace and name are joined by a newline before hashing, so ("ab", "c") and ("a", "bc")
    // hash different input, and the attribute name has a fixed length however long the namespace
    // URI is.
    for (const unsigned char c : ns + "\n" + local) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[64];
    // The prefix is followed by sixteen zero-padded hex digits, so every name has the same length
    // and fits in the 64-byte buffer.
    snprintf(name, sizeof name, "%s%016llx", kAttributePrefix, hash);
    return name;
}

// One dead property as read back: its namespace URI, its local name and the element exactly as
// PROPPATCH stored it, ready to paste into a prop.
struct StoredProperty
{
    std::string ns;
    std::string local;
    std::string xml;
};

// Every dead property of a file: "namespace \n name \n element".
std::vector<StoredProperty> storedProperties(const char *path)
{
    std::vector<StoredProperty> found;
    // Asked for their size first: most files have none, and a listing asks for thousands.
    const ssize_t size = llistxattr(path, nullptr, 0);
    // Zero means the file has no attributes; a negative result is treated the same way and gives
    // an empty list.
    if (size <= 0)
        return found;
    // llistxattr fills in a run of NUL-terminated names, and the loop steps from one name to the
    // next by its length plus the terminator.
    std::string names(size_t(size), '\0');
    const ssize_t length = llistxattr(path, names.data(), names.size());
    for (ssize_t i = 0; i < length; i += ssize_t(strlen(names.c_str() + i)) + 1) {
        if (strncmp(names.c_str() + i, kAttributePrefix, strlen(kAttributePrefix)) != 0)
            continue;
        // Each value gets a fresh buffer of the full size; lgetxattr fails on a larger value, and
        // that attribute is skipped.
        std::string value(kAttributeMax, '\0');
        const ssize_t n = lgetxattr(path, names.c_str() + i, value.data(), value.size());
        if (n < 0)
            continue;
        value.resize(size_t(n));
        // A value without two newlines cannot be split into namespace, name and element, so it is
        // not reported. Example: "urn:x\nauthor\n<author xmlns="urn:x">1</author>" gives ns urn:x,
        // local author, and the element.
        const size_t first = value.find('\n');
        const size_t second = first == std::string::npos ? first : value.find('\n', first + 1);
        if (second == std::string::npos)
            continue;
        found.push_back({value.substr(0, first), value.substr(first + 1, second - first - 1), value.substr(second + 1)});
    }
    return found;
}

// Builds the bare element that names a property, used in propname answers, 404 propstats and
// PROPPATCH status lists. DAV: names use the D prefix from the root, and any other namespace is
// declared as the default on the element itself, escaped for the quoted attribute.
std::string emptyElement(const std::string &ns, const std::string &local)
{
    if (ns == kDav)
        return "<D:" + local + "/>";
    return "<" + local + " xmlns=\"" + DavXml::escaped(ns) + "\"/>";
}

// The RFC 1123 form in UTC that HTTP dates use, for getlastmodified; gmtime_r avoids the shared
// static result of gmtime.
std::string httpDate(time_t when)
{
    char text[64];
    struct tm utc;
    gmtime_r(&when, &utc);
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// The ISO 8601 form in UTC with a trailing Z, for creationdate.
std::string isoDate(time_t when)
{
    char text[64];
    struct tm utc;
    gmtime_r(&when, &utc);
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

// --- XML ---

namespace DavXml {

// Fails when the nesting is deeper than DavXml::kMaxDepth, which is checked on the raw bytes
// before TinyXML parses anything. It also fails when the text is not well formed, has no root, or
// any element uses an undeclared prefix.
bool parseBody(const std::string &body, TiXmlDocument &doc)
{
    if (!XmlDepth::within(body.data(), body.size(), DavXml::kMaxDepth))
        return 0;
    // Whitespace condensing is a global TinyXML setting, so it is switched off once for the whole
    // process; the text inside a property then reaches standalone and the disk with its whitespace
    // as sent.
    static std::once_flag keepWhitespace;
    std::call_once(keepWhitespace, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
    doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !doc.Error() && doc.RootElement() && DavXml::prefixesDeclared(doc.RootElement());
}

// Resolves an element's namespace the XML way. The prefix before the colon (no colon means the
// default) is looked up as xmlns or xmlns:prefix, first on the element and then on each ancestor,
// and the nearest declaration wins. Example: <Z:color> under a parent with xmlns:Z="urn:x" gives
// ns urn:x and local color.
bool nameOf(const TiXmlElement *element, std::string &ns, std::string &local)
{
    const std::string tag = element->ValueStr();
    const size_t colon = tag.find(':');
    const std::string prefix = colon == std::string::npos ? "" : tag.substr(0, colon);
    local = colon == std::string::npos ? tag : tag.substr(colon + 1);
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (const TiXmlNode *node = element; node; node = node->Parent()) {
        const TiXmlElement *scope = node->ToElement();
        if (!scope)
            continue;
        if (const char *value = scope->Attribute(attribute.c_str())) {
            ns = value;
            return true;
        }
    }
    // Nothing was declared: an unprefixed name is in no namespace, and the xml prefix is bound by
    // the language itself, so both count as resolved; any other prefix is undeclared and fails.
    ns.clear();
    return prefix.empty() || prefix == "xml";
}

// Checks the element and, recursively, every descendant element. Attribute prefixes are not
// resolved; only xmlns:name declarations with empty values are refused.
bool prefixesDeclared(const TiXmlElement *element)
{
    std::string ns;
    std::string local;
    // local is empty for a tag that ends in a colon, such as <Z:>.
    if (!nameOf(element, ns, local) || local.empty())
        return false;
    // A prefix may not be bound to no namespace (only the default may be undone).
    for (const TiXmlAttribute *a = element->FirstAttribute(); a; a = a->Next()) {
        if (strncmp(a->Name(), "xmlns:", 6) == 0 && !a->Value()[0])
            return false;
    }
    for (const TiXmlElement *child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!prefixesDeclared(child))
            return false;
    }
    return true;
}

// A null element never matches, so callers can pass RootElement or child results without checking
// them first.
bool is(const TiXmlElement *element, const char *ns, const char *local)
{
    std::string elementNs;
    std::string elementLocal;
    return element && nameOf(element, elementNs, elementLocal) && elementNs == ns && elementLocal == local;
}

// Returns the first direct child element with this namespace and local name, or null; deeper
// descendants are not searched.
const TiXmlElement *child(const TiXmlElement *element, const char *ns, const char *local)
{
    for (const TiXmlElement *c = element ? element->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) {
        if (is(c, ns, local))
            return c;
    }
    return nullptr;
}

// Turns a property element inside the PROPPATCH body into text that parses on its own, so it can
// be stored and later pasted into a PROPFIND answer under a different root.
std::string standalone(const TiXmlElement *element)
{
    // The declarations of every enclosing element, the innermost winning, copied onto it.
    std::map<std::string, std::string> declared;
    std::vector<const TiXmlElement *> chain;
    // Ancestors are collected innermost first and then walked outermost first, so an inner
    // declaration overwrites an outer one of the same name in the map.
    for (const TiXmlNode *node = element->Parent(); node; node = node->Parent()) {
        if (const TiXmlElement *scope = node->ToElement())
            chain.push_back(scope);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const TiXmlAttribute *a = (*it)->FirstAttribute(); a; a = a->Next()) {
            const std::string name = a->Name();
            if (name == "xmlns" || name.rfind("xmlns:", 0) == 0)
                declared[name] = a->Value();
        }
    }
    // Declarations already on the element are its own and stay; only inherited ones it lacks are
    // added. Example: <Z:a> inside <D:prop xmlns:Z="urn:x"> comes out carrying xmlns:Z="urn:x",
    // plus any other inherited declarations.
    TiXmlElement copy(*element);
    for (const auto &[name, value] : declared) {
        if (!copy.Attribute(name.c_str()))
            copy.SetAttribute(name.c_str(), value.c_str());
    }
    TiXmlPrinter printer;
    // Stream printing adds no line breaks or indentation, so the stored text holds only the
    // element's own content.
    printer.SetStreamPrinting();
    copy.Accept(&printer);
    return printer.Str();
}

// Replaces all five XML special characters, so the result fits both in element text and in a
// double- or single-quoted attribute value.
std::string escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Percent-encodes every byte except ASCII letters, digits and /-._~ with upper-case hex, so
// slashes still separate segments. Example: "a b/é" in UTF-8 becomes "a%20b/%C3%A9".
std::string encodedPath(const std::string &path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() + 16);
    for (const unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("/-._~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

} // namespace DavXml

// Returns -1 when the caller must send nothing more: readBody refused or failed to read the body,
// or 400 was sent here for bad XML or a root other than DAV:rootName. Returns 0 for a missing or
// whitespace-only body, which PROPFIND takes as allprop and PROPPATCH answers with 400, and 1 when
// doc holds the request.
int DavServer::readXml(int socket, TiXmlDocument &doc, const char *rootName)
{
    std::string body;
    if (!readBody(socket, body))
        return -1;
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return 0;
    if (!DavXml::parseBody(body, doc) || !DavXml::is(doc.RootElement(), kDav, rootName)) {
        answer(socket, 400, "Bad Request");
        return -1;
    }
    return 1;
}

// --- PROPFIND ---

int DavServer::liveProperty(std::string &out, const PropName &name, const std::string &href,
                            const std::string &key, const struct stat &st, int valueWanted)
{
    // Appends one DAV: property and returns 1. Returns 0 and appends nothing for another
    // namespace, an unknown name, or getcontentlength and getcontenttype on a folder, which fall
    // through to the final else.
    if (name.ns != kDav)
        return 0;
    const int folder = S_ISDIR(st.st_mode);
    const std::string &local = name.local;
    std::string value;
    if (local == "creationdate") {
        // Filled from st_mtime, the same time as getlastmodified, in ISO form.
        value = isoDate(st.st_mtime);
    } else if (local == "displayname") {
        // The entry's own name, as its href spells it when it is not UTF-8.
        std::string last = href;
        // A folder href loses its trailing slashes first; for the root "/" the last segment is
        // empty, which gives an empty displayname element.
        while (last.size() > 1 && last.back() == '/')
            last.pop_back();
        last = last.substr(last.rfind('/') + 1);
        char decoded[kTextSize];
        // Example: the last segment "a%20b" decodes to "a b". If decoding fails or the bytes are
        // not valid UTF-8, the still-encoded segment is shown instead.
        const bool readable = HttpServer::urlDecode(decoded, last.c_str()) && isValidUtf8(decoded);
        value = DavXml::escaped(readable ? decoded : last.c_str());
    } else if (local == "getlastmodified")
        value = httpDate(st.st_mtime);
    else if (local == "getetag")
        value = DavXml::escaped(etagOf(st));
    else if (local == "resourcetype")
        value = folder ? "<D:collection/>" : "";
    else if (local == "getcontentlength" && !folder)
        value = std::to_string(static_cast<long long>(st.st_size));
    else if (local == "getcontenttype" && !folder)
        value = HttpServer::contentType(href.c_str());
    else if (local == "supportedlock")
        value = "<D:lockentry><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockentry>"
                "<D:lockentry><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockentry>";
    else if (local == "lockdiscovery")
        value = lockDiscovery(key);
    else
        return 0;
    out.append("<D:").append(local);
    // valueWanted is 0 for propname, which asks only for names; an empty value, such as a file's
    // resourcetype, is also written as an empty element.
    if (!valueWanted || value.empty())
        out.append("/>");
    else
        out.append(">").append(value).append("</D:").append(local).append(">");
    return 1;
}

// Appends one D:response for href. Properties with values collect in found, and asked-for names
// the entry lacks collect in missing; each list becomes its own propstat, with 200 or 404.
void DavServer::appendResponse(std::string &xml, const std::string &href, const std::string &full,
                               const std::string &key, const struct stat &st, int mode,
                               const std::vector<PropName> &asked)
{
    std::string found;
    std::string missing;
    const int folder = S_ISDIR(st.st_mode);
    if (mode == ModeAll || mode == ModeNames) {
        for (const char *local : kLiveNames) {
            if (folder && (strcmp(local, "getcontentlength") == 0 || strcmp(local, "getcontenttype") == 0))
                continue;
            liveProperty(found, PropName{kDav, local}, href, key, st, mode == ModeAll);
        }
        // Every stored property is listed for allprop and propname, with only its empty element
        // for propname.
        for (const StoredProperty &stored : storedProperties(full.c_str()))
            found += mode == ModeAll ? stored.xml : emptyElement(stored.ns, stored.local);
    } else {
        // Read at most once per entry, and only when a name outside DAV: is asked for.
        std::vector<StoredProperty> stored;
        bool storedRead = false;
        for (const PropName &name : asked) {
            if (liveProperty(found, name, href, key, st, 1))
                continue;
            // DAV:'s own names are never kept (PROPPATCH refuses them): missing, without asking the disk.
            if (name.ns == kDav) {
                missing += emptyElement(name.ns, name.local);
                continue;
            }
            if (!storedRead) {
                stored = storedProperties(full.c_str());
                storedRead = true;
            }
            bool have = false;
            for (const StoredProperty &property : stored) {
                if (property.ns == name.ns && property.local == name.local) {
                    found += property.xml;
                    have = true;
                    break;
                }
            }
            if (!have)
                missing += emptyElement(name.ns, name.local);
        }
    }
    xml.append("<D:response><D:href>").append(DavXml::escaped(href)).append("</D:href>");
    // The 200 propstat is also written when nothing was found and nothing is missing, as for an
    // empty DAV:prop, so every response holds at least one propstat.
    if (!found.empty() || missing.empty())
        xml.append("<D:propstat><D:prop>").append(found).append("</D:prop><D:status>").append(kStatusOk).append(
            "</D:status></D:propstat>");
    if (!missing.empty())
        xml.append("<D:propstat><D:prop>").append(missing).append("</D:prop><D:status>").append(kStatusNotFound).append(
            "</D:status></D:propstat>");
    xml.append("</D:response>");
}

// Answers 207 with one response for the target and, at Depth 1 on a folder, one for each entry in
// it. The mode and the list of names come from the body, and an empty body means allprop.
void DavServer::propfind(int socket, const Target &target)
{
    const std::string depth = header("Depth");
    if (depth != "0" && depth != "1") {
        // Infinity (also when not given) would walk the whole storage for one request.
        answerError(socket, 403, "Forbidden", "propfind-finite-depth");
        return;
    }
    TiXmlDocument doc;
    const int parsed = readXml(socket, doc, "propfind");
    if (parsed < 0)
        return;
    int mode = ModeAll;
    std::vector<PropName> asked;
    if (parsed) {
        const TiXmlElement *root = doc.RootElement();
        // DAV:prop is checked before propname and allprop, so a body carrying more than one of
        // them is read as a named request.
        if (const TiXmlElement *prop = DavXml::child(root, kDav, "prop")) {
            mode = ModeNamed;
            for (const TiXmlElement *c = prop->FirstChildElement(); c; c = c->NextSiblingElement()) {
                PropName name;
                // The result of nameOf is not needed here, because parseBody already refused
                // undeclared prefixes.
                DavXml::nameOf(c, name.ns, name.local);
                asked.push_back(name);
            }
        } else if (DavXml::child(root, kDav, "propname")) {
            mode = ModeNames;
        } else if (!DavXml::child(root, kDav, "allprop")) {
            answer(socket, 400, "Bad Request");
            return;
        }
    }
    struct stat st;
    // stat follows symbolic links, so a link is described by what it points to.
    if (stat(target.full.c_str(), &st) != 0) {
        answer(socket, 404, "Not Found");
        return;
    }
    const int folder = S_ISDIR(st.st_mode);
    const std::string href = hrefOf(target, folder);
    std::string xml = DavXml::kProlog;
    xml += "<D:multistatus xmlns:D=\"DAV:\">";
    appendResponse(xml, href, target.full, target.key, st, mode, asked);
    if (depth == "1" && folder) {
        // One level: a locked folder shows as itself, and what it holds only to its password.
        const std::string folderPath = target.full.back() == '/' ? target.full : target.full + "/";
        const std::string keyPrefix = target.key.empty() ? "" : target.key + "/";
        const std::vector<FolderListing::Entry> entries = FolderListing::entries(folderPath.c_str());
        // A rough estimate of the bytes per response, so large folders do not make the string grow
        // again and again.
        xml.reserve(entries.size() * 512);
        // Each entry looked up in the folder held open, not along its whole path again.
        const UniqueFd folderFd(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const FolderListing::Entry &entry : entries) {
            // Entries that EntryName::isOwnEntry marks are left out of the listing.
            if (EntryName::isOwnEntry(entry.name, true))
                continue;
            const std::string full = folderPath + entry.name;
            struct stat child;
            // An entry that has vanished since the listing, or cannot be read, is skipped rather
            // than failing the whole answer.
            if (fstatat(folderFd.get(), entry.name.c_str(), &child, 0) != 0)
                continue;
            const int childFolder = S_ISDIR(child.st_mode);
            // href already ends in '/' because it is a folder's; a child folder's href gets its
            // own trailing slash.
            const std::string childHref = href + DavXml::encodedPath(entry.name) + (childFolder ? "/" : "");
            appendResponse(xml, childHref, full, keyPrefix + entry.name, child, mode, asked);
        }
    }
    xml += "</D:multistatus>";
    answer(socket, 207, "Multi-Status", "", xml, DavXml::kType);
}

// --- PROPPATCH ---

void DavServer::proppatch(int socket, const Target &target)
{
    // Applies DAV:set and DAV:remove instructions to the target's dead properties in document
    // order and reports each with its own status in a 207.
    TiXmlDocument doc;
    const int parsed = readXml(socket, doc, "propertyupdate");
    // An empty body carries no instructions and gets 400 here, while -1 has already been answered
    // or cannot be.
    if (parsed <= 0) {
        if (parsed == 0)
            answer(socket, 400, "Bad Request");
        return;
    }
    struct stat st;
    // lstat, like the lsetxattr and lremovexattr calls below, acts on a symbolic link itself
    // rather than on what it points to.
    if (lstat(target.full.c_str(), &st) != 0) {
        answer(socket, 404, "Not Found");
        return;
    }
    if (!writeAllowed(socket, target, 0, 0))
        return;
    // One property instruction: set is true for DAV:set, and xml, empty for removals, holds the
    // standalone element to store.
    struct Change
    {
        PropName name;
        std::string xml; // empty: remove
        bool set = false;
    };
    std::vector<Change> changes;
    for (const TiXmlElement *op = doc.RootElement()->FirstChildElement(); op; op = op->NextSiblingElement()) {
        const bool set = DavXml::is(op, kDav, "set");
        // Children of propertyupdate other than set and remove are ignored.
        if (!set && !DavXml::is(op, kDav, "remove"))
            continue;
        const TiXmlElement *prop = DavXml::child(op, kDav, "prop");
        // A set or remove without DAV:prop contributes no changes.
        for (const TiXmlElement *c = prop ? prop->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) {
            Change change;
            DavXml::nameOf(c, change.name.ns, change.name.local);
            change.set = set;
            if (set)
                change.xml = DavXml::standalone(c);
            changes.push_back(change);
        }
    }
    // All or nothing: a live property (the server's own) cannot be set, and then none is.
    bool refused = false;
    for (const Change &change : changes)
        refused = refused || change.name.ns == kDav;
    // Every change starts at 200, which a failed write turns into 507 or 500; when refused is set,
    // the loop below never runs and nothing touches the disk.
    std::vector<int> status(changes.size(), 200);
    for (size_t i = 0; i < changes.size() && !refused; ++i) {
        const Change &change = changes[i];
        // The attribute name depends only on namespace and name, so a set and a remove of one
        // property reach the same attribute, and a later set of the same name overwrites an
        // earlier one.
        const std::string attribute = attributeName(change.name.ns, change.name.local);
        if (change.set) {
            // Namespace, name and element joined by newlines, the layout that storedProperties
            // splits on.
            const std::string value = change.name.ns + "\n" + change.name.local + "\n" + change.xml;
            if (value.size() > kAttributeMax ||
                lsetxattr(target.full.c_str(), attribute.c_str(), value.data(), value.size(), 0) != 0)
                status[i] = 507;
        } else if (lremovexattr(target.full.c_str(), attribute.c_str()) != 0 && errno != ENODATA) {
            // Reached only for errors other than ENODATA; removing a property that was never set
            // gives ENODATA and stays 200.
            status[i] = 500;
        }
    }
    std::string xml = "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" +
                      DavXml::escaped(hrefOf(target, S_ISDIR(st.st_mode))) + "</D:href>";
    for (size_t i = 0; i < changes.size(); ++i) {
        int code = status[i];
        // When any DAV: name is present, every change is reported as failed: the DAV: ones with
        // 403 and all the others with 424, since none was tried.
        if (refused)
            code = changes[i].name.ns == kDav ? 403 : 424;
        const char *text = code == 200   ? "OK"
                           : code == 403 ? "Forbidden"
                           : code == 424 ? "Failed Dependency"
                           : code == 507 ? "Insufficient Storage"
                                         : "Internal Server Error";
        // Each property gets its own propstat, named by its empty element.
        xml += "<D:propstat><D:prop>" + emptyElement(changes[i].name.ns, changes[i].name.local) +
               "</D:prop><D:status>HTTP/1.1 " + std::to_string(code) + " " + text + "</D:status></D:propstat>";
    }
    xml += "</D:response></D:multistatus>";
    answerXml(socket, 207, "Multi-Status", xml);
}
