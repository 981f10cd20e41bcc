/*
 * Declares the Dropbox browser: a fileServerCloud subclass that is both the REST client delegate
 * and the session delegate, so request results and authorization failures come back to one object.
 * Login, listing and folder creation share restClient. Each transfer or delete owns a separate
 * client, recorded in conList or m_deletes and looked up by that client when its callback arrives.
 * loginScreenShown reports when a refused token brings up the login form.
 */
#pragma once

#include "clients/DropboxClient.h"
#include "remote/fileServerCloud.h"

#include <atomic>

// The browser of Dropbox accounts, on the client library stand-in: its operations for the hooks,
// its callbacks for groups, login results and queue reports. The account's password is its
// access token.
class fileServerdropbox : public fileServerCloud, public DropboxRestClientDelegate, public DropboxSessionDelegate
{
    Q_OBJECT
public:
    using Item = fileServerBase::Item;
    static const QString kServerTag; // "dropbox"
    static const QString kNewFolder;
    static const QString kConnectError;
    static const QString kUnknownError;
    // The capacity reserved for conList when its first transfer is added.
    static constexpr int kConListCapacity = 10;

    explicit fileServerdropbox(QWidget *parent = nullptr);
    ~fileServerdropbox() override;

    // The long-lived client for login, listing and folder creation, created in the constructor as
    // a child of this browser.
    DropboxRestClient *restClient;
    // One download or upload in flight: con is the lookup key and act is the queue action saved
    // for it.
    struct Transfer {
        DropboxRestClient *con;
        Item obj;
        QString act;
    };
    QList<Transfer> conList;

    void loginStart(const QString &username, const QString &password) override;
    int cloud_list() override;
    void user_createFolder(const QString &name) override;
    int user_delete(const Item &item) override;
    QString user_download(const Item &item, const QString &folder, const QString &act) override;
    void user_upload(const Item &item, const QString &folder, const QString &act) override;
    void onAddFolder() override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;

    // The text a refused login shows.
    static QString loginErrorText(const DropboxError &error);

    void restClientDidLogin(DropboxRestClient *client) override;
    void restClientLoginFailed(DropboxRestClient *client, const DropboxError &error) override;
    void restClientLoadedMetadata(DropboxRestClient *client, const QList<DropboxMetadata> &entries) override;
    void restClientLoadMetadataFailed(DropboxRestClient *client, const DropboxError &error) override;
    void restClientCreatedFolder(DropboxRestClient *client) override;
    void restClientCreateFolderFailed(DropboxRestClient *client, const DropboxError &error) override;
    void restClientDeletedPath(DropboxRestClient *client, const QString &path) override;
    void restClientDeletePathFailed(DropboxRestClient *client, const DropboxError &error) override;
    void restClientLoadedFile(DropboxRestClient *client, const QString &localPath) override;
    void restClientLoadFileFailed(DropboxRestClient *client, const DropboxError &error) override;
    void restClientUploadedFile(DropboxRestClient *client, const QString &destPath, const QString &srcPath) override;
    void restClientUploadFileFailed(DropboxRestClient *client, const DropboxError &error) override;
    void sessionDidReceiveAuthorizationFailure(DropboxSession *session, DropboxRestClient *client) override;

signals:
    void loginScreenShown(); // for tests

protected:
    void viewDidLoad() override;

private:
    DropboxRestClient *transferClient();
    qsizetype transferOf(DropboxRestClient *client) const;
    // Filled by the metadata callback and read by cloud_list once the listing wait ends.
    QList<Item> m_listed;
    // Deletes in flight, keyed by the client that runs each one.
    QHash<DropboxRestClient *, Item> m_deletes;
    bool m_loginShown = false;
    std::atomic<bool> m_listRefused{false}; // the listing's token was refused: the login screen says so
};
