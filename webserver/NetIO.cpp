// How the web server sends and receives on a connection: whole answers and files (sendfile),
// and the reads of heads, delimited parts and bodies, with the counting the window shows and
// the limits on slow clients. The table, the workers and the poll loop are NetClass.cpp.
#include "webserver/NetClass.h"

#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "webserver/CHelpers.h"
#include "webserver/FormPart.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/UniqueFd.h"
#include "webserver/UniqueFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr char kNoRecord[] = "无法在管理信息中找到对应这个socket的信息.\r\n";
constexpr char kWouldBlock[] =
    "The socket is marked as nonblocking and the requested operation would block.";
constexpr char kWriteError[] = "写入错误";
constexpr char kGaveUp[] = "client silent too long or server stopping, closed";
constexpr char kOverLimit[] = "request too slow (head deadline or body rate), closed";
// A sendfile goes on while the client takes anything at all: smaller pieces let the rate floor
// be looked at while a slow client drains one.
constexpr size_t kSendfileChunk = 256 * 1024;

// Drops the first n pending bytes of a record, keeping the rest at the buffer's start.
void consumePending(NetConn *record, int n)
{
    // Subtracting first keeps the count right even when n takes every pending byte, in which case
    // nothing is moved. memmove is needed because source and destination overlap: with 10 pending
    // and n 4, the last 6 bytes move to the start and pending becomes 6.
    record->pending -= n;
    if (record->pending > 0)
        memmove(record->buffer, record->buffer + n, size_t(record->pending));
}

} // namespace

void NetClass::countSent(int socket, NetConn *record, long count)
{
    // Every send refreshes lastActive, so a client still taking bytes is never closed as idle. The
    // first send of an answer with no floor yet starts a rate window at this moment, so overLimit
    // can then judge the answer like a body.
    record->lastActive = nowMs();
    // An answer is held to the floor a body is: a client that takes a few bytes now and then
    // must not keep its record (and worker) for as long as it likes.
    if (record->rateFloor == 0 && bodyRateFloor > 0) {
        record->rateFloor = bodyRateFloor;
        record->rateWindowStart = record->lastActive;
        record->rateWindowBytes = 0;
    }
    record->rateWindowBytes += count;
    // sendTotal 0 means no download is being counted, so sent stays put. With -1 (unknown length)
    // bytes are counted but downloadDone never fires from here; otherwise it fires once sent
    // reaches the total, before sendProgress is posted.
    if (record->sendTotal != 0) {
        record->sent += count;
        if (record->sendTotal != -1 && record->sent >= record->sendTotal)
            downloadDone(socket);
    }
    sendProgress(socket, record);
}

// Returns 1 only after handleEvent has closed the connection, so a caller getting 1 must return at
// once and not touch the socket or record again.
int NetClass::tooSlowToTake(int socket, NetConn *record)
{
    // A blocked send comes back with the few bytes the client took meanwhile, never with
    // "would block": the floor is looked at after every send, as after every receive.
    if (!overLimit(record))
        return 0;
    log(socket, kOverLimit);
    handleEvent(socket, kEventClose);
    return 1;
}

