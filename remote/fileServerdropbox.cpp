/*
 * Implements the Dropbox browser on top of fileServerCloud. The base class calls the listing,
 * folder and transfer hooks, and this class turns each into a DropboxRestClient request. It routes
 * the asynchronous delegate callbacks back to the base's completion calls such as listed,
 * downloadFinished, uploadFinished and deleteFileOk. One long-lived restClient handles login,
 * listing and folder creation, while each delete, download and upload gets its own client, tracked
 * in m_deletes or conList so its callback can find the item. The shared session's delegate points
 * here, and an authorization failure outside a login presents a login form whose success restarts
 * the listing.
 */
#include "remote/fileServerdropbox.h"

#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "platform/EntryName.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerLogin.h"

#include <QFile>

const QString fileServerdropbox::kServerTag = QStringLiteral("dropbox");
const QString fileServerdropbox::kNewFolder = QStringLiteral("newFolder");
const QString fileServerdropbox::kConnectError = QStringLiteral("There was an error connecting to Dropbox.");
const QString fileServerdropbox::kUnknownError = QStringLiteral("An unknown error has occurred.");

namespace {
const QString kTitle = QStringLiteral("Dropbox");
const QString kNewFolderTitle = QStringLiteral("New Folder");
const QString kSlash = QStringLiteral("/");
} // namespace

fileServerdropbox::fileServerdropbox(QWidget *parent) : fileServerCloud(parent)
{
    server = kServerTag;
    canDeleteFolder = 1;
    DropboxSession *session = DropboxSession::sharedSession();
    session->delegate = this;
    restClient = new DropboxRestClient(session, m_password, this);
    restClient->delegate = this;
}

fileServerdropbox::~fileServerdropbox()
{
    // The session's delegate is cleared only if it still points here, since another Dropbox
    // browser's constructor or login may have claimed the shared session.
    stopListing();
    DropboxSession *session = DropboxSession::sharedSession();
    if (session->delegate == this)
        session->delegate = nullptr;
    restClient->delegate = nullptr;
    // Clients still tracked are detached so their later callbacks do not reach this destroyed
    // object.
    for (const Transfer &transfer : std::as_const(conList))
        transfer.con->delegate = nullptr;
    for (DropboxRestClient *client : m_deletes.keys())
        client->delegate = nullptr;
}

void fileServerdropbox::viewDidLoad()
{
    fileServerCloud::viewDidLoad();
    server = kServerTag;
    navigationItem()->setTitle(kTitle);
    setTitle(kTitle);
    listStart();
}

DropboxRestClient *fileServerdropbox::transferClient()
{
    // Each transfer gets its own client, so a callback identifies its transfer by the client
    // pointer alone. The client is parented to this browser.
    auto *client = new DropboxRestClient(DropboxSession::sharedSession(), m_password, this);
    client->delegate = this;
    return client;
}

qsizetype fileServerdropbox::transferOf(DropboxRestClient *client) const
{
    // The search is linear. It gives -1 for a client whose entry was already taken or never added.
    for (qsizetype i = 0; i < conList.size(); ++i)
        if (conList[i].con == client)
            return i;
    return -1;
}

// ---------------------------------------------------------------- login

QString fileServerdropbox::loginErrorText(const DropboxError &error)
{
    // Precedence: a network error gives the connection text, a non-empty string detail is shown as
    // it is, and a map detail gives its first value by key order. Anything else gives the
    // unknown-error text.
    if (error.network)
        return localizedString(kConnectError);
    if (error.detail.typeId() == QMetaType::QString && !error.detail.toString().isEmpty())
        return error.detail.toString();
    if (error.detail.typeId() == QMetaType::QVariantMap) {
        const QVariantMap set = error.detail.toMap();
        if (!set.isEmpty())
            return set.first().toString();
    }
    return localizedString(kUnknownError);
}

void fileServerdropbox::loginStart(const QString &username, const QString &password)
{
    setUsername(username, password);
    // The shared session is claimed again so authorization failures during this login reach this
    // browser.
    DropboxSession::sharedSession()->delegate = this;
    restClient->loginWithEmail(username, password);
}

void fileServerdropbox::restClientDidLogin(DropboxRestClient *)
{
    loginOk();
}

void fileServerdropbox::restClientLoginFailed(DropboxRestClient *, const DropboxError &error)
{
    loginError(loginErrorText(error));
}

