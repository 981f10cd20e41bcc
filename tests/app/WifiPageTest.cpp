// The Wi-Fi page in the application's window, driven by real clicks against a real server
// thread on loopback and a real curl upload.
#include "app/AppLifecycle.h"
#include "app/HandOver.h"
#include "app/LanternAppDelegate.h"
#include "viewers/PlayerScreen.h"
#include "app/ServerNotice.h"
#include "platform/AudioFilePlayer.h"
#include "webserver/MsgClass.h"
#include "webserver/NetConn.h"
#include "browser/FileManager.h"
#include "browser/diskSelectController.h"
#include "app/StartController.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/BackgroundTask.h"
#include "platform/IdleTimer.h"
#include "platform/StatusBar.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "webserver/httpServerEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;

namespace {
// Upper bound in milliseconds for every wait, download and child process in these tests.
constexpr int kWaitMs = 30000;

// Clicks the widget's centre through its top-level window, mapped into window coordinates. The
// ASSERTs stop only this helper, not the calling test.
void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// A browser's upload sent by hand in pieces over a socket of its own. The server's progress
// reaches the window on this (the main) thread while the server waits: every send leaves the
// event loop running.
class HandUpload
{
public:
    // Starts the multipart separator in the part head and in the closing line.
    static constexpr char kBoundary[] = "----handupload";

    // The socket blocks during connect only; every later send passes MSG_DONTWAIT.
    HandUpload(int port, const QByteArray &fileName, int fileBytes) : m_fileBytes(fileBytes)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        // Head of the single file part; its bytes, all 'u', follow through sendFile.
        const QByteArray part = QByteArray("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"" +
                                fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        m_tail = QByteArray("\r\n--") + kBoundary + "--\r\n";
        // Content-Length announces the whole form in advance: part head, plus fileBytes, plus the
        // closing line. The server therefore knows the length before any file byte arrives.
        const QByteArray head = "POST /recvfile.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                                QByteArray(kBoundary) + "\r\nContent-Length: " +
                                QByteArray::number(part.size() + fileBytes + m_tail.size()) + "\r\n\r\n";
        send(head + part);
    }
    ~HandUpload()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool connected() const { return m_connected; }
    // Sends the next bytes of the file; the rest and the form's end when bytes covers it.
    bool sendFile(int bytes)
    {
        // Never sends more than is left. With 120000 of 300000 bytes sent, sendFile(300000) sends
        // 180000 bytes and then the closing line.
        const int count = qMin(bytes, m_fileBytes - m_sentBytes);
        m_sentBytes += count;
        return send(QByteArray(count, 'u') + (m_sentBytes == m_fileBytes ? m_tail : QByteArray()));
    }
    // The status of the server's answer (read once the whole form is sent); 0 when none.
    int answerStatus()
    {
        QByteArray answer;
        // Polls a non-blocking recv while the event loop runs. It stops when the peer closes or
        // once a full header block has arrived.
        const bool whole = QTest::qWaitFor([&] {
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                answer.append(buffer, int(n));
            return n == 0 || answer.contains("\r\n\r\n");
        }, kWaitMs);
        // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11. A timeout or a reply not starting
        // with "HTTP/" gives 0.
        return whole && answer.startsWith("HTTP/") ? answer.mid(9, 3).toInt() : 0;
    }

private:
    // Returns false on an error or a zero-byte send. A full socket buffer waits 5 ms in qWait,
    // which keeps the window's event loop turning while the server's progress arrives.
    bool send(const QByteArray &data)
    {
        int done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                done += int(n);
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                QTest::qWait(5);
            else
                return false;
        }
        return true;
    }

    // Stays -1 only when socket() failed; connect then fails too and connected() reports false.
    int m_fd = -1;
    bool m_connected = false;
    int m_fileBytes;
    int m_sentBytes = 0;
    QByteArray m_tail;
};
} // namespace

