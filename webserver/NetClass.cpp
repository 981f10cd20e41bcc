// Long on purpose: the connection table, its workers and the poll loop share one lock and the
// records under it; sending and receiving are NetIO.cpp.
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

constexpr char kClearAll[] = "clear all";
constexpr char kCreateFailed[] = "Create socket not ok.\r\n";
constexpr char kCreateOk[] = "Create socket ok.\r\n";
constexpr char kBindError[] = "bind error!\r\n";
constexpr char kBindOk[] = "bind ok!\r\n";
constexpr char kErrMsg[] = "err msg";
constexpr char kListenError[] = "listen error!";
constexpr char kListenOk[] = "listen ok!\r\n";
constexpr char kWaitAt[] = "wait at,IP:%s:%d\r\n";
constexpr char kSelectError[] = "select error!\r\n";
constexpr char kSeparator[] = "------------------------\r\n";
constexpr char kComeIn[] = "%s come in,socket: %d!\r\n";
constexpr char kHaveClosed[] = "have closed";
constexpr char kTableFull[] = "no free connection record, closed at once";
constexpr char kOverLimit[] = "request too slow (head deadline or body rate), closed";
constexpr char kEvicted[] = "table full: closed the longest idle client";
constexpr char kAddressFull[] = "this address holds its share of the records, closed at once";
constexpr char kLogLine[] = "[%d] %s";
constexpr char kLogValueLine[] = "[%d] %s: %f\r\n";
constexpr char kLogPairLine[] = "[%d] %s: %s\r\n";
constexpr char kLogOkLine[] = "[%d] ===OK: %s\r\n";
constexpr char kLogErrorLine[] = "[%d] !!!Error: %s\r\n";
constexpr int kDumpLogMax = 2000; // bytes of a dumped chunk that reach the log

// 0 on the poll loop's thread (and any other), n on worker n: whose records findConn sees.
thread_local int currentWorker = 0;
std::atomic<long long> transferCounter{0};

std::string formatLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        vsnprintf(line.data(), size_t(n) + 1, format, args);
    va_end(args);
    return line;
}

NetConn *snapshot(const NetConn *record)
{
    auto *copy = static_cast<NetConn *>(malloc(sizeof(NetConn)));
    if (copy)
        memcpy(copy, record, sizeof(NetConn));
    return copy; // a notification without its snapshot rather than none
}

void setTimeouts(int socket)
{
    // A blocked read or send comes back every poll wait to look at the run flag and idle time.
    timeval wait{kPollWaitMs / 1000, (kPollWaitMs % 1000) * 1000};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // An answer's header and body go out as they are written: on a kept connection Nagle's
    // wait for the peer's delayed acknowledgement would cost 40 ms a request.
    const int noDelay = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

void freeRecordBuffers(NetConn &record)
{
    free(record.buffer);
    free(record.name);
    record.buffer = nullptr;
    record.name = nullptr;
}

} // namespace

