#pragma once

#include "remote/fileServerCloud.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <thread>

class KanboxClient;
class QNetworkReply;
class QSaveFile;

namespace platform {
class TableViewCell;
}

// The list row's thumbnail fetcher of a Kanbox image: a small picture made by the service,
// asked for with the row's access token whenever the row shows an item.
class fileCellkanbox : public QObject
{
    Q_OBJECT
public:
    static const QString kObjectName;

    fileCellkanbox(platform::TableViewCell *cell, KanboxClient *client);
    ~fileCellkanbox() override;

    QString accessToken;
    QPointer<QNetworkReply> m_con;
    QByteArray recvData;

    void startGetThumbnail(const std::shared_ptr<fileInfoCell> &item);

signals:
    void thumbnailReady(QString fullPath, QImage picture);

private:
    void cancel();
    platform::TableViewCell *m_cell;
    QPointer<KanboxClient> m_client;
    QString m_path;
};

// The browser of Kanbox accounts: listing, folders, transfers, delete and server-side copy over
// the REST interface, the access token renewed before each request, and the quota.
class fileServerkanbox : public fileServerCloud
{
    Q_OBJECT
public:
    static const QString kServerTag; // "kanbox"
    static const QString kNewFolder;
    static const QString kCreateFailed;
    static const QString kCreateRefused;
    static const QString kHttpStatus;

    explicit fileServerkanbox(QWidget *parent = nullptr);
    ~fileServerkanbox() override;

    KanboxClient *m_socketManager;

    // The access token to use now, renewed with the refresh token when missing or expired;
    // "" when renewal failed (the next request tries again). Any thread.
    QString getNewToken();

    int cloud_list() override;
    void user_createFolder(const QString &name) override;
    int user_delete(const Item &item) override;
    QString user_download(const Item &item, const QString &folder, const QString &act) override;
    void user_upload(const Item &item, const QString &folder, const QString &act) override;
    void user_serverFileCopy(const Item &item, const QString &folder) override;
    void getSizeStart() override;
    void onAddFolder() override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;

    // Thumbnails fetched by the rows, by full path (the items' in-memory pictures).
    QHash<QString, QImage> bufferImg;

signals:
    void sizeFinished(); // after fileServerGetSizeOk, for tests

protected:
    void viewDidLoad() override;
    void setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle) override;

private:
    void watch(QNetworkReply *reply);
    void onHead(QNetworkReply *reply);
    void onFinished(QNetworkReply *reply);
    void report(QNetworkReply *reply, bool ok, const QString &text);

    std::mutex m_tokenLock;
    std::thread m_sizeThread;
    QHash<QNetworkReply *, bool> m_judged;
    QHash<QNetworkReply *, std::shared_ptr<QSaveFile>> m_downloads;
};
