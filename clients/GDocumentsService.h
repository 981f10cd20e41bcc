#pragma once

#include "clients/GDataBaseClass.h"

#include <QHash>
#include <QList>

class QFile;
class QSaveFile;
class fileInfoCell;

// The Documents List service: the documents and folders feeds, listing into items, downloads
// with export formats, upload, delete and folder creation. Each operation logs in again first.
class GDocumentsService : public GDataBaseClass
{
    Q_OBJECT
public:
    using Item = std::shared_ptr<fileInfoCell>;
    using Doc = std::shared_ptr<GDocumentsDoc>;

    static const QString kItemServer; // "gdoc"
    static const QString kUploadFailed;
    static const QString kDownloadFailed;
    static constexpr int kListCapacity = 100;

    explicit GDocumentsService(QObject *parent = nullptr);
    ~GDocumentsService() override;

    QList<Doc> docList;
    QList<Doc> folderList;

    bool listDoc();
    bool listFolder();
    int listAll();
    // The items of one folder (its self URL; null: the root), folders first; false when a feed
    // could not be read.
    bool listToCell(QList<Item> &items, const QString &folder);
    // Entries of a feed's text.
    QList<Doc> entriesOf(const QByteArray &feed) const;

    static Doc docOf(const Item &item);
    // The local name and the URL of a download, by the entry's resource type.
    static QString downloadName(const Item &item);
    // The export format of a resource type ("xls", "doc", "ppt"); "" for the others.
    static QString exportFormat(const QString &resType);

    void downloadFile(const Item &item, const QString &localPath, const QString &format);
    void downloadFile(const Item &item, const QString &localPath);
    void uploadFile(const Item &local, const QString &mediaType, const Doc &folder, const QString &filename);
    void deleteFile(const Item &item);
    // Synchronous; true when the service made the folder.
    bool createFolder(const QString &name, const Doc &folder);

private:
    QByteArray readFeed(const QString &url, bool *ok);
    // The feed's entries into list; a feed that does not load leaves list as it was.
    bool readList(const QString &url, QList<Doc> &list);
    void onFinished(QNetworkReply *reply);
    QHash<QNetworkReply *, std::shared_ptr<QSaveFile>> m_downloads;
    QHash<QNetworkReply *, int> m_expected; // the status that means success
};
