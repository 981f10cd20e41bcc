/*
 * Checks the HTML page builder by driving its writers the way a real page would: begin a table,
 * add cells, end the table. Each test then compares the accumulated body, or the rendered page,
 * with literal markup. The tests cover the fixed head and tail around the body, filling a short
 * last row with empty cells, the exact text of each writer, placeholder replacement, loading a
 * template, growing the body, and escaping for HTML text, URL paths and JavaScript strings.
 */
#include "webserver/HtmlPage.h"

#include "support/TempHome.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Counts non-overlapping matches. After each hit the search resumes past the whole match, so "aa"
// is found twice in "aaaaa", not four times.
int occurrences(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// render hands back heap text that the caller releases with free(). It is copied into a
// std::string first, so tests compare values and leak nothing.
std::string rendered(HtmlPage &page)
{
    char *text = page.render();
    std::string result = text;
    free(text);
    return result;
}

// The filler markup a short row gets: a white cell with nothing inside.
const char kEmptyCell[] = "<td bgcolor=\"#FFFFFF\">\r\n</td>\r\n";

} // namespace

TEST(HtmlPage, SkeletonHeadAndTail)
{
    HtmlPage page("Title", 100);
    page.append("x");
    // The rendered text is the head (charset meta tag and title), then the body exactly as
    // appended, then the tail. Lines end in CRLF, and no separator comes between the body and
    // </body>.
    EXPECT_EQ(rendered(page),
              "<html>\r\n<head>\r\n<meta http-equiv=\"content-type\" content=\"text/html; "
              "charset=UTF-8\">\r\n<title>Title</title>\r\n</head>\r\n<body>\r\nx</body>\r\n</html>\r\n");
}

TEST(HtmlPage, ThreeCellsInZeroColumnTableGetNoFiller)
{
    HtmlPage page("", 1000);
    // An argument of -1 or nullptr leaves its attribute out, as the "table" case in
    // WritersWriteExactText shows.
    page.beginTable(0, -1, -1, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        page.cellInRow(110, 110, "center", nullptr, 0xFFFFFF, nullptr);
        page.append("c");
        // Closes the cell and, after every ninth cell, closes the row and opens the next one.
        page.endCellWrap(9);
    }
    page.endTable();
    const std::string body = page.body;
    EXPECT_EQ(occurrences(body, "<tr>"), 1);
    EXPECT_EQ(occurrences(body, "<td"), 3);
    EXPECT_EQ(occurrences(body, kEmptyCell), 0);
    // maxColumns is the widest row seen. The filler tops a short last row up to it, so a table
    // with a single row of three needs none.
    EXPECT_EQ(page.maxColumns, 3);
}

TEST(HtmlPage, ShortRowAfterNineGetsSixEmptyWhiteCells)
{
    HtmlPage page("", 1000);
    page.beginTable(0, 1000, -1, 0, 0, 0, 0xFFFFFF, 0xEEEEEE, nullptr, nullptr);
    for (int i = 0; i < 12; ++i) {
        page.cellInRow(110, 142, "center", nullptr, 0xFFFFFF, nullptr);
        // Twelve cells wrapped at nine give rows of 9 and 3, so endTable adds 9 - 3 = 6 filler
        // cells.
        page.endCellWrap(9);
    }
    page.endTable();
    const std::string body = page.body;
    EXPECT_EQ(occurrences(body, kEmptyCell), 6);
    EXPECT_EQ(occurrences(body, "</tr>"), 2);
    // The fillers follow the last real cell directly, before its row is closed.
    EXPECT_NE(body.find("</td>\r\n" + std::string(kEmptyCell) + kEmptyCell), std::string::npos);
}

