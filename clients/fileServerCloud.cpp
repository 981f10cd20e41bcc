/*
 * Shared base of the cloud browsers: it coordinates the list thread with the main thread, shows
 * listings with a ".." entry below the root, remembers each transfer's act under a local path, and
 * turns each finished download or upload into the queue's result. user_list holds m_listRun for
 * the whole listing, and stopListing takes that lock after setting m_closing to wait the listing
 * out. listOnMainThread posts the start to the main thread and blocks on m_listDone until listed()
 * or stopListing wakes it. Finished transfers other than a download to open end in itemFinished,
 * which records failures in cloudErrors and emits transferFinished.
 */
#include "clients/fileServerCloud.h"

#include "catalog/fileInfoCell.h"
#include "platform/MainThread.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString kRoot = QStringLiteral("/");
const QString kSlash = QStringLiteral("/");
const QString kParent = QStringLiteral("..");
const QString kUploadLastAndDelete = QStringLiteral("uploadLastAndDelete");
const QString kUploadTemp = QStringLiteral("uploadTemp");
} // namespace

fileServerCloud::fileServerCloud(QWidget *parent) : fileServerBase(parent) {}

fileServerCloud::~fileServerCloud()
{
    stopListing();
}

void fileServerCloud::stopListing()
{
    // A list thread waiting for the main thread is let go, then its listing is waited for.
    {
        std::lock_guard<std::mutex> locked(m_listLock);
        // m_closing is never cleared here, so after this every later user_list returns 0 and every
        // listOnMainThread returns false.
        m_closing = true;
    }
    m_listDone.notify_all();
    // Taking and at once dropping m_listRun blocks until a listing running inside user_list has
    // returned.
    std::lock_guard<std::mutex> running(m_listRun);
}

int fileServerCloud::user_list()
{
    std::lock_guard<std::mutex> running(m_listRun);
    {
        std::lock_guard<std::mutex> locked(m_listLock);
        if (m_closing)
            return 0;
    }
    return cloud_list();
}

bool fileServerCloud::listOnMainThread(const std::function<void()> &start)
{
    {
        std::lock_guard<std::mutex> locked(m_listLock);
        m_listWaiting = true;
        // The flags are reset before the start is posted, because listed() for this listing can
        // run as soon as it is posted.
        m_listFinished = false;
        m_listOk = false;
    }
    QPointer<fileServerCloud> self(this);
    // The QPointer skips start when the browser is gone before the posted call runs; only
    // stopListing can then end the wait.
    performOnMainThread([self, start] {
        if (self)
            start();
    });
    std::unique_lock<std::mutex> locked(m_listLock);
    m_listDone.wait(locked, [this] { return m_listFinished || m_closing; });
    m_listWaiting = false;
    return !m_closing && m_listOk;
}

void fileServerCloud::listed(bool ok)
{
    {
        std::lock_guard<std::mutex> locked(m_listLock);
        // A listed() with no list thread waiting is dropped.
        if (!m_listWaiting)
            return;
        m_listOk = ok;
        m_listFinished = true;
    }
    m_listDone.notify_all();
}

void fileServerCloud::groupCloudItems(const QList<Item> &items)
{
    m_fileList.clear();
    m_title.clear();
    // fileCount counts only the service's items, not the ".." entry added below.
    fileCount = items.size();
    QList<Item> shown;
    if (getCurPath() != kRoot) {
        auto parent = std::make_shared<fileInfoCell>();
        // Below "/a/" the entry points at "/a/../".
        parent->initWithServer(server, getCurPath() + kParent + kSlash);
        shown.append(parent);
    }
    shown += items;
    setGroups(shown);
}

void fileServerCloud::saveAct(const QString &act, const QString &path)
{
    m_acts.append({path, act});
}

QString fileServerCloud::popAct(const QString &path)
{
    // The first act saved under the path is taken, so two transfers under one path get their acts
    // in the order they were saved.
    for (qsizetype i = 0; i < m_acts.size(); ++i)
        if (m_acts[i].first == path)
            return m_acts.takeAt(i).second;
    return QStringLiteral("");
}

QString fileServerCloud::downloadTarget(const Item &item, const QString &folder)
{
    QDir().mkpath(folder);
    fileInfoCell local;
    // The checks below reject an empty name, one with a slash, "..", and any target whose resolved
    // folder differs from the folder; the target is then logged and an empty string returned.
    const QString target = local.getFilename(QDir(folder).filePath(item->fullName));
    // The name came from the service: whatever it holds, the file stays in the folder.
    if (item->fullName.isEmpty() || item->fullName.contains(kSlash) || item->fullName == kParent ||
        QFileInfo(target).absolutePath() != QDir(folder).absolutePath()) {
        systemLog(QStringLiteral("%1: refused to write %2 outside %3").arg(QString::fromLatin1(
            "fileServerCloud"), target, folder));
        return QString();
    }
    return target;
}

void fileServerCloud::downloadFinished(const Item &item, const QString &localPath, bool ok, const QString &error)
{
    const QString act = popAct(localPath);
    // A download to open is reported only through the open hooks: it skips itemFinished, so it
    // adds nothing to cloudErrors and emits no transferFinished.
    if (act == kDownloadAndOpen) {
        if (ok)
            downloadedToOpen(localPath);
        else
            downloadToOpenFailed(error);
        return;
    }
    if (!ok && !error.isEmpty())
        systemLog(QStringLiteral("%1: download of %2 failed: %3").arg(server, item ? item->fullName : QString(), error));
    itemFinished(item, ok);
}

void fileServerCloud::uploadFinished(const Item &local, const QString &serverPath, bool ok)
{
    const QString act = popAct(local->fullPath);
    if (ok)
        saveUpload(serverPath);
    // For these acts the local copy is removed whether the upload succeeded or not.
    if (act == kUploadLastAndDelete || act == kUploadTemp)
        QFile::remove(local->fullPath);
    itemFinished(local, ok);
}

void fileServerCloud::itemFinished(const Item &item, bool ok)
{
    if (!ok && item)
        cloudErrors.append(item);
    emit transferFinished(item, ok);
}

bool fileServerCloud::acceptableName(const QString &name)
{
    // Besides these, any control character below 0x20 or DEL rejects the name.
    if (name.isEmpty() || name == QLatin1String(".") || name == kParent || name.contains(kSlash))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

void fileServerCloud::addError(const Item &item, const QString &text)
{
    // The item is dereferenced without a check, so it must not be null.
    item->actResultString = text;
    cloudErrors.append(item);
}
