#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

// One Marlow per home folder: the running one listens on a local socket, and a later
// `marlow FILE...` hands its files to it instead of starting.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWaitMs = 3000;

    explicit SingleInstance(QObject *parent = nullptr);

    // The socket name for the current home folder.
    static QString serverName();
    // Gives the files to a running Marlow; true when one took them.
    static bool sendToRunning(const QStringList &files);
    // Starts listening; false when the name cannot be taken.
    bool listen();

signals:
    void filesReceived(const QStringList &files);

private:
    void takeConnection();

    QLocalServer m_server;
};
