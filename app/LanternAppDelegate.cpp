#include "app/LanternAppDelegate.h"

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "webserver/MsgClass.h"
#include "webserver/NetConn.h"
#include "webserver/ServerMsg.h"
#include "webserver/ServerThread.h"
#include "webserver/httpServerEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

namespace {

constexpr char kCatalogFile[] = "fileInfo.fdd";
constexpr char kInboxFolder[] = "Inbox";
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


LanternAppDelegate *currentDelegate = nullptr;

// Calls a page's operation by name; a page that is missing or lacks it gets a log line.
void tell(QObject *page, const char *pageName, const char *operation, const QString &what = QString(),
          QGenericArgument argument = QGenericArgument())
{
    if (page && QMetaObject::invokeMethod(page, operation, Qt::DirectConnection, argument))
        return;
    systemLog(QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(pageName), QString::fromUtf8(operation), what));
}

} // namespace

LanternAppDelegate::LanternAppDelegate(httpServerEx *server, QObject *parent)
    : QObject(parent), m_server(server)
{
}

LanternAppDelegate::~LanternAppDelegate()
{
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

void LanternAppDelegate::applicationDidFinishLaunching()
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
        if (std::find(std::begin(kReservedEntries), std::end(kReservedEntries), entry) !=
            std::end(kReservedEntries))
            continue;
        const QString source = documents + '/' + entry;
        const QString target = Paths::wifiDisk() + '/' + entry;
        systemLog(QStringLiteral("%1   ----->   %2").arg(source, target));
        fileInfoCell item;
        item.initWithPath(source);
        item.moveTo(target);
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
}

void LanternAppDelegate::takeInInbox()
{
    const QString documents = Paths::documents();
    const QString inbox = documents + '/' + kInboxFolder;
    const QStringList entries = QDir(inbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        fileInfoCell item;
        item.initWithPath(inbox + '/' + entry);
        item.copyTo(item.getFilename(documents + '/' + entry));
    }
    QDir(inbox).removeRecursively();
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
        QMetaObject::invokeMethod(m_player, "pause", Qt::DirectConnection);
}

void LanternAppDelegate::applicationWillEnterForeground()
{
    if (m_player)
        QMetaObject::invokeMethod(m_player, "play", Qt::DirectConnection);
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

void LanternAppDelegate::joinServerThread()
{
    if (m_serverThread.joinable())
        m_serverThread.join();
}

void LanternAppDelegate::showWait()
{
    runServerThread(*m_server, m_netStatus_t);
}

void LanternAppDelegate::onMsg(MsgClass &msg)
{
    // 2 to 7 carry a snapshot of the connection record; the others a text or nothing.
    const bool hasRecord = msg.msg >= kMsgDownloadStart && msg.msg <= kMsgUploadDone;
    const auto *record = hasRecord ? static_cast<const NetConn *>(msg.buffer) : nullptr;
    const QString recordName = record && record->name ? QString::fromUtf8(record->name) : QString();
    switch (msg.msg) {
    case kMsgDownloadStart:
        tell(m_start, "m_start", "onDownloadStart", recordName, Q_ARG(QString, recordName));
        break;
    case kMsgUploadStart:
        tell(m_start, "m_start", "onUploadStart", recordName, Q_ARG(QString, recordName));
        break;
    case kMsgDownloadProgress:
        if (record) {
            const double ratio = record->sendTotal ? double(record->sent) / double(record->sendTotal) : 0.0;
            tell(m_start, "m_start", "onDownloadUpdate", QString::number(ratio, 'f', 4), Q_ARG(double, ratio));
        }
        break;
    case kMsgUploadProgress:
        if (record) {
            const int bytes = int(record->received);
            tell(m_start, "m_start", "onUploadUpdate", QString::number(bytes), Q_ARG(int, bytes));
        }
        break;
    case kMsgDownloadDone:
        tell(m_start, "m_start", "onDownloadDone", recordName);
        tell(m_fileManager, "m_fileManager", "user_list");
        break;
    case kMsgUploadDone:
        tell(m_start, "m_start", "onUploadDone", recordName);
        tell(m_fileManager, "m_fileManager", "user_list");
        break;
    case kMsgFileDeleted: {
        const QString name = msg.buffer ? QString::fromUtf8(static_cast<const char *>(msg.buffer)) : QString();
        tell(m_fileManager, "m_fileManager", "user_list", name);
        if (m_sound_t != 0)
            tell(m_music, "m_music", "play");
        break;
    }
    case kMsgListening: {
        const QString address = msg.buffer ? QString::fromUtf8(static_cast<const char *>(msg.buffer)) : QString();
        tell(m_start, "m_start", "netFinded", address, Q_ARG(QString, address));
        break;
    }
    case kMsgNoNetwork:
        tell(m_start, "m_start", "netNotFind");
        break;
    case kMsgStopped:
        // The server thread waits here, so its unlock table can be cleared safely.
        m_server->forgetUnlocks();
        tell(m_start, "m_start", "netClosed");
        break;
    default:
        break;
    }
    msg.freeBuffer();
}
