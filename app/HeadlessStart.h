#pragma once

#include <QObject>
#include <QString>

class LanternAppDelegate;

// The Wi-Fi page of a Marlow without windows: switches the server on as the page does, prints
// the address line alone on a line of standard output as soon as the server listens, and ends
// the application when the server has stopped. Answers the delegate's page calls by name.
class HeadlessStart : public QObject
{
    Q_OBJECT

public:
    explicit HeadlessStart(LanternAppDelegate *delegate, QObject *parent = nullptr);

    // As the page's switch: the server thread starts and "wifistatus" becomes "on".
    Q_INVOKABLE void netTurnOn();
    // Stops the server without touching "wifistatus" (the process is ending, not the user's
    // choice); the application quits with 0 once the server reports that it stopped.
    void stop();

    Q_INVOKABLE void netFinded(const QString &address);
    Q_INVOKABLE void netNotFind();
    Q_INVOKABLE void netClosed();
    Q_INVOKABLE void onDownloadStart(const QString &name);
    Q_INVOKABLE void onUploadStart(const QString &name);
    Q_INVOKABLE void onDownloadUpdate(double ratio);
    Q_INVOKABLE void onUploadUpdate(int bytes);
    Q_INVOKABLE void onDownloadDone();
    Q_INVOKABLE void onUploadDone();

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
