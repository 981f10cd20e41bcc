#include "app/LanternAppDelegate.h"

#include "app/HandOver.h"

#include "remote/RegisterClients.h"
#include "remote/fileServerSelect.h"
#include "app/StartController.h"
#include "app/softShowControllerEx.h"
#include "app/ServerNotice.h"
#include "app/WifiPage.h"
#include "browser/ClickSound.h"
#include "browser/FileManager.h"
#include "browser/fileListBaseEx.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/AudioFilePlayer.h"
#include "platform/EntryName.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/BackgroundTask.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/StatusBar.h"
#include "platform/SystemLog.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "viewers/PlayerScreen.h"
#include "viewers/ProPlayerController.h"
#include "webserver/MsgClass.h"
#include "webserver/NetConn.h"
#include "webserver/ServerMsg.h"
#include "webserver/ServerThread.h"
#include "webserver/httpServerEx.h"

#include <QApplication>
#include <QCoreApplication>
#include <QShortcut>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr char kWindowGeometryKey[] = "windowGeometry"; // the window's size and place, kept across runs

constexpr char kCatalogFile[] = "fileInfo.fdd";
const QString kInboxKept = QStringLiteral("inbox: %1 could not be taken in; kept for the next time");
constexpr char kOldSettingsFile[] = "config.plist";

constexpr char kLanguageProbeKey[] = "softInfo.xml";
constexpr char kChineseLanguageProbe[] = "softInfoCN.xml";
constexpr char kHelpPictureChinese[] = "usb教程.jpg";
constexpr char kHelpNameChinese[] = "如何使用USB传输.jpg";
constexpr char kHelpPicture[] = "usbHelp.jpg";
constexpr char kHelpName[] = "USB Help.jpg";

constexpr char kKeyFileMoved[] = "5.0fileMoved";
constexpr char kKeyRunCount[] = "runcount";
constexpr char kYes[] = "yes";
constexpr char kNo[] = "no";
constexpr long kRunCountLimit = 19999; // from 20000 on the stored count stays put
constexpr char kKeyLastPath[] = "lastPath";
const QString kMyFilesTitle = QStringLiteral("My Files");
const QString kMyFilesPicture = QStringLiteral("fileBrowser.png");
constexpr int kStopPollMs = 20;
constexpr char kArrivalSound[] = "ding.wav";
constexpr char kClickSound[] = "click_08.wav";
constexpr char kSoundKey[] = "sound";
constexpr char kSoundOn[] = "on";
constexpr char kKeyWifiStatus[] = "wifistatus";
constexpr char kWifiOn[] = "on";
constexpr char kWifiOff[] = "off";
constexpr char kWindowTitle[] = "Marlow";
constexpr int kOuterBarStyle = 2;
constexpr int kPhoneStatusBarStyle = 1;

LanternAppDelegate *currentDelegate = nullptr;

} // namespace

LanternAppDelegate::LanternAppDelegate(httpServerEx *server, QObject *parent)
    : QObject(parent), m_server(server)
{
}

LanternAppDelegate::~LanternAppDelegate()
{
    if (m_click)
        ClickSound::setPlayer(nullptr);
    // A server still running may be waiting on the main thread: never block on it here.
    if (m_serverThread.joinable())
        m_serverThread.detach();
    if (serverMsgSink() == this)
        setServerMsgSink(nullptr);
    if (currentDelegate == this)
        currentDelegate = nullptr;
    if (database && fileInfo::instance() == database.get())
        fileInfo::setInstance(nullptr);
}

LanternAppDelegate *LanternAppDelegate::instance()
{
    return currentDelegate;
}

// --- launching ---

void LanternAppDelegate::applicationDidFinishLaunching(bool withWindow)
{
    createWifiDisk();
    copyFirstRunHelp();
    openCatalog();
    migrateToTwoDisks();
    removeOldSettings();
    // From here on server notifications are delivered.
    currentDelegate = this;
    setServerMsgSink(this);
    m_netStatus_t = 1;
    m_sound_t = 0;
    if (!withWindow)
        return;
    loadArrivalSound();
    buildTabs();
}

