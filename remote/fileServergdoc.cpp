/*
 * Implements the Google Docs browser on fileServerCloud with a GDocumentsService. Login and
 * listing are synchronous calls into the service, folder creation runs on its own thread, and
 * transfers and deletes report back through the service's delegate callbacks. The service
 * addresses folders by their self URL, so the class keeps a stack of opened folder entries
 * (m_folders) in step with the base's path stack. It also keeps a table of the folders seen in the
 * last listing (m_knownFolders, guarded by m_foldersLock), so an upload queued for another folder
 * can still find its target. Rows get type icons and a blank size.
 */
#include "remote/fileServergdoc.h"

#include "browser/FileRowCell.h"
#include "catalog/fileInfoCell.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <QDir>

const QString fileServergdoc::kServerTag = QStringLiteral("gdocs");
const QString fileServergdoc::kNewFolder = QStringLiteral("newFolder");

namespace {
const QString kTitle = QStringLiteral("Google Docs");
const QString kNewFolderTitle = QStringLiteral("New Folder");
const QString kSlash = QStringLiteral("/");
// The list's own preview of a row waits under this property.
constexpr const char *kThumbnailFor = FileRowCell::kThumbnailFor;
} // namespace

fileServergdoc::fileServergdoc(QWidget *parent) : fileServerCloud(parent), m_documents(new GDocumentsService(this))
{
    server = kServerTag;
    m_documents->delegate = this;
}

fileServergdoc::~fileServergdoc()
{
    stopListing();
    // The folder thread uses this object and the service, so it is joined before the delegate is
    // cut.
    if (m_folderThread.joinable())
        m_folderThread.join();
    m_documents->delegate = nullptr;
}

void fileServergdoc::viewDidLoad()
{
    fileServerCloud::viewDidLoad();
    server = kServerTag;
    // Credentials are copied here and again before each listing.
    m_documents->username = m_username;
    m_documents->password = m_password;
    navigationItem()->setTitle(localizedString(kTitle));
    setTitle(localizedString(kTitle));
    listStart();
}

QString fileServergdoc::user_login()
{
    return m_documents->login(m_username, m_password);
}

int fileServergdoc::cloud_list()
{
    m_documents->username = m_username;
    m_documents->password = m_password;
    // The root is listed with an empty folder string; deeper levels use the last opened folder's
    // self URL.
    const QString folder = m_folders.isEmpty() ? QString() : m_folders.last()->selfUrl;
    QList<Item> items;
    // On failure the previous known-folder table is left untouched.
    if (!m_documents->listToCell(items, folder))
        return 0;
    {
        // Uploads find their folder's entry here, whichever folder is shown when they start.
        std::lock_guard<std::mutex> locked(m_foldersLock);
        // The table is rebuilt from this listing's folders, skipping entries with no self URL.
        m_knownFolders.clear();
        for (const GDocumentsService::Doc &doc : std::as_const(m_documents->folderList))
            if (!doc->selfUrl.isEmpty())
                m_knownFolders.insert(doc->selfUrl, doc);
    }
    groupCloudItems(items);
    return 1;
}

GDocumentsService::Doc fileServergdoc::folderOf(const QString &path, bool *known)
{
    *known = true;
    // The root gives null with known set to true, which tells it apart from an unknown folder
    // (null with known false).
    if (path.isEmpty() || path == kSlash)
        return nullptr;
    QString self = path;
    // A path ending in a slash is matched without that slash.
    if (self.endsWith(kSlash))
        self.chop(1);
    for (const GDocumentsService::Doc &doc : std::as_const(m_folders))
        if (doc->selfUrl == self)
            return doc;
    std::lock_guard<std::mutex> locked(m_foldersLock);
    const GDocumentsService::Doc found = m_knownFolders.value(self);
    *known = bool(found);
    return found;
}

void fileServergdoc::user_openFolder(const Item &item)
{
    const auto doc = GDocumentsService::docOf(item);
    // An item with no entry or self URL pushes nothing, but the list is still restarted.
    if (doc && !doc->selfUrl.isEmpty()) {
        m_folders.append(doc);
        // The path stack follows, so the list knows it is below the root.
        m_folderList.append(doc->selfUrl + kSlash);
    }
    listStart();
}

void fileServergdoc::user_parentFolder(const Item &)
{
    // Both stacks are popped separately, and an empty one stays empty.
    if (!m_folders.isEmpty())
        m_folders.removeLast();
    if (!m_folderList.isEmpty())
        m_folderList.removeLast();
    listStart();
}

void fileServergdoc::onAddFolder()
{
    CVCGetStr(kNewFolder, localizedString(kNewFolderTitle), QVariant());
}

void fileServergdoc::CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data)
{
    if (identifier == kNewFolder)
        user_createFolder(str.trimmed());
    else
        fileServerCloud::CVCuser_onGetStr(identifier, str, data);
}

