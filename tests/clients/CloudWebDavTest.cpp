// A paste between a Kanbox account (the fake service) and a WebDAV account (Apache), both ways:
// each item is downloaded into the target's temporary folder and uploaded from there.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "clients/FakeService.h"
#include "remote/fileServerkanbox.h"
#include "remote/fileServerwebdav.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DavServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// The WebDAV server is started with this pair and every webdav() browser logs in with the same
// pair.
const QString kUser = QStringLiteral("dave");
const QString kPassword = QStringLiteral("cloud pass");

class CloudToWebDav : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The catalog is opened and made the fileInfo instance before any browser exists. The
        // Kanbox fake takes refresh token R1 and code C1, and its URL is set for all three Kanbox
        // hosts only after start, once the port is known.
        qputenv("MARLOW_IDIOM", "0");
        qputenv("MARLOW_KANBOX_CLIENT_ID", "0123456789abcdef0123456789abcdef");
        qputenv("MARLOW_KANBOX_CLIENT_SECRET", "fedcba9876543210fedcba9876543210");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        ASSERT_TRUE(dav.start(kUser, kPassword)) << dav.why().toStdString();
        ASSERT_TRUE(kanboxFake.start({QStringLiteral("--refresh-token"), QStringLiteral("R1"), QStringLiteral("--code"),
                                      QStringLiteral("C1")}));
        for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
            qputenv(name, kanboxFake.url().toLatin1());
        window = std::make_unique<Window>();
        // The stack starts empty; shown() pushes each browser onto it.
        stack = new NavigationController(nullptr, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first and deferred deletes are flushed while the catalog instance is
        // still set. Only then is the instance cleared and every variable SetUp set removed, so
        // later tests see none of them.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fileInfo::setInstance(nullptr);
        for (const char *name : {"MARLOW_IDIOM", "MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST",
                                 "MARLOW_KANBOX_UPLOAD_HOST", "MARLOW_KANBOX_CLIENT_ID", "MARLOW_KANBOX_CLIENT_SECRET"})
            qunsetenv(name);
    }
    // Pushes the browser without animation, lists it explicitly and waits until both execute_t and
    // list_t are 0. A timeout only fails the expectation; the browser is still returned.
    template <typename Browser>
    Browser *shown(Browser *browser)
    {
        browser->relistAtViewWillAppear = 0;
        stack->pushViewController(browser, false);
        browser->listStart();
        EXPECT_TRUE(waitFor([&] { return browser->execute_t == 0 && browser->list_t == 0; }));
        return browser;
    }
    fileServerkanbox *kanbox()
    {
        auto *browser = new fileServerkanbox(window.get());
        browser->refreshToken = QStringLiteral("R1");
        // Each browser gets its own temporary folder under the test home: server_1 for Kanbox and
        // server_2 for WebDAV.
        browser->setDefaultPath(home.path() + QStringLiteral("/tmp/server_1/"));
        return shown(browser);
    }
    fileServerwebdav *webdav()
    {
        auto *browser = new fileServerwebdav(window.get());
        browser->setUsername(kUser, kPassword);
        browser->setServerUrl(dav.urlTemplate());
        browser->setDefaultPath(home.path() + QStringLiteral("/tmp/server_2/"));
        return shown(browser);
    }
    // Selects the listed items of these names and copies them to the clipboard.
    static void copy(fileListBase *list, const QStringList &names)
    {
        // Sets sel_t to 1 on every shown item whose fullName is in names, across all groups. A
        // missing name, or an item matched twice, makes found differ from names.size() and stops
        // the test before onCopy.
        int found = 0;
        for (const auto &group : list->shownGroups())
            for (const auto &item : group)
                if (names.contains(item->fullName)) {
                    item->sel_t = 1;
                    ++found;
                }
        ASSERT_EQ(found, names.size());
        list->onCopy();
    }
    static QStringList files(const QString &folder)
    {
        // Hidden files are included, so a leftover temporary copy with a leading dot still counts.
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempHome home;
    fileInfo catalog;
    DavServer dav{DavServer::Apache};
    FakeService kanboxFake{QStringLiteral("fake_kanbox.py")};
    std::unique_ptr<Window> window;
    NavigationController *stack = nullptr;
};

TEST_F(CloudToWebDav, APasteRunsFourEntriesEachWayAndRemovesTheTemporaryCopies)
{
    kanboxFake.put(QStringLiteral("one.txt"), "first");
    kanboxFake.put(QStringLiteral("two 文.txt"), "second");
    dav.put(QStringLiteral("back.txt"), "from webdav");
    dav.put(QStringLiteral("one.txt"), "taken");

    // Kanbox -> WebDAV: the name taken there is numbered.
    fileServerkanbox *from = kanbox();
    copy(from, {QStringLiteral("one.txt"), QStringLiteral("two 文.txt")});
    fileServerwebdav *to = webdav();
    to->onPaste();
    // executeCount is read right after onPaste, before the run. It is 4 for two files because each
    // is downloaded into the target's temporary folder and then uploaded from there.
    EXPECT_EQ(to->executeCount, 4);
    ASSERT_TRUE(waitFor([&] { return to->execute_t == 0 && to->list_t == 0; }));
    EXPECT_TRUE(to->errorFiles.isEmpty());
    // one.txt was already on WebDAV, so it keeps "taken" and the pasted copy is stored as "one
    // 1.txt".
    EXPECT_EQ(dav.read(QStringLiteral("one.txt")), QByteArray("taken"));
    EXPECT_EQ(dav.read(QStringLiteral("one 1.txt")), QByteArray("first"));
    EXPECT_EQ(dav.read(QStringLiteral("two 文.txt")), QByteArray("second"));
    EXPECT_TRUE(files(to->m_tempPath).isEmpty()) << files(to->m_tempPath).join(',').toStdString();

    // WebDAV -> Kanbox.
    copy(to, {QStringLiteral("back.txt")});
    from->onPaste();
    // One file back gives 2 entries, a download and an upload. The Kanbox fake keeps the result as
    // a plain file under its root, which is read straight from disk.
    EXPECT_EQ(from->executeCount, 2);
    ASSERT_TRUE(waitFor([&] { return from->execute_t == 0 && from->list_t == 0; }));
    EXPECT_TRUE(from->errorFiles.isEmpty());
    QFile back(kanboxFake.root() + QStringLiteral("/back.txt"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("from webdav"));
    EXPECT_TRUE(files(from->m_tempPath).isEmpty()) << files(from->m_tempPath).join(',').toStdString();
}
} // namespace
