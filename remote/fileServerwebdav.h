#pragma once

#include "clients/WebDAVDelegate.h"
#include "remote/fileServerBase.h"

#include <QPair>
#include <QPointer>

class WebDAV;

// The browser of the WebDAV kinds ("webdav" and the presets): one WebDAV client, login by
// listing the root, listings turned into groups, transfers reported to the queue.
class fileServerwebdav : public fileServerBase, public WebDAVDelegate
{
    Q_OBJECT
public:
    using Item = fileServerBase::Item;

    static const QString kServerTag;  // "webdev"
    static const QString kTempFolder; // "%@webdavtemp"
    static const QString kNewFolder;  // the input box's identifier

    explicit fileServerwebdav(QWidget *parent = nullptr);
    ~fileServerwebdav() override;

    WebDAV *m_webdev = nullptr;
    int webdavLog_t = 0;
    QString title = QStringLiteral("WebDAV");

    void setServerUrl(const QString &url) override;
    void loginStart(const QString &username, const QString &password) override;
    int user_list() override;
    void user_createFolder(const QString &name) override;
    // Downloads into the folder under a free local name; the act says what follows. Returns "" at once.
    QString user_download(const Item &item, const QString &folder, const QString &act) override;
    // Uploads under a free server name in the folder; the act says what follows.
    void user_upload(const Item &item, const QString &folder, const QString &act) override;
    int user_delete(const Item &item) override;
    void onAddFolder() override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;

    // The six groups of a listing, with ".." first below the root.
    void groupItems(const QList<Item> &items);

    void listDirSuccess(const QList<Item> &items) override;
    void listDirFailed(const QString &error) override;
    void makeDirSuccess() override;
    void makeDirFailed(const QString &error) override;
    void downloadFileSuccess(const Item &item, const QString &localPath) override;
    void downloadFileFailed(const Item &item, const QString &dest, const QString &error) override;
    void uploadFileSuccess(const Item &local, const Item &created) override;
    void uploadFileFailed(const Item &local, const QString &error) override;
    void deleteFileSuccess(const Item &item) override;
    void deleteFileFailed(const Item &item, const QString &error) override;

    QString serverUrl() const { return m_url; }

protected:
    void viewDidLoad() override;

private:
    WebDAV *client();
    void startListing();
    QString m_url;
    QList<Item> m_listed; // what the main thread listed, read by the list thread that waited

};
