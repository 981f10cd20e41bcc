/*
 * Manages WebDAV servers. A single WebDAV client is made lazily by client(), which refreshes its
 * credentials, URL and temporary path on every call; the client answers through the delegate
 * callbacks in this file. A listing runs on the list thread, asks the main thread to start the
 * client's listDir, waits for listed(), then groups the received items by type. The webdavLog_t
 * flag makes the next listDir answer a login check instead of a listing. Folder creation,
 * transfers and deletes go straight to the client, and its callbacks log failures and pass results
 * to the base handlers.
 */
#include "remote/fileServerwebdav.h"

#include "catalog/fileInfoCell.h"
#include "clients/WebDAV.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFileInfo>

const QString fileServerwebdav::kServerTag = QStringLiteral("webdev");
const QString fileServerwebdav::kTempFolder = QStringLiteral("%1webdavtemp");
const QString fileServerwebdav::kNewFolder = QStringLiteral("newFolder");

namespace {
const QString kRoot = QStringLiteral("/");
const QString kSlash = QStringLiteral("/");
const QString kParent = QStringLiteral("..");
const QString kNewFolderTitle = QStringLiteral("New Folder");
const QString kOutsideFolder = QStringLiteral("fileServerwebdav: refused to write %1 outside %2");
} // namespace

fileServerwebdav::fileServerwebdav(QWidget *parent) : fileServerBase(parent)
{
    canDeleteFolder = 1;
    server = kServerTag;
}

fileServerwebdav::~fileServerwebdav()
{
    // A list thread waiting for the main thread is let go, and ends before the members go.
    stopListing();
    // The client is a child of this object and is destroyed after this body runs; without a
    // delegate it cannot call back into a half-destroyed browser.
    if (m_webdev)
        m_webdev->delegate = nullptr;
}

WebDAV *fileServerwebdav::client()
{
    if (!m_webdev) {
        m_webdev = new WebDAV(m_username, m_password, this);
        m_webdev->delegate = this;
    }
    // Refreshed on each call so credentials or a URL changed after creation reach the existing
    // client.
    m_webdev->username = m_username;
    m_webdev->password = m_password;
    m_webdev->kURLTemplate = m_url;
    // Every call resets the path, so startListing must set its temporary folder after calling
    // client().
    m_webdev->setDefaultPath(m_tempPath);
    return m_webdev;
}

void fileServerwebdav::setServerUrl(const QString &url)
{
    m_url = url;
    if (m_webdev)
        m_webdev->kURLTemplate = url;
}

void fileServerwebdav::viewDidLoad()
{
    fileServerBase::viewDidLoad();
    server = kServerTag;
    navigationItem()->setTitle(title);
    setTitle(title);
    client();
    listStart();
}

// ---------------------------------------------------------------- login

void fileServerwebdav::loginStart(const QString &username, const QString &password)
{
    // The flag routes the root listing's answer to loginOk or loginError instead of the file list.
    setUsername(username, password);
    webdavLog_t = 1;
    client()->listDir(kRoot);
}

// ---------------------------------------------------------------- listing

int fileServerwebdav::user_list()
{
    // On the list thread: the client lives on the main thread, which lists and answers here.
    const bool ok = listOnMainThread([this] { startListing(); });
    // A stopped listing returns 0 and leaves the shown list as it was.
    if (listingStopped())
        return 0;
    m_fileList.clear();
    m_title.clear();
    // A failed listing still shows ".." below the root, so the user can go back.
    groupItems(ok ? m_listed : QList<Item>());
    return ok ? 1 : 0;
}

void fileServerwebdav::startListing()
{
    // Clears a login check still pending, so this answer is taken as a listing.
    webdavLog_t = 0;
    WebDAV *dav = client();
    dav->setDefaultPath(kTempFolder.arg(m_tempPath));
    dav->server = server;
    dav->listDir(getCurPath());
}

void fileServerwebdav::groupItems(const QList<Item> &items)
{
    // Sets the group order and titles. An item whose type matches none of these is counted in
    // fileCount but shown in no group.
    static const QList<QPair<QString, QLatin1String>> order = {
        {QStringLiteral("Folder"), fileInfoCell::kTypeFolder}, {QStringLiteral("Image"), fileInfoCell::kTypeImage},
        {QStringLiteral("Documents"), fileInfoCell::kTypeText}, {QStringLiteral("Video"), fileInfoCell::kTypeVideo},
        {QStringLiteral("Audio"), fileInfoCell::kTypeAudio},    {QStringLiteral("Other"), fileInfoCell::kTypeOther}};
    fileCount = items.size();
    QList<Group> groups(order.size());
    // Example: at "/docs/" the ".." row gets the path "/docs/../" and comes first in the Folder
    // group.
    if (getCurPath() != kRoot) {
        auto parent = std::make_shared<fileInfoCell>();
        parent->initWithServer(server, getCurPath() + kParent + kSlash);
        groups[0].append(parent);
    }
    for (const Item &item : items)
        for (qsizetype i = 0; i < order.size(); ++i)
            if (item->type == order[i].second)
                groups[i].append(item);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Empty groups are skipped, so m_title stays aligned entry by entry with m_fileList.
        if (groups[i].isEmpty())
            continue;
        m_fileList.append(groups[i]);
        m_title.append(localizedString(order[i].first));
    }
}