TEST(HtmlPage, WritersWriteExactText)
{
    struct Case
    {
        const char *name;
        // Each case runs one writer, or a short sequence of writers, on a fresh page.
        void (*write)(HtmlPage &);
        const char *expected;
    };
    const Case cases[] = {
        {"image with link", [](HtmlPage &p) { p.image("a.jpg", 90, 90, "a/"); },
         "<a href=\"a/\"><img src=\"a.jpg\" width=\"90\" height=\"90\"  border=\"0\"></a>"},
        {"image alone", [](HtmlPage &p) { p.image("a.jpg", -1, 20, nullptr); },
         "<img src=\"a.jpg\" height=\"20\">"},
        {"table", [](HtmlPage &p) { p.beginTable(0, 1000, -1, 0, 0, 0, 0xFFFF00, 0xEEEEEE, nullptr, "c"); },
         "<table  width=\"1000\" class=\"c\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
         "bordercolor=\"#EEEEEE\" bgcolor=\"#FFFF00\">\r\n"},
        {"cell", [](HtmlPage &p) { p.beginCell(110, 16, "center", "top", 0xE3E9FF, nullptr, "rowTitle"); },
         "<td width=\"110\" height=\"16\" align=\"center\" valign=\"top\" class=\"rowTitle\" bgcolor=\"#E3E9FF\">\r\n"},
        {"dark colour", [](HtmlPage &p) { p.beginCell(-1, -1, nullptr, nullptr, 0x0000FF, nullptr, nullptr); },
         "<td bgcolor=\"#FF\">\r\n"},
        {"row with class", [](HtmlPage &p) { p.beginRow("r"); }, "<tr class=\"r\">\r\n"},
        {"button", [](HtmlPage &p) { p.button("go();", ""); p.endButton(); },
         "<button onclick=\"go();\" value=\"\"></button>"},
        {"div and paragraph", [](HtmlPage &p) { p.div("center"); p.paragraph("font1"); p.endParagraph(); p.paragraph(nullptr); p.endDiv(); },
         "<div align=\"center\"><p class=\"font1\"></p><p></div>"},
    };
    // A new page per case keeps each body down to that case's output alone.
    for (const Case &c : cases) {
        HtmlPage page("", 1000);
        c.write(page);
        // The div-and-paragraph case shows that writers append only their own tags: a bare <p> is
        // never closed, and </div> follows it directly.
        EXPECT_STREQ(page.body, c.expected) << c.name;
    }
}

TEST(HtmlPage, ReplaceReachesHeadBodyAndTailEveryTime)
{
    // The placeholder appears twice in the title and once in the body, hence three replacements in
    // the rendered page.
    HtmlPage page("=TITLE= and =TITLE=", 100);
    page.append("body =TITLE=");
    page.replace("=TITLE=", "Marlow");
    const std::string text = rendered(page);
    EXPECT_EQ(occurrences(text, "Marlow"), 3);
    EXPECT_EQ(occurrences(text, "=TITLE="), 0);
    // bodyLength follows the replaced text: "body =TITLE=" has 12 characters and the result has
    // 11.
    EXPECT_EQ(page.bodyLength, int(strlen("body Marlow")));
}

TEST(HtmlPage, ReplaceAllKeepsTextThatWouldPassItsBound)
{
    // Heap text, because replaceAll takes the pointer's address and must hand back a longer buffer
    // for "a01a".
    char *text = strdup("aXa");
    // The result would be 12 characters, past the bound of 6. The call returns -1 and leaves the
    // text untouched.
    EXPECT_EQ(HtmlPage::replaceAll(&text, "X", "0123456789", 6), -1);
    EXPECT_STREQ(text, "aXa");
    EXPECT_EQ(HtmlPage::replaceAll(&text, "X", "01", 6), 1);
    EXPECT_STREQ(text, "a01a");
    // A pattern longer than the text cannot match, so the call returns 0 and changes nothing.
    EXPECT_EQ(HtmlPage::replaceAll(&text, "longer than it", "y", 100), 0);
    free(text);
}

// Gives each test a temporary home folder. writeFile creates a file there and returns its path.
class HtmlPageFiles : public TempHomeTest
{
};

