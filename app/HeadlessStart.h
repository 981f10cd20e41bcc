#pragma once

#include "app/WifiPage.h"

#include <QObject>
#include <QString>

class LanternAppDelegate;

// The Wi-Fi page of a Marlow without windows: switches the server on as the page does, prints
// the address line alone on a line of standard output as soon as the server listens, and ends
// the application when the server has stopped. The address also goes to standard error as a
// QR code drawn in text blocks.
class HeadlessStart : public QObject, public WifiPage
{
    Q_OBJECT

public:
    explicit HeadlessStart(LanternAppDelegate *delegate, QObject *parent = nullptr);

    // As the page's switch: the server thread starts and "wifistatus" becomes "on".
    void netTurnOn();
    // Stops the server without touching "wifistatus" (the process is ending, not the user's
    // choice); the application quits with 0 once the server reports that it stopped.
    void stop();

    void netFinded(const QString &address) override;
    void netNotFind() override;
    void netClosed() override;
    void onDownloadStart(const QString &name) override;
    void onUploadStart(const QString &name) override;
    void onDownloadUpdate(double ratio) override;
    void onUploadUpdate(qint64 bytes) override;
    void onDownloadDone() override;
    void onUploadDone() override;

    int m_netOn = 0;      // 0 off, 1 on, -1 switching
    QString m_ipString;   // the address line while the server is on

signals:
    void listening(const QString &address); // the address line is out
    void finished(int exitCode);

private:
    void clearRunFlag();

    LanternAppDelegate *m_delegate;
    bool m_stopping = false;
};
