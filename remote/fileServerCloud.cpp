/*
 * Shared steps of the cloud browsers. Listing runs through cloud_list unless listing has stopped.
 * A listing's items are grouped with a ".." row below the root. A download gets a local path that
 * cannot leave its folder. Each transfer's result is passed to the queue's completion calls, with
 * failures logged and their text kept on the item.
 */
#include "remote/fileServerCloud.h"

#include "catalog/fileInfoCell.h"
#include "platform/MainThread.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString kRoot = QStringLiteral("/");
const QString kSlash = QStringLiteral("/");
const QString kParent = QStringLiteral("..");
} // namespace

fileServerCloud::fileServerCloud(QWidget *parent) : fileServerBase(parent) {}

fileServerCloud::~fileServerCloud()
{
    stopListing();
}

int fileServerCloud::user_list()
{
    // A stopped browser lists nothing and returns 0.
    return listingStopped() ? 0 : cloud_list();
}

void fileServerCloud::groupCloudItems(const QList<Item> &items)
{
    m_fileList.clear();
    m_title.clear();
    // fileCount counts only the service's items; the ".." row added below is not included.
    fileCount = items.size();
    QList<Item> shown;
    if (getCurPath() != kRoot) {
        auto parent = std::make_shared<fileInfoCell>();
        // The ".." row's path is the current path followed by "../".
        parent->initWithServer(server, getCurPath() + kParent + kSlash);
        shown.append(parent);
    }
    shown += items;
    setGroups(shown);
}

QString fileServerCloud::downloadTarget(const Item &item, const QString &folder)
{
    QDir().mkpath(folder);
    fileInfoCell local;
    // The name is joined to the folder and passed through getFilename.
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
    if (ok) {
        downloadFileOk(item, localPath);
        return;
    }
    systemLog(QStringLiteral("%1: download of %2 failed: %3").arg(server, item ? item->fullName : QString(), error));
    // An error text already on the item is kept.
    if (item && item->actResultString.isEmpty())
        item->actResultString = error;
    // A pending download-and-open for the same local path reports its failure at once.
    for (const auto &pending : std::as_const(saveFileAct))
        if (pending.first == localPath && pending.second == actName(kActDownloadAndOpen))
            downloadToOpenFailed(error);
    downloadFileError(item, localPath);
}

void fileServerCloud::uploadFinished(const Item &local, const QString &serverPath, bool ok)
{
    if (ok)
        uploadFileOk(local, serverPath);
    else
        uploadFileError(local);
}

void fileServerCloud::addError(const Item &item, const QString &text)
{
    item->actResultString = text;
    errorFiles.append(item);
}