void LanternAppDelegate::loadArrivalSound()
{
    // The page stores the user's choice; a choice never read back would be lost at every start.
    m_sound_t = PropertyList::readDictionary(settingsPath).value(QString::fromUtf8(kSoundKey)).toString() ==
                        QLatin1String(kSoundOn)
                    ? 1
                    : 0;
    m_music = std::make_unique<AudioFilePlayer>();
    if (!m_music->load(Paths::resource(QString::fromUtf8(kArrivalSound))))
        systemLog(QStringLiteral("no arrival sound: %1").arg(QString::fromUtf8(kArrivalSound)));
    m_click = std::make_unique<AudioFilePlayer>();
    if (!m_click->load(Paths::resource(QString::fromUtf8(kClickSound))))
        systemLog(QStringLiteral("no click sound: %1").arg(QString::fromUtf8(kClickSound)));
    ClickSound::setPlayer([player = m_click.get()] {
        player->stop();
        player->setCurrentTime(0);
        player->play();
    });
}

void LanternAppDelegate::buildTabs()
{
    // The player a list opens is the one that hears background and foreground; a screen that
    // has gone is forgotten rather than left dangling.
    fileListBaseEx::setPlayerRegistry([this](ProPlayerController *player) {
        m_player = player;
        connect(player, &QObject::destroyed, this, [this, player] {
            if (m_player == player)
                m_player = nullptr;
        });
    });
    window = std::make_unique<platform::Window>();
    window->setWindowTitle(QString::fromUtf8(kWindowTitle));
    // Ctrl+Q quits from any screen, as desktop programs do (main stops the server after).
    auto *quit = new QShortcut(QKeySequence::Quit, window.get());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, qApp, &QCoreApplication::quit);
    tabBarController = new platform::TabBarController(window.get());

    auto *start = new StartController(this, window.get());
    // The My Files page's folder: its last one, else its disk rows (from 5.0 on) or the server's
    // root.
    QString myFiles = database->getValue(kKeyLastPath);
    if (myFiles.isEmpty() && !Paths::twoDisks())
        myFiles = QFile::decodeName(m_server->rootPath);
    auto *files = new FileManager(window.get());
    files->setStartPath(myFiles);
    files->setTitle(localizedString(kMyFilesTitle));
    files->tabBarItem()->setImage(Images::resourceImage(kMyFilesPicture));
    registerClients();
    auto *servers = new fileServerSelect(window.get());
    auto *more = new softShowControllerEx(window.get());
    if (platform::Idiom::current() == platform::Idiom::kPhone)
        StatusBar::setStyle(kPhoneStatusBarStyle, true);
    m_start = start;
    m_fileManager = files;
    m_servers = servers;

    QList<platform::ViewController *> stacks;
    for (platform::ViewController *page : std::initializer_list<platform::ViewController *>{start, files, servers, more}) {
        auto *stack = new platform::NavigationController(page, window.get());
        stack->tabBarItem()->setTitle(page->tabBarItem()->title());
        stack->tabBarItem()->setImage(page->tabBarItem()->image());
        stacks.append(stack);
    }
    files->pustNav = qobject_cast<platform::NavigationController *>(stacks[1]);
    servers->pustNav = qobject_cast<platform::NavigationController *>(stacks[2]);
    tabBarController->setViewControllers(stacks);
    tabBarController->setDelegate(this);
    nav = new platform::NavigationController(tabBarController, window.get());
    nav->navigationBar()->setBarStyle(kOuterBarStyle);
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    window->keepGeometry(QString::fromLatin1(kWindowGeometryKey));
    window->makeKeyAndVisible();
}

void LanternAppDelegate::didSelectViewController(platform::TabBarController *tabs, platform::ViewController *)
{
    if (tabs->selectedIndex() != 0 && m_start)
        m_start->setStartList(1);
}

