#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

// A cursor over a parsed XML document (TinyXML) that keeps a stack of positions. Names can be
// matched literally (prefix included) or by namespace: "DAV:" + "response" finds D:response,
// lp1:response and a default-namespace response alike. Texts are read whole, however long.
// The parser recurses once per level of nesting, so a text nested deeper than kMaxDepth, or
// larger than kMaxBytes, is refused before it is parsed: a server's answer cannot end the
// process.
class XmlCursor
{
public:
    static constexpr int kMaxDepth = 256;
    static constexpr qsizetype kMaxBytes = qsizetype(64) << 20;

    XmlCursor();
    ~XmlCursor();
    XmlCursor(const XmlCursor &) = delete;
    XmlCursor &operator=(const XmlCursor &) = delete;

    // Parses; false (cursor empty) when the text does not parse, has no root element, or is
    // larger or nested deeper than the limits above.
    bool loadFile(const QString &path);
    bool loadText(const QByteArray &text);
    void clear();
    bool isEmpty() const { return m_stack.empty(); }

    // Enter the first child element with the tag; false (position kept) when there is none.
    bool enter(const QString &tag);
    bool enter(const QString &tag, const QString &attribute, const QString &value);
    // Enter the first child element with that local name in that namespace.
    bool enterNS(const QString &ns, const QString &localName);
    // Move to the next sibling with the same name (same tag, or same namespace and local name
    // when entered by namespace); false when there is none.
    bool next();
    void leave();

    QString text() const; // "" when none
    QString attribute(const QString &name) const;
    // Text of a child: enter, read, leave. "" when there is no such child.
    QString childText(const QString &tag);
    QString childTextNS(const QString &ns, const QString &localName);

    // The namespace bound to the element's prefix, looked up through its ancestors.
    static QString namespaceOf(const TiXmlElement *element);
    static QString localName(const TiXmlElement *element);
    // True when no element of the text lies more than `limit` levels deep. O(n), no allocation;
    // markup the parser would refuse may be counted deeper than it is, never shallower.
    static bool depthWithin(const QByteArray &text, int limit);

private:
    // Names are kept as UTF-8 and compared with the parser's own bytes: a listing of thousands
    // of entries makes no strings for the elements it passes over.
    struct Position {
        TiXmlElement *element;
        QByteArray tag;       // literal match when byNamespace is false
        QByteArray ns;
        QByteArray localName;
        bool byNamespace = false;
    };
    bool matches(const TiXmlElement *element, const Position &want) const;

    std::unique_ptr<TiXmlDocument> m_doc;
    std::vector<Position> m_stack;
};
