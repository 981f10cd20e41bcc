#pragma once

#include "webserver/ServerMsgSink.h"

#include <mutex>
#include <string>
#include <vector>

// Collects the server's notifications for a test; registered while it lives.
class MsgRecorder : public ServerMsgSink
{
public:
    struct Entry
    {
        int msg = 0;
        bool hasBuffer = false;
        std::string text; // the snapshot's name, or the text of 12 and 14
        long sendTotal = 0;
        long sent = 0;
        long recvTotal = 0;
        long received = 0;
    };

    MsgRecorder();
    ~MsgRecorder() override;
    void onMsg(MsgClass &msg) override;
    std::vector<Entry> entries() const;
    std::vector<int> numbers() const;
    int count(int msg) const;

private:
    mutable std::mutex m_mutex; // the server thread writes, the test reads
    std::vector<Entry> m_entries;
};