void fileServerdropbox::sessionDidReceiveAuthorizationFailure(DropboxSession *, DropboxRestClient *client)
{
    // A refused login is answered in its own dialog; other requests bring the login screen.
    if (client == restClient && !restClient->property("listing").toBool())
        return;
    if (client == restClient)
        m_listRefused = true;
    // At most one login form is open at a time, and none opens while the browser is hidden.
    if (m_loginShown || !isVisible())
        return;
    m_loginShown = true;
    auto record = std::make_shared<serverInfoCell>();
    record->server = ServerKinds::kDropbox;
    record->username = m_username;
    // The record points at this browser, so the form logs into this same object.
    record->con = this;
    auto *login = new fileServerLogin(record);
    // The flag is reset when the form goes away, so a later refusal can show it again.
    connect(login, &QObject::destroyed, this, [this] { m_loginShown = false; });
    // Single-shot: only the next login result is observed, and only a success restarts the
    // listing.
    connect(this, &fileServerBase::loginFinished, this, [this](bool ok) {
        if (ok)
            listStart();
    }, Qt::SingleShotConnection);
    presentModalViewController(new platform::NavigationController(login), true);
    emit loginScreenShown();
}

// ---------------------------------------------------------------- listing

int fileServerdropbox::cloud_list()
{
    m_listRefused = false;
    // The callback that sets m_listRefused runs on the main thread while this reads it after the
    // wait, hence the atomic flag; exchange reads and clears it in one step.
    const bool ok = listOnMainThread([this] {
        // The token is copied at each request, so the client uses the current m_password, not the
        // value it held at construction.
        restClient->accessToken = m_password;
        restClient->setProperty("listing", true);
        restClient->loadMetadata(getCurPath());
    });
    // A refused token brings the login screen; "Unable to connect." over it would mislead.
    if (!ok && m_listRefused.exchange(false)) {
        // The listing succeeds with no entries, leaving the explanation to the login screen.
        groupCloudItems({});
        return 1;
    }
    if (!ok)
        return 0;
    // m_listed was filled by restClientLoadedMetadata through listed().
    groupCloudItems(m_listed);
    return 1;
}

void fileServerdropbox::restClientLoadedMetadata(DropboxRestClient *client, const QList<DropboxMetadata> &entries)
{
    // The listing flag is cleared first, so a later refusal on restClient is treated as a login
    // refusal.
    client->setProperty("listing", false);
    QList<Item> items;
    for (const DropboxMetadata &entry : entries) {
        // The name is the last path segment, e.g. "/Photos/a.jpg" gives "a.jpg"; names EntryName
        // rejects are dropped.
        const QString name = entry.path.mid(entry.path.lastIndexOf(kSlash) + 1);
        if (!EntryName::isAcceptable(name))
            continue;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(server, entry.path);
        if (entry.isDirectory)
            item->type = fileInfoCell::kTypeFolder;
        item->lastModify = entry.lastModifiedDate;
        item->size = long(entry.totalBytes);
        items.append(item);
    }
    listed(true, [&] { m_listed = items; });
}

void fileServerdropbox::restClientLoadMetadataFailed(DropboxRestClient *client, const DropboxError &error)
{
    client->setProperty("listing", false);
    systemLog(QStringLiteral("fileServerdropbox: listing %1 failed: %2").arg(getCurPath(), error.description));
    listed(false);
}

// ---------------------------------------------------------------- folders

void fileServerdropbox::onAddFolder()
{
    CVCGetStr(kNewFolder, localizedString(kNewFolderTitle), QVariant());
}

void fileServerdropbox::CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data)
{
    if (identifier == kNewFolder)
        user_createFolder(str.trimmed());
    else
        fileServerCloud::CVCuser_onGetStr(identifier, str, data);
}

void fileServerdropbox::user_createFolder(const QString &name)
{
    // A blank name returns before UILock, so no lock is left without its unlock.
    if (name.isEmpty())
        return;
    // The lock is held until the created or failed callback releases it.
    UILock();
    restClient->accessToken = m_password;
    restClient->createFolder(getCurPath() + name);
}

void fileServerdropbox::restClientCreatedFolder(DropboxRestClient *)
{
    UIUnlock();
    // Listing again makes the new folder appear.
    listStart();
}