void LanternAppDelegate::createWifiDisk()
{
    QDir().mkpath(Paths::wifiDisk());
}

void LanternAppDelegate::copyFirstRunHelp()
{
    if (QFileInfo::exists(Paths::catalogFolder()))
        return;
    const bool chinese = localizedString(kLanguageProbeKey) == QLatin1String(kChineseLanguageProbe);
    const QString source = Paths::resource(QString::fromUtf8(chinese ? kHelpPictureChinese : kHelpPicture));
    const QString folder = Paths::serverRoot();
    if (!source.isEmpty())
        QFile::copy(source, folder + '/' + QString::fromUtf8(chinese ? kHelpNameChinese : kHelpName));
}

void LanternAppDelegate::openCatalog()
{
    m_player = nullptr;
    database = std::make_unique<fileInfo>();
    fileInfo::setInstance(database.get());
    database->open(kCatalogFile);
    systemLogf("ver: %f", Settings::systemVersion());
}

void LanternAppDelegate::migrateToTwoDisks()
{
    if (!Paths::twoDisks())
        return;
    systemLog(QStringLiteral("版本高于5.0"));
    QString moved = database->getValue(kKeyFileMoved);
    if (moved.isEmpty())
        moved = kNo;
    systemLog(QStringLiteral("----%1").arg(moved));
    // Marked before moving, so a move that fails half-way is never retried.
    database->setKey(kKeyFileMoved, kYes);
    if (moved == QLatin1String(kYes))
        return;
    systemLog(QStringLiteral("有必要转移数据"));
    const QString documents = Paths::documents();
    const QStringList entries = QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Marlow's own entries stay in Documents.
        if (EntryName::isOwnEntry(entry.toStdString(), false))
            continue;
        const QString source = documents + '/' + entry;
        const QString target = Paths::wifiDisk() + '/' + entry;
        systemLog(QStringLiteral("%1   ----->   %2").arg(source, target));
        fileInfoCell item;
        item.initWithPath(source);
        if (!item.tryMoveTo(target))
            systemLog(QStringLiteral("%1 stays in Documents: it could not be moved").arg(source));
    }
}

void LanternAppDelegate::removeOldSettings()
{
    QFile::remove(Paths::documents() + '/' + kOldSettingsFile);
}

// --- activation ---

void LanternAppDelegate::applicationDidBecomeActive()
{
    systemLog(QStringLiteral("applicationDidBecomeActive"));
    takeInInbox();
    countRun();
    if (auto *servers = qobject_cast<fileServerSelect *>(m_servers.data()))
        servers->serverRelist();
}

void LanternAppDelegate::filesHandedOver()
{
    applicationDidBecomeActive();
    const QString destination = Paths::documents() + '/';
    if (m_fileManager && m_fileManager->getCurPath() == destination)
        m_fileManager->relist();
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    // Does nothing when the window did become active.
    QApplication::alert(window.get());
}

void LanternAppDelegate::takeInInbox()
{
    const QString documents = Paths::documents();
    const QString inbox = documents + '/' + HandOver::kInboxFolder;
    const QStringList entries = QDir(inbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        fileInfoCell item;
        item.initWithPath(inbox + '/' + entry);
        // A file whose copy failed stays in the Inbox, the only place it still is, for the next
        // activation to try again.
        if (!item.copyTo(item.getFilename(documents + '/' + entry))) {
            systemLog(kInboxKept.arg(entry));
            continue;
        }
        item.deleteThis();
    }
    QDir().rmdir(inbox); // only when nothing was kept
}

void LanternAppDelegate::countRun()
{
    runCount = database->getValue(kKeyRunCount).toLong() + 1;
    if (runCount <= kRunCountLimit)
        database->setKey(kKeyRunCount, QString::number(runCount));
}

