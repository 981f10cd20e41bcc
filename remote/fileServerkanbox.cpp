/*
 * Manages Kanbox accounts. Listing runs on the list thread through KanboxClient's text listing.
 * Folder creation, delete, download, upload and server-side copy are asynchronous replies from
 * m_socketManager, each wired by watch(): headers go to onHead, which judges a reply once by its
 * status, and the end goes to onFinished, which settles downloads, folder creation and whatever
 * onHead left unreported. The access token is renewed under m_tokenLock from whichever thread
 * needs it, and the quota is fetched on its own thread and applied on the main thread. Each row
 * owns a fileCellkanbox that fetches image thumbnails, and this browser keeps them in bufferImg by
 * full path.
 */
#include "remote/fileServerkanbox.h"

#include "browser/FileRowCell.h"
#include "catalog/fileInfoCell.h"
#include "clients/KanboxClient.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/SystemLog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "remote/fileServerBaseDelegate.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkReply>
#include <QSaveFile>

const QString fileServerkanbox::kServerTag = QStringLiteral("kanbox");
const QString fileServerkanbox::kNewFolder = QStringLiteral("newFolder");
const QString fileServerkanbox::kCreateFailed = QStringLiteral("Failed to create directory");
const QString fileServerkanbox::kCreateRefused = QStringLiteral(
    "Folder creation failed, probably because the character is not correct or the folder name already exists.");
const QString fileServerkanbox::kHttpStatus = QStringLiteral("HTTP %1");
const QString fileCellkanbox::kObjectName = QStringLiteral("fileCellkanbox");

namespace {
const QString kTitle = QStringLiteral("Kanbox");
const QString kNewFolderTitle = QStringLiteral("New Folder");
const QString kOk = QStringLiteral("ok");
constexpr int kHttpOk = 200;
// The list's own preview of a row waits under this property; the service's picture ends the wait.
constexpr const char *kThumbnailFor = FileRowCell::kThumbnailFor;

// Before the headers arrive the attribute is an invalid QVariant, so this gives 0; onHead and
// onFinished treat 0 as "not answered yet".
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Seconds, with a fraction, matching accessTokenExpires and the expiresIn count of seconds added
// to it.
double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
} // namespace

// ---------------------------------------------------------------- the row's thumbnail

fileCellkanbox::fileCellkanbox(platform::TableViewCell *cell, KanboxClient *client)
    : QObject(cell), m_cell(cell), m_client(client)
{
    // setCell finds an existing fetcher by this name among the cell's direct children, so a reused
    // row keeps one fetcher instead of gaining another each time it is filled.
    setObjectName(kObjectName);
}

fileCellkanbox::~fileCellkanbox()
{
    cancel();
}

// Disconnecting first keeps the finished handler from running for the aborted reply; clearing
// recvData keeps bytes of an old picture out of the next one. m_con is a QPointer, so a reply
// already deleted reads as null and is skipped.
void fileCellkanbox::cancel()
{
    if (m_con && m_client) {
        m_con->disconnect(this);
        m_client->removeByCon(m_con);
        m_con->abort();
        m_con->deleteLater();
    }
    m_con = nullptr;
    recvData.clear();
}

void fileCellkanbox::startGetThumbnail(const std::shared_ptr<fileInfoCell> &item)
{
    cancel();
    // A non-image row only cancels, so a reused row stops loading the previous item's picture.
    if (item->type != fileInfoCell::kTypeImage)
        return;
    m_path = item->fullPath;
    QNetworkReply *reply = m_client->get(KanboxClient::thumbnailUrl(item->fullPath), accessToken, RequestAct::Thumbnail,
                                         nullptr, KanboxClient::kThumbnailTimeout);
    m_con = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A non-200 answer is dropped at its headers, so an error page is never decoded as a
        // picture.
        if (statusOf(reply) != kHttpOk)
            cancel();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { recvData += reply->readAll(); });
    // Every finished reply is unregistered and freed, but only the one this cell still waits for
    // becomes a picture.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_client)
            m_client->removeByCon(reply);
        reply->deleteLater();
        if (m_con != reply)
            return;
        m_con = nullptr;
        recvData += reply->readAll();
        const QImage picture = QImage::fromData(recvData);
        recvData.clear();
        if (reply->error() != QNetworkReply::NoError || picture.isNull())
            return;
        if (auto *view = m_cell->imageView()) {
            // Clearing the property ends the list's own preview wait for this row before the
            // service's picture is shown.
            view->setProperty(kThumbnailFor, QString());
            view->setImage(picture);
        }
        // The path taken at start is sent, not the row's current item, so the browser caches the
        // picture under the item it belongs to.
        emit thumbnailReady(m_path, picture);
    });
}

// ---------------------------------------------------------------- the browser

