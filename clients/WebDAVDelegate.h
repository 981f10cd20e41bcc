#pragma once

#include <QList>
#include <QString>

#include <memory>

class fileInfoCell;

// What a WebDAV client reports, on the main thread. Every message has an empty default, so a
// delegate answers only what it needs.
class WebDAVDelegate
{
public:
    using Item = std::shared_ptr<fileInfoCell>;

    virtual ~WebDAVDelegate() = default;
    virtual void listDirSuccess(const QList<Item> &items) { (void)items; }
    virtual void listDirFailed(const QString &error) { (void)error; }
    virtual void makeDirSuccess() {}
    virtual void makeDirFailed(const QString &error) { (void)error; }
    virtual void uploadFileSuccess(const Item &local, const Item &created) { (void)local, (void)created; }
    virtual void uploadFileFailed(const Item &local, const QString &error) { (void)local, (void)error; }
    virtual void downloadFileSuccess(const Item &item, const QString &localPath) { (void)item, (void)localPath; }
    virtual void downloadFileFailed(const Item &item, const QString &dest, const QString &error)
    {
        (void)item, (void)dest, (void)error;
    }
    virtual void deleteFileSuccess(const Item &item) { (void)item; }
    virtual void deleteFileFailed(const Item &item, const QString &error) { (void)item, (void)error; }
};
