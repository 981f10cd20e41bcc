// The text reader opened from the list: pages as the character rule gives them, taps by
// thirds and the bars, zoom, the slider, settings and the place kept across openings, and the
// texts in GB 18030, UTF-16 and UTF-8.
#include "ViewerTest.h"

#include "platform/TextDecoding.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Slider.h"
#include "viewers/textReaderController.h"
#include "viewers/textRender.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// The UTF-8 byte order mark, which leads the UTF-8 copy the reader writes over a file it opened in
// another encoding.
const QByteArray kMark("\xEF\xBB\xBF", 3);

// About 40 pages of English at the phone's size, with one word longer than 16 letters.
QByteArray englishText()
{
    // Words are picked as (i*7)%18; 7 and 18 share no factor, so all 18 appear in turn, with a
    // line end after every 23rd word and the 21-letter word once, after the 41st.
    const char *words[] = {"the", "reader", "turns", "pages", "of", "plain", "text", "while", "a",
                           "person", "keeps", "their", "place", "in", "the", "story", "isn't", "it"};
    QByteArray out;
    for (int i = 0; i < 1500; ++i) {
        out += words[(i * 7) % 18];
        out += (i % 23 == 22) ? "\n" : " ";
        if (i == 40)
            out += "incomprehensibilities ";
    }
    return out;
}

QString chinese()
{
    // One sentence of 17 characters repeated 60 times: 1020 characters with no spaces for the word
    // rule to use.
    return QString::fromUtf8("这是一个用于测试阅读器的中文文本。").repeated(60);
}
} // namespace

class TextReaderTest : public ViewerTest
{
protected:
    // The fit test asks the reader's own renderer whether the slice fits, so the expected pages
    // match what the screen measures.
    TextPager characterRule(textReaderController *reader)
    {
        return TextPager(reader->m_content, [reader](qsizetype location, qsizetype length) {
            return reader->m_textRander->fits(reader->m_content.mid(location, length));
        });
    }
    // The reader with its bars hidden has the whole window; the page is laid out for it.
    bool settled(textReaderController *reader)
    {
        // Returns false after kWaitMs if the bars stay shown or the renderer never reaches the
        // window's size.
        return QTest::qWaitFor([&] {
            return reader->bar_show == 0 && reader->m_textRander->size() == window->size();
        }, kWaitMs);
    }
    void tapThird(textReaderController *reader, int third) // 0 left, 1 middle, 2 right
    {
        QWidget *view = reader->m_textRander;
        // The tap lands at the centre of the chosen third: third 0 at one sixth of the width, 1 at
        // half, 2 at five sixths, all halfway down.
        tapAt(view, QPoint(view->width() * (2 * third + 1) / 6, view->height() / 2));
    }
};

