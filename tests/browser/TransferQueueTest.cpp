// The transfer queue: progress titles, the runner for local and server acts, the completion
// rules, the storage limit, failures in the overlay and the errors screen, through real widgets.
// A server browser is stood in for by a list whose "server" is a folder of the test's home.
#include "browser/StorageList.h"
#include "browser/TransferProgressView.h"
#include "browser/fileListBaseDelegate.h"
#include "browser/fileServerErrorsList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/NetworkActivity.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace platform;

namespace {
// The upper bound for every wait below; each wait returns as soon as its condition holds.
constexpr int kWaitMs = 10000;

// A server browser's stand-in: its files are a folder; transfers answer on the next turn of the
// event loop, as a client's requests do, and follow the completion rules.
class ServerStandIn : public StorageList
{
public:
    // The server name and the temporary folder make the list act as a server browser, with
    // m_tempPath as the folder where server-to-server downloads land. Turning off the relist on
    // appearing keeps listings to the ones the runs start.
    ServerStandIn(const QString &root, const QString &temp, QWidget *parent) : StorageList(root, parent)
    {
        server = QStringLiteral("standin");
        m_tempPath = temp;
        relistAtViewWillAppear = 0;
    }
    QString user_download(const Item &item, const QString &folder, const QString &act) override
    {
        // Each call is logged in order, so tests can check which items reached the server and
        // which were skipped.
        log << "download " + item->fullName;
        // The target's title is recorded as each item starts; the count-down test reads these to
        // check the title's progress.
        if (downloadDest && downloadDest->m_progressView)
            titles << downloadDest->m_progressView->text();
        QDir().mkpath(folder);
        // user_getFilename picks the name the copy is written under, and a saved act is keyed by
        // that same path so it can be popped once the copy exists.
        const QString target = user_getFilename(inFolder(folder, item->fullName));
        if (!act.isEmpty())
            saveAct(act, target);
        const bool fail = failing.contains(item->fullName);
        // The answer comes on a later turn of the event loop, after user_download has returned, as
        // a network client's would. A name in failing, or a copy that does not succeed, reports an
        // error instead.
        QTimer::singleShot(0, this, [this, item, target, fail] {
            if (fail || !QFile::copy(item->fullPath, target))
                downloadFileError(item, target);
            else
                downloadFileOk(item, target);
        });
        return QStringLiteral("");
    }
    void user_upload(const Item &item, const QString &folder, const QString &act) override
    {
        log << "upload " + item->fullName;
        if (!act.isEmpty())
            saveAct(act, item->fullPath);
        const bool fail = failing.contains(item->fullName);
        // A folder not already under m_path is taken as relative to the server root; for example,
        // "/" becomes m_path + "/" before the file name is joined on.
        const QString target = inFolder(folder.startsWith(m_path) ? folder : m_path + folder, item->fullName);
        QTimer::singleShot(0, this, [this, item, target, fail] {
            if (fail || !QFile::copy(item->fullPath, target)) {
                // The reason is set before uploadFileError, so it is there when the failure is
                // listed and shown as a row's detail on the errors screen.
                item->actResultString = QStringLiteral("HTTP 507");
                uploadFileError(item);
            } else {
                uploadFileOk(item, target);
            }
        });
    }
    int user_delete(const Item &item) override
    {
        log << "delete " + item->fullName;
        // Removing a file that does not exist fails, so a delete of a missing name ends in
        // deleteFileError; the delete test relies on this.
        QTimer::singleShot(0, this, [this, item] {
            if (QFile::remove(item->fullPath))
                deleteFileOk(item);
            else
                deleteFileError(item);
        });
        return 1;
    }
    // Records each server path reported as saved, so tests can check that only the uploads that
    // succeeded were recorded.
    void saveUpload(const QString &serverPath) override { uploads << serverPath; }