void LanternAppDelegate::applicationDidEnterBackground()
{
    if (m_player)
        m_player->pause();
    BackgroundTask::begin(); // no expiry handler: nothing to cut short on a desktop
}

void LanternAppDelegate::applicationWillEnterForeground()
{
    if (m_player)
        m_player->play();
}

// --- the server thread ---

void LanternAppDelegate::waitAtNet()
{
    // One server thread at a time: a second would wait on the main thread we would block.
    if (m_serverRunning.exchange(true)) {
        systemLog(QStringLiteral("waitAtNet: the server thread is already running"));
        return;
    }
    // A thread from an earlier start has posted its last notification and is ending.
    joinServerThread();
    m_serverThread = std::thread([this] {
        showWait();
        m_serverRunning = false;
    });
}

void LanternAppDelegate::turnServerOn()
{
    waitAtNet();
    if (database)
        database->setKey(kKeyWifiStatus, kWifiOn);
}

void LanternAppDelegate::turnServerOff()
{
    m_netStatus_t = 0;
    if (database)
        database->setKey(kKeyWifiStatus, kWifiOff);
}

bool LanternAppDelegate::serverWasOn() const
{
    return database && database->getValue(kKeyWifiStatus) == QLatin1String(kWifiOn);
}

void LanternAppDelegate::joinServerThread()
{
    if (m_serverThread.joinable())
        m_serverThread.join();
}

void LanternAppDelegate::stopServer()
{
    // The server thread may be waiting for the main thread; the timer wakes the loop to look.
    QTimer wake;
    wake.start(kStopPollMs);
    while (m_serverRunning) {
        m_netStatus_t = 0;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    joinServerThread();
}

void LanternAppDelegate::showWait()
{
    runServerThread(*m_server, m_netStatus_t);
}

void LanternAppDelegate::onMsg(MsgClass &msg)
{
    const ServerNotice notice = ServerNotice::fromMsg(msg);
    if (notice.msg == kMsgStopped) {
        // The server thread waits here, so its unlock table can be cleared safely.
        m_server->forgetUnlocks();
    }
    deliver(notice);
    msg.freeBuffer();
}

void LanternAppDelegate::deliver(const ServerNotice &notice)
{
    const auto relist = [this] {
        if (m_fileManager)
            m_fileManager->relist();
    };
    // Transfers of several browsers overlap: the page follows the one begun last, and the
    // progress of the others does not overwrite it.
    const bool shown = notice.hasRecord && notice.transfer == m_shownTransfer;
    // The end of an older one leaves the page on the newer; an end without its snapshot (the
    // connection already closed) may be the shown one's.
    const bool other = notice.hasRecord && notice.transfer != m_shownTransfer;
    switch (notice.msg) {
    case kMsgDownloadStart:
        m_shownTransfer = notice.transfer;
        if (m_start)
            m_start->onDownloadStart(notice.name);
        break;
    case kMsgUploadStart:
        m_shownTransfer = notice.transfer;
        if (m_start)
            m_start->onUploadStart(notice.name);
        break;
    case kMsgDownloadProgress:
        if (m_start && shown)
            m_start->onDownloadUpdate(notice.ratio);
        break;
    case kMsgUploadProgress:
        if (m_start && shown)
            m_start->onUploadUpdate(notice.bytes);
        break;
    case kMsgDownloadDone:
        if (m_start && !other)
            m_start->onDownloadDone();
        relist();
        break;
    case kMsgUploadDone:
        if (m_start && !other)
            m_start->onUploadDone();
        relist();
        break;
    case kMsgFileDeleted:
        relist();
        if (m_sound_t != 0 && m_music)
            m_music->play();
        break;
    case kMsgListening:
        if (m_start)
            m_start->netFinded(notice.address);
        break;
    case kMsgNoNetwork:
        if (m_start)
            m_start->netNotFind();
        break;
    case kMsgStopped:
        if (m_start)
            m_start->netClosed();
        break;
    default:
        break;
    }
}
