/*
 * Converts one MsgClass into a ServerNotice by its message number. Transfer numbers read the
 * buffer as a NetConn record, the deleted-file and listening numbers read it as a UTF-8 string,
 * and any other number keeps only msg.
 */
#include "app/ServerNotice.h"

#include "webserver/MsgClass.h"
#include "webserver/NetConn.h"

ServerNotice ServerNotice::fromMsg(const MsgClass &msg)
{
    ServerNotice notice;
    notice.msg = msg.msg;
    if (msg.msg >= kMsgDownloadStart && msg.msg <= kMsgUploadDone) {
        const auto *record = static_cast<const NetConn *>(msg.buffer);
        notice.hasRecord = record != nullptr;
        if (record) {
            notice.name = record->name ? QString::fromUtf8(record->name) : QString();
            // A zero sendTotal gives 0 rather than a division by zero. For example, 250 of 1000
            // bytes sent gives 0.25.
            notice.ratio = record->sendTotal ? double(record->sent) / double(record->sendTotal) : 0.0;
            notice.bytes = qint64(record->received);
            notice.transfer = record->transfer;
        }
    } else if (msg.msg == kMsgFileDeleted && msg.buffer) {
        notice.name = QString::fromUtf8(static_cast<const char *>(msg.buffer));
    } else if (msg.msg == kMsgListening && msg.buffer) {
        notice.address = QString::fromUtf8(static_cast<const char *>(msg.buffer));
    }
    return notice;
}