void fileServerdropbox::restClientCreateFolderFailed(DropboxRestClient *, const DropboxError &error)
{
    UIUnlock();
    CVCShowMsg(QString(), error.description);
}

// ---------------------------------------------------------------- transfers

int fileServerdropbox::user_delete(const Item &item)
{
    // The result comes later through restClientDeletedPath or restClientDeletePathFailed;
    // returning 1 only means the request was sent.
    DropboxRestClient *client = transferClient();
    m_deletes.insert(client, item);
    client->deletePath(item->fullPath);
    return 1;
}

void fileServerdropbox::restClientDeletedPath(DropboxRestClient *client, const QString &)
{
    // take removes the entry. An unknown client gives a null item and nothing is reported, but the
    // client is still released.
    const Item item = m_deletes.take(client);
    client->deleteLater();
    if (item)
        deleteFileOk(item);
}

void fileServerdropbox::restClientDeletePathFailed(DropboxRestClient *client, const DropboxError &error)
{
    const Item item = m_deletes.take(client);
    client->deleteLater();
    if (!item)
        return;
    item->actResultString = error.description;
    deleteFileError(item);
}

QString fileServerdropbox::user_download(const Item &item, const QString &folder, const QString &act)
{
    DropboxRestClient *client = transferClient();
    const QString target = downloadTarget(item, folder);
    // The act is kept even for a refused name, so the failure reaches the list that waits.
    if (!act.isEmpty())
        saveAct(act, target);
    // With no target the client is released and the failure is reported at once; the return value
    // is empty on both paths.
    if (target.isEmpty()) {
        client->deleteLater();
        downloadFinished(item, target, false, localizedString(QStringLiteral("Failed to download data")));
        return QString();
    }
    // Capacity is reserved only when the first transfer is queued.
    if (conList.isEmpty())
        conList.reserve(kConListCapacity);
    conList.append({client, item, act});
    // The target is kept on the client, so the failure callback can report which local path
    // failed.
    client->setProperty("target", target);
    client->loadFile(item->fullPath, target);
    return QString();
}

void fileServerdropbox::restClientLoadedFile(DropboxRestClient *client, const QString &localPath)
{
    const qsizetype at = transferOf(client);
    if (at < 0)
        return;
    const Transfer transfer = conList.takeAt(at);
    client->deleteLater();
    downloadFinished(transfer.obj, localPath, true, QString());
}

void fileServerdropbox::restClientLoadFileFailed(DropboxRestClient *client, const DropboxError &error)
{
    const qsizetype at = transferOf(client);
    if (at < 0)
        return;
    const Transfer transfer = conList.takeAt(at);
    const QString target = client->property("target").toString();
    client->deleteLater();
    downloadFinished(transfer.obj, target, false, error.description);
}

void fileServerdropbox::user_upload(const Item &item, const QString &folder, const QString &act)
{
    DropboxRestClient *client = transferClient();
    // The target is split at its last slash, e.g. "/Docs/a.txt" gives the name "a.txt" and the
    // folder "/Docs/". With no slash the whole string is the name and the folder is empty.
    const QString target = user_getFilename(folder + item->fullName);
    const qsizetype slash = target.lastIndexOf(kSlash);
    // For uploads the act is saved with the local source path.
    if (!act.isEmpty())
        saveAct(act, item->fullPath);
    if (conList.isEmpty())
        conList.reserve(kConListCapacity);
    conList.append({client, item, act});
    client->uploadFile(target.mid(slash + 1), target.left(slash + 1), item->fullPath);
}

void fileServerdropbox::restClientUploadedFile(DropboxRestClient *client, const QString &destPath, const QString &)
{
    const qsizetype at = transferOf(client);
    if (at < 0)
        return;
    const Transfer transfer = conList.takeAt(at);
    client->deleteLater();
    uploadFinished(transfer.obj, destPath, true);
}

void fileServerdropbox::restClientUploadFileFailed(DropboxRestClient *client, const DropboxError &error)
{
    const qsizetype at = transferOf(client);
    if (at < 0)
        return;
    const Transfer transfer = conList.takeAt(at);
    client->deleteLater();
    systemLog(QStringLiteral("fileServerdropbox: upload of %1 failed: %2").arg(transfer.obj->fullName, error.description));
    // The error text is stored on the item, so the failure message travels with it to
    // uploadFinished.
    transfer.obj->actResultString = error.description;
    uploadFinished(transfer.obj, QString(), false);
}
