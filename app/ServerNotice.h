#pragma once

#include <QString>

class MsgClass;

// One server notification as a typed value: the only place that reads the carrier's buffer by
// its number.
struct ServerNotice
{
    int msg = 0;
    bool hasRecord = false; // 2 to 7 with a connection snapshot
    QString name;           // the snapshot's file name (2, 5), the deleted name (12)
    QString address;        // the address line (14)
    double ratio = 0;       // bytes sent / bytes to send (3)
    qint64 bytes = 0;       // bytes received so far (6); past 2 GiB too
    long long transfer = 0; // which transfer (2 to 7 with a snapshot); transfers overlap

    static ServerNotice fromMsg(const MsgClass &msg);
};