// Sends the whole buffer, counting each partial send and checking the rate floor after it. A
// record marked dropSends (a HEAD answer) reports success without sending. A 0 return always means
// the connection has already been closed here or by a helper.
int NetClass::sendAll(int socket, const char *data, long length)
{
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return 0;
    }
    if (record->dropSends)
        return 1;
    long done = 0;
    while (done < length) {
        // MSG_NOSIGNAL turns a send to a client that has gone into an EPIPE error instead of a
        // SIGPIPE for the process.
        const ssize_t result = send(socket, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (result > 0) {
            if (logSent)
                dumpSent(socket, data + done, int(result));
            countSent(socket, record, result);
            done += result;
            if (!tooSlowToTake(socket, record))
                continue;
            return 0;
        }
        if (result < 0 && errno == EINTR)
            continue;
        // A send that returned 0, or failed with anything but EAGAIN/EWOULDBLOCK, goes to
        // sendMayGoOn as a write error and closes the connection. Only a full socket may be
        // retried.
        if (sendMayGoOn(socket, record, result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            continue;
        return 0;
    }
    return 1;
}

int NetClass::sendMayGoOn(int socket, NetConn *record, bool socketFull)
{
    // A full socket is retried for as long as shouldGiveUp says the client is neither idle too
    // long nor over a limit, and the server is not stopping.
    if (socketFull) {
        log(socket, kWouldBlock);
        if (!shouldGiveUp(record))
            return 1;
        log(socket, kGaveUp);
    } else {
        log(socket, kWriteError);
    }
    handleEvent(socket, kEventClose);
    return 0;
}

int NetClass::sendFileData(int socket, const char *path)
{
    return sendFileData(socket, path, 0, -1);
}

int NetClass::sendFileData(int socket, const char *path, long long offset, long long length)
{
    // The file is opened before the record is looked up, so a missing file returns 0 without
    // logging or touching the connection.
    UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return 0;
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return 0;
    }
    if (record->dropSends)
        return 1;
    // Example: offset 100 and length 50 send bytes 100 to 149. A negative length becomes
    // LLONG_MAX, so only the end of the file stops the loops.
    off_t position = off_t(offset);
    long long left = length < 0 ? LLONG_MAX : length;
    // The kernel copies the file straight to the socket unless the sent bytes are to be dumped.
    while (!logSent && left > 0) {
        // sendfile advances position itself, so the pread fallback below resumes exactly where the
        // kernel stopped. Each call asks for at most kSendfileChunk bytes.
        const ssize_t result = sendfile(socket, file.get(), &position, size_t(std::min<long long>(left, kSendfileChunk)));
        if (result > 0) {
            left -= result;
            countSent(socket, record, result);
            if (!tooSlowToTake(socket, record))
                continue;
            return 0;
        }
        // 0 means the file ended before `left` ran out, which is the normal end when the length
        // was negative.
        if (result == 0)
            return 1;
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == ENOSYS)
            break; // not a file sendfile can read: copy it by hand
        if (sendMayGoOn(socket, record, errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return 0;
    }
    // Also the only path when logSent is on, since bytes must pass through sendAll to reach
    // dumpSent. sendAll applies dropSends, counting and the rate floor to each chunk.
    std::vector<char> chunk(kChunkSize);
    while (left > 0) {
        const ssize_t n = pread(file.get(), chunk.data(), size_t(std::min<long long>(left, kChunkSize)), position);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 at the end of the file ends the send with success.
        if (n <= 0)
            return 1;
        position += n;
        left -= n;
        if (!sendAll(socket, chunk.data(), n))
            return 0;
    }
    return 1;
}

// --- receiving ---

void NetClass::countReceived(int socket, NetConn *record, int count)
{
    // Unlike countSent, receiving never starts a rate window: the floor for a body is set
    // elsewhere, and this only adds bytes to a window already running.
    record->lastActive = nowMs();
    record->rateWindowBytes += count;
    if (record->recvTotal != 0) {
        record->received += count;
        if (record->recvTotal != -1 && record->received >= record->recvTotal)
            uploadDone(socket);
    }
    recvProgress(socket, record);
}

// recv is called without MSG_DONTWAIT, yet EAGAIN is still handled: the call is simply repeated
// until shouldGiveUp agrees. It returns -1 on orderly close, on a limit being passed, or on an
// error. It never closes the connection itself; receiveMore and readExact do that.
int NetClass::receiveSome(int socket, NetConn *record, char *into, int capacity)
{
    for (;;) {
        const ssize_t result = recv(socket, into, size_t(capacity), 0);
        if (result > 0) {
            if (logReceived)
                dumpReceived(socket, into, int(result));
            countReceived(socket, record, int(result));
            // A trickle of bytes must not keep a request alive past its limits.
            if (overLimit(record)) {
                log(socket, kOverLimit);
                return -1;
            }
            return int(result);
        }
        if (result == 0)
            return -1;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !shouldGiveUp(record))
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            log(socket, kGaveUp);
        return -1;
    }
}

// Here a full buffer returns 0, not -1, while a missing record returns -1. No limits are checked,
// since nothing waits.
int NetClass::receiveAvailable(int socket)
{
    NetConn *record = findConn(socket);
    if (!record || record->pending >= kConnBufferSize)
        return record ? 0 : -1;
    for (;;) {
        const ssize_t result = recv(socket, record->buffer + record->pending,
                                    size_t(kConnBufferSize - record->pending), MSG_DONTWAIT);
        if (result > 0) {
            if (logReceived)
                dumpReceived(socket, record->buffer + record->pending, int(result));
            record->pending += int(result);
            countReceived(socket, record, int(result));
            return int(result);
        }
        if (result == 0)
            return -1;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void NetClass::closeAnswered(int socket)
{
    NetConn *record = findConn(socket);
    if (!record)
        return;
    // Bytes still pending or already readable mean the client sent more than the answered request.
    // Closing at once with unread input would reset the connection, so it lingers instead.
    // waitReadable with 0 only looks and never blocks.
    if (record->pending > 0 || waitReadable(socket, 0) == 1)
        lingerClose(socket);
    else
        handleEvent(socket, kEventClose);
}

void NetClass::lingerClose(int socket)
{
    NetConn *record = findConn(socket);
    if (!record)
        return;
    // SHUT_WR sends the end of the answer to the client while still letting this side read what it
    // keeps sending.
    shutdown(socket, SHUT_WR);
    record->pending = 0;
    int dropped = 0;
    // Lingering ends after kLingerBytes dropped bytes, after kPollWaitMs of silence, or at end of
    // stream or an error. A client that keeps sending is therefore cut off after about 1 MiB.
    while (dropped < kLingerBytes && waitReadable(socket, kPollWaitMs) == 1) {
        const ssize_t n = recv(socket, record->buffer, kConnBufferSize, MSG_DONTWAIT);
        if (n <= 0)
            break;
        dropped += int(n);
    }
    // The connection is closed only if this thread still holds the record.
    if (findConn(socket))
        handleEvent(socket, kEventClose);
}

// A peer that closed also counts as readable. A negative waitMs would make poll wait without
// limit.
int NetClass::waitReadable(int socket, int waitMs)
{
    pollfd fd{socket, POLLIN, 0};
    const int ready = poll(&fd, 1, waitMs);
    if (ready < 0)
        return -1;
    return ready > 0 ? 1 : 0;
}

// Example: with "abc\r\nX" pending, delimiter "\r\n" and capacity 10, "abc" is stored and 5 bytes
// are consumed. "X" stays pending, out holds "abc" and 0, and the result is 3.
int NetClass::readUntil(int socket, char *out, int capacity, const char *delimiter)
{
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return -1;
    }
    const int delimiterLength = int(strlen(delimiter));
    // An empty delimiter, or one as long as the buffer, returns -1 without closing the connection.
    if (delimiterLength >= kConnBufferSize || delimiterLength == 0)
        return -1;
    int count = 0;
    auto consume = [record](int n) { consumePending(record, n); };
    auto finish = [&](int n) {
        out[n] = 0;
        return n;
    };
    for (;;) {
        const int pending = record->pending;
        if (pending >= delimiterLength) {
            const char *buffer = record->buffer;
            const int room = capacity - count;
            const auto *hit = static_cast<const char *>(
                memmem(buffer, size_t(pending), delimiter, size_t(delimiterLength)));
            if (hit) {
                const int before = int(hit - buffer);
                // Text that exactly fills `room` still succeeds. Otherwise only `room` bytes are
                // consumed: the rest of the text and the delimiter stay pending, so a following
                // call (as in readAndDiscard) continues where this one stopped.
                if (before <= room) {
                    memcpy(out + count, buffer, size_t(before));
                    count += before;
                    consume(before + delimiterLength);
                    return finish(count);
                }
                memcpy(out + count, buffer, size_t(room));
                consume(room);
                out[capacity] = 0;
                return -2;
            }
            // No delimiter: every byte but the last delimiter's length is data. The position
            // after the stored ones was looked at too, so a full out means -2.
            const int data = pending - delimiterLength;
            if (data >= room) {
                memcpy(out + count, buffer, size_t(room));
                consume(room);
                out[capacity] = 0;
                return -2;
            }
            memcpy(out + count, buffer, size_t(data));
            count += data;
            consume(data);
        }
        // receiveMore has already closed the connection when it fails, so -1 here means the
        // connection is gone.
        if (!receiveMore(socket, record))
            return -1;
    }
}

int NetClass::readExact(int socket, char *out, int n)
{
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return 0;
    }
    // Bytes beyond n stay pending for the next read. Below, once the buffer is drained,
    // receiveSome writes straight into out and is never asked for more than n - have bytes, so
    // nothing past the requested bytes is taken from the socket.
    if (record->pending >= n) {
        memcpy(out, record->buffer, size_t(n));
        record->pending -= n;
        if (record->pending > 0)
            memmove(record->buffer, record->buffer + n, size_t(record->pending));
        return 1;
    }
    int have = record->pending;
    memcpy(out, record->buffer, size_t(have));
    record->pending = 0;
    while (have < n) {
        const int received = receiveSome(socket, record, out + have, n - have);
        if (received < 0) {
            handleEvent(socket, kEventClose);
            return 0;
        }
        have += received;
    }
    return 1;
}

int NetClass::readAndDiscard(int socket, const char *delimiter)
{
    // The extra byte holds the 0 that readUntil always writes after a full out. Each -2 drains up
    // to kChunkSize bytes, and the loop repeats until the delimiter is consumed or the connection
    // is gone.
    std::vector<char> scratch(size_t(kChunkSize) + 1);
    int result;
    do {
        result = readUntil(socket, scratch.data(), kChunkSize, delimiter);
    } while (result == -2);
    return result == -1 ? 0 : 1;
}

int NetClass::readToFile(int socket, const char *path, const char *delimiter, long long *written)
{
    return readToFile(socket, path, delimiter, -1, written);
}

int NetClass::readToFile(int socket, const char *path, const char *delimiter, long offset, long long *written,
                         long long limit)
{
    if (written)
        *written = 0;
    long long taken = 0;
    // From `offset` on (the file kept up to there), or a new file when offset < 0.
    UniqueFile file;
    if (offset < 0) {
        file = UniqueFile(path, "wb");
    } else {
        const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // ftruncate cuts the file to `offset`, or pads it with zeros up to there, so what follows
        // the write is exactly the new data. If open failed, fd stays negative and the valid()
        // check below returns 0.
        if (fd >= 0 && (ftruncate(fd, offset) != 0 || lseek(fd, offset, SEEK_SET) != offset)) {
            close(fd);
            return 0;
        }
        file = UniqueFile(fd >= 0 ? fdopen(fd, "w") : nullptr);
        if (fd >= 0 && !file.valid())
            close(fd);
    }
    if (!file.valid())
        return 0;
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return 0;
    }
    const int delimiterLength = int(strlen(delimiter));
    if (delimiterLength >= kConnBufferSize || delimiterLength == 0)
        return 0;
    // The bytes readUntil would hand over in chunks go to the file straight from the receive
    // buffer: the same file, one copy fewer for every byte of an upload.
    for (;;) {
        const int pending = record->pending;
        if (pending >= delimiterLength) {
            const auto *hit = static_cast<const char *>(
                memmem(record->buffer, size_t(pending), delimiter, size_t(delimiterLength)));
            // Same rule as readUntil: the bytes before the delimiter, or all but the last
            // delimiterLength bytes when none is found yet.
            const int data = hit ? int(hit - record->buffer) : pending - delimiterLength;
            // Past the limit nothing more is written, whatever follows.
            const bool over = limit >= 0 && taken + data > limit;
            const int kept = over ? int(limit - taken) : data;
            if (kept > 0 && fwrite(record->buffer, 1, size_t(kept), file.get()) != size_t(kept))
                return 0;
            taken += kept;
            if (written)
                *written += kept;
            if (over) {
                file.close();
                return 0;
            }
            // The delimiter is consumed only when found. The function's result is then whatever
            // closing the file gives.
            consumePending(record, data + (hit ? delimiterLength : 0));
            if (hit)
                return file.close();
        }
        if (!receiveMore(socket, record))
            return 0;
    }
}

