#pragma once

#include "browser/fileListBase.h"

#include <QStringList>

#include <thread>

class fileServerBaseDelegate;

// The screen that browses one remote account: a file list whose items stand for files on a
// server. It keeps what the server kinds share (login on a thread with listeners, the naming
// of files sent to a server, opening by download) and leaves the protocol to the hooks that
// each kind overrides.
class fileServerBase : public fileListBase
{
    Q_OBJECT
public:
    static const QString kFilterSymbol;
    static const QString kFilterName;
    static const QString kDownloadAndOpen;
    static constexpr int kLastUploadCapacity = 3;
    static constexpr int kMaxNumber = 1000;

    explicit fileServerBase(QWidget *parent = nullptr);
    ~fileServerBase() override;

    QString m_username = QStringLiteral("");
    QString m_password = QStringLiteral("");
    QString authorizationCode;
    QString accessToken;
    double accessTokenExpires = 0;
    QString refreshToken;
    QStringList lastUpload;
    int canDeleteFolder = 0;
    int canCopy = 0;

    // --- hooks of the server kinds ---
    // On the login thread: null on success, else the text to show.
    virtual QString user_login() { return QString(); }
    virtual void loginStart(const QString &username, const QString &password);
    // Creates a folder of that name in the current folder; an empty name does nothing.
    virtual void user_createFolder(const QString &name) { (void)name; }
    virtual void getSizeStart() {}
    virtual void setServerUrl(const QString &url) { (void)url; }
    QString user_getFilename(const QString &wanted) override;

    // --- shared operations ---
    void setUsername(const QString &username, const QString &password);
    void loginOk();
    void loginError(const QString &error);
    void setDefaultPath(const QString &path);
    int testFile(const QString &serverPath) const;
    void saveUpload(const QString &serverPath);
    void saveUploadFromList();
    void saveUploadsClear();
    QStringList user_getAllImages(const QString &folder, const QString &frist) const;
    // The local folder where tapped files are fetched to be opened.
    static QString openFolder();

    void user_openFolder(const Item &item) override;
    void user_parentFolder(const Item &item) override;
    int openFile(const Item &item) override;
    // A fetched file (act "downloadAndOpen") opens in its viewer and the screen unlocks.
    void downloadedToOpen(const QString &localPath);
    void downloadToOpenFailed(const QString &error);

    QList<fileServerBaseDelegate *> serverListeners() const;

signals:
    void loginFinished(bool ok); // after the listeners heard, for tests

protected:
    void viewDidLoad() override;

private:
    std::thread m_loginThread;
};