    QStringList log;
    QStringList titles;
    QStringList failing;
    QStringList uploads;
};

// Records the delegate's working and ok calls in the order they arrive.
class Listener : public fileListBaseDelegate
{
public:
    void fileServerWorking(fileListBase *) override { events << "working"; }
    void fileServerWorkOk(fileListBase *) override { events << "ok"; }
    QStringList events;
};

// Builds a cell from an absolute path, the form in which queue entries and error rows take their
// item.
fileListBase::Item itemAt(const QString &path)
{
    auto item = std::make_shared<fileInfoCell>();
    item->initWithPath(path);
    return item;
}

QStringList entries(const QString &folder)
{
    // Hidden names are included, so a temporary copy left behind still shows. The sort makes
    // comparisons independent of directory order.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}
} // namespace

class TransferQueueTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // Set before the window is made, so every test runs in the phone idiom.
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        window = std::make_unique<Window>();
        stack = new NavigationController(nullptr, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // Taps and visibility checks need a mapped window, so the tests wait for it to be shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, and its deferred deletes are flushed, so no widget still holds
        // the catalog when the shared instance is cleared.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }
    // Creates the folder under the test home if needed and returns its absolute path.
    QString folder(const QString &relative)
    {
        const QString path = home.path() + '/' + relative;
        QDir().mkpath(path);
        return path;
    }
    // A list shown as the stack's top screen (so its title bar is there).
    template <typename List, typename... Args>
    List *show(Args &&...args)
    {
        // The window is the parent, so every list is destroyed with it. Pushing without animation
        // puts the list on top at once, with its title bar.
        auto *list = new List(std::forward<Args>(args)..., window.get());
        list->relistAtViewWillAppear = 0;
        stack->pushViewController(list, false);
        return list;
    }
    static void waitForRunEnd(fileListBase *list)
    {
        // The run counts as over only when both the queue run and the listing that follows it have
        // stopped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->execute_t == 0 && list->list_t == 0; }, kWaitMs));
    }
    static void tap(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        // The click goes to the centre of the widget in window coordinates, through the window
        // handle, so it is routed as a real click would be; the widget must be visible.
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    MessageBox *shownMessage()
    {
        // Returns the first message box among the window's overlays, or null when none is shown.
        for (Overlay *overlay : Overlay::overlaysOf(window.get()))
            if (auto *box = qobject_cast<MessageBox *>(overlay))
                return box;
        return nullptr;
    }

    fileInfo catalog;
    std::unique_ptr<Window> window;
    NavigationController *stack = nullptr;
};

TEST_F(TransferQueueTest, ThreeServerFilesCountDownInTheTitleAndTheFolderIsListedAgain)
{
    const QString serverRoot = folder("server");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        home.writeFile(QStringLiteral("server/") + name, "abc");
    const QString local = folder("Documents/local");
    auto *source = new ServerStandIn(serverRoot, folder("tmp/server_a"), window.get());
    auto *target = show<StorageList>(local);
    Listener listener;
    target->addDelegate(&listener);
    // A title view set before the run, so the test can check that the run puts back this one
    // rather than the default.
    QWidget *titleBefore = new QWidget();
    target->navigationItem()->setTitleView(titleBefore);

    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        target->queueEntry(source, fileListBase::kActDownload, itemAt(serverRoot + '/' + name), target->getCurPath());
    // Queuing only counts the entries; nothing runs until executeStart.
    EXPECT_EQ(target->executeCount, 3);
    target->executeStart();
    EXPECT_EQ(target->execute_t, 1);
    ASSERT_NE(target->m_progressView, nullptr);
    EXPECT_EQ(target->navigationItem()->titleView(), target->m_progressView.data());
    waitForRunEnd(target);

    // The prefix counts the remaining items: (1/3) with three left, (1/2) with two, and no prefix
    // for the last one, which matches a count of 1 in the TitlesByCount test.
    EXPECT_EQ(source->titles, QStringList({"(1/3)a.txt", "(1/2)b.txt", "c.txt"}));
    EXPECT_EQ(entries(local), QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(target->executeCount, 0);
    EXPECT_EQ(target->navigationItem()->titleView(), titleBefore) << "the saved title view comes back";
    // Two working/ok pairs: one for the queue run and one for the listing that follows it.
    EXPECT_EQ(listener.events, QStringList({"working", "ok", "working", "ok"}))
        << "the run, then the listing that ends it";
    EXPECT_EQ(target->fileCount, 3) << "listed again";
    EXPECT_TRUE(target->errorFiles.isEmpty());
    target->removeDelegate(&listener);
}

TEST_F(TransferQueueTest, ServerToServerPairsRunFourEntriesAndDropTheirTemporaryCopies)
{
    const QString aRoot = folder("serverA");
    const QString bRoot = folder("serverB");
    home.writeFile("serverA/one.txt", "1");
    home.writeFile("serverA/two.txt", "22");
    home.writeFile("serverA/three.txt", "333");
    const QString temp = folder("tmp/server_b");
    auto *source = new ServerStandIn(aRoot, folder("tmp/server_a"), window.get());
    auto *target = show<ServerStandIn>(bRoot, temp);
    // Only the upload half of two.txt fails; its download into the temporary folder still
    // succeeds.
    target->failing = {"two.txt"}; // its upload fails: the temporary copy goes all the same
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        // Each file takes two entries: a download into the target's temporary folder, then an
        // entry that uploads the last download and deletes its local copy.
        target->queueEntry(source, fileListBase::kActDownloadToWaitUpload, itemAt(aRoot + '/' + name), temp);
        target->queueEntry(nullptr, fileListBase::kActUploadLastAndDelete, nullptr, QStringLiteral("/"));
    }
    target->executeStart();
    // The network indicator is on while the run goes; a run that has already ended is accepted
    // too.
    EXPECT_TRUE(NetworkActivity::isVisible() || target->execute_t == 0);
    waitForRunEnd(target);

    EXPECT_EQ(source->log, QStringList({"download one.txt", "download two.txt", "download three.txt"}));
    EXPECT_EQ(target->log, QStringList({"upload one.txt", "upload two.txt", "upload three.txt"}));
    // The temporary folder ends empty, including the copy of two.txt, whose upload failed.
    EXPECT_TRUE(entries(temp).isEmpty()) << entries(temp).join(',').toStdString();
    EXPECT_EQ(entries(bRoot), QStringList({"one.txt", "three.txt"}));
    // Only the two uploads that succeeded are recorded as saved.
    EXPECT_EQ(target->uploads, QStringList({bRoot + "/one.txt", bRoot + "/three.txt"}));
    ASSERT_EQ(target->errorFiles.size(), 1);
    EXPECT_EQ(target->errorFiles[0]->fullName, QString("two.txt"));
    EXPECT_EQ(target->errorFiles[0]->actResultString, QString("HTTP 507"));
    // The last-download slot is cleared once its upload entry has run.
    EXPECT_TRUE(target->lastDownload.isEmpty());
    EXPECT_FALSE(NetworkActivity::isVisible());
}

TEST_F(TransferQueueTest, AFailedDownloadHalfStillLetsTheTargetsRunFinish)
{
    const QString aRoot = folder("serverA");
    const QString bRoot = folder("serverB");
    home.writeFile("serverA/one.txt", "1");
    home.writeFile("serverA/two.txt", "22");
    const QString temp = folder("tmp/server_b");
    auto *source = new ServerStandIn(aRoot, folder("tmp/server_a"), window.get());
    // The download half of one.txt fails on the source, so its upload entry has nothing to send.
    source->failing = {"one.txt"};
    auto *target = show<ServerStandIn>(bRoot, temp);
    for (const char *name : {"one.txt", "two.txt"}) {
        target->queueEntry(source, fileListBase::kActDownloadToWaitUpload, itemAt(aRoot + '/' + name), temp);
        target->queueEntry(nullptr, fileListBase::kActUploadLastAndDelete, nullptr, QStringLiteral("/"));
    }
    target->executeStart();
    waitForRunEnd(target);

    EXPECT_EQ(target->log, QStringList({"upload two.txt"})) << "nothing is uploaded for the failed download";
    EXPECT_EQ(entries(bRoot), QStringList({"two.txt"}));
    // The failure is listed in the target's errors only, not in the source's as well.
    ASSERT_EQ(target->errorFiles.size(), 1) << "listed once, in the target's errors";
    EXPECT_EQ(target->errorFiles[0]->fullName, QString("one.txt"));
    EXPECT_TRUE(source->errorFiles.isEmpty());
    EXPECT_TRUE(entries(temp).isEmpty());
}

TEST_F(TransferQueueTest, TwoFailedUploadsShowTheOverlayAndCancelForgetsThem)
{
    const QString bRoot = folder("serverB");
    const QString local = folder("Documents/local");
    QStringList names = {"a.txt", "b.txt", "c.txt"};
    for (const QString &name : names)
        home.writeFile("Documents/local/" + name, "data");
    auto *target = show<ServerStandIn>(bRoot, folder("tmp/server_b"));
    // Two of the three uploads fail; b.txt goes through.
    target->failing = {"a.txt", "c.txt"};
    for (const QString &name : names)
        target->queueEntry(nullptr, fileListBase::kActUpload, itemAt(local + '/' + name), QStringLiteral("/"));
    target->executeStart();
    waitForRunEnd(target);

    ASSERT_EQ(target->errorFiles.size(), 2);
    EXPECT_EQ(entries(local), names) << "a plain upload keeps the local files";
    auto *overlay = target->findChild<Button *>(fileListBase::kErrorBanner);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    // The banner's text gives the number of failures.
    EXPECT_EQ(overlay->findChild<Label *>(fileListBase::kErrorTitle)->text(), QString("2 files upload/delete failed."));
    // Tapping the banner hides it and opens the errors screen.
    tap(overlay);
    EXPECT_FALSE(overlay->isVisible());

    auto *errors = window->findChild<fileServerErrorsList *>();
    ASSERT_NE(errors, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors->isVisible(); }, kWaitMs));
    EXPECT_EQ(errors->navigationItem()->title(), QString("Errors"));
    ASSERT_EQ(errors->tableView()->numberOfRowsInSection(0), 2);
    TableViewCell *first = errors->tableView()->cellForRowAtIndexPath(IndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    // A row shows the name without its extension, with the reason as its detail.
    EXPECT_EQ(first->textLabel()->text(), QString("a"));
    EXPECT_EQ(first->detailTextLabel()->text(), QString("HTTP 507"));
    EXPECT_EQ(errors->tableView()->cellForRowAtIndexPath(IndexPath{0, 1})->textLabel()->text(), QString("c"));

    QWidget *cancel = errors->navigationController()->navigationBar()->leftWidget();
    ASSERT_NE(cancel, nullptr);
    // The screen rises into place first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rect().contains(cancel->mapTo(window.get(), cancel->rect().center())); }, kWaitMs));
    tap(cancel);
    // Cancel empties errorFiles, so the next listing shows no banner.
    EXPECT_TRUE(target->errorFiles.isEmpty());
    QSignalSpy listed(target, &fileListBase::listFinished);
    target->listStart();
    ASSERT_TRUE(listed.wait(kWaitMs));
    EXPECT_FALSE(overlay->isVisible()) << "no overlay after Cancel";
}

TEST_F(TransferQueueTest, RefusedUploadsCarryTheirReasonWithoutAskingTheServer)
{
    const QString local = folder("Documents/local");
    home.writeFile("Documents/local/empty.txt", "");
    folder("Documents/local/sub");
    auto *target = show<ServerStandIn>(folder("serverB"), folder("tmp/server_b"));
    // A zero-byte file and a folder are both refused before user_upload is called, which is why
    // the log stays empty.
    target->queueEntry(nullptr, fileListBase::kActUpload, itemAt(local + "/empty.txt"), "/");
    target->queueEntry(nullptr, fileListBase::kActUpload, itemAt(local + "/sub"), "/");
    target->executeStart();
    waitForRunEnd(target);
    EXPECT_TRUE(target->log.isEmpty());
    ASSERT_EQ(target->errorFiles.size(), 2);
    EXPECT_EQ(target->errorFiles[0]->actResultString, QString("The server does not support uploading 0 byte file"));
    // The two reasons are listed in queue order.
    EXPECT_EQ(target->errorFiles[1]->actResultString, QString("The server does not support uploading a folder"));
}

TEST_F(TransferQueueTest, UploadTempSendsTheFileAndDeletesItLocally)
{
    const QString bRoot = folder("serverB");
    const QString picture = home.writeFile("tmp/IMG.jpg", "jpeg");
    auto *target = show<ServerStandIn>(bRoot, folder("tmp/server_b"));
    // Sends the file without any queueing by the test; once the upload succeeds the local file is
    // removed.
    target->executeUploadTempFile(itemAt(picture));
    waitForRunEnd(target);
    EXPECT_EQ(entries(bRoot), QStringList({"IMG.jpg"}));
    EXPECT_FALSE(QFile::exists(picture));
}

TEST_F(TransferQueueTest, AServerDeleteRunsThroughTheQueue)
{
    const QString bRoot = folder("serverB");
    home.writeFile("serverB/x.txt", "x");
    auto *target = show<ServerStandIn>(bRoot, folder("tmp/server_b"));
    // Each delete entry names the list itself as its source; gone.txt does not exist, so its
    // delete fails and the run goes on.
    target->queueEntry(target, fileListBase::kActDelete, itemAt(bRoot + "/x.txt"), QString());
    target->queueEntry(target, fileListBase::kActDelete, itemAt(bRoot + "/gone.txt"), QString());
    target->executeStart();
    waitForRunEnd(target);
    EXPECT_TRUE(entries(bRoot).isEmpty());
    ASSERT_EQ(target->errorFiles.size(), 1);
    EXPECT_EQ(target->errorFiles[0]->fullName, QString("gone.txt"));
}

TEST_F(TransferQueueTest, TheItemThatWouldOverfillTheDiskStopsTheRun)
{
    const QString disk = folder("Documents/disk");
    home.writeFile("Documents/disk/kept.bin", QByteArray(900, 'k'));
    const QString other = folder("Documents/other");
    home.writeFile("Documents/other/a.bin", QByteArray(50, 'a'));
    home.writeFile("Documents/other/b.bin", QByteArray(200, 'b'));
    home.writeFile("Documents/other/c.bin", QByteArray(10, 'c'));
    auto *source = new StorageList(other, window.get());
    auto *target = show<StorageList>(disk);
    // The storage limit used here is 1000 bytes. With 900 bytes stored, a.bin (50) brings the
    // total to 950; b.bin (200) would make 1150, so the run stops there and c.bin (10) is dropped,
    // even though it alone would fit.
    target->sizeCount = 1000;
    for (const char *name : {"a.bin", "b.bin", "c.bin"})
        target->queueEntry(source, fileListBase::kActDownload, itemAt(other + '/' + name), target->getCurPath());
    target->executeStart();
    waitForRunEnd(target);

    MessageBox *box = shownMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("To avoid backup to iCloud takes prolonged time, the total size of files stored "
                                      "here must be less than 30MB."));
    EXPECT_EQ(entries(disk), QStringList({"a.bin", "kept.bin"})) << "done stays done; the rest is dropped";
    EXPECT_TRUE(target->m_exeList.isEmpty());
    EXPECT_EQ(target->executeCount, 0);
    // Stopping at the limit is not a failure; nothing is listed in errorFiles.
    EXPECT_TRUE(target->errorFiles.isEmpty());
}

