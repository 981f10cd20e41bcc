/*
 * Google Test cases that fix how XmlCursor reads a text. loadText parses the whole text and
 * returns false, leaving the cursor empty, on broken, blank, too deep or too large input. enter
 * and enterNS step from the current element into a matching child, next moves to a later sibling
 * of the same name, and leave steps back. The NS forms match by the namespace a prefix is bound
 * to, while the plain forms match the name as written, prefix included. Parameterised suites run
 * one test body over several namespace spellings and nesting shapes.
 */
#include "clients/XmlCursor.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
const QString kDav = QStringLiteral("DAV:");

// One element named four ways: every prefix bound to "DAV:" counts, and so does the default.
struct NamespaceCase {
    // A complete document whose root holds one response, and that response holds an href child
    // carrying the expected text.
    const char *xml;
    const char *expected;
};

class XmlCursorNamespaces : public ::testing::TestWithParam<NamespaceCase>
{
};

TEST_P(XmlCursorNamespaces, AnyPrefixBoundToDavFindsTheElement)
{
    XmlCursor xml;
    ASSERT_TRUE(xml.loadText(GetParam().xml));
    // multistatus is the root, so response is looked for among the current element's children. In
    // the fourth case the href's prefix is bound only on response itself.
    ASSERT_TRUE(xml.enterNS(kDav, QStringLiteral("response")));
    EXPECT_EQ(xml.childTextNS(kDav, QStringLiteral("href")), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, XmlCursorNamespaces,
                         ::testing::Values(
                             NamespaceCase{"<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a</D:href>"
                                           "</D:response></D:multistatus>",
                                           "/a"},
                             NamespaceCase{"<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/b</d:href>"
                                           "</d:response></d:multistatus>",
                                           "/b"},
                             NamespaceCase{"<multistatus xmlns=\"DAV:\"><response><href>/c</href></response>"
                                           "</multistatus>",
                                           "/c"},
                             NamespaceCase{"<x:multistatus xmlns:x=\"DAV:\"><x:response xmlns:y=\"DAV:\">"
                                           "<y:href>/d</y:href></x:response></x:multistatus>",
                                           "/d"}));

TEST(XmlCursor, AnElementOfAnotherNamespaceIsNotTaken)
{
    XmlCursor xml;
    ASSERT_TRUE(xml.loadText("<D:m xmlns:D=\"DAV:\" xmlns:X=\"urn:other\"><X:href>no</X:href>"
                             "<D:href>yes</D:href></D:m>"));
    EXPECT_EQ(xml.childTextNS(kDav, QStringLiteral("href")), QStringLiteral("yes"));
    // The plain form compares the qualified name as written, so X:href matches. Bare href matches
    // neither child and yields an empty string.
    EXPECT_EQ(xml.childText(QStringLiteral("X:href")), QStringLiteral("no"));
    EXPECT_EQ(xml.childText(QStringLiteral("href")), QStringLiteral(""));
}

TEST(XmlCursor, NextWalksSiblingsOfTheSameNameOnly)
{
    XmlCursor xml;
    ASSERT_TRUE(xml.loadText("<r><a>1</a><b>x</b><a>2</a><a>3</a></r>"));
    ASSERT_TRUE(xml.enter(QStringLiteral("a")));
    // The list starts with the element that enter landed on. next then skips the b sibling, giving
    // 1, 2, 3.
    QStringList seen{xml.text()};
    while (xml.next())
        seen << xml.text();
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
    // leave returns to r, so enter can look for b from there.
    xml.leave();
    EXPECT_TRUE(xml.enter(QStringLiteral("b")));
}

TEST(XmlCursor, EntersByAttributeValue)
{
    XmlCursor xml;
    ASSERT_TRUE(xml.loadText("<feed><link rel=\"self\" href=\"s\"/><link rel=\"next\" href=\"n\"/></feed>"));
    // Both links have the same name. The rel value picks the second one, whose href is n.
    ASSERT_TRUE(xml.enter(QStringLiteral("link"), QStringLiteral("rel"), QStringLiteral("next")));
    EXPECT_EQ(xml.attribute(QStringLiteral("href")), QStringLiteral("n"));
}

TEST(XmlCursor, TextsLongerThanAnyBufferAreReadWhole)
{
    // 20000 characters, then an entity, then a CDATA section, all expected to come back joined
    // into one text ending in &<end>.
    const QByteArray longText(20000, 'x');
    XmlCursor xml;
    ASSERT_TRUE(xml.loadText("<r><t>" + longText + "&amp;<![CDATA[<end>]]></t></r>"));
    EXPECT_EQ(xml.childText(QStringLiteral("t")), QString::fromLatin1(longText) + QStringLiteral("&<end>"));
}

TEST(XmlCursor, BrokenOrEmptyTextLeavesTheCursorEmpty)
{
    XmlCursor xml;
    EXPECT_FALSE(xml.loadText("<r><unclosed></r>"));
    EXPECT_TRUE(xml.isEmpty());
    // Whitespace alone is not a document. After the failed loads, enter finds nothing and text is
    // empty.
    EXPECT_FALSE(xml.loadText("   "));
    EXPECT_FALSE(xml.enter(QStringLiteral("r")));
    EXPECT_EQ(xml.text(), QStringLiteral(""));
}
// The parser recurses once a level: a text nested deeper than the limit is refused before it
// is parsed, however it is spelled; siblings, closed tags and markup inside quotes, comments
// and CDATA do not count as depth.
struct DepthCase {
    QByteArray xml;
    bool accepted;
};

// Each level adds one open and close pair inside r. For example, nested(2) is
// <r><a><a></a></a></r>, which is three deep counting r.
QByteArray nested(int levels, const QByteArray &open = "<a>", const QByteArray &close = "</a>")
{
    return "<r>" + open.repeated(levels) + close.repeated(levels) + "</r>";
}

class XmlCursorDepth : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P(XmlCursorDepth, DeepTextsAreRefusedBeforeParsing)
{
    XmlCursor xml;
    EXPECT_EQ(xml.loadText(GetParam().xml), GetParam().accepted) << GetParam().xml.left(120).constData();
    // A refused text must leave nothing loaded, and an accepted one must leave something loaded.
    EXPECT_EQ(xml.isEmpty(), !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Nesting, XmlCursorDepth,
    ::testing::Values(
        DepthCase{nested(50000), false},                                         // 350 KB that ended the process
        DepthCase{nested(XmlCursor::kMaxDepth), false},                          // with <r>, one past the limit
        DepthCase{nested(XmlCursor::kMaxDepth - 1), true},
        DepthCase{nested(50000, "<D:prop a='1'>", "</D:prop>"), false},
        DepthCase{"<r>" + QByteArray("<a/>").repeated(100000) + "</r>", true},  // siblings
        DepthCase{"<r>" + QByteArray("<a x=\"/\" y='>'><b/></a>").repeated(5000) + "</r>", true},
        DepthCase{"<r><!--" + QByteArray("<a>").repeated(5000) + "--><![CDATA[" + QByteArray("<a>").repeated(5000)
                      + "]]><?pi <a> ?></r>",
                  true}));

TEST(XmlCursor, ATextOverTheSizeLimitIsRefused)
{
    QByteArray big = "<r>";
    // kMaxBytes spaces plus the seven bytes of <r></r> put the text just past the limit, although
    // it is well formed.
    big += QByteArray(XmlCursor::kMaxBytes, ' ');
    big += "</r>";
    XmlCursor xml;
    EXPECT_FALSE(xml.loadText(big));
    EXPECT_TRUE(xml.isEmpty());
}
} // namespace
