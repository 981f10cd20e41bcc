#pragma once

#include "clients/GDocumentsService.h"
#include "clients/WebDAVDelegate.h"
#include "remote/fileServerCloud.h"

#include <mutex>
#include <thread>

// The browser of Google Docs accounts: ClientLogin, the Documents List feeds by folder, export
// downloads, uploads, deletes and folder creation; icons by document type.
class fileServergdoc : public fileServerCloud, public WebDAVDelegate
{
    Q_OBJECT
public:
    using Item = fileServerBase::Item;
    static const QString kServerTag; // "gdocs"
    static const QString kNewFolder;

    explicit fileServergdoc(QWidget *parent = nullptr);
    ~fileServergdoc() override;

    GDocumentsService *m_documents;
    QList<GDocumentsService::Doc> m_folders; // the folder stack: entries

    QString user_login() override;
    int cloud_list() override;
    void user_openFolder(const Item &item) override;
    void user_parentFolder(const Item &item) override;
    void user_createFolder(const QString &name) override;
    int user_delete(const Item &item) override;
    QString user_download(const Item &item, const QString &folder, const QString &act) override;
    void user_upload(const Item &item, const QString &folder, const QString &act) override;
    QString user_getFilename(const QString &wanted) override { return wanted; }
    void onAddFolder() override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;
    // The row icon by document type; null: the item's own picture.
    static QString makeICO(const Item &item);

    void downloadFileSuccess(const Item &item, const QString &localPath) override;
    void downloadFileFailed(const Item &item, const QString &dest, const QString &error) override;
    void uploadFileSuccess(const Item &local, const Item &created) override;
    void uploadFileFailed(const Item &local, const QString &error) override;
    void deleteFileSuccess(const Item &item) override;
    void deleteFileFailed(const Item &item, const QString &error) override;

signals:
    void folderCreated(); // after the listing that follows, for tests

protected:
    void viewDidLoad() override;
    void setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle) override;

private:
    // The folder entry of a folder path ("/" and "" are the root: null); null when unknown.
    GDocumentsService::Doc folderOf(const QString &path, bool *known);

    std::thread m_folderThread;
    QHash<QString, QString> m_uploadTargets; // local path -> name sent
    std::mutex m_foldersLock;
    QHash<QString, GDocumentsService::Doc> m_knownFolders; // self URL -> entry, from the last listing
};