bool NetClass::receiveMore(int socket, NetConn *record)
{
    // Appends at the end of the pending bytes, into whatever room the buffer has left.
    const int received = receiveSome(socket, record, record->buffer + record->pending,
                                     kConnBufferSize - record->pending);
    if (received < 0) {
        handleEvent(socket, kEventClose);
        return false;
    }
    record->pending += received;
    return true;
}

int NetClass::readBodyToFile(int socket, const char *path, long long length)
{
    // O_EXCL makes the open fail when the path already exists, so an existing file is never
    // written over. The mode is narrowed by the process umask.
    UniqueFd file(open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid() || !readBodyToFd(socket, file.get(), length))
        return 0;
    return close(file.release()) == 0 ? 1 : 0;
}

int NetClass::readBodyToFd(int socket, int fd, long long length)
{
    NetConn *record = findConn(socket);
    if (!record) {
        log(socket, kNoRecord);
        return 0;
    }
    long long left = length;
    for (;;) {
        // Pending bytes are written first, at most `left` of them. Example: with length 10 and 14
        // pending, 10 go to the file and 4 stay pending for the next request. A length of 0
        // returns 1 without reading.
        const int take = int(left < record->pending ? left : record->pending);
        for (int done = 0; done < take;) {
            const ssize_t n = write(fd, record->buffer + done, size_t(take - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 0;
            done += int(n);
        }
        consumePending(record, take);
        left -= take;
        if (left == 0)
            return 1;
        if (!receiveMore(socket, record))
            return 0;
    }
}

long NetClass::fileSize(const char *path)
{
    // Only regular files are served; a folder or device has no size to send.
    struct stat st;
    // stat alone would succeed for a file this process cannot read. The open below makes such a
    // file report -1 as well.
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    UniqueFd probe(open(path, O_RDONLY | O_CLOEXEC));
    if (!probe.valid())
        return -1;
    return long(st.st_size);
}