fileServerkanbox::fileServerkanbox(QWidget *parent) : fileServerCloud(parent), m_socketManager(new KanboxClient(this))
{
    canDeleteFolder = 1;
    canCopy = 1;
    server = kServerTag;
}

fileServerkanbox::~fileServerkanbox()
{
    // The size thread calls getNewToken on this object, so it is joined before the mutex and token
    // fields are destroyed.
    stopListing();
    if (m_sizeThread.joinable())
        m_sizeThread.join();
    // Unfinished downloads are discarded, so no partial file replaces a target.
    for (const auto &file : std::as_const(m_downloads))
        file->cancelWriting();
    // The requests still running end here, before the widget's children go, and tell no one.
    for (QNetworkReply *reply : m_socketManager->findChildren<QNetworkReply *>())
        reply->disconnect();
    delete m_socketManager;
    // The thumbnail fetchers hold the client through a QPointer, so after this delete they see
    // null and skip it.
    m_socketManager = nullptr;
}

void fileServerkanbox::viewDidLoad()
{
    fileServerCloud::viewDidLoad();
    server = kServerTag;
    navigationItem()->setTitle(localizedString(kTitle));
    setTitle(localizedString(kTitle));
    getNewToken();
    listStart();
}

QString fileServerkanbox::getNewToken()
{
    std::lock_guard<std::mutex> locked(m_tokenLock);
    // Example: a token renewed at 1000.0 with expiresIn 3600 is reused until 4600.0; the first
    // call after that renews again.
    if (!accessToken.isEmpty() && now() < accessTokenExpires)
        return accessToken;
    KanboxClient::Tokens tokens;
    // With no refresh token the renewal is not tried and the else branch empties the token.
    if (!refreshToken.isEmpty() && KanboxClient::renew(refreshToken, tokens)) {
        accessToken = tokens.access;
        accessTokenExpires = now() + double(tokens.expiresIn);
    } else {
        systemLog(QStringLiteral("fileServerkanbox: the access token could not be renewed"));
        accessToken = QStringLiteral("");
        accessTokenExpires = now();
    }
    return accessToken;
}

// ---------------------------------------------------------------- listing and folders

int fileServerkanbox::cloud_list()
{
    // Without a token no request is sent; the empty text is still parsed and grouped, and 1 is
    // returned either way.
    const QString token = getNewToken();
    const QString text = token.isEmpty() ? QString() : KanboxClient::listText(token, getCurPath());
    groupCloudItems(KanboxClient::parseListing(text, server));
    return 1;
}

void fileServerkanbox::onAddFolder()
{
    // The typed name comes back through CVCuser_onGetStr under the kNewFolder identifier.
    CVCGetStr(kNewFolder, localizedString(kNewFolderTitle), QVariant());
}

void fileServerkanbox::CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data)
{
    if (identifier == kNewFolder)
        user_createFolder(str.trimmed());
    else
        fileServerCloud::CVCuser_onGetStr(identifier, str, data);
}

void fileServerkanbox::user_createFolder(const QString &name)
{
    // An empty name sends nothing, and the lock below is then not taken.
    const QString token = getNewToken();
    if (name.isEmpty())
        return;
    // Released only in onFinished's kMakeDir branches, answered or not. The request carries no
    // item, so report() ignores it.
    UILock();
    watch(m_socketManager->get(KanboxClient::createFolderUrl(getCurPath(), name), token, KanboxClient::kMakeDir,
                               nullptr));
}

// ---------------------------------------------------------------- transfers

int fileServerkanbox::user_delete(const Item &item)
{
    const QString token = getNewToken();
    // Returns at once; the outcome reaches deleteFileOk or deleteFileError through onHead,
    // onFinished and report.
    watch(m_socketManager->get(KanboxClient::deleteUrl(item->fullPath), token, KanboxClient::kDeleteFile, item));
    return 1;
}

QString fileServerkanbox::user_download(const Item &item, const QString &folder, const QString &act)
{
    const QString token = getNewToken();
    const QString target = downloadTarget(item, folder);
    // The act is kept even for a refused name, so the failure reaches the list that waits.
    if (!act.isEmpty())
        saveAct(act, target);
    if (target.isEmpty()) {
        item->actResultString = localizedString(QStringLiteral("Failed to download data"));
        downloadFinished(item, target, false, item->actResultString);
        return QString();
    }
    // QSaveFile writes beside the target and replaces it only on commit() in onFinished;
    // cancelWriting() leaves the target as it was.
    auto file = std::make_shared<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly)) {
        item->actResultString = file->errorString();
        downloadFinished(item, target, false, item->actResultString);
        return QString();
    }
    QNetworkReply *reply =
        m_socketManager->get(KanboxClient::downloadUrl(item->fullPath), token, KanboxClient::kDownloadFile, item);
    // onFinished and report read the target back from the client by reply.
    m_socketManager->setDestPath(target, reply);
    // Registering the file makes watch() write this reply's bytes to disk instead of the client's
    // body buffer.
    m_downloads.insert(reply, file);
    watch(reply);
    return QString();
}

