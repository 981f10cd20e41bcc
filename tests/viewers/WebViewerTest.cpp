// The document viewer with its real peers: WebEngine shows a page, a PDF and a Word document
// that LibreOffice converts; the scroll position comes back after reopening; a local page's
// script cannot read another local file.
#include "ViewerTest.h"

#include "platform/ui/NavigationItem.h"
#include "ui/CustomizeView.h"
#include "viewers/OfficeConverter.h"
#include "viewers/newWebDlg.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
constexpr int kOfficeWaitMs = 180000;

QByteArray tallPage()
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 300; ++i)
        html += "<p>Line " + QByteArray::number(i) + "</p>";
    return html + "</body></html>";
}
} // namespace

class WebViewerTest : public ViewerTest
{
protected:
    newWebDlg *openAndWait(const QString &path, int waitMs = kWaitMs)
    {
        auto *web = open<newWebDlg>(path);
        if (!web)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return web->loadState() != newWebDlg::Loading; }, waitMs)) << path.toStdString();
        return web;
    }
    // Runs a script in the page and waits for its answer.
    static QVariant evaluate(newWebDlg *web, const QString &script)
    {
        QVariant result;
        bool done = false;
        web->m_webShow->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }
};

TEST_F(WebViewerTest, ScrollPositionComesBackAfterReopening)
{
    const QString path = file("long.html", tallPage());
    auto *web = openAndWait(path);
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->loadState(), newWebDlg::Loaded);
    evaluate(web, "window.scrollTo(0, 1200); 0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->scrollOffset() == 1200; }, kWaitMs));
    web->CVCuser_onButton(newWebDlg::kBack);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack->topViewController() == list; }, kWaitMs));
    fileInfoCell record;
    record.initWithPath(path);
    record.load();
    EXPECT_EQ(record.contentPos.toDouble(), 1200);
    EXPECT_GT(record.contentLen.toDouble(), 1200);

    web = openAndWait(path);
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return web->scrollOffset() == 1200; }, kWaitMs));
}

TEST_F(WebViewerTest, LocalPageScriptCannotReadAnotherLocalFile)
{
    file("secret.txt", "the secret");
    const QString path = file("probe.html",
        "<html><body><script>"
        "fetch('secret.txt').then(r => r.text()).then(t => document.title = 'read:' + t)"
        ".catch(() => document.title = 'blocked');"
        "window.opened = window.open('secret.txt') ? 'yes' : 'no';"
        "</script></body></html>");
    auto *web = openAndWait(path);
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !web->m_webShow->title().isEmpty() && web->m_webShow->title() != "probe.html"; }, kWaitMs));
    EXPECT_EQ(web->m_webShow->title(), "blocked");
    EXPECT_EQ(evaluate(web, "window.opened").toString(), "no");
}

TEST_F(WebViewerTest, PdfShowsItsFirstPage)
{
    const QString path = root + "/doc.pdf";
    {
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        p.setFont(QFont("DejaVu Sans", 40));
        p.drawText(QRect(0, 0, 4000, 2000), Qt::AlignLeft, "First page");
    }
    // WebEngine's PDF viewer starts slowly on a busy machine: the longer limit.
    auto *web = openAndWait(path, kOfficeWaitMs);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loadState(), newWebDlg::Loaded);
    EXPECT_TRUE(web->navigationItem()->rightBarButtonItem() != nullptr);
    // The PDF viewer draws the page: the view is no longer one colour.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QImage shot = web->m_webShow->grab().toImage();
        const QRgb corner = shot.pixel(2, 2);
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (shot.pixel(x, y) != corner)
                    return true;
        return false;
    }, kOfficeWaitMs));
}