TEST_F(TextReaderTest, PagesFollowTheCharacterRuleToTheEndAndBack)
{
    const QString path = file("story.txt", englishText());
    auto *reader = open<textReaderController>(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    // Restarting from the empty range at 0 makes the first page comparable with
    // nextPageByCharacter({0, 0}).
    reader->m_curPageRange = {0, 0};
    reader->nextPage();
    const TextPager reference = characterRule(reader);
    EXPECT_EQ(reader->m_curPageRange, reference.nextPageByCharacter({0, 0}));

    QList<TextRange> pages{reader->m_curPageRange};
    const qsizetype n = reader->m_content.size();
    // Each right tap must match the reference from the page before it; the 500 cap ends the loop
    // if pages stop advancing.
    while (reader->m_curPageRange.location + reader->m_curPageRange.length < n) {
        const TextRange before = reader->m_curPageRange;
        tapThird(reader, 2);
        ASSERT_EQ(reader->m_curPageRange, reference.nextPageByCharacter(before));
        const TextRange page = reader->m_curPageRange;
        ASSERT_GT(page.length, 0u);
        pages << page;
        ASSERT_LT(pages.size(), 500);
    }
    EXPECT_GT(pages.size(), 3);
    EXPECT_EQ(reader->m_textRander->Progress, 1.0);
    // The last page stays the last.
    const TextRange last = reader->m_curPageRange;
    tapThird(reader, 2);
    EXPECT_EQ(reader->m_curPageRange, last);

    // Each left tap must match backPageByCharacter and move strictly earlier, which also
    // guarantees the loop reaches 0.
    while (reader->m_curPageRange.location > 0) {
        const TextRange before = reader->m_curPageRange;
        tapThird(reader, 0);
        ASSERT_EQ(reader->m_curPageRange, reference.backPageByCharacter(before));
        ASSERT_LT(reader->m_curPageRange.location, before.location);
    }
    EXPECT_EQ(reader->m_curPageRange.location, 0u);
}

TEST_F(TextReaderTest, TapsByThirdsAndBars)
{
    auto *reader = open<textReaderController>(file("story.txt", englishText()));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    EXPECT_TRUE(stack->isNavigationBarHidden());
    const TextRange first = reader->m_curPageRange;

    tapThird(reader, 1); // middle third with the bars hidden: show them
    EXPECT_EQ(reader->bar_show, 1);
    EXPECT_EQ(reader->m_textRander->bar_show, 1);
    EXPECT_FALSE(stack->isNavigationBarHidden());
    // The page keeps its first line and shrinks between the bars, which cover none of it.
    textRender *page = reader->m_textRander;
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->height() < window->height(); }, kWaitMs));
    EXPECT_EQ(reader->m_curPageRange.location, first.location);
    EXPECT_LT(reader->m_curPageRange.length, first.length);
    // QRect::bottom is the last row inside the toolbar, so one more is the first row below it; the
    // text must start no higher.
    EXPECT_GE(page->topInset, reader->toolbarTop->geometry().bottom() + 1);
    // The toolbar slides to the bottom edge, kBarHeight high.
    EXPECT_LE(page->height() - textRender::kStripHeight - page->bottomInset,
              page->height() - textReaderController::kBarHeight);
    // The check above comes down to bottomInset plus kStripHeight being at least kBarHeight, so
    // the strip and text stay clear of the toolbar; the shortened page still fits its smaller
    // area.
    EXPECT_TRUE(page->fits(page->str));

    tapThird(reader, 2); // any tap with the bars shown hides them and turns nothing
    EXPECT_EQ(reader->bar_show, 0);
    EXPECT_TRUE(stack->isNavigationBarHidden());
    EXPECT_EQ(reader->m_curPageRange, first);

    tapThird(reader, 2);
    EXPECT_GT(reader->m_curPageRange.location, first.location);
    tapThird(reader, 0);
    EXPECT_EQ(reader->m_curPageRange.location, 0u);
}

TEST_F(TextReaderTest, KeysTurnPagesAndSpaceStaysWithTheReader)
{
    auto *reader = open<textReaderController>(file("story.txt", englishText()));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    const TextRange first = reader->m_curPageRange;
    const struct
    {
        Qt::Key key;
        bool forward;
    } cases[] = {{Qt::Key_Right, true}, {Qt::Key_Left, false}, {Qt::Key_PageDown, true}, {Qt::Key_PageUp, false},
                 {Qt::Key_Space, true}, {Qt::Key_Up, false}, {Qt::Key_Down, true}};
    // Forward and back keys alternate, so each back key has a page to return to, and the list ends
    // on a forward key.
    for (const auto &c : cases) {
        const TextRange before = reader->m_curPageRange;
        QWidget *focused = QApplication::focusWidget();
        // Keys go to the focused widget, or to the window when nothing has focus, as typing would.
        QTest::keyClick(focused ? focused : window.get(), c.key);
        if (c.forward)
            EXPECT_GT(reader->m_curPageRange.location, before.location) << c.key;
        else
            EXPECT_LT(reader->m_curPageRange.location, before.location) << c.key;
        EXPECT_EQ(stack->topViewController(), reader) << c.key;
    }
    EXPECT_GT(reader->m_curPageRange.location, first.location);
}

