/*
 * Parses an XML text with TinyXML after size and depth checks, then walks it through a stack of
 * positions whose bottom entry is always the root element. Each enter pushes the matched child,
 * next replaces the top with a later matching sibling, and leave pops, never below the root.
 * Matching is either by literal tag or by local name plus the namespace found by walking xmlns
 * attributes up through the ancestors. A successful load must come before any move; on an empty
 * cursor every move returns false and every read returns "".
 */
#include "clients/XmlCursor.h"

#include "platform/XmlDepth.h"

#include <QFile>

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
// The part of a tag after its prefix.
const char *localPart(const char *tag)
{
    // Only the first colon splits: "D:response" gives "response", and a tag without a colon is
    // returned whole.
    const char *colon = std::strchr(tag, ':');
    return colon ? colon + 1 : tag;
}

// The namespace bound to the element's prefix, looked up through its ancestors; null when none.
const char *namespaceBytes(const TiXmlElement *element)
{
    // For "D:response" prefixLength is 1 and the walk looks for an attribute named exactly
    // "xmlns:D"; an unprefixed tag looks for plain "xmlns".
    const char *tag = element->Value();
    const char *colon = std::strchr(tag, ':');
    const size_t prefixLength = colon ? size_t(colon - tag) : 0;
    // The walk starts at the element itself, so the nearest binding wins, and it stops at the
    // first ancestor that is not an element.
    for (const TiXmlNode *node = element; node; node = node->Parent()) {
        const TiXmlElement *scope = node->ToElement();
        if (!scope)
            break;
        for (const TiXmlAttribute *attr = scope->FirstAttribute(); attr; attr = attr->Next()) {
            const char *name = attr->Name();
            if (std::strncmp(name, "xmlns", 5) != 0)
                continue;
            // name[5] is read only after the first five bytes matched "xmlns", so it is at most
            // the terminator; name[6 + prefixLength] is likewise reached only after the prefix
            // bytes matched.
            if (prefixLength == 0 ? name[5] == '\0'
                                  : name[5] == ':' && std::strncmp(name + 6, tag, prefixLength) == 0 &&
                                        name[6 + prefixLength] == '\0')
                return attr->Value();
        }
    }
    return nullptr;
}

// All the text of an element, across text and CDATA children.
void appendText(const TiXmlNode *node, QByteArray &out)
{
    // Only direct children are read; text inside nested child elements is not included.
    for (const TiXmlNode *child = node->FirstChild(); child; child = child->NextSibling())
        if (const TiXmlText *text = child->ToText())
            out.append(text->Value());
}
} // namespace

XmlCursor::XmlCursor() = default;
XmlCursor::~XmlCursor() = default;

bool XmlCursor::loadFile(const QString &path)
{
    QFile file(path);
    // An oversized file is refused before any of its contents are read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
        clear();
        return false;
    }
    return loadText(file.readAll());
}

bool XmlCursor::depthWithin(const QByteArray &text, int limit)
{
    return XmlDepth::within(text.constData(), size_t(text.size()), limit);
}

