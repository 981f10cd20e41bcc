/*
 * Registers itself as the server's message sink when constructed and removes it when destroyed, so
 * one recorder catches every notification while it lives. onMsg runs on the server thread. It
 * copies each message into an Entry, frees the message buffer, then appends the entry under the
 * mutex. Test-thread readers take a copy through entries(), and numbers() and count() work on that
 * copy.
 */
#include "MsgRecorder.h"

#include "webserver/MsgClass.h"
#include "webserver/NetConn.h"
#include "webserver/ServerMsg.h"

MsgRecorder::MsgRecorder()
{
    setServerMsgSink(this);
}

MsgRecorder::~MsgRecorder()
{
    setServerMsgSink(nullptr);
}

void MsgRecorder::onMsg(MsgClass &msg)
{
    Entry entry;
    entry.msg = msg.msg;
    entry.hasBuffer = msg.buffer != nullptr;
    // Messages from download start to upload done carry a connection record. Its name and counters
    // are copied, while other messages carry plain text.
    if (msg.buffer && msg.msg >= kMsgDownloadStart && msg.msg <= kMsgUploadDone) {
        const auto *record = static_cast<const NetConn *>(msg.buffer);
        // A record without a name is stored as an empty string.
        entry.text = record->name ? record->name : "";
        entry.sendTotal = record->sendTotal;
        entry.sent = record->sent;
        entry.recvTotal = record->recvTotal;
        entry.received = record->received;
    } else if (msg.buffer) {
        entry.text = static_cast<const char *>(msg.buffer);
    }
    // The buffer is released here, so everything needed from it has already been copied above.
    msg.freeBuffer();
    // Only the append is locked, so the copying above does not hold the test thread up.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
}

std::vector<MsgRecorder::Entry> MsgRecorder::entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<int> MsgRecorder::numbers() const
{
    std::vector<int> result;
    // entries() returns a copy taken under the lock, so this loop runs without holding it.
    for (const Entry &entry : entries())
        result.push_back(entry.msg);
    return result;
}

int MsgRecorder::count(int msg) const
{
    int n = 0;
    for (const Entry &entry : entries())
        n += entry.msg == msg ? 1 : 0;
    return n;
}