TEST_F(TextReaderTest, ZoomStopsAtTenAndFifty)
{
    auto *reader = open<textReaderController>(file("story.txt", englishText()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->m_textRander->fontSize, textRender::kFontSizePhone);
    QList<double> sizes;
    // The expected sizes imply steps of 5: six plus steps from the phone size run 35 to 50 and
    // then stay, ten minus steps run down to 10 and stay; the font's pixel size follows fontSize.
    for (int i = 0; i < 6; ++i) {
        reader->onZoomPlus();
        sizes << reader->m_textRander->fontSize;
    }
    EXPECT_EQ(sizes, (QList<double>{35, 40, 45, 50, 50, 50}));
    EXPECT_EQ(reader->m_textRander->font.pixelSize(), 50);
    sizes.clear();
    for (int i = 0; i < 10; ++i) {
        reader->onZoomLess();
        sizes << reader->m_textRander->fontSize;
    }
    EXPECT_EQ(sizes, (QList<double>{45, 40, 35, 30, 25, 20, 15, 10, 10, 10}));
    EXPECT_EQ(reader->m_textRander->font.pixelSize(), 10);
}

TEST_F(TextReaderTest, SliderAtFullShowsTheWholeLastPage)
{
    auto *reader = open<textReaderController>(file("story.txt", englishText() + QByteArray(200, '\n')));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    // While the slider moves, the title shows the percentage; on release it returns to the file
    // name and the page jumps.
    reader->progressSliderMoved(100);
    EXPECT_EQ(reader->navigationItem()->title(), "100%");
    reader->progressSliderUp(100);
    EXPECT_EQ(reader->navigationItem()->title(), "story.txt");
    const qsizetype n = reader->m_content.size();
    const TextRange page = reader->m_curPageRange;
    // The page must equal lastPage under the character rule and end at the content's end; more
    // than 200 characters after trimming shows a full page of words, not only the trailing line
    // ends.
    EXPECT_EQ(page, characterRule(reader).lastPage());
    EXPECT_EQ(page.location + page.length, quint32(n));
    EXPECT_FALSE(reader->m_textRander->str.trimmed().isEmpty());
    EXPECT_GT(reader->m_textRander->str.trimmed().size(), 200) << "a full page, not its last letters";
    EXPECT_EQ(reader->m_textRander->Progress, 1.0);
}

TEST_F(TextReaderTest, NextFromTheLastPageNeverShowsABlankPage)
{
    // A text ending in blank lines: they belong to the last page with text.
    auto *reader = open<textReaderController>(file("story.txt", englishText() + QByteArray(300, '\n')));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    const qsizetype n = reader->m_content.size();
    // Turns forward to the end, capped at 500 turns; every page shown on the way must hold more
    // than whitespace.
    for (int turns = 0; reader->m_curPageRange.location + reader->m_curPageRange.length < n; ++turns) {
        ASSERT_LT(turns, 500);
        tapThird(reader, 2);
        ASSERT_FALSE(reader->m_textRander->str.trimmed().isEmpty()) << "page at " << reader->m_curPageRange.location;
    }
    const TextRange last = reader->m_curPageRange;
    tapThird(reader, 2);
    EXPECT_EQ(reader->m_curPageRange, last);
    EXPECT_FALSE(reader->m_textRander->str.trimmed().isEmpty());
}

TEST_F(TextReaderTest, AWordLongerThanALineWrapsInsideIt)
{
    // A 600-letter run, an address and base64: each breaks where the line ends.
    const QByteArray text = QByteArray(600, 'a') + " https://example.org/" + QByteArray(300, 'p') + " " +
                            QByteArray(400, 'Q').toBase64() + " end";
    auto *reader = open<textReaderController>(file("long.txt", text));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    textRender *page = reader->m_textRander;
    EXPECT_FALSE(page->fits(QString(600, 'a'))) << "600 letters make more lines than a page holds";
    // Every page holds a few lines' worth, not one line cut at the edge, and the text ends.
    const qsizetype n = reader->m_content.size();
    QList<TextRange> pages{reader->m_curPageRange};
    while (reader->m_curPageRange.location + reader->m_curPageRange.length < n) {
        tapThird(reader, 2);
        pages << reader->m_curPageRange;
        ASSERT_LT(pages.size(), 100);
    }
    EXPECT_GE(pages.size(), 3);
    // Letters per line is estimated as the page width over the advance of a; the first page must
    // hold more than three such lines and less than the 600-letter run.
    const int perLine = int(page->pageWidth() / QFontMetricsF(page->font).horizontalAdvance('a'));
    EXPECT_LT(pages.first().length, quint32(600));
    EXPECT_GT(pages.first().length, quint32(perLine * 3));
    // Drawn as measured: ink reaches the lower half of the first page.
    reader->m_curPageRange = {0, 0};
    reader->nextPage();
    page->str = reader->m_content.mid(0, reader->m_curPageRange.length);
    const QImage shot = page->grab().toImage();
    const QRgb back = page->backgroundColor().rgb();
    bool inkBelow = false;
    // Scans rows from three quarters down to 10 pixels above the bottom, every second column, for
    // any pixel not the background; the break leaves only the inner loop, and the flag in the
    // outer condition ends the scan.
    for (int y = shot.height() * 3 / 4; y < shot.height() - 10 && !inkBelow; ++y)
        for (int x = 0; x < shot.width(); x += 2)
            if (shot.pixel(x, y) != back) {
                inkBelow = true;
                break;
            }
    EXPECT_TRUE(inkBelow);
}

TEST_F(TextReaderTest, ATextOverTheReadLimitIsRefusedWithAMessage)
{
    // Sparse: 300 MB on the file system's word, no blocks on the disk.
    const QString path = file("huge.txt", "x");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(300) << 20));
    }
    auto *reader = open<textReaderController>(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->m_content.isEmpty());
    EXPECT_EQ(reader->m_curPageRange, (TextRange{0, 0}));
    platform::MessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The message is an overlay on the main window; the loop leaves box at the first
        // MessageBox found.
        for (platform::Overlay *overlay : platform::Overlay::overlaysOf(window.get()))
            if ((box = qobject_cast<platform::MessageBox *>(overlay)))
                return true;
        return false;
    }, kWaitMs));
    EXPECT_EQ(box->message(), "This file is too large to open as text.");
    EXPECT_EQ(QFileInfo(path).size(), qint64(300) << 20) << "left as it was";
}

