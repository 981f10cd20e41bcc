#pragma once

#include "platform/FfmpegHandles.h"

#include <atomic>
#include <deque>
#include <mutex>

// The video packets between the decoder thread (append) and the video thread (take). The queue
// owns what it holds. A flush marker (no packet, size 0) tells the video thread to flush its
// decoder; it is taken only once a real packet follows it.
class PacketQueue
{
public:
    // A hard bound, so that a long file cannot fill the memory: the reader waits instead.
    static constexpr int kMaxPackets = 1000;
    static constexpr long long kMaxBytes = 64LL * 1024 * 1024;

    struct Entry
    {
        AvPacketHandle packet; // null for the flush marker
        bool isFlush() const { return !packet; }
    };

    // Takes the packet's data over (the packet is left empty); the new count, or -1 on failure.
    int append(AVPacket *packet);
    int appendFlush();
    // The head entry, when the byte total is above 0; false otherwise (idle).
    bool take(Entry *entry);
    void flush();

    int count() const { return m_count.load(); }
    long long bytes() const { return m_bytes.load(); }
    bool full() const { return count() >= kMaxPackets || bytes() >= kMaxBytes; }
    // The presentation time of the first real packet in stream units, or false.
    bool headTimestamp(long long *pts);

private:
    void lockWithLog(const char *log, int retryMs);

    std::mutex m_lock; // guards m_entries; counts change only under it
    std::deque<Entry> m_entries;
    std::atomic<int> m_count{0};         // read without the lock by the decoder's throttling
    std::atomic<long long> m_bytes{0};
};