// Builds the whole application on a temporary home: a delegate around the server, with its window
// shown. page is the Wi-Fi start screen, taken from m_start.
class WifiPageTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // "0" selects the phone idiom, whose window TheTabsComeInOrderWithTitlesAndPictures checks
        // at 320 by 480. WindowIdiomTest sets "1" for the tablet size.
        qputenv("MARLOW_IDIOM", "0");
        server = std::make_unique<httpServerEx>();
        delegate = std::make_unique<LanternAppDelegate>(server.get());
        delegate->settingsPath = home.documents() + "/config.dat";
        delegate->applicationDidFinishLaunching(true);
        delegate->applicationDidBecomeActive();
        // Taps need a mapped window, so nothing is clicked before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window.get()));
        page = dynamic_cast<StartController *>(delegate->m_start);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The server is stopped before the delegate is destroyed.
        delegate->stopServer();
        delegate.reset();
        // No event loop runs between tests, so objects queued with deleteLater are deleted here,
        // before the next test builds a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("MARLOW_IDIOM");
    }

    // The on/off switch is the navigation bar's left widget.
    QWidget *leftButton() const { return page->navigationController()->navigationBar()->leftWidget(); }
    QString speedText(const QString &identifier) const
    {
        // Empty while the transfer status view does not exist.
        return page->m_wifiStatus ? page->m_wifiStatus->getContentByIdentifer(identifier) : QString();
    }
    void switchOnAndWait()
    {
        tap(leftButton());
        EXPECT_NE(page->m_netOn, 0) << "switching, or already on";
        // m_netOn stays -1 while the switch is under way; the wait ends once it settles, and it
        // must then be 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->m_netOn != -1; }, kWaitMs));
        ASSERT_EQ(page->m_netOn, 1);
    }

    std::unique_ptr<httpServerEx> server;
    std::unique_ptr<LanternAppDelegate> delegate;
    StartController *page = nullptr;
};

