/*
 * Guards a deque of owned FFmpeg packets and flush markers with one mutex. The packet count and
 * byte total are kept in atomics, so the reader can poll them without locking. Appends and takes
 * get the mutex by polling try_lock, logging and sleeping between tries.
 */
#include "viewers/PacketQueue.h"

#include "platform/SystemLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <thread>

namespace {
constexpr char kPutWaitLog[] = "put 等待...";
constexpr int kPutRetryMs = 100;
constexpr char kGetWaitLog[] = "get 等待...";
constexpr int kGetRetryMs = 20;
} // namespace

void PacketQueue::lockWithLog(const char *log, int retryMs)
{
    while (!m_lock.try_lock()) {
        systemLog(QString::fromUtf8(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

int PacketQueue::append(AVPacket *packet)
{
    AvPacketHandle copy(av_packet_alloc());
    if (!copy)
        return -1;
    // The queue's packet owns its data even when the demuxer's did not.
    if (av_packet_make_refcounted(packet) < 0)
        return -1;
    // After the move the caller's packet is empty, and the queue's copy holds the reference to the
    // data.
    av_packet_move_ref(copy.get(), packet);
    const int size = copy->size;
    lockWithLog(kPutWaitLog, kPutRetryMs);
    m_entries.push_back(Entry{std::move(copy)});
    const int n = ++m_count;
    m_bytes += size;
    m_lock.unlock();
    return n;
}

int PacketQueue::appendFlush()
{
    lockWithLog(kPutWaitLog, kPutRetryMs);
    m_entries.push_back(Entry{});
    const int n = ++m_count;
    m_lock.unlock();
    return n;
}

bool PacketQueue::take(Entry *entry)
{
    lockWithLog(kGetWaitLog, kGetRetryMs);
    // Adopting the lock taken above releases it on every return path.
    std::lock_guard guard(m_lock, std::adopt_lock);
    // Flush markers add no bytes, so a queue holding only markers reports nothing to take until a
    // real packet arrives.
    if (m_bytes.load() <= 0 || m_entries.empty())
        return false;
    *entry = std::move(m_entries.front());
    m_entries.pop_front();
    --m_count;
    if (entry->packet)
        m_bytes -= entry->packet->size;
    return true;
}

void PacketQueue::flush()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
    m_count = 0;
    m_bytes = 0;
}

bool PacketQueue::headTimestamp(long long *pts)
{
    std::lock_guard guard(m_lock);
    for (const Entry &e : m_entries) {
        if (e.packet && e.packet->pts != AV_NOPTS_VALUE) {
            *pts = e.packet->pts;
            return true;
        }
    }
    return false;
}
