#pragma once

#include "remote/fileServerBase.h"

#include <QPair>

#include <condition_variable>
#include <functional>
#include <mutex>

// What the three cloud browsers (Kanbox, Google Docs, Dropbox) share on top of the remote
// browser: the groups of a listing, the acts of transfers in flight, the transfer hooks and the
// completion rules that tell the queue how each item ended.
class fileServerCloud : public fileServerBase
{
    Q_OBJECT
public:
    using Item = fileServerBase::Item;

    explicit fileServerCloud(QWidget *parent = nullptr);

    // The listing hook runs cloud_list on the list thread; a browser that is closing lists
    // nothing. Each browser's destructor calls stopListing first, so a running listing never
    // meets a half-destroyed browser.
    int user_list() final;
    virtual int cloud_list() { return 1; }
    void stopListing();

    // Fills m_fileList/m_title: ".." first below the root, then the six groups by kind.
    void groupCloudItems(const QList<Item> &items);

    // Transfer hooks of the queue.
    virtual void user_upload(const Item &item, const QString &folder, const QString &act)
    {
        (void)item, (void)folder, (void)act;
    }
    virtual void user_delete(const Item &item) { (void)item; }
    virtual void user_serverFileCopy(const Item &item, const QString &folder) { (void)item, (void)folder; }

    // The act of a transfer, kept under a local path until it ends ("" when none).
    void saveAct(const QString &act, const QString &path);
    QString popAct(const QString &path);

    // A local download target: the item's name made free in the folder, or "" when the name
    // would leave the folder.
    static QString downloadTarget(const Item &item, const QString &folder);
    // A name from a service is shown only when it is one plain entry of its folder.
    static bool acceptableName(const QString &name);

    // Completion rules, on the main thread.
    void downloadFinished(const Item &item, const QString &localPath, bool ok, const QString &error);
    void uploadFinished(const Item &local, const QString &serverPath, bool ok);
    void itemFinished(const Item &item, bool ok);
    // An item that was counted as done but also belongs in the errors list.
    void addError(const Item &item, const QString &text);

    QList<Item> cloudErrors; // items with their result texts

    // For a listing made by asynchronous requests on the main thread: the list thread starts it
    // there and waits until listed() tells how it ended (false also when the browser closes).
    bool listOnMainThread(const std::function<void()> &start);
    void listed(bool ok);

signals:
    // Every transfer's end, after the rules above (for the queue's tests).
    void transferFinished(std::shared_ptr<fileInfoCell> item, bool ok);

protected:
    ~fileServerCloud() override;

private:
    QList<QPair<QString, QString>> m_acts;
    std::mutex m_listRun; // held by the list thread while it lists
    std::mutex m_listLock;
    std::condition_variable m_listDone;
    bool m_listWaiting = false;
    bool m_listFinished = false;
    bool m_listOk = false;
    bool m_closing = false;
};