TEST_F(WifiPageTest, SwitchOnShowsTheAddressAndItsCodeUploadProgressAndSwitchOffReturnsToOff)
{
    EXPECT_EQ(page->m_netOn, 0);
    switchOnAndWait();
    EXPECT_EQ(delegate->database->getValue("wifistatus"), QString("on"));
    ASSERT_TRUE(page->m_ipString.startsWith("Http://127.0.0.1")) << qPrintable(page->m_ipString);
    ASSERT_NE(page->titleLabel(), nullptr);
    EXPECT_EQ(page->titleLabel()->text(), page->m_ipString);
    // The idle timer stays disabled while the server is on and is enabled again after switching
    // off.
    EXPECT_TRUE(IdleTimer::isDisabled());

    // The code on the note panel reads back as the address.
    ImageView *code = page->codeView();
    ASSERT_NE(code, nullptr);
    ASSERT_FALSE(code->image().isNull());
    QTemporaryDir scratch;
    const QString picture = scratch.filePath("code.png");
    ASSERT_TRUE(code->image().save(picture));
    QProcess zbar;
    // An external barcode reader decodes the saved picture; its trimmed output must equal the
    // shown address.
    zbar.start("zbarimg", {"--quiet", "--raw", picture});
    ASSERT_TRUE(zbar.waitForFinished(kWaitMs));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), page->m_ipString);

    // My Files has been looked at once: from then on the server's changes list it again.
    FileManager *files = delegate->m_fileManager;
    ASSERT_NE(files, nullptr);
    tap(delegate->tabBarController->tabButton(1));
    // Waits until the view is loaded and list_t is clear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->isViewLoaded() && !files->list_t; }, kWaitMs));
    // It opens on the two disks; the Wi-Fi disk comes first.
    ASSERT_TRUE(files->showsDisks());
    ASSERT_EQ(files->tableView()->numberOfRowsInSection(0), 2);
    // Cell 0 is the Wi-Fi disk, whose folder is the server's root; opening it also stores
    // lastPath.
    tap(files->m_diskSelect->cell(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->m_path == QFile::decodeName(server->rootPath) && !files->list_t; }, kWaitMs))
        << qPrintable(files->m_path);
    EXPECT_EQ(delegate->database->getValue("lastPath"), files->m_path);
    tap(delegate->tabBarController->tabButton(0));

    // A curl upload: its name and progress show in the navigation bar while it runs.
    const QString upload = scratch.filePath("holiday.bin");
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2500000, 'h'));
    }
    QStringList titles;
    QStringList values;
    // Repeats collapse: a title is added only when it differs from the last one, and a value only
    // when it is non-empty and new. Every distinct step of progress is kept once.
    const auto record = [&] {
        if (!page->m_wifiStatus)
            return;
        const QString title = speedText(StartController::kSpeedTitle);
        const QString value = speedText(StartController::kSpeedValue);
        if (titles.isEmpty() || titles.last() != title)
            titles << title;
        if (!value.isEmpty() && (values.isEmpty() || values.last() != value))
            values << value;
    };
    QObject::connect(page, &StartController::transferChanged, page, record);
    QProcess curl;
    // -o /dev/null drops the body and -w prints only the status code, so standard output is just
    // "200" on success.
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "-F", "file1=@" + upload,
                        page->m_ipString.toLower() + "/recvfile.html"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(curl.readAllStandardOutput(), QByteArray("200"));
    EXPECT_EQ(titles, QStringList({"holiday.bin"}));
    ASSERT_FALSE(values.isEmpty());
    // The count covers what the server has read of the body when it reports: 2.xx MB at the end.
    EXPECT_TRUE(QRegularExpression("^2\\.\\d\\d MB$").match(values.last()).hasMatch()) << qPrintable(values.last());
    for (const QString &value : values)
        EXPECT_TRUE(value.endsWith(" MB") || value.endsWith(" KB") || value.endsWith(" bytes")) << qPrintable(value);
    // Done: the title returns to the address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->titleLabel() && page->titleLabel()->isVisible(); }, kWaitMs));
    EXPECT_EQ(page->titleLabel()->text(), page->m_ipString);

    // My Files listed the upload when the server reported it; opening it there puts it on the
    // recent list of the Wi-Fi page.
    const auto uploaded = [&]() -> fileListBase::Item {
        for (const auto &group : files->shownGroups())
            for (const auto &item : group)
                if (item->fullName == "holiday.bin")
                    return item;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploaded() != nullptr && !files->list_t; }, kWaitMs));
    tap(delegate->tabBarController->tabButton(1));
    tap(files->widgetForItem(uploaded()));
    // The spy starts before returning to the page, so the relisting caused by the tab switch is
    // counted as 1, and the one after Clear as 2.
    QSignalSpy relisted(page, &fileListBase::listFinished);
    tap(delegate->tabBarController->tabButton(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return relisted.count() == 1; }, kWaitMs));
    ASSERT_EQ(page->shownGroups().size(), 1);
    ASSERT_EQ(page->shownGroups()[0].size(), 1);
    EXPECT_EQ(page->shownGroups()[0][0]->fullName, QString("holiday.bin"));
    EXPECT_EQ(page->shownTitles(), QStringList({"Recent File List"}));

    // "Clear" empties the recent list.
    tap(page->navigationController()->navigationBar()->rightWidget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return relisted.count() == 2; }, kWaitMs));
    EXPECT_TRUE(page->shownGroups()[0].isEmpty());

    // Switching off: -1 until the server reports it closed, then 0.
    tap(leftButton());
    // Right after the tap the page shows -1 while the delegate's status is already 0. The page
    // turns 0 only when the server reports it has closed.
    EXPECT_EQ(page->m_netOn, -1);
    EXPECT_EQ(delegate->m_netStatus_t.load(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->m_netOn == 0; }, kWaitMs));
    EXPECT_EQ(page->m_ipString, QString(""));
    EXPECT_EQ(delegate->database->getValue("wifistatus"), QString("off"));
    EXPECT_FALSE(IdleTimer::isDisabled());
}