void fileServerwebdav::listDirSuccess(const QList<Item> &items)
{
    if (webdavLog_t) {
        webdavLog_t = 0;
        loginOk();
        return;
    }
    listed(true, [&] {
        m_listed = items;
        relistAtViewWillAppear = 0;
    });
}

void fileServerwebdav::listDirFailed(const QString &error)
{
    if (webdavLog_t) {
        webdavLog_t = 0;
        loginError(error);
        return;
    }
    systemLog(QStringLiteral("fileServerwebdav: listing %1 failed: %2").arg(getCurPath(), error));
    listed(false, [&] {
        listFailure = error;
        // Opened again, the folder is listed again rather than shown empty.
        relistAtViewWillAppear = 1;
    });
}

// ---------------------------------------------------------------- folders

void fileServerwebdav::onAddFolder()
{
    CVCGetStr(kNewFolder, localizedString(kNewFolderTitle), QVariant());
}

void fileServerwebdav::CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data)
{
    if (identifier == kNewFolder)
        user_createFolder(str.trimmed());
    else
        fileServerBase::CVCuser_onGetStr(identifier, str, data);
}

void fileServerwebdav::user_createFolder(const QString &name)
{
    // An empty name sends nothing; otherwise the lock is released by makeDirSuccess or
    // makeDirFailed.
    if (name.isEmpty())
        return;
    UILock();
    client()->makeDir(getCurPath() + name);
}

void fileServerwebdav::makeDirSuccess()
{
    UIUnlock();
    // Relists so the new folder appears.
    listStart();
}

void fileServerwebdav::makeDirFailed(const QString &error)
{
    UIUnlock();
    CVCShowMsg(QString(), error);
}

// ---------------------------------------------------------------- transfers

QString fileServerwebdav::user_download(const Item &item, const QString &folder, const QString &act)
{
    QDir().mkpath(folder);
    fileInfoCell local;
    const QString target = local.getFilename(inFolder(folder, item->fullName));
    if (!act.isEmpty())
        saveAct(act, target);
    // The name came from the server: whatever it holds, the file stays in the folder.
    if (QFileInfo(target).absolutePath() != QDir(folder).absolutePath()) {
        systemLog(kOutsideFolder.arg(target, folder));
        // Reuses the client's failure path, so the pending act and the list are told as for any
        // other failed download.
        downloadFileFailed(item, target, localizedString(WebDAV::kDownloadFailed));
        return QString();
    }
    client()->downloadFile(item, target);
    return QString();
}

void fileServerwebdav::downloadFileSuccess(const Item &item, const QString &localPath)
{
    downloadFileOk(item, localPath);
}

void fileServerwebdav::downloadFileFailed(const Item &item, const QString &dest, const QString &error)
{
    systemLog(QStringLiteral("fileServerwebdav: download of %1 failed: %2").arg(item->fullPath, error));
    item->actResultString = error;
    // A download-and-open act waiting on this destination is also told the download failed.
    for (const auto &pending : std::as_const(saveFileAct))
        if (pending.first == dest && pending.second == actName(kActDownloadAndOpen))
            downloadToOpenFailed(error);
    downloadFileError(item, dest);
}

void fileServerwebdav::user_upload(const Item &item, const QString &folder, const QString &act)
{
    if (!act.isEmpty())
        saveAct(act, item->fullPath);
    client()->uploadFile(item, user_getFilename(inFolder(folder, item->fullName)));
}

void fileServerwebdav::uploadFileSuccess(const Item &local, const Item &created)
{
    // With no created item the upload is reported with an empty path.
    uploadFileOk(local, created ? created->fullPath : QString());
}

void fileServerwebdav::uploadFileFailed(const Item &local, const QString &error)
{
    systemLog(QStringLiteral("fileServerwebdav: upload of %1 failed: %2").arg(local->fullPath, error));
    local->actResultString = error;
    uploadFileError(local);
}

int fileServerwebdav::user_delete(const Item &item)
{
    // Returns at once; the outcome arrives through deleteFileSuccess or deleteFileFailed.
    client()->deleteFile(item);
    return 1;
}

void fileServerwebdav::deleteFileSuccess(const Item &item)
{
    deleteFileOk(item);
}

void fileServerwebdav::deleteFileFailed(const Item &item, const QString &error)
{
    systemLog(QStringLiteral("fileServerwebdav: delete of %1 failed: %2").arg(item->fullPath, error));
    item->actResultString = error;
    deleteFileError(item);
}