TEST_F(TransferQueueTest, AFullDiskRefusesThePasteBeforeAnyItemRuns)
{
    const QString disk = folder("Documents/disk");
    home.writeFile("Documents/disk/kept.bin", QByteArray(990, 'k'));
    const QString other = folder("Documents/other");
    home.writeFile("Documents/other/a.bin", QByteArray(50, 'a'));
    home.writeFile("Documents/other/b.bin", QByteArray(5, 'b'));
    auto *source = new StorageList(other, window.get());
    auto *target = show<StorageList>(disk);
    // With 990 of 1000 bytes already used, the paste is refused before any item runs, so both
    // sources stay where they are.
    target->sizeCount = 1000;
    for (const char *name : {"a.bin", "b.bin"})
        target->queueEntry(source, fileListBase::kActMove, itemAt(other + '/' + name), target->getCurPath());
    target->executeStart();
    waitForRunEnd(target);
    ASSERT_NE(shownMessage(), nullptr);
    EXPECT_EQ(entries(disk), QStringList({"kept.bin"})) << "none of the pasted items ran";
    EXPECT_EQ(entries(other), QStringList({"a.bin", "b.bin"}));
    EXPECT_TRUE(target->errorFiles.isEmpty());
}

TEST_F(TransferQueueTest, AFailedLocalMoveIsListedAndTheSourceStays)
{
    const QString disk = folder("Documents/disk");
    home.writeFile("Documents/disk/Trip/inner/a.txt", "a");
    auto *list = show<StorageList>(disk);
    // A folder cannot go inside itself.
    list->queueEntry(list, fileListBase::kActMove, itemAt(disk + "/Trip"), disk + "/Trip/inner/");
    list->executeStart();
    waitForRunEnd(list);
    ASSERT_EQ(list->errorFiles.size(), 1);
    EXPECT_EQ(list->errorFiles[0]->actResultString, QString("The item could not be moved."));
    EXPECT_TRUE(QFile::exists(disk + "/Trip/inner/a.txt"));
    EXPECT_EQ(entries(disk + "/Trip/inner"), QStringList({"a.txt"}));
}