TEST_F(WebViewerTest, WordDocumentIsShownAsPdfAndCached)
{
    ASSERT_FALSE(OfficeConverter::program().isEmpty()) << "LibreOffice is missing: run tools/setup.sh";
    // The .docx is made at test time by LibreOffice from a text.
    const QString text = file("letter.txt", "Dear reader,\nthis letter was a text file.\n");
    const QString work = home.path() + "/make";
    QDir().mkpath(work);
    QProcess make;
    make.start(OfficeConverter::program(),
               {"-env:UserInstallation=" + QUrl::fromLocalFile(work + "/profile").toString(), "--headless",
                "--convert-to", "docx:MS Word 2007 XML", "--outdir", root, text});
    ASSERT_TRUE(make.waitForFinished(kOfficeWaitMs));
    const QString docx = root + "/letter.docx";
    ASSERT_TRUE(QFile::exists(docx));

    auto *web = openAndWait(docx, kOfficeWaitMs);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loadState(), newWebDlg::Loaded);
    EXPECT_EQ(web->shownPdf(), OfficeConverter::cachedPdfPath(docx));
    EXPECT_TRUE(QFile(web->shownPdf()).open(QIODevice::ReadOnly));
    back();

    // A second opening of the unchanged file uses the PDF made before.
    OfficeConverter again;
    QSignalSpy finished(&again, &OfficeConverter::finished);
    again.convert(docx);
    EXPECT_FALSE(again.isRunning());
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.first().first().toString(), OfficeConverter::cachedPdfPath(docx));
}

TEST_F(WebViewerTest, PlainTextsPastTheEnginesContentLimitAreShownWhole)
{
    // 600 KB of Chinese in UTF-8 (GB 18030 on the disk for one of them), a 1.4 MB table and a
    // log: each encoded as a page of content would pass the engine's limit, or is no type it shows.
    const QString line = QString::fromUtf8("这是一个用于测试文档查看器的中文句子，第%1行。\n");
    QString chinese;
    for (int i = 0; chinese.toUtf8().size() < 600 * 1024; ++i)
        chinese += line.arg(i);
    QByteArray csv;
    for (int i = 0; csv.size() < 1400 * 1024; ++i)
        csv += "row," + QByteArray::number(i) + ",some value,another value,2026-12-13\n";
    const struct {
        const char *name;
        QByteArray bytes;
        QString last; // the end of the text, which must be in the page
    } cases[] = {
        {"chinese.csv", chinese.toUtf8(), chinese.trimmed().right(12)},
        {"chinese-gb.h", QStringEncoder("GB18030").encode(chinese), chinese.trimmed().right(12)},
        {"table.csv", csv, QString::fromLatin1(csv.trimmed().right(30))},
        {"server.log", "started\nlistening on 8080\nstopped\n", "stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *web = openAndWait(file(c.name, c.bytes));
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->loadState(), newWebDlg::Loaded);
        const QString shown = evaluate(web, "document.body ? document.body.innerText : ''").toString();
        EXPECT_TRUE(shown.trimmed().endsWith(c.last)) << shown.right(60).toStdString();
        back();
    }
}

TEST_F(WebViewerTest, ADocumentThatCannotBeShownSaysSo)
{
    // Over the read limit (sparse), a file gone before it loads, and bytes the engine would
    // only offer as a download.
    const QString huge = file("huge.csv", "x");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(100) << 20));
    }
    const struct {
        QString path;
        const char *note;
    } cases[] = {
        {huge, "This file is too large to open as text."},
        {root + "/removed.html", "This document cannot be shown."},
        {file("tool.bat", QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10)), "This document cannot be shown."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto *web = openAndWait(c.path);
        ASSERT_NE(web, nullptr);
        // The engine may call the page loaded before it hands the bytes over as a download.
        EXPECT_TRUE(QTest::qWaitFor([&] { return web->loadState() == newWebDlg::Failed; }, kWaitMs));
        EXPECT_EQ(web->m_customizeView->getContentByIdentifer(newWebDlg::kWaitNote), c.note);
        EXPECT_FALSE(web->m_webShow->isVisible());
        EXPECT_TRUE(web->navigationItem()->leftBarButtonItem()->isEnabled());
        back();
    }
}

TEST_F(WebViewerTest, OfficeFileThatCannotBeConvertedSaysSoAndKeepsOpenAs)
{
    // Without LibreOffice on the path the conversion fails as for a file it cannot read.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(home.path() + "/no-programs"));
    auto *web = openAndWait(file("broken.docx", "not a document"));
    qputenv("PATH", path);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loadState(), newWebDlg::Failed);
    EXPECT_EQ(web->m_customizeView->getContentByIdentifer(newWebDlg::kWaitNote), "This document cannot be shown.");
    EXPECT_TRUE(web->navigationItem()->leftBarButtonItem()->isEnabled());
    EXPECT_NE(web->navigationItem()->rightBarButtonItem(), nullptr);
}