TEST_F(WifiPageTest, TheSoundToggleIsStoredInTheSettingsFile)
{
    // Each tap flips m_sound_t and is written to the settings file at once, since the file is read
    // back straight after.
    CustomizeObj *sound = page->headerView()->getItemByIdentifier(StartController::kSound);
    ASSERT_NE(sound, nullptr);
    tap(sound->obj);
    EXPECT_EQ(delegate->m_sound_t, 1);
    EXPECT_EQ(PropertyList::readDictionary(delegate->settingsPath).value("sound").toString(), QString("on"));
    tap(sound->obj);
    EXPECT_EQ(delegate->m_sound_t, 0);
    EXPECT_EQ(PropertyList::readDictionary(delegate->settingsPath).value("sound").toString(), QString("off"));
}

// Four tabs, each wrapped in a NavigationController. The Wi-Fi stack hides the delegate's top
// navigation bar, and the page refuses landscape-left but allows upside-down portrait.
TEST_F(WifiPageTest, TheTabsComeInOrderWithTitlesAndPictures)
{
    const QStringList titles = {"Home", "My Files", "Servers", "More"};
    const auto stacks = delegate->tabBarController->viewControllers();
    ASSERT_EQ(stacks.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stacks[i]->tabBarItem()->title(), titles[i]);
        EXPECT_FALSE(stacks[i]->tabBarItem()->image().isNull()) << i;
        EXPECT_NE(qobject_cast<NavigationController *>(stacks[i]), nullptr);
    }
    EXPECT_TRUE(delegate->nav->isNavigationBarHidden());
    EXPECT_EQ(delegate->window->size(), QSize(320, 480));
    EXPECT_EQ(StatusBar::style(), 1) << "a phone's status bar style";
    EXPECT_EQ(page->navigationItem()->title(), QString("Wi-Fi"));
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ViewController::LandscapeLeft));
    EXPECT_TRUE(page->shouldAutorotateToInterfaceOrientation(ViewController::PortraitUpsideDown));
}

TEST_F(WifiPageTest, TheFollowPromptShowsOnceAfter110Runs)
{
    // Any count above 110 qualifies. Leaving the tab and coming back is what shows the prompt, and
    // the stored flag in the database keeps it from showing a second time.
    delegate->runCount = 111;
    tap(delegate->tabBarController->tabButton(3));
    tap(delegate->tabBarController->tabButton(0));
    ASSERT_NE(page->followPrompt, nullptr);
    EXPECT_EQ(page->followPrompt->title(), QString("Follow me on Twitter"));
    EXPECT_EQ(delegate->database->getValue("twitterShowed"), QString("1"));
    tap(page->followPrompt->buttonAtIndex(page->followPrompt->cancelButtonIndex()));
    // Runs the queued deletion of the cancelled prompt, so followPrompt is null by the second
    // visit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tap(delegate->tabBarController->tabButton(3));
    tap(delegate->tabBarController->tabButton(0));
    EXPECT_EQ(page->followPrompt, nullptr);
}

TEST(WifiPageTexts, ProgressTexts)
{
    // Units step by 1000, not 1024. 1000 stays in bytes, 1500 becomes "1.50 KB", 1000000 is still
    // "1000.00 KB", and 3 GiB (3221225472 bytes) shows as "3221.23 MB".
    const QList<QPair<qint64, QString>> uploads = {
        {999, "999 bytes"}, {1000, "1000 bytes"}, {1500, "1.50 KB"}, {1000000, "1000.00 KB"}, {2500000, "2.50 MB"},
        {qint64(3) << 30, "3221.23 MB"}};
    for (const auto &[bytes, text] : uploads)
        EXPECT_EQ(StartController::uploadText(bytes), text) << bytes;
    // The count of an upload past 2 GiB reaches the page whole, not wrapped negative.
    NetConn record{};
    // 3221225477 is beyond the 32-bit signed range (2147483647); the notice must carry it
    // unchanged as qint64.
    record.received = (3L << 30) + 5;
    record.transfer = 7;
    MsgClass progress;
    progress.msg = kMsgUploadProgress;
    progress.buffer = &record;
    const ServerNotice notice = ServerNotice::fromMsg(progress);
    EXPECT_EQ(notice.bytes, (qint64(3) << 30) + 5);
    EXPECT_EQ(StartController::uploadText(notice.bytes), QString("3221.23 MB"));
    // downloadText takes a fraction, not bytes: 0.5 gives "50.00%".
    EXPECT_EQ(StartController::downloadText(0.5), QString("50.00%"));
    EXPECT_EQ(StartController::downloadText(1), QString("100.00%"));
}

