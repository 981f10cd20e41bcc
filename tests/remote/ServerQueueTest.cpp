// The transfer queue of WebDAV browsers against real servers (Apache mod_dav and rclone):
// uploads onto taken names, downloads into a local folder, deletes, a copy from one server to
// the other through the temporary folder, and the uploads a server browser refuses.
#include "browser/StorageList.h"
#include "browser/fileListBaseDelegate.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "remote/fileServerwebdav.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DavServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace platform;

namespace {
// Per-wait limit for the asynchronous queue and listing runs.
constexpr int kWaitMs = 15000;
const QString kUser = QStringLiteral("carol");
const QString kPassword = QStringLiteral("queue pass");

// A function-local static, so both servers live from SetUpTestSuite to TearDownTestSuite and are
// shared by every test in the suite.
std::map<DavServer::Kind, std::unique_ptr<DavServer>> &servers()
{
    static std::map<DavServer::Kind, std::unique_ptr<DavServer>> all;
    return all;
}

// The queue's acts as the browser runs them, in order.
class ActLog : public fileListBaseDelegate
{
public:
    // Called by the browser when it starts running its queue; it records how many acts are queued
    // at that moment.
    void fileServerWorking(fileListBase *list) override { counts << list->executeCount; }
    QList<int> counts;
};

class ServerQueue : public TempHomeTest
{
protected:
    static void SetUpTestSuite()
    {
        // Starts one Apache and one rclone WebDAV server for the whole suite; a failed start
        // reports the server's own reason.
        for (DavServer::Kind kind : {DavServer::Apache, DavServer::Rclone}) {
            auto server = std::make_unique<DavServer>(kind);
            if (!server->start(kUser, kPassword))
                FAIL() << DavServer::kindName(kind).toStdString() << ": " << server->why().toStdString();
            servers()[kind] = std::move(server);
        }
    }
    static void TearDownTestSuite() { servers().clear(); }