void fileServerkanbox::user_upload(const Item &item, const QString &folder, const QString &act)
{
    const QString token = getNewToken();
    if (!act.isEmpty())
        saveAct(act, item->fullPath);
    const QString target = user_getFilename(folder + item->fullName);
    auto *file = new QFile(item->fullPath);
    if (!file->open(QIODevice::ReadOnly)) {
        item->actResultString = file->errorString();
        delete file;
        return uploadFinished(item, target, false);
    }
    // The body streams from the file.
    QNetworkReply *reply = m_socketManager->post(KanboxClient::uploadUrl(target), token, file, KanboxClient::kUploadFile,
                                                 item);
    // The destination is what uploadFinished and report receive as dest.
    m_socketManager->setDestPath(target, reply);
    watch(reply);
}

void fileServerkanbox::user_serverFileCopy(const Item &item, const QString &folder)
{
    const QString token = getNewToken();
    const QString target = user_getFilename(folder + item->fullName);
    // No body is sent: the source and destination both travel in the URL.
    QNetworkReply *reply = m_socketManager->post(KanboxClient::copyUrl(item->fullPath, target), token, nullptr,
                                                 KanboxClient::kServerCopy, item);
    m_socketManager->setDestPath(target, reply);
    watch(reply);
}

// ---------------------------------------------------------------- answers