namespace {
// Stands in for the player screen and records the order of pause and play calls.
class RecordingPlayer : public PlayerScreen
{
public:
    void pause() override { calls << "pause"; }
    void play() override { calls << "play"; }
    QStringList calls;
};
} // namespace

TEST_F(WifiPageTest, MinimisingIsTheBackgroundAndRestoringAnActivation)
{
    // Watches the window: minimising counts as entering the background, and restoring counts as
    // becoming active again.
    AppLifecycle lifecycle(delegate.get());
    RecordingPlayer player;
    delegate->m_player = &player;
    const long runs = delegate->runCount;
    const int tasks = BackgroundTask::begun();
    home.writeFile("Documents/Inbox/handed.txt", "from elsewhere");
    // Going to the background pauses the player and begins exactly one background task.
    delegate->window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lifecycle.inBackground(); }, kWaitMs));
    EXPECT_EQ(player.calls, QStringList({"pause"}));
    EXPECT_EQ(BackgroundTask::begun(), tasks + 1);
    // Coming back plays again and adds one to runCount. The file written into Documents/Inbox
    // before minimising must then exist in Documents.
    delegate->window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lifecycle.inBackground(); }, kWaitMs));
    EXPECT_EQ(player.calls, QStringList({"pause", "play"}));
    EXPECT_EQ(delegate->runCount, runs + 1);
    EXPECT_TRUE(QFileInfo::exists(home.documents() + "/handed.txt"));
    // Cleared before the local player goes out of scope, so the delegate is not left holding it.
    delegate->m_player = nullptr;
}

TEST_F(WifiPageTest, TheSoundChoiceComesBackAtTheNextStart)
{
    // A second delegate reading the same settings file starts with the sound on.
    PropertyList::writeDictionary(delegate->settingsPath, {{"sound", "on"}});
    LanternAppDelegate next(server.get());
    next.settingsPath = delegate->settingsPath;
    next.applicationDidFinishLaunching(true);
    EXPECT_EQ(next.m_sound_t, 1);
}

TEST_F(WifiPageTest, AChangedFileListPlaysTheArrivalSoundWhenTheSoundIsOn)
{
    // A file-list change loads the arrival sound even with the sound off, but plays it only when
    // m_sound_t is 1.
    ServerNotice deleted;
    deleted.msg = kMsgFileDeleted;
    delegate->deliver(deleted);
    ASSERT_NE(delegate->m_music, nullptr);
    EXPECT_TRUE(delegate->m_music->isLoaded());
    EXPECT_FALSE(delegate->m_music->isPlaying()) << "sound off";
    delegate->m_sound_t = 1;
    delegate->deliver(deleted);
    EXPECT_TRUE(delegate->m_music->isPlaying());
    // Stopped so the playing sound does not outlast the test.
    delegate->m_music->stop();
}

