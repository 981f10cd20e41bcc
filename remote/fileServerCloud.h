#pragma once

#include "remote/fileServerBase.h"

#include <functional>

// What the three cloud browsers (Kanbox, Google Docs, Dropbox) share on top of the remote
// browser: the groups of a listing, safe local names for downloads, and the step from a
// service's answer to the queue's completion calls.
class fileServerCloud : public fileServerBase
{
    Q_OBJECT
public:
    using Item = fileServerBase::Item;

    explicit fileServerCloud(QWidget *parent = nullptr);

    // The listing hook runs cloud_list on the list thread; a browser that is closing lists
    // nothing. Each browser's destructor calls stopListing first, so a running listing never
    // meets a half-destroyed browser. A listing made by requests on the main thread uses the
    // list's listOnMainThread and listed.
    int user_list() final;
    virtual int cloud_list() { return 1; }
    using fileServerBase::stopListing;

    // Fills m_fileList/m_title: ".." first below the root, then the six groups by kind.
    void groupCloudItems(const QList<Item> &items);

    // A local download target: the item's name made free in the folder, or "" when the name
    // would leave the folder.
    static QString downloadTarget(const Item &item, const QString &folder);

    // A download's end, on the main thread: the queue's downloadFileOk/downloadFileError, and a
    // tapped file that could not be fetched says why at once.
    void downloadFinished(const Item &item, const QString &localPath, bool ok, const QString &error);
    // An upload's end: the queue's uploadFileOk/uploadFileError.
    void uploadFinished(const Item &local, const QString &serverPath, bool ok);
    // An item that was counted as done but also belongs in the errors list.
    void addError(const Item &item, const QString &text);

protected:
    ~fileServerCloud() override;
};