void fileServergdoc::user_createFolder(const QString &name)
{
    if (name.isEmpty())
        return;
    UILock();
    // The previous thread must be joined first: assigning to a joinable std::thread calls
    // std::terminate.
    if (m_folderThread.joinable())
        m_folderThread.join();
    // The parent is captured now, so the folder goes where the user was when asking.
    const GDocumentsService::Doc folder = m_folders.isEmpty() ? nullptr : m_folders.last();
    QPointer<fileServergdoc> self(this);
    m_folderThread = std::thread([this, self, name, folder] {
        m_documents->createFolder(name, folder); // the result is not shown
        performOnMainThread([self] {
            // The browser may be destroyed before the queued call runs, so the QPointer is
            // checked.
            if (!self)
                return;
            // folderCreated is emitted once, after the listing that follows the creation finishes.
            connect(self, &fileListBase::listFinished, self, [self] { emit self->folderCreated(); },
                    Qt::SingleShotConnection);
            self->listStart();
            self->UIUnlock();
        });
    });
}

// ---------------------------------------------------------------- transfers

int fileServergdoc::user_delete(const Item &item)
{
    // The result comes later through deleteFileSuccess or deleteFileFailed.
    m_documents->deleteFile(item);
    return 1;
}

QString fileServergdoc::user_download(const Item &item, const QString &folder, const QString &act)
{
    // The copy is renamed to the name the service downloads under, leaving the listed item
    // unchanged.
    auto named = std::make_shared<fileInfoCell>(*item);
    named->fullName = GDocumentsService::downloadName(item);
    const QString target = downloadTarget(named, folder);
    // The act is kept even for a refused name, so the failure reaches the list that waits.
    if (!act.isEmpty())
        saveAct(act, target);
    if (target.isEmpty())
        downloadFinished(item, target, false, localizedString(GDocumentsService::kDownloadFailed));
    else
        m_documents->downloadFile(item, target);
    return QString();
}

void fileServergdoc::user_upload(const Item &item, const QString &folder, const QString &act)
{
    if (!act.isEmpty())
        saveAct(act, item->fullPath);
    const QString target = user_getFilename(folder + item->fullName);
    // The target is kept by local path until a success or failure callback takes it; the
    // unknown-folder failure below takes it too.
    m_uploadTargets.insert(item->fullPath, target);
    // The folder the queue names, not the one shown now: its entry gives the upload link.
    bool known = false;
    const GDocumentsService::Doc into = folderOf(folder, &known);
    if (!known) {
        uploadFileFailed(item, localizedString(GDocumentsService::kUploadFailed));
        return;
    }
    // With no stored media type, one is derived from the extension.
    const QString mediaType = item->miniType.isEmpty() ? fileInfoCell::miniTypeFromExternsion(item->externsion)
                                                       : item->miniType;
    // The title keeps the extension, so the file comes back under the same name.
    m_documents->uploadFile(item, mediaType, into, item->fullName);
}

void fileServergdoc::downloadFileSuccess(const Item &item, const QString &localPath)
{
    downloadFinished(item, localPath, true, QString());
}

void fileServergdoc::downloadFileFailed(const Item &item, const QString &dest, const QString &error)
{
    downloadFinished(item, dest, false, error);
}

void fileServergdoc::uploadFileSuccess(const Item &local, const Item &)
{
    // take drops the mapping; a missing entry gives an empty target.
    uploadFinished(local, m_uploadTargets.take(local->fullPath), true);
}

void fileServergdoc::uploadFileFailed(const Item &local, const QString &error)
{
    local->actResultString = error;
    uploadFinished(local, m_uploadTargets.take(local->fullPath), false);
}

void fileServergdoc::deleteFileSuccess(const Item &item)
{
    deleteFileOk(item);
}

void fileServergdoc::deleteFileFailed(const Item &item, const QString &error)
{
    item->actResultString = error;
    deleteFileError(item);
}

// ---------------------------------------------------------------- icons

QString fileServergdoc::makeICO(const Item &item)
{
    const auto doc = GDocumentsService::docOf(item);
    const QString type = doc ? doc->resType : QString();
    // Only these four resource types get an icon; any other returns empty, and the row keeps the
    // base class's icon.
    if (type == QLatin1String("spreadsheet"))
        return QStringLiteral("xsl.png");
    if (type == QLatin1String("drawing"))
        return QStringLiteral("png.png");
    if (type == QLatin1String("document"))
        return QStringLiteral("doc.png");
    if (type == QLatin1String("presentation"))
        return QStringLiteral("ppt.png");
    return QString();
}

void fileServergdoc::setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle)
{
    fileServerCloud::setCell(cell, item, groupTitle);
    // The feed gives no sizes: none is shown rather than "0 bytes".
    if (auto *row = qobject_cast<FileRowCell *>(cell))
        row->sizeLabel()->setText(QString());
    const QString icon = makeICO(item);
    if (!icon.isEmpty()) {
        const QImage picture = Images::resourceImage(icon);
        if (!picture.isNull()) {
            // The type's icon stays: no local preview replaces it.
            cell->imageView()->setProperty(kThumbnailFor, QString());
            cell->imageView()->setImage(picture);
        }
    }
}