TEST_F(WifiPageTest, MyFilesReopensOnTheLastDiskWithItsKindFilter)
{
    // The stored path keeps the disk's trailing slash. The delegate is then rebuilt as in SetUp so
    // that the new one reads it and My Files opens in that folder instead of on the disks.
    delegate->database->setKey("lastPath", Paths::wifiDisk() + '/');
    delegate->stopServer();
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delegate = std::make_unique<LanternAppDelegate>(server.get());
    delegate->settingsPath = home.documents() + "/config.dat";
    delegate->applicationDidFinishLaunching(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window.get()));
    FileManager *files = delegate->m_fileManager;
    tap(delegate->tabBarController->tabButton(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->showsDisks() && !files->list_t; }, kWaitMs));
    auto *filter = qobject_cast<SegmentedControl *>(files->navigationItem()->titleView());
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isVisible());
    EXPECT_EQ(filter->parentWidget(), files->navigationController()->navigationBar());
    // At least its size hint wide, so no label is cut off.
    EXPECT_GE(filter->width(), filter->sizeHint().width()) << "its labels whole";
    EXPECT_GT(filter->height(), 0);
}

TEST_F(WifiPageTest, FilesHandedOverWhileRunningShowInAnOpenListOfTheirFolder)
{
    FileManager *files = delegate->m_fileManager;
    tap(delegate->tabBarController->tabButton(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->showsDisks() && !files->list_t; }, kWaitMs));
    tap(files->m_diskSelect->cell(1)); // the USB disk, where handed-over files arrive
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->showsDisks() && !files->list_t; }, kWaitMs));
    const auto listed = [&](const QString &name) {
        for (const auto &group : files->shownGroups())
            for (const auto &item : group)
                if (item->fullName == name)
                    return true;
        return false;
    };
    EXPECT_FALSE(listed("handed.txt"));
    const QString source = home.writeFile("elsewhere/handed.txt", "from another program");
    // The test requires an empty result from copyIntoInbox before telling the delegate, which
    // relists the open USB folder.
    ASSERT_TRUE(HandOver::copyIntoInbox({source}).isEmpty());
    delegate->filesHandedOver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed("handed.txt") && !files->list_t; }, kWaitMs));
    EXPECT_TRUE(QFileInfo::exists(home.documents() + "/handed.txt"));
}

TEST(WindowIdiomTest, ATabletWindowIsTheTabletsSize)
{
    TempHome home;
    qputenv("MARLOW_IDIOM", "1");
    httpServerEx server;
    LanternAppDelegate delegate(&server);
    delegate.settingsPath = home.documents() + "/config.dat";
    delegate.applicationDidFinishLaunching(true);
    EXPECT_EQ(delegate.window->size(), QSize(768, 1024));
    EXPECT_EQ(delegate.tabBarController->viewControllers().size(), 4);
    qunsetenv("MARLOW_IDIOM");
}

TEST_F(WifiPageTest, MyFilesOpensADiskAndDotDotAtItsTopReturnsToTheDisks)
{
    // Written into Documents, which is the folder the USB disk shows.
    home.writeFile("Documents/letter.txt", "handed over");
    FileManager *files = delegate->m_fileManager;
    ASSERT_NE(files, nullptr);
    tap(delegate->tabBarController->tabButton(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->showsDisks() && !files->list_t; }, kWaitMs));
    tap(files->m_diskSelect->cell(1)); // the USB disk
    const auto names = [&] {
        QStringList out;
        for (const auto &group : files->shownGroups())
            for (const auto &item : group)
                out << item->fullName;
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().contains("letter.txt") && !files->list_t; }, kWaitMs));
    EXPECT_FALSE(names().contains("[QZRV]db")) << "the catalog's folder is never listed";
    // The first row of a disk's top folder is "..". Tapping it returns to the disk list and stores
    // an empty lastPath.
    EXPECT_EQ(files->shownGroups()[0][0]->fullPath, QString(".."));
    tap(files->widgetForItem(files->shownGroups()[0][0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->m_path.isEmpty() && !files->list_t; }, kWaitMs));
    EXPECT_TRUE(files->showsDisks());
    EXPECT_EQ(delegate->database->getValue("lastPath"), QString(""));
}

