#pragma once

#include <QString>

// What the delegate tells the Wi-Fi page about the server, on the main thread. The window's page
// and the headless stand-in both implement it.
class WifiPage
{
public:
    virtual ~WifiPage() = default;
    virtual void netFinded(const QString &address) = 0;
    virtual void netNotFind() = 0;
    virtual void netClosed() = 0;
    virtual void onDownloadStart(const QString &name) = 0;
    virtual void onUploadStart(const QString &name) = 0;
    virtual void onDownloadUpdate(double ratio) = 0;
    virtual void onUploadUpdate(qint64 bytes) = 0;
    virtual void onDownloadDone() = 0;
    virtual void onUploadDone() = 0;
    // Another tab was selected: the recent list is rebuilt when the page shows again.
    virtual void setStartList(int value) { (void)value; }
};