NetClass::NetClass()
{
    signal(SIGPIPE, SIG_IGN);
    notify = 0;
    memset(connections, 0, sizeof connections);
    maxSocket = 0;
    busy = 0;
    logInfo = 1;
    logReceived = 1;
    logSent = 1;
    logOkSwitch = 1;
    logErrors = 1;
    memset(dumpFile, 0, sizeof dumpFile);
    memset(bindAddress, 0, sizeof bindAddress);
    bool ok = false;
    const double seconds = Settings::value(kIdleTimeoutSetting).toDouble(&ok);
    idleTimeoutMs = ok && seconds > 0 ? int(seconds * 1000) : kDefaultIdleTimeoutMs;
    headDeadlineMs = kDefaultHeadDeadlineMs;
    bodyRateFloor = kDefaultBodyRateFloor;
    rateWindowMs = kDefaultRateWindowMs;
    perAddressMax = kDefaultPerAddressMax;
    runFlag = nullptr;
    stopping.store(0);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NetClass::~NetClass()
{
    closeAll();
    if (wakeFd >= 0)
        close(wakeFd);
}

// --- logging ---

void NetClass::writeLog(int socket, const char *line)
{
    systemLog(QString::fromUtf8(line).trimmed());
    if (NetConn *record = findConn(socket))
        copyText(record->lastLog, kConnLastLogSize, line);
}

void NetClass::log(int socket, const char *text)
{
    if (!logInfo)
        return;
    writeLog(socket, formatLine(kLogLine, socket, text).c_str());
}

void NetClass::logValue(int socket, const char *label, double value)
{
    if (!logInfo)
        return;
    writeLog(socket, formatLine(kLogValueLine, socket, label, value).c_str());
}

void NetClass::logPair(int socket, const char *label, const char *text)
{
    if (!logInfo)
        return;
    writeLog(socket, formatLine(kLogPairLine, socket, label, text).c_str());
}

void NetClass::dumpReceived(int socket, const char *data, int length)
{
    if (!logReceived)
        return;
    if (dumpFile[0]) {
        UniqueFile file(dumpFile, "ab");
        if (file.valid())
            fwrite(data, 1, size_t(length), file.get());
    }
    systemLog(QString::fromUtf8(data, length < kDumpLogMax ? length : kDumpLogMax));
    (void)socket;
}

void NetClass::dumpSent(int socket, const char *data, int length)
{
    if (!logSent)
        return;
    systemLog(QString::fromUtf8(data, length < kDumpLogMax ? length : kDumpLogMax));
    (void)socket;
}

void NetClass::logOk(int socket, const char *text)
{
    if (!logOkSwitch)
        return;
    writeLog(socket, formatLine(kLogOkLine, socket, text).c_str());
}

void NetClass::logError(int socket, const char *text)
{
    if (!logErrors)
        return;
    systemLog(QString::fromUtf8(text));
    if (NetConn *record = findConn(socket))
        copyText(record->lastLog, kConnLastLogSize, formatLine(kLogErrorLine, socket, text).c_str());
}

// --- progress ---

void NetClass::sendProgress(int socket, NetConn *record)
{
    (void)socket;
    if (notify && record && record->sendTotal != 0)
        postServerMsg(kMsgDownloadProgress, snapshot(record));
}

void NetClass::recvProgress(int socket, NetConn *record)
{
    (void)socket;
    if (notify && record && record->recvTotal != 0)
        postServerMsg(kMsgUploadProgress, snapshot(record));
}

void NetClass::prepareToServe() {}

void NetClass::housekeeping() {}

void NetClass::serveConnection(int socket)
{
    (void)socket;
}

void NetClass::onSocketEvent(int socket, int event)
{
    (void)socket;
    (void)event;
}

// --- the table ---

NetConn *NetClass::findConn(int socket)
{
    if (socket <= 0)
        return nullptr;
    // A socket number closed by one thread may already belong to a newer client of another:
    // each thread sees only the records it holds.
    std::lock_guard<std::mutex> lock(tableMutex);
    for (NetConn &record : connections) {
        if (record.socket == socket && record.worker == currentWorker)
            return &record;
    }
    return nullptr;
}

int NetClass::addConn(int socket, int kind)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    for (NetConn &record : connections) {
        if (record.socket != 0)
            continue;
        freeRecordBuffers(record);
        memset(&record, 0, sizeof record);
        // Only the first `pending` bytes are ever read, so the megabyte need not be cleared.
        record.buffer = static_cast<char *>(malloc(kConnBufferSize));
        record.name = static_cast<char *>(calloc(kConnNameSize, 1));
        if (!record.buffer || !record.name) {
            freeRecordBuffers(record);
            return 0;
        }
        record.socket = socket;
        record.kind = kind;
        record.lastActive = nowMs();
        if (socket > maxSocket)
            maxSocket = socket;
        return 1;
    }
    return 0;
}

void NetClass::closeConn(int socket)
{
    NetConn *record = findConn(socket);
    if (record) {
        // The notifications wait for the main thread: never under the table's lock.
        freeFormParts(socket);
        if (record->sendTotal != 0)
            downloadDone(socket);
        if (record->recvTotal != 0)
            uploadDone(socket);
    }
    std::lock_guard<std::mutex> lock(tableMutex);
    if (record) {
        UniqueFd closing(record->socket);
        freeRecordBuffers(*record);
        memset(record, 0, sizeof *record);
    }
    maxSocket = 0;
    for (const NetConn &entry : connections) {
        if (entry.socket > maxSocket)
            maxSocket = entry.socket;
    }
}

// --- the workers ---