TEST_F(WifiPageTest, TwoOverlappingUploadsShowTheOneBegunLastUntilItEnds)
{
    switchOnAndWait();
    const int port = server->listenPort();
    ASSERT_GT(port, 0) << qPrintable(page->m_ipString);
    const QString root = QFile::decodeName(server->rootPath);
    // Each upload is 300000 bytes, sent in pieces of 20000; the thresholds below count those
    // pieces.
    constexpr int kFileBytes = 300000;
    constexpr int kPiece = 20000;
    const auto title = [&] { return speedText(StartController::kSpeedTitle); };
    const auto value = [&] { return speedText(StartController::kSpeedValue); };
    // The bytes the server has written of the uploads still being received: each piece's
    // progress reached the window before the server went on to write it. (Up to a stream
    // buffer of each file, and the bytes that might begin the form's closing line, wait.)
    constexpr int kHeld = 2 * 4096 + 100;
    const auto received = [&] {
        qint64 total = 0;
        // Partial uploads are hidden files in the root, so QDir::Hidden is needed to see them.
        for (const QFileInfo &entry : QDir(root).entryInfoList({".marlow-upload-*"}, QDir::Files | QDir::Hidden))
            total += entry.size();
        return total + kHeld;
    };

    HandUpload older(port, "older.bin", kFileBytes);
    ASSERT_TRUE(older.connected());
    ASSERT_TRUE(older.sendFile(kPiece));
    // One piece of the older upload (20000 bytes) must reach the disk, and its name the title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title() == "older.bin" && received() >= kPiece; }, kWaitMs))
        << qPrintable(title()) << " " << received();

    HandUpload newer(port, "newer.bin", kFileBytes);
    ASSERT_TRUE(newer.connected());
    ASSERT_TRUE(newer.sendFile(kPiece));
    // Two pieces in all (40000 bytes), and the newer upload's name takes over the title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title() == "newer.bin" && received() >= 2 * kPiece; }, kWaitMs));
    // (A first piece that came in with the request's head has no progress of its own.)
    const QString newerValue = value();

    // The older one goes on: its progress does not overwrite the newer one's.
    ASSERT_TRUE(older.sendFile(5 * kPiece));
    // The older upload's 100000 more bytes bring the total to 140000, seven pieces, while the
    // title and value stay the newer upload's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() >= 7 * kPiece; }, kWaitMs));
    EXPECT_EQ(title(), QString("newer.bin"));
    EXPECT_EQ(value(), newerValue);

    // The newer one's own progress still shows.
    ASSERT_TRUE(newer.sendFile(5 * kPiece));
    // The newer upload's 100000 more bytes bring the total to 240000, twelve pieces, and its shown
    // value changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() >= 12 * kPiece; }, kWaitMs));
    EXPECT_EQ(title(), QString("newer.bin"));
    EXPECT_NE(value(), newerValue);
    const QString newerLater = value();

    // The older one ends first: the page keeps showing the newer one.
    ASSERT_TRUE(older.sendFile(kFileBytes));
    // The older upload's remaining 180000 bytes and the closing line are sent, and the server must
    // answer 200.
    EXPECT_EQ(older.answerStatus(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(root + "older.bin"); }, kWaitMs));
    // A short pause lets any late notice from the finished upload reach the page before the
    // checks.
    QTest::qWait(100);
    ASSERT_NE(page->m_wifiStatus, nullptr);
    EXPECT_TRUE(page->m_wifiStatus->isVisible());
    EXPECT_EQ(title(), QString("newer.bin"));
    EXPECT_EQ(value(), newerLater);

    // When the newer one ends, the title returns to the address.
    ASSERT_TRUE(newer.sendFile(kFileBytes));
    EXPECT_EQ(newer.answerStatus(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->titleLabel() && page->titleLabel()->isVisible(); }, kWaitMs));
    EXPECT_EQ(page->titleLabel()->text(), page->m_ipString);
    // Both files end at their full 300000 bytes in the root, under their own names.
    EXPECT_EQ(QFileInfo(root + "older.bin").size(), kFileBytes);
    EXPECT_EQ(QFileInfo(root + "newer.bin").size(), kFileBytes);
}
