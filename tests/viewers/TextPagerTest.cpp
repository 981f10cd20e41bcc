// Page fitting: the word rule, long words, the end of the text and the way back, under a fit
// test of a fixed number of characters, for both the fast search and the character rule.
#include "viewers/TextPager.h"

#include <gtest/gtest.h>

namespace {
TextPager::Fits upTo(qsizetype limit)
{
    // The fit ignores where the slice starts and accepts any length up to the limit, so a page
    // holds at most limit characters.
    return [limit](qsizetype, qsizetype length) { return length <= limit; };
}
} // namespace

TEST(TextPagerTest, NextPageTable)
{
    // Worked rows on "hello world again" at 8: from the start, "hello wo" would cut world, so the
    // page stops after hello at {0,5}; from there " world a" would cut again, so the page is "
    // world", {5,6}. At 7, "it's do" cuts don't and the apostrophe does not end it's, giving
    // {0,4}.
    const struct {
        const char *title;
        QString text;
        qsizetype fit;
        TextRange from;
        TextRange page;
    } cases[] = {
        {"a word at the edge moves on", "hello world again", 8, {0, 0}, {0, 5}},
        {"the next page starts at the space", "hello world again", 8, {0, 5}, {5, 6}},
        {"a split after a space is fine", "ab cd ef gh", 3, {0, 0}, {0, 3}},
        {"a word longer than 16 letters is split", "abcdefghijklmnopqrstuvwxyz rest", 10, {0, 0}, {0, 10}},
        {"apostrophes belong to words", "it's don't", 7, {0, 0}, {0, 4}},
        {"the last page runs to the end", "hello world again", 8, {0, 12}, {12, 5}},
        {"the last page stays", "hello world", 8, {6, 5}, {6, 5}},
        {"Chinese has no word rule", QString::fromUtf8("一二三四五六七八九十"), 4, {0, 0}, {0, 4}},
        {"nothing fits: empty range", "hello", 0, {0, 0}, {0, 0}},
        {"blank lines at the end join the last page", "hello world\n\n\n\n\n\n\n\n\n\n", 8, {0, 5}, {5, 16}},
        {"blank lines after a full page are no page", "hello world\n\n\n\n\n\n\n\n\n\n", 8, {5, 16}, {5, 16}},
        {"a page ending at the last letter takes the blanks", "hello world  \n", 6, {0, 5}, {5, 9}},
        {"empty text", "", 8, {0, 0}, {0, 0}},
    };
    // In "hello world  \n" at 6, " world" from 5 fills the page to its last letter, and the
    // trailing spaces and line end join it, giving {5,9}.
    for (const auto &c : cases) {
        const TextPager pager(c.text, upTo(c.fit));
        EXPECT_EQ(pager.nextPage(c.from), c.page) << c.title;
        EXPECT_EQ(pager.nextPageByCharacter(c.from), c.page) << c.title;
    }
}

TEST(TextPagerTest, BackPageTable)
{
    const struct {
        const char *title;
        QString text;
        qsizetype fit;
        TextRange from;
        TextRange page;
    } cases[] = {
        {"back to the start", "hello world again", 8, {5, 6}, {0, 5}},
        {"a page starting inside a word starts after it", "hello world again", 8, {12, 5}, {11, 1}},
        {"the first page stays", "hello world", 8, {0, 5}, {0, 5}},
        {"beyond the end: empty range", "hello", 8, {9, 0}, {0, 0}},
    };
    // Each back row is checked against both backPage and backPageByCharacter; from {5,6} the page
    // before is the five letters of hello.
    for (const auto &c : cases) {
        const TextPager pager(c.text, upTo(c.fit));
        EXPECT_EQ(pager.backPage(c.from), c.page) << c.title;
        EXPECT_EQ(pager.backPageByCharacter(c.from), c.page) << c.title;
    }
}

TEST(TextPagerTest, LastPageHoldsTheLastTextAndThePageFromAPlaceNearTheEndIsIt)
{
    const QString text = "one two three four five six\n\n\n";
    const TextPager pager(text, upTo(9));
    const TextRange last = pager.lastPage();
    // The text is 30 long and the space before "five" is at 18, so {18,12} is " five six", nine
    // characters at the fit, plus the three line ends.
    EXPECT_EQ(last, (TextRange{18, 12})) << "' five six' and the blank lines";
    EXPECT_EQ(pager.pageFrom(text.size() - 1), last);
    EXPECT_EQ(pager.pageFrom(24), last) << "a page from inside the last one would be its tail";
    // From 0, "one two t" would cut three at nine characters, so the first page stops after two.
    EXPECT_EQ(pager.pageFrom(0), (TextRange{0, 7}));
    // A text of only spaces and line ends has no last page.
    EXPECT_EQ(TextPager(QString("  \n "), upTo(9)).lastPage(), (TextRange{0, 0}));
}

TEST(TextPagerTest, LastPageEndsAtTheEnd)
{
    const QString text = "one two three four five six";
    const TextPager pager(text, upTo(9));
    const TextRange last = pager.lastPage();
    EXPECT_EQ(last.location + last.length, quint32(text.size()));
    EXPECT_LE(last.length, 9u);
    EXPECT_GT(last.length, 0u);
}