bool XmlCursor::loadText(const QByteArray &text)
{
    clear();
    // The size test comes first, so the depth scan never runs over more than kMaxBytes.
    if (text.size() > kMaxBytes || !depthWithin(text, kMaxDepth))
        return false;
    // The document is built locally and adopted only on success, so a failed parse leaves the
    // cursor empty after the clear() above.
    auto doc = std::make_unique<TiXmlDocument>();
    // Whitespace inside texts is the server's; keep it. TinyXML keeps the switch process-wide.
    static std::once_flag keepWhitespace;
    std::call_once(keepWhitespace, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
    doc->Parse(text.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (doc->Error() || !doc->RootElement())
        return false;
    m_doc = std::move(doc);
    // The root position matches literally by its own tag, but next() never moves it because the
    // stack then holds a single entry.
    m_stack.push_back({m_doc->RootElement(), QByteArray(m_doc->RootElement()->Value()), QByteArray(), QByteArray(), false});
    return true;
}

void XmlCursor::clear()
{
    m_stack.clear();
    m_doc.reset();
}

QString XmlCursor::namespaceOf(const TiXmlElement *element)
{
    const char *ns = namespaceBytes(element);
    return ns ? QString::fromUtf8(ns) : QStringLiteral("");
}

QString XmlCursor::localName(const TiXmlElement *element)
{
    return QString::fromUtf8(localPart(element->Value()));
}

bool XmlCursor::matches(const TiXmlElement *element, const Position &want) const
{
    // Literal mode compares the whole tag with its prefix, so "response" does not match
    // "D:response".
    if (!want.byNamespace)
        return want.tag == element->Value();
    if (want.localName != localPart(element->Value()))
        return false;
    const char *ns = namespaceBytes(element);
    // An element with no bound namespace matches only when the wanted namespace is empty.
    return ns ? want.ns == ns : want.ns.isEmpty();
}

bool XmlCursor::enter(const QString &tag)
{
    if (m_stack.empty())
        return false;
    const Position want{nullptr, tag.toUtf8(), QByteArray(), QByteArray(), false};
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (matches(child, want)) {
            m_stack.push_back({child, want.tag, QByteArray(), QByteArray(), false});
            return true;
        }
    }
    return false;
}

bool XmlCursor::enter(const QString &tag, const QString &attribute, const QString &value)
{
    if (m_stack.empty())
        return false;
    const QByteArray attr = attribute.toUtf8();
    const QByteArray wantTag = tag.toUtf8();
    const QByteArray wantValue = value.toUtf8();
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char *have = child->Attribute(attr.constData());
        // The tag is compared literally, and the pushed position keeps only the tag, so a later
        // next() moves to any sibling with the same tag whatever its attribute holds.
        if (wantTag == child->Value() && have && wantValue == have) {
            m_stack.push_back({child, wantTag, QByteArray(), QByteArray(), false});
            return true;
        }
    }
    return false;
}

bool XmlCursor::enterNS(const QString &ns, const QString &name)
{
    if (m_stack.empty())
        return false;
    const Position want{nullptr, QByteArray(), ns.toUtf8(), name.toUtf8(), true};
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (matches(child, want)) {
            // Keeping namespace and local name with byNamespace true lets next() go on matching by
            // namespace.
            m_stack.push_back({child, QByteArray(), want.ns, want.localName, true});
            return true;
        }
    }
    return false;
}

bool XmlCursor::next()
{
    // The root has no siblings to move to, and an empty cursor has nothing to move.
    if (m_stack.size() < 2)
        return false;
    Position &top = m_stack.back();
    for (TiXmlElement *sibling = top.element->NextSiblingElement(); sibling;
         sibling = sibling->NextSiblingElement()) {
        // When no later sibling matches, the top stays where it was.
        if (matches(sibling, top)) {
            top.element = sibling;
            return true;
        }
    }
    return false;
}

void XmlCursor::leave()
{
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

QString XmlCursor::text() const
{
    if (m_stack.empty())
        return QStringLiteral("");
    QByteArray out;
    appendText(m_stack.back().element, out);
    return QString::fromUtf8(out);
}

QString XmlCursor::attribute(const QString &name) const
{
    if (m_stack.empty())
        return QStringLiteral("");
    const char *value = m_stack.back().element->Attribute(name.toUtf8().constData());
    return value ? QString::fromUtf8(value) : QStringLiteral("");
}

QString XmlCursor::childText(const QString &tag)
{
    // After a successful enter the stack holds at least two entries, so leave() pops exactly what
    // enter pushed.
    if (!enter(tag))
        return QStringLiteral("");
    const QString value = text();
    leave();
    return value;
}

QString XmlCursor::childTextNS(const QString &ns, const QString &name)
{
    if (!enterNS(ns, name))
        return QStringLiteral("");
    const QString value = text();
    leave();
    return value;
}