TEST_F(TextReaderTest, SettingsAndPlaceSurviveARestart)
{
    const QString path = file("story.txt", englishText());
    auto *reader = open<textReaderController>(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    // Colour scheme, inversion and one zoom step change before the place moves, so the reopened
    // reader must restore all of them along with the page.
    reader->onColor3();
    reader->onInverted();
    reader->onZoomLess();
    for (int i = 0; i < 3; ++i)
        tapThird(reader, 2);
    const quint32 place = reader->m_curPageRange.location;
    ASSERT_GT(place, 0u);
    back();

    reader = open<textReaderController>(path);
    ASSERT_NE(reader, nullptr);
    // One zoomLess step from the phone size gives 25; the colours are the ones onColor3 followed
    // by onInverted leave.
    EXPECT_EQ(reader->m_textRander->fontSize, 25);
    EXPECT_EQ(reader->m_textRander->textColor.rgb(), QColor(171, 222, 190).rgb());
    EXPECT_EQ(reader->m_textRander->backgroundColor().rgb(), QColor(35, 62, 34).rgb());
    EXPECT_EQ(reader->m_curPageRange.location, place);
    EXPECT_TRUE(QFile::exists(textRender::configPath()));
}

TEST_F(TextReaderTest, PlaceBeyondAShortenedTextOpensAtTheLastPage)
{
    const QString path = file("story.txt", englishText());
    fileInfoCell record;
    record.initWithPath(path);
    record.load();
    // The saved place is written through the catalog record as text, far past the end of the text,
    // before the reader opens the file.
    record.contentPos = "999999";
    record.contentLen = "999999";
    record.savePos();
    auto *reader = open<textReaderController>(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(settled(reader));
    const TextRange page = reader->m_curPageRange;
    EXPECT_GT(page.length, 0u);
    // A stored place past the end opens the last page, which is non-empty and ends at the
    // content's end.
    EXPECT_EQ(page.location + page.length, quint32(reader->m_content.size()));
}

TEST_F(TextReaderTest, EncodingsOpenAsTextAndUtf8KeepsItsBytes)
{
    const QByteArray gb = QStringEncoder("GB18030").encode(chinese());
    QByteArray utf16("\xFF\xFE", 2);
    const QString u16text = chinese();
    // UTF-16 bytes: the two-byte mark, then the string's code units copied raw, two bytes each.
    utf16.append(reinterpret_cast<const char *>(u16text.utf16()), u16text.size() * 2);
    const QByteArray utf8 = chinese().toUtf8();
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray onDisk;
    } cases[] = {
        {"gb.txt", gb, kMark + chinese().toUtf8()},
        {"utf16.txt", utf16, kMark + chinese().toUtf8()},
        {"utf8.txt", utf8, utf8},
    };
    for (const auto &c : cases) {
        const QString path = file(c.name, c.bytes);
        auto *reader = open<textReaderController>(path);
        ASSERT_NE(reader, nullptr) << c.name;
        EXPECT_EQ(reader->m_content, chinese()) << c.name;
        EXPECT_TRUE(chinese().startsWith(reader->m_textRander->str)) << c.name;
        EXPECT_GT(reader->m_textRander->str.size(), 10) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // GB 18030 and UTF-16 files are rewritten on disk as the mark plus UTF-8, while a UTF-8
        // file without the mark keeps its bytes.
        EXPECT_EQ(f.readAll(), c.onDisk) << c.name;
        back();
    }
}