void fileServerkanbox::watch(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onHead(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray bytes = reply->readAll();
        // Bytes of a download answered with another status are dropped here; a short write aborts
        // the reply, which then finishes with an error.
        if (const auto file = m_downloads.value(reply)) {
            // An error page is not the file.
            if (statusOf(reply) == kHttpOk && file->write(bytes) != bytes.size())
                reply->abort();
            return;
        }
        // Every other reply's body is buffered in the client, where onFinished reads it.
        m_socketManager->addData(bytes, reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void fileServerkanbox::report(QNetworkReply *reply, bool ok, const QString &text)
{
    const RequestAct note = m_socketManager->getNoteByCon(reply);
    // Requests made without an item, such as folder creation, have no object and are not reported.
    const Item item = std::static_pointer_cast<fileInfoCell>(m_socketManager->getObjByCon(reply));
    const QString dest = m_socketManager->getDestPathByCon(reply);
    if (!item)
        return;
    if (!ok)
        item->actResultString = text;
    // Downloads and folder creation are not dispatched here; onFinished settles them.
    if (note == KanboxClient::kUploadFile)
        uploadFinished(item, dest, ok);
    else if (note == KanboxClient::kServerCopy && ok)
        serverCopyOk(item, dest);
    else if (note == KanboxClient::kServerCopy)
        serverCopyError(item);
    else if (note == KanboxClient::kDeleteFile && ok)
        deleteFileOk(item);
    else if (note == KanboxClient::kDeleteFile)
        deleteFileError(item);
}

void fileServerkanbox::onHead(QNetworkReply *reply)
{
    const int status = statusOf(reply);
    // m_judged makes this run once per reply, whether from metaDataChanged or from onFinished.
    if (status == 0 || m_judged.contains(reply))
        return;
    m_judged.insert(reply, status == kHttpOk);
    const RequestAct note = m_socketManager->getNoteByCon(reply);
    // A copy or delete answered 200 is reported with its body: a refusal written there must be
    // in the errors list before the run ends, so its last listing shows the banner.
    const bool waitsForBody = status == kHttpOk && (note == KanboxClient::kServerCopy || note == KanboxClient::kDeleteFile);
    // Example: an upload answered 500 is reported at once as failed with "HTTP 500"; a delete
    // answered 200 waits for its body; a delete answered 404 is reported here. Each such request
    // is thus reported exactly once, here or in onFinished.
    if (!waitsForBody &&
        (note == KanboxClient::kUploadFile || note == KanboxClient::kServerCopy || note == KanboxClient::kDeleteFile))
        report(reply, status == kHttpOk, kHttpStatus.arg(status));
}

void fileServerkanbox::onFinished(QNetworkReply *reply)
{
    // Judges a reply that finished without a metaDataChanged signal.
    onHead(reply);
    const RequestAct note = m_socketManager->getNoteByCon(reply);
    const Item item = std::static_pointer_cast<fileInfoCell>(m_socketManager->getObjByCon(reply));
    const QString dest = m_socketManager->getDestPathByCon(reply);
    const int status = statusOf(reply);
    const bool answered = status != 0;
    const QString body = QString::fromUtf8(m_socketManager->getDataByCon(reply) ? *m_socketManager->getDataByCon(reply)
                                                                                : QByteArray());
    // Taken before deleteLater so no entry outlives the reply; the reply stays usable until
    // control returns to the event loop.
    const auto download = m_downloads.take(reply);
    m_judged.remove(reply);
    reply->deleteLater();

    if (!answered) {
        // No answer at all: the error's description.
        const QString error = reply->errorString();
        if (note == KanboxClient::kMakeDir) {
            m_socketManager->removeByCon(reply);
            UIUnlock();
            CVCShowMsg(QString(), error);
            return;
        }
        if (download)
            download->cancelWriting();
        // Reported before removeByCon, because report reads the note, item and destination from
        // the client's records.
        if (note == KanboxClient::kUploadFile || note == KanboxClient::kServerCopy || note == KanboxClient::kDeleteFile)
            report(reply, false, error);
        m_socketManager->removeByCon(reply);
        if (note == KanboxClient::kDownloadFile && item) {
            item->actResultString = error;
            downloadFinished(item, dest, false, error);
        }
        return;
    }
    // Example: a delete answered 200 whose body's status is not "ok" is listed with addError and
    // still reported as deleted.
    if ((note == KanboxClient::kServerCopy || note == KanboxClient::kDeleteFile) && status == kHttpOk) {
        // Counted as done by its status; a refusal in the body is listed all the same.
        if (item && KanboxClient::statusOf(body) != kOk)
            addError(item, body);
        report(reply, true, QString());
    }
    m_socketManager->removeByCon(reply);
    if (note == KanboxClient::kMakeDir) {
        UIUnlock();
        // A non-200 answer shows the failure and skips relisting; a 200 with a refusal in its body
        // shows the refusal and still relists.
        if (status != kHttpOk)
            return (void)CVCShowMsg(QString(), localizedString(kCreateFailed));
        if (KanboxClient::statusOf(body) != kOk)
            CVCShowMsg(QString(), localizedString(kCreateRefused));
        listStart();
    } else if (note == KanboxClient::kDownloadFile && item) {
        QString error;
        // A network error such as an abort after a short write also takes the status text; a
        // failed commit gives the file's own error.
        if (status != kHttpOk || reply->error() != QNetworkReply::NoError)
            error = kHttpStatus.arg(status);
        else if (!download || !download->commit())
            error = download ? download->errorString() : QStringLiteral("");
        if (download && !error.isEmpty())
            download->cancelWriting();
        if (!error.isEmpty())
            item->actResultString = error;
        downloadFinished(item, dest, error.isEmpty(), error);
    }
}

// ---------------------------------------------------------------- quota and rows

void fileServerkanbox::getSizeStart()
{
    for (fileServerBaseDelegate *listener : serverListeners())
        listener->fileServerGetSizeStart(this);
    // Assigning to a joinable std::thread terminates the program, so the previous run is joined
    // first.
    if (m_sizeThread.joinable())
        m_sizeThread.join();
    // The thread itself is joined by the destructor, but its main-thread callback may run after
    // the widget is gone; the QPointer turns null then.
    QPointer<fileServerkanbox> self(this);
    m_sizeThread = std::thread([this, self] {
        const QString token = getNewToken();
        KanboxClient::Info info;
        const bool ok = !token.isEmpty() && KanboxClient::info(token, info);
        performOnMainThread([self, ok, info] {
            if (!self)
                return;
            // On failure the old account values stay, and listeners are still told the size is
            // done.
            if (ok) {
                self->m_username = info.email;
                self->sizeCount = info.quota;
                self->sizeUsed = info.used;
            }
            for (fileServerBaseDelegate *listener : self->serverListeners())
                listener->fileServerGetSizeOk(self);
            emit self->sizeFinished();
        });
    });
}

void fileServerkanbox::setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle)
{
    fileServerCloud::setCell(cell, item, groupTitle);
    auto *thumbnail = cell->findChild<fileCellkanbox *>(fileCellkanbox::kObjectName, Qt::FindDirectChildrenOnly);
    if (!thumbnail) {
        thumbnail = new fileCellkanbox(cell, m_socketManager);
        connect(thumbnail, &fileCellkanbox::thumbnailReady, this,
                [this](const QString &path, const QImage &picture) { bufferImg.insert(path, picture); });
    }
    // Copied on every fill, because the browser's token may have been renewed since the fetcher
    // was made.
    thumbnail->accessToken = accessToken;
    const QImage kept = bufferImg.value(item->fullPath);
    // A cached picture is shown at once and no request is sent.
    if (!kept.isNull()) {
        thumbnail->startGetThumbnail(std::make_shared<fileInfoCell>()); // cancels a running one
        cell->imageView()->setProperty(kThumbnailFor, QString());
        cell->imageView()->setImage(kept);
        return;
    }
    thumbnail->startGetThumbnail(item);
}