// Text before "===USER DATA===" becomes the head and text after it the tail. A file without the
// marker becomes the head whole, with an empty tail.
TEST_F(HtmlPageFiles, TemplateSplitsAtMarkerOrKeepsAllAsHead)
{
    const QString marked = home.writeFile("marked.html", "<h>===USER DATA===<t>");
    const QString plain = home.writeFile("plain.html", "<whole page>");
    HtmlPage page("", 100);
    ASSERT_EQ(page.loadTemplate(marked.toUtf8().constData(), 100), 1);
    EXPECT_STREQ(page.head, "<h>");
    EXPECT_STREQ(page.tail, "<t>");
    ASSERT_EQ(page.loadTemplate(plain.toUtf8().constData(), 100), 1);
    EXPECT_STREQ(page.head, "<whole page>");
    EXPECT_STREQ(page.tail, "");
    // A failed load returns 0 and keeps the head from the previous load.
    EXPECT_EQ(page.loadTemplate("/nonexistent/x.html", 100), 0);
    EXPECT_STREQ(page.head, "<whole page>");
}

TEST_F(HtmlPageFiles, AppendFileDropsByteOrderMark)
{
    // The three leading bytes are the UTF-8 byte order mark. appendFile drops them, so only the
    // markup reaches the body.
    const QString fragment = home.writeFile("fragment.html", "\xEF\xBB\xBF<form></form>");
    HtmlPage page("", 100);
    EXPECT_EQ(page.appendFile(fragment.toUtf8().constData()), 1);
    EXPECT_STREQ(page.body, "<form></form>");
    EXPECT_EQ(page.appendFile("/nonexistent"), 0);
}

// A capacity of 16 is far below the final body of tens of kilobytes. The body must grow many times
// and keep every piece in order, with bodyLength kept in step.
TEST(HtmlPage, BodyGrowsPastItsCapacity)
{
    HtmlPage page("", 16);
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        const std::string piece = "<td>" + std::to_string(i) + "</td>";
        page.append(piece.c_str());
        expected += piece;
    }
    EXPECT_EQ(std::string(page.body), expected);
    EXPECT_EQ(page.bodyLength, int(expected.size()));
}

TEST(HtmlPage, EscapesForEachPlace)
{
    struct Case
    {
        // Every escaper writes into a buffer of the given size and returns the length it wrote.
        int (*escape)(char *, int, const char *);
        const char *in;
        const char *out;
    };
    // escapeHtml turns < > & " ' into entities. escapeUrlPath percent-encodes space ? # & < > ' "
    // %, and every byte above 0x7F, but leaves '/' alone. escapeJs puts a backslash before quotes
    // and backslashes and writes < and > as \x3C and \x3E.
    const Case cases[] = {
        {HtmlPage::escapeHtml, "<img src=x onerror=alert(1)>.txt", "&lt;img src=x onerror=alert(1)&gt;.txt"},
        {HtmlPage::escapeHtml, "a&b\"c'd", "a&amp;b&quot;c&#39;d"},
        {HtmlPage::escapeUrlPath, "a b/c?d#e&f", "a%20b/c%3Fd%23e%26f"},
        {HtmlPage::escapeUrlPath, "<x>'\"%", "%3Cx%3E%27%22%25"},
        {HtmlPage::escapeUrlPath, "\xE4\xB8\xAD", "%E4%B8%AD"},
        {HtmlPage::escapeJs, "it's \\ \"q\" <b>", "it\\'s \\\\ \\\"q\\\" \\x3Cb\\x3E"},
    };
    for (const Case &c : cases) {
        char out[256];
        EXPECT_EQ(c.escape(out, sizeof out, c.in), int(strlen(c.out))) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // "<<<" escapes to twelve characters, which cannot fit in four bytes. The call returns -1 and
    // leaves an empty string rather than part of the result.
    char small[4];
    EXPECT_EQ(HtmlPage::escapeHtml(small, sizeof small, "<<<"), -1);
    EXPECT_STREQ(small, "");
}
