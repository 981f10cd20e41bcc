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