void NetClass::handOff(int socket)
{
    std::unique_lock<std::mutex> lock(tableMutex);
    NetConn *record = nullptr;
    for (NetConn &entry : connections) {
        if (entry.socket == socket && entry.worker == currentWorker)
            record = &entry;
    }
    if (!record)
        return;
    for (int i = 0; i < kWorkerCount; ++i) {
        Worker &worker = workers[i];
        if (worker.socket != 0)
            continue;
        record->worker = i + 1;
        worker.socket = socket;
        if (!worker.thread.joinable())
            worker.thread = std::thread(&NetClass::workerLoop, this, i);
        else
            worker.wake.notify_one();
        return;
    }
    // Never more clients than workers; should it happen, the request is served here.
    lock.unlock();
    serveConnection(socket);
}

void NetClass::workerLoop(int index)
{
    currentWorker = index + 1;
    Worker &worker = workers[index];
    std::unique_lock<std::mutex> lock(tableMutex);
    for (;;) {
        worker.wake.wait(lock, [&worker] { return worker.socket != 0 || worker.quit; });
        const int socket = worker.socket;
        if (socket == 0)
            return;
        lock.unlock();
        serveConnection(socket);
        lock.lock();
        for (NetConn &record : connections) {
            if (record.socket == socket && record.worker == index + 1)
                record.worker = 0; // still open: the poll loop waits for its next request
        }
        worker.socket = 0;
        wakePoller();
        if (worker.quit)
            return;
    }
}

void NetClass::wakePoller()
{
    const uint64_t one = 1;
    if (wakeFd >= 0)
        (void)!write(wakeFd, &one, sizeof one);
}

void NetClass::stopWorkers()
{
    stopping.store(1);
    for (Worker &worker : workers) {
        {
            std::lock_guard<std::mutex> lock(tableMutex);
            worker.quit = true;
        }
        worker.wake.notify_one();
        if (worker.thread.joinable())
            worker.thread.join();
        std::lock_guard<std::mutex> lock(tableMutex);
        worker.quit = false;
        worker.socket = 0;
    }
    stopping.store(0);
}

int NetClass::busyWorkers()
{
    std::lock_guard<std::mutex> lock(tableMutex);
    int busyCount = 0;
    for (const Worker &worker : workers)
        busyCount += worker.socket != 0 ? 1 : 0;
    return busyCount;
}

void NetClass::closeAll()
{
    stopWorkers();
    std::lock_guard<std::mutex> lock(tableMutex);
    for (NetConn &record : connections) {
        for (FormPart *&part : record.parts) {
            if (part) {
                free(part->data);
                free(part);
                part = nullptr;
            }
        }
        UniqueFd closing(record.socket != 0 ? record.socket : -1);
        freeRecordBuffers(record);
        memset(&record, 0, sizeof record);
    }
    maxSocket = 0;
    log(0, kClearAll);
}

void NetClass::freeFormParts(int socket)
{
    NetConn *record = findConn(socket);
    if (!record)
        return;
    for (FormPart *&part : record->parts) {
        if (!part)
            continue;
        free(part->data);
        free(part);
        part = nullptr;
    }
}

int NetClass::listenPort()
{
    std::lock_guard<std::mutex> lock(tableMutex);
    for (const NetConn &record : connections) {
        if (record.socket == 0 || record.kind != kConnListening)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(record.socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            return ntohs(address.sin_port);
    }
    return 0;
}

// --- listening and polling ---

int NetClass::startListen(int port, const char *addressText)
{
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) {
        log(0, kCreateFailed);
        return 0;
    }
    log(0, kCreateOk);
    const int reuse = 1;
    setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bindAddress[0] && inet_pton(AF_INET, bindAddress, &address.sin_addr) != 1) {
        log(0, kBindError);
        logPair(0, kErrMsg, bindAddress);
        return 0;
    }
    if (bind(listener.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        log(0, kBindError);
        logPair(0, kErrMsg, strerror(errno));
        return 0;
    }
    log(0, kBindOk);
    if (listen(listener.get(), kListenBacklog) != 0 || !addConn(listener.get(), kConnListening)) {
        log(0, kListenError);
        return 0;
    }
    const int socketNumber = listener.release();
    NetConn *record = findConn(socketNumber);
    copyText(record->address, kConnAddressSize, addressText);
    record->port = port;
    log(socketNumber, kListenOk);
    log(socketNumber, formatLine(kWaitAt, record->address, port != 0 ? port : listenPort()).c_str());
    return 1;
}