    void SetUp() override
    {
        // Set for the length of each test and unset in TearDown.
        qputenv("MARLOW_IDIOM", "0");
        // The catalog is opened and installed before any window or list exists, and it is cleared
        // only after they are gone.
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        window = std::make_unique<Window>();
        stack = new NavigationController(nullptr, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window is destroyed first, then pending deferred deletions run, so both happen while
        // the catalog instance is still set.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }

    // operator[] would insert an empty pointer for a kind that was not started, and dereferencing
    // it would crash.
    static DavServer &dav(DavServer::Kind kind) { return *servers()[kind]; }
    // This test's own folder on a server, as the server path a browser opens.
    static QString testFolder(DavServer &server)
    {
        // For a parameterised test the name reads like "Name/Apache", and keeping the part before
        // '/' gives "Name". The folder name is the same on both servers, but each server has its
        // own tree. The result looks like "/Name/", and callers use mid(1) for the server-relative
        // form "Name/".
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 .section(QLatin1Char('/'), 0, 0);
        server.mkdir(name);
        return QLatin1Char('/') + name + QLatin1Char('/');
    }
    // A browser of the account on that server, opened at the folder and listed.
    fileServerwebdav *browse(DavServer &server, const QString &folder, int account)
    {
        // The browser is owned by the window. Its local working path is numbered by account, so
        // the two browsers of a cross-server test do not share one.
        auto *browser = new fileServerwebdav(window.get());
        browser->setUsername(kUser, kPassword);
        browser->setServerUrl(server.urlTemplate());
        browser->setDefaultPath(QStringLiteral("%1/tmp/server_%2/").arg(home.path()).arg(account));
        browser->m_folderList = {folder};
        browser->relistAtViewWillAppear = 0;
        // Pushing the browser starts its listing, which waitIdle then lets finish.
        stack->pushViewController(browser, false);
        waitIdle(browser);
        return browser;
    }
    StorageList *localList(const QString &folder)
    {
        QDir().mkpath(folder);
        // Lists the local folder once; a test that adds files afterwards calls listStart again.
        auto *list = new StorageList(folder, window.get());
        list->relistAtViewWillAppear = 0;
        list->listStart();
        waitIdle(list);
        return list;
    }
    static void waitIdle(fileListBase *list)
    {
        // Waits until execute_t and list_t are both zero. An ASSERT here returns only from this
        // helper, so after a timeout the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->execute_t == 0 && list->list_t == 0; }, kWaitMs));
    }
    // Selects the listed items of these names and puts them on the clipboard (copied or cut).
    static void copy(fileListBase *list, const QStringList &names, bool cut = false)
    {
        // Counts the matches, so a name that is not listed fails the assertion instead of being
        // copied silently.
        int found = 0;
        for (const auto &group : list->shownGroups())
            for (const auto &item : group)
                if (names.contains(item->fullName)) {
                    item->sel_t = 1;
                    ++found;
                }
        ASSERT_EQ(found, names.size());
        if (cut)
            list->onCut();
        else
            list->onCopy();
    }
    static QStringList names(const QString &folder)
    {
        // Includes hidden entries, so leftover temporary files cannot hide; the list is sorted so
        // comparisons do not depend on the file system's order.
        QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        out.sort();
        return out;
    }

    fileInfo catalog;
    std::unique_ptr<Window> window;
    NavigationController *stack = nullptr;
};

class ServerQueueEach : public ServerQueue, public ::testing::WithParamInterface<DavServer::Kind>
{
};

// Names are taken without regard to case; the upload that lands on one is numbered. A cut
// uploads copies.
TEST_P(ServerQueueEach, AnUploadOntoATakenNameIsNumbered)
{
    DavServer &server = dav(GetParam());
    const QString folder = testFolder(server);
    const QString name = folder.mid(1);
    // A name already on the server that differs from the upload only in case.
    server.put(name + QStringLiteral("A.TXT"), "old");
    StorageList *local = localList(home.documents() + QStringLiteral("/up"));
    home.writeFile(QStringLiteral("Documents/up/a.txt"), "new bytes");
    home.writeFile(QStringLiteral("Documents/up/Thumbs.db"), "x");
    // The files were written after the first listing, so the list is read again before they can be
    // selected.
    local->listStart();
    waitIdle(local);
    copy(local, {QStringLiteral("a.txt"), QStringLiteral("Thumbs.db")}, true);

    fileServerwebdav *browser = browse(server, folder, 0);
    browser->onPaste();
    // Both checks run straight after onPaste, before the queue has finished, which shows the cut
    // is cleared when the paste starts.
    EXPECT_EQ(fileListBase::clipboardList(), nullptr) << "a cut is emptied at once";
    EXPECT_TRUE(local->m_copyList.isEmpty());
    waitIdle(browser);
    EXPECT_TRUE(browser->errorFiles.isEmpty());
    // The existing file is untouched; the upload went to "a 1.txt", and Thumbs.db was renamed on
    // the way.
    EXPECT_EQ(server.read(name + QStringLiteral("A.TXT")), QByteArray("old"));
    EXPECT_EQ(server.read(name + QStringLiteral("a 1.txt")), QByteArray("new bytes"));
    EXPECT_TRUE(server.exists(name + QStringLiteral("_Thumbs.db")));
    EXPECT_TRUE(browser->lastUpload.isEmpty()) << "forgotten when the run ends";
    EXPECT_TRUE(QFile::exists(home.documents() + QStringLiteral("/up/a.txt"))) << "a cut pasted on a server leaves the local file";
}

TEST_P(ServerQueueEach, ServerFilesPastedIntoALocalFolderAreDownloaded)
{
    DavServer &server = dav(GetParam());
    const QString folder = testFolder(server);
    server.put(folder.mid(1) + QStringLiteral("notes 笔记.txt"), "remote text");
    server.put(folder.mid(1) + QStringLiteral("b.txt"), "bee");
    fileServerwebdav *browser = browse(server, folder, 0);
    copy(browser, {QStringLiteral("notes 笔记.txt"), QStringLiteral("b.txt")});

    const QString target = home.documents() + QStringLiteral("/down");
    StorageList *local = localList(target);
    // The local b.txt is written after the listing. It still pushes the download to "b 1.txt", so
    // the clash check looks at the disk, not only at the listed items.
    home.writeFile(QStringLiteral("Documents/down/b.txt"), "local bee");
    local->onPaste();
    waitIdle(local);
    EXPECT_TRUE(local->errorFiles.isEmpty());
    EXPECT_EQ(names(target), (QStringList{"b 1.txt", "b.txt", "notes 笔记.txt"}));
    QFile text(target + QStringLiteral("/notes 笔记.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The non-ASCII name and the contents both come through the download unchanged.
    EXPECT_EQ(text.readAll(), QByteArray("remote text"));
}

TEST_P(ServerQueueEach, ConfirmedDeleteRemovesAFileAndAFolder)
{
    DavServer &server = dav(GetParam());
    const QString folder = testFolder(server);
    const QString name = folder.mid(1);
    server.put(name + QStringLiteral("gone.txt"), "x");
    server.put(name + QStringLiteral("Old Folder/inner.txt"), "y");
    server.put(name + QStringLiteral("kept.txt"), "z");
    fileServerwebdav *browser = browse(server, folder, 0);
    // Items are selected in edit mode, and the delete command acts on the selection.
    browser->toEditMode();
    for (const auto &group : browser->shownGroups())
        for (const auto &item : group)
            if (item->fullName == QStringLiteral("gone.txt") || item->fullName == QStringLiteral("Old Folder"))
                item->sel_t = 1;
    browser->CVCuser_onMenu(fileListBase::kDeleteCommand, QVariant());
    EXPECT_EQ(browser->edit_t, 0) << "the list leaves edit mode";
    waitIdle(browser);
    EXPECT_TRUE(browser->errorFiles.isEmpty());
    EXPECT_FALSE(server.exists(name + QStringLiteral("gone.txt")));
    // The folder goes together with the file inside it.
    EXPECT_FALSE(server.exists(name + QStringLiteral("Old Folder")));
    EXPECT_TRUE(server.exists(name + QStringLiteral("kept.txt")));
    QStringList listed;
    for (const auto &group : browser->shownGroups())
        for (const auto &item : group)
            listed << item->fullName;
    // ".." comes first, so the list shown is freshly listed rather than left as it was before the
    // delete.
    EXPECT_EQ(listed, (QStringList{"..", "kept.txt"})) << "listed again after the run";
}

// A folder and an empty file never reach the server; both are listed with their reasons.
TEST_P(ServerQueueEach, AFolderAndAnEmptyFileLandInTheErrorsList)
{
    DavServer &server = dav(GetParam());
    const QString folder = testFolder(server);
    StorageList *local = localList(home.documents() + QStringLiteral("/refused"));
    home.writeFile(QStringLiteral("Documents/refused/Sub/inside.txt"), "x");
    // A zero-byte file; the upload refuses it, along with the folder above.
    home.writeFile(QStringLiteral("Documents/refused/empty.txt"), "");
    local->listStart();
    waitIdle(local);
    copy(local, {QStringLiteral("Sub"), QStringLiteral("empty.txt")});
    fileServerwebdav *browser = browse(server, folder, 0);
    browser->onPaste();
    waitIdle(browser);
    ASSERT_EQ(browser->errorFiles.size(), 2);
    QStringList reasons;
    for (const auto &item : browser->errorFiles)
        reasons << item->fullName + ": " + item->actResultString;
    // Sorted, because the order in which errors are listed is not fixed here.
    reasons.sort();
    EXPECT_EQ(reasons, (QStringList{"Sub: The server does not support uploading a folder",
                                    "empty.txt: The server does not support uploading 0 byte file"}));
    // Checks the server's folder on disk directly, not through a listing.
    EXPECT_TRUE(QDir(server.userFolder() + folder).isEmpty()) << "nothing was sent";
    auto *banner = browser->findChild<QWidget *>(fileListBase::kErrorBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
}

// The server cannot copy by itself: a paste within one account is a download-then-upload pair.
TEST_P(ServerQueueEach, APasteIntoTheSameFolderMakesANumberedCopy)
{
    DavServer &server = dav(GetParam());
    const QString folder = testFolder(server);
    server.put(folder.mid(1) + QStringLiteral("twin.txt"), "twin");
    fileServerwebdav *browser = browse(server, folder, 0);
    copy(browser, {QStringLiteral("twin.txt")});
    browser->onPaste();
    // Read straight after onPaste: one copied file queues two acts, a download and then an upload.
    EXPECT_EQ(browser->executeCount, 2);
    waitIdle(browser);
    EXPECT_TRUE(browser->errorFiles.isEmpty());
    EXPECT_EQ(server.read(folder.mid(1) + QStringLiteral("twin 1.txt")), QByteArray("twin"));
    EXPECT_EQ(server.read(folder.mid(1) + QStringLiteral("twin.txt")), QByteArray("twin"));
}

// Names each instance after its server ("Apache" or "Rclone"), which is the suffix that testFolder
// strips.
INSTANTIATE_TEST_SUITE_P(Servers, ServerQueueEach, ::testing::Values(DavServer::Apache, DavServer::Rclone),
                         [](const auto &info) { return DavServer::kindName(info.param).toStdString(); });

// Two files from Apache to rclone: four entries (download, upload, download, upload), and the
// copies in the target's temporary folder are gone afterwards.
TEST_F(ServerQueue, APasteFromOneServerToAnotherGoesThroughTheTemporaryFolder)
{
    DavServer &from = dav(DavServer::Apache);
    DavServer &to = dav(DavServer::Rclone);
    const QString source = testFolder(from);
    const QString target = testFolder(to);
    from.put(source.mid(1) + QStringLiteral("one.txt"), "first");
    from.put(source.mid(1) + QStringLiteral("two é.txt"), "second");
    to.put(target.mid(1) + QStringLiteral("one.txt"), "taken");
    // Accounts 1 and 2 give the source and target browsers separate local working folders.
    fileServerwebdav *sourceBrowser = browse(from, source, 1);
    copy(sourceBrowser, {QStringLiteral("one.txt"), QStringLiteral("two é.txt")});
    fileServerwebdav *targetBrowser = browse(to, target, 2);
    ActLog log;
    targetBrowser->addDelegate(&log);
    targetBrowser->onPaste();
    // A single call to fileServerWorking, made with all four acts already queued.
    EXPECT_EQ(log.counts, (QList<int>{4}));
    waitIdle(targetBrowser);
    EXPECT_TRUE(targetBrowser->errorFiles.isEmpty());
    // The target's existing one.txt is kept, and the copy lands as "one 1.txt".
    EXPECT_EQ(to.read(target.mid(1) + QStringLiteral("one.txt")), QByteArray("taken"));
    EXPECT_EQ(to.read(target.mid(1) + QStringLiteral("one 1.txt")), QByteArray("first"));
    EXPECT_EQ(to.read(target.mid(1) + QStringLiteral("two é.txt")), QByteArray("second"));
    EXPECT_TRUE(from.exists(source.mid(1) + QStringLiteral("one.txt"))) << "a copy leaves the source";
    // The folder the downloaded halves went through; once the run is over it must hold nothing but
    // the listing's working folder.
    QStringList left = names(targetBrowser->m_tempPath);
    left.removeAll(QStringLiteral("webdavtemp")); // the listing's working folder
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// When the download half fails, its upload half is dropped; the run still ends and lists it.
TEST_F(ServerQueue, AFailedDownloadHalfIsListedAndItsUploadDropped)
{
    DavServer &from = dav(DavServer::Rclone);
    DavServer &to = dav(DavServer::Apache);
    const QString source = testFolder(from);
    const QString target = testFolder(to);
    from.put(source.mid(1) + QStringLiteral("vanishing.txt"), "x");
    from.put(source.mid(1) + QStringLiteral("stays.txt"), "y");
    fileServerwebdav *sourceBrowser = browse(from, source, 1);
    copy(sourceBrowser, {QStringLiteral("vanishing.txt"), QStringLiteral("stays.txt")});
    // The file is removed on the server's disk after the source was listed, so the browser still
    // offers it but the download fails.
    QFile::remove(from.userFolder() + source + QStringLiteral("vanishing.txt"));
    fileServerwebdav *targetBrowser = browse(to, target, 2);
    targetBrowser->onPaste();
    waitIdle(targetBrowser);
    ASSERT_EQ(targetBrowser->errorFiles.size(), 1);
    EXPECT_EQ(targetBrowser->errorFiles[0]->fullName, QStringLiteral("vanishing.txt"));
    EXPECT_FALSE(to.exists(target.mid(1) + QStringLiteral("vanishing.txt")));
    EXPECT_EQ(to.read(target.mid(1) + QStringLiteral("stays.txt")), QByteArray("y"));
    // Zero once the run is over, so the dropped upload did not stay queued.
    EXPECT_EQ(targetBrowser->executeCount, 0);
}
// A refused upload half still removes its temporary copy and is listed with the client's text.
TEST_F(ServerQueue, ARefusedUploadHalfRemovesItsTemporaryCopy)
{
    DavServer &from = dav(DavServer::Rclone);
    DavServer &to = dav(DavServer::Apache);
    const QString source = testFolder(from);
    const QString target = testFolder(to);
    from.put(source.mid(1) + QStringLiteral("refused.txt"), "r");
    fileServerwebdav *sourceBrowser = browse(from, source, 1);
    copy(sourceBrowser, {QStringLiteral("refused.txt")});
    fileServerwebdav *targetBrowser = browse(to, target, 2);
    // Apache's user may no longer write there (the test runs as root; Apache as its own user).
    const QString locked = to.userFolder() + target;
    // Removes the write bit for everyone on the target folder, so the upload is refused.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::ExeOther));
    targetBrowser->onPaste();
    waitIdle(targetBrowser);
    // Write access is restored before any assertion, because a failing ASSERT would skip
    // everything after it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ASSERT_EQ(targetBrowser->errorFiles.size(), 1);
    EXPECT_EQ(targetBrowser->errorFiles[0]->fullName, QStringLiteral("refused.txt"));
    // The reason listed is the client's own text, not a message taken from the server.
    EXPECT_EQ(targetBrowser->errorFiles[0]->actResultString, QStringLiteral("Failed to upload data"));
    EXPECT_FALSE(to.exists(target.mid(1) + QStringLiteral("refused.txt")));
    QStringList left = names(targetBrowser->m_tempPath);
    left.removeAll(QStringLiteral("webdavtemp"));
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}
} // namespace
