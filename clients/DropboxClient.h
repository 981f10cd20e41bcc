#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QNetworkAccessManager;
class QNetworkReply;
class DropboxRestClient;
class DropboxSession;

// Our stand-in for the Dropbox client library: a shared session (application credentials and
// hosts, all settings) and one client per use, with exactly the operations and callbacks the
// browser relies on, spoken over Dropbox's HTTP interface version 2 with a bearer token.

// One entry of loaded folder metadata.
struct DropboxMetadata {
    QString path;
    bool isDirectory = false;
    double lastModifiedDate = 0; // seconds since 1970
    qint64 totalBytes = 0;
};

// A failure: whether the network failed, its description, and the service's "error" detail
// (a text, or a set of named values).
struct DropboxError {
    bool network = false;
    QString description;
    QVariant detail;
};

class DropboxRestClientDelegate
{
public:
    virtual ~DropboxRestClientDelegate() = default;
    virtual void restClientDidLogin(DropboxRestClient *client) { (void)client; }
    virtual void restClientLoginFailed(DropboxRestClient *client, const DropboxError &error) { (void)client, (void)error; }
    virtual void restClientLoadedMetadata(DropboxRestClient *client, const QList<DropboxMetadata> &entries)
    {
        (void)client, (void)entries;
    }
    virtual void restClientLoadMetadataFailed(DropboxRestClient *client, const DropboxError &error)
    {
        (void)client, (void)error;
    }
    virtual void restClientCreatedFolder(DropboxRestClient *client) { (void)client; }
    virtual void restClientCreateFolderFailed(DropboxRestClient *client, const DropboxError &error)
    {
        (void)client, (void)error;
    }
    virtual void restClientDeletedPath(DropboxRestClient *client, const QString &path) { (void)client, (void)path; }
    virtual void restClientDeletePathFailed(DropboxRestClient *client, const DropboxError &error)
    {
        (void)client, (void)error;
    }
    virtual void restClientLoadedFile(DropboxRestClient *client, const QString &localPath) { (void)client, (void)localPath; }
    virtual void restClientLoadFileFailed(DropboxRestClient *client, const DropboxError &error) { (void)client, (void)error; }
    virtual void restClientLoadProgress(DropboxRestClient *client, double progress) { (void)client, (void)progress; }
    virtual void restClientUploadedFile(DropboxRestClient *client, const QString &destPath, const QString &srcPath)
    {
        (void)client, (void)destPath, (void)srcPath;
    }
    virtual void restClientUploadFileFailed(DropboxRestClient *client, const DropboxError &error)
    {
        (void)client, (void)error;
    }
    virtual void restClientUploadProgress(DropboxRestClient *client, double progress) { (void)client, (void)progress; }
};

class DropboxSessionDelegate
{
public:
    virtual ~DropboxSessionDelegate() = default;
    // A request was refused for its token: the library's login screen should be shown.
    virtual void sessionDidReceiveAuthorizationFailure(DropboxSession *session, DropboxRestClient *client) = 0;
};

class DropboxSession : public QObject
{
    Q_OBJECT
public:
    static const QString kAppKeySetting;
    static const QString kAppSecretSetting;
    static const QString kApiHostSetting;
    static const QString kContentHostSetting;

    // Made from the application credentials on first use; lives for the program's run.
    static DropboxSession *sharedSession();

    QString consumerKey;
    QString consumerSecret;
    QPointer<QObject> delegateObject; // the DropboxSessionDelegate, when it is a QObject
    DropboxSessionDelegate *delegate = nullptr;

    QString apiUrl(const QString &path) const;
    QString contentUrl(const QString &path) const;

private:
    DropboxSession();
};

class DropboxRestClient : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kUploadLimit = qint64(150) * 1024 * 1024; // larger files go in sessions
    static constexpr qint64 kSessionChunk = qint64(32) * 1024 * 1024;

    DropboxRestClient(DropboxSession *session, const QString &accessToken, QObject *parent = nullptr);
    ~DropboxRestClient() override;

    DropboxRestClientDelegate *delegate = nullptr;
    QString accessToken;

    // "Log in with e-mail and password": the password is an access token, checked with the
    // current-account call.
    void loginWithEmail(const QString &email, const QString &password);
    void loadMetadata(const QString &path);
    void createFolder(const QString &path);
    void deletePath(const QString &path);
    void loadFile(const QString &path, const QString &intoPath);
    void uploadFile(const QString &filename, const QString &toPath, const QString &fromPath);

    // The version-2 form of a path: "" for the root, no trailing "/".
    static QString apiPath(const QString &path);
    // JSON for the Dropbox-API-Arg header: ASCII, other characters as \u escapes.
    static QByteArray headerJson(const QVariantMap &value);
    static DropboxError errorOf(QNetworkReply *reply, const QByteArray &body);
    static double parseTime(const QString &text);

private:
    struct Upload;
    QNetworkReply *rpc(const QString &path, const QVariantMap &argument);
    QNetworkReply *content(const QString &path, const QByteArray &argument, QIODevice *body, qint64 size);
    // Runs the reply and calls back with its status and body (or the error) on the main thread.
    void finish(QNetworkReply *reply, std::function<void(int, const QByteArray &, const DropboxError &)> done);
    bool refused(int status);
    void listPage(QNetworkReply *reply, std::shared_ptr<QList<DropboxMetadata>> entries);
    void sessionStep(std::shared_ptr<Upload> upload);
    void uploadDone(std::shared_ptr<Upload> upload, int status, const QByteArray &body, const DropboxError &error);

    DropboxSession *m_session;
    QNetworkAccessManager *m_manager;
};
