#include "clients/XmlCursor.h"

#include <QFile>

#include <tinyxml.h>

#include <mutex>

namespace {
const QString kXmlns = QStringLiteral("xmlns");

QString prefixOf(const char *value)
{
    const QString name = QString::fromUtf8(value);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : name.left(colon);
}

// All the text of an element, across text and CDATA children.
void appendText(const TiXmlNode *node, QByteArray &out)
{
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
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        return false;
    }
    return loadText(file.readAll());
}

bool XmlCursor::loadText(const QByteArray &text)
{
    clear();
    auto doc = std::make_unique<TiXmlDocument>();
    // Whitespace inside texts is the server's; keep it. TinyXML keeps the switch process-wide.
    static std::once_flag keepWhitespace;
    std::call_once(keepWhitespace, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
    doc->Parse(text.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (doc->Error() || !doc->RootElement())
        return false;
    m_doc = std::move(doc);
    m_stack.push_back({m_doc->RootElement(), QString::fromUtf8(m_doc->RootElement()->Value()), QString(), QString()});
    return true;
}

void XmlCursor::clear()
{
    m_stack.clear();
    m_doc.reset();
}

QString XmlCursor::namespaceOf(const TiXmlElement *element)
{
    const QString prefix = prefixOf(element->Value());
    const QString wanted = prefix.isEmpty() ? kXmlns : kXmlns + QLatin1Char(':') + prefix;
    for (const TiXmlNode *node = element; node; node = node->Parent()) {
        const TiXmlElement *scope = node->ToElement();
        if (!scope)
            break;
        for (const TiXmlAttribute *attr = scope->FirstAttribute(); attr; attr = attr->Next())
            if (QString::fromUtf8(attr->Name()) == wanted)
                return QString::fromUtf8(attr->Value());
    }
    return QStringLiteral("");
}

QString XmlCursor::localName(const TiXmlElement *element)
{
    const QString name = QString::fromUtf8(element->Value());
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool XmlCursor::matches(const TiXmlElement *element, const Position &want) const
{
    if (want.ns.isNull())
        return QString::fromUtf8(element->Value()) == want.tag;
    return localName(element) == want.localName && namespaceOf(element) == want.ns;
}

bool XmlCursor::enter(const QString &tag)
{
    if (m_stack.empty())
        return false;
    const Position want{nullptr, tag, QString(), QString()};
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (matches(child, want)) {
            m_stack.push_back({child, tag, QString(), QString()});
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
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char *have = child->Attribute(attr.constData());
        if (QString::fromUtf8(child->Value()) == tag && have && QString::fromUtf8(have) == value) {
            m_stack.push_back({child, tag, QString(), QString()});
            return true;
        }
    }
    return false;
}

bool XmlCursor::enterNS(const QString &ns, const QString &name)
{
    if (m_stack.empty())
        return false;
    const Position want{nullptr, QString(), ns, name};
    for (TiXmlElement *child = m_stack.back().element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (matches(child, want)) {
            m_stack.push_back({child, QString(), ns, name});
            return true;
        }
    }
    return false;
}

bool XmlCursor::next()
{
    if (m_stack.size() < 2)
        return false;
    Position &top = m_stack.back();
    for (TiXmlElement *sibling = top.element->NextSiblingElement(); sibling;
         sibling = sibling->NextSiblingElement()) {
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