TEST_F(TransferQueueTest, AFailedLocalCopyIsListedAndLeavesNothingUnderItsName)
{
    const QString disk = folder("Documents/disk");
    home.writeFile("Documents/disk/Trip/a.txt", "a");
    home.writeFile("Documents/disk/Trip/b.txt", "b");
    // A pipe cannot be copied: the copy fails part way.
    ASSERT_EQ(mkfifo(QFile::encodeName(disk + "/Trip/pipe").constData(), 0600), 0);
    const QString dest = folder("Documents/disk/dest");
    auto *list = show<StorageList>(disk);
    // A download between two lists on the same disk is a copy.
    list->queueEntry(list, fileListBase::kActDownload, itemAt(disk + "/Trip"), dest);
    list->executeStart();
    waitForRunEnd(list);
    ASSERT_EQ(list->errorFiles.size(), 1);
    EXPECT_EQ(list->errorFiles[0]->actResultString, QString("The item could not be copied."));
    // The partial copy of Trip is removed, so no folder is left under its name.
    EXPECT_TRUE(entries(dest).isEmpty()) << entries(dest).join(',').toStdString();
}

TEST_F(TransferQueueTest, SavedActsComeBackOnceByPath)
{
    StorageList list(folder("Documents"));
    list.saveAct("download", "/a");
    list.saveAct("uploadTemp", "/b");
    list.saveAct("move", "/a");
    // Acts saved for the same path come back in the order they were saved, each one once; an empty
    // string means none is left.
    EXPECT_EQ(list.popAct("/a"), QString("download"));
    EXPECT_EQ(list.popAct("/a"), QString("move"));
    EXPECT_EQ(list.popAct("/a"), QString(""));
    EXPECT_EQ(list.popAct("/b"), QString("uploadTemp"));
}

TEST(TransferProgressViewTest, TitlesByCount)
{
    TransferProgressView view;
    view.setMode(TransferProgressView::kBusy);
    view.setTitle("name.txt");
    const struct {
        int count;
        const char *text;
    } rows[] = {{0, "name.txt"}, {1, "name.txt"}, {2, "(1/2)name.txt"}, {12, "(1/12)name.txt"}};
    for (const auto &row : rows) {
        // A count of 0 or 1 shows only the name; from 2 up the title gets a (1/n) prefix.
        view.setCount(row.count);
        EXPECT_EQ(view.text(), QString(row.text)) << row.count;
    }
    view.setBytes(512, 2048);
    // 512 of 2048 bytes adds two spaces and 25% after the title.
    EXPECT_EQ(view.text(), QString("(1/12)name.txt  25%"));
    view.setTitle("next.txt");
    EXPECT_EQ(view.text(), QString("(1/12)next.txt")) << "a new item starts without bytes";
}
