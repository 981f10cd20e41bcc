#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// One remote account as the catalog stores it. The remote-servers screens add the account's
// browser and row on top of this record.
class serverInfoCell
{
public:
    virtual ~serverInfoCell() = default;

    QString path;
    QString server;
    QString username; // the account's key: lower case for accounts added through the form
    // The user name as typed, sent to the server (servers may tell case apart); empty: the
    // same as `username`.
    QString loginName;
    QString password;
    QString authorizationCode;
    QString accessToken;
    QString refreshToken;
    qint64 sizeCount = -1; // -1: no quota known
    qint64 sizeUsed = 0;
    double lastuse = 0;
    double lastsync = 0;
    int autosync = 0;
    int type = 0;
    QString tag;
    // The account's browser and its row in the server list, made by the remote-servers screens;
    // the list screen owns both and the record points at them.
    QPointer<QObject> con;
    QPointer<QObject> cell;

    // The name to log in with.
    QString nameToSend() const { return loginName.isEmpty() ? username : loginName; }
    // Update the stored account of the same kind, user name and server URL, or insert it.
    void save();
    void deleteThis();
    void used();
    void synced();
};