void NetClass::pollOnce()
{
    if (maxSocket < 1)
        return;
    pollfd fds[kConnTableSize + 1];
    int sockets[kConnTableSize + 1];
    int count = 0;
    // With every record taken by a client in the middle of a request, newcomers wait in the
    // listen queue until one ends, instead of being accepted only to be closed.
    const int room = hasRoomForClient();
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        for (const NetConn &record : connections) {
            if (record.socket == 0 || record.worker != 0 || (record.kind == kConnListening && !room))
                continue;
            fds[count] = pollfd{record.socket, POLLIN, 0};
            sockets[count] = record.socket;
            ++count;
        }
    }
    if (wakeFd >= 0) {
        fds[count] = pollfd{wakeFd, POLLIN, 0};
        sockets[count] = -1;
        ++count;
    }
    // Waits instead of spinning: an idle server sleeps here, and the run flag is looked at
    // again within one wait. A worker that gives a connection back wakes it at once.
    const int ready = poll(fds, nfds_t(count), kPollWaitMs);
    if (ready < 0) {
        if (errno != EINTR)
            log(0, kSelectError);
        return;
    }
    if (ready == 0) {
        busy = 0;
        closeIdleClients();
        return;
    }
    busy = 1;
    for (int i = 0; i < count; ++i) {
        if (!fds[i].revents)
            continue;
        if (sockets[i] < 0) {
            uint64_t drained = 0;
            (void)!read(wakeFd, &drained, sizeof drained);
            continue;
        }
        NetConn *record = findConn(sockets[i]);
        if (!record)
            continue; // closed by an earlier event of this step
        handleEvent(sockets[i], record->kind == kConnListening ? kEventAccept : kEventRead);
    }
    closeIdleClients();
}

void NetClass::closeIdleClients()
{
    const long long now = nowMs();
    if (lastHousekeeping == 0)
        lastHousekeeping = now;
    if (now - lastHousekeeping >= kHousekeepingMs) {
        lastHousekeeping = now;
        housekeeping();
    }
    int over[kConnTableSize];
    int idle[kConnTableSize];
    int overCount = 0;
    int idleCount = 0;
    {
        // Only the records the poll loop holds: a worker keeps its own to its limits.
        std::lock_guard<std::mutex> lock(tableMutex);
        for (NetConn &record : connections) {
            if (record.socket == 0 || record.kind != kConnClient || record.worker != 0)
                continue;
            if (overLimit(&record))
                over[overCount++] = record.socket;
            else if (now - record.lastActive >= idleTimeoutMs)
                idle[idleCount++] = record.socket;
        }
    }
    for (int i = 0; i < overCount; ++i) {
        log(over[i], kOverLimit);
        handleEvent(over[i], kEventClose);
    }
    for (int i = 0; i < idleCount; ++i)
        handleEvent(idle[i], kEventClose);
}

NetConn *NetClass::evictableClient(const char *address)
{
    // One just accepted has had no time to ask: swapping it for the next newcomer gains nothing.
    const long long now = nowMs();
    NetConn *chosen = nullptr;
    std::lock_guard<std::mutex> lock(tableMutex);
    for (NetConn &record : connections) {
        if (record.socket == 0 || record.kind != kConnClient || record.worker != 0 ||
            record.requestStart != 0 || record.pending != 0 || now - record.lastActive < kEvictIdleMs ||
            (address && strcmp(record.address, address) != 0) || waitReadable(record.socket, 0) != 0)
            continue; // it has begun to ask, even if we have not read it yet
        // A kept connection has had its answers; a fresh one may still be about to ask.
        const bool kept = record.served > 0;
        const bool chosenKept = chosen && chosen->served > 0;
        if (!chosen || (kept && !chosenKept) || (kept == chosenKept && record.lastActive < chosen->lastActive))
            chosen = &record;
    }
    return chosen;
}

int NetClass::evictFor(const char *address)
{
    NetConn *idle = evictableClient(address);
    if (!idle)
        return 0;
    log(idle->socket, kEvicted);
    handleEvent(idle->socket, kEventClose);
    return 1;
}

int NetClass::recordsHeldBy(const char *address)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    int held = 0;
    for (const NetConn &record : connections)
        held += record.socket != 0 && record.kind == kConnClient && strcmp(record.address, address) == 0 ? 1 : 0;
    return held;
}

int NetClass::hasRoomForClient()
{
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        for (const NetConn &record : connections) {
            if (record.socket == 0)
                return 1;
        }
    }
    return evictableClient() ? 1 : 0;
}

void NetClass::handleEvent(int socket, int event)
{
    if (event == kEventAccept) {
        acceptClient(socket);
    } else if (event == kEventClose) {
        NetConn *record = findConn(socket);
        logPair(socket, kHaveClosed, record ? record->address : "");
        closeConn(socket);
    }
    onSocketEvent(socket, event);
}

void NetClass::acceptClient(int listenSocket)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    UniqueFd client(accept4(listenSocket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC));
    if (!client.valid())
        return;
    char peerText[kConnAddressSize] = "";
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    // One address holds at most its share, whatever it opens: slow or silent connections of
    // one client never keep another out. Its own idle ones make way first.
    if (recordsHeldBy(peerText) >= perAddressMax && !evictFor(peerText)) {
        log(listenSocket, kAddressFull);
        return;
    }
    // A full table gives up the client that has waited longest without asking anything.
    if (!addConn(client.get(), kConnClient) && (!evictFor(nullptr) || !addConn(client.get(), kConnClient))) {
        // Beyond the table nothing would ever be read or answered: close it at once.
        log(listenSocket, kTableFull);
        return;
    }
    setTimeouts(client.get());
    const int socketNumber = client.release();
    NetConn *record = findConn(socketNumber);
    copyText(record->address, kConnAddressSize, peerText);
    sockaddr_in local{};
    length = sizeof local;
    if (getsockname(socketNumber, reinterpret_cast<sockaddr *>(&local), &length) == 0)
        record->port = ntohs(local.sin_port);
    log(listenSocket, kSeparator);
    log(listenSocket, formatLine(kComeIn, record->address, socketNumber).c_str());
}

int NetClass::overLimit(NetConn *record)
{
    const long long now = nowMs();
    if (record->headDeadline != 0 && now >= record->headDeadline)
        return 1;
    if (record->rateFloor > 0 && now - record->rateWindowStart >= rateWindowMs) {
        // Over the time the window really lasted: a send that blocked for seconds while the
        // client took a trickle comes back late, with all of it.
        const long long needed = (long long)record->rateFloor * (now - record->rateWindowStart) / 1000;
        if (record->rateWindowBytes < needed)
            return 1;
        record->rateWindowStart = now;
        record->rateWindowBytes = 0;
    }
    return 0;
}

int NetClass::shouldGiveUp(NetConn *record)
{
    if ((runFlag && runFlag->load() == 0) || stopping.load() != 0)
        return 1;
    if (overLimit(record))
        return 1;
    return nowMs() - record->lastActive >= idleTimeoutMs ? 1 : 0;
}

// --- transfers ---

// A transfer's two counters on the record: what it will carry and what it has carried.
struct NetClass::TransferSide
{
    long NetConn::*total;
    long NetConn::*done;
    int startMsg;
    int doneMsg;
};

const NetClass::TransferSide NetClass::kDownload{&NetConn::sendTotal, &NetConn::sent, kMsgDownloadStart,
                                                 kMsgDownloadDone};
const NetClass::TransferSide NetClass::kUpload{&NetConn::recvTotal, &NetConn::received, kMsgUploadStart,
                                               kMsgUploadDone};

void NetClass::transferStart(int socket, const TransferSide &side, long total, const char *name)
{
    NetConn *record = findConn(socket);
    if (!record)
        return;
    record->*side.total = total;
    record->*side.done = 0;
    record->transfer = ++transferCounter;
    copyText(record->name, kConnNameSize, name);
    if (notify)
        postServerMsg(side.startMsg, snapshot(record));
}

// 1 when the record was there and said so.
int NetClass::transferDone(int socket, const TransferSide &side)
{
    NetConn *record = findConn(socket);
    if (!record)
        return 0;
    record->*side.total = 0;
    record->*side.done = 0;
    if (notify)
        postServerMsg(side.doneMsg, snapshot(record));
    return 1;
}

void NetClass::downloadStart(int socket, long total, const char *name)
{
    transferStart(socket, kDownload, total, name);
}

void NetClass::downloadDone(int socket)
{
    transferDone(socket, kDownload);
    // Then always one without a record, as the window expects after every download.
    if (notify)
        postServerMsg(kMsgDownloadDone, nullptr);
}

void NetClass::uploadStart(int socket, long total, const char *name)
{
    transferStart(socket, kUpload, total, name);
}

void NetClass::uploadDone(int socket)
{
    transferDone(socket, kUpload);
}
