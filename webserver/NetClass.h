#pragma once

#include "webserver/NetConn.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

constexpr int kConnTableSize = 16;       // records, the listening socket included
constexpr int kChunkSize = 1000000;      // socket and file chunks
constexpr int kDumpFileSize = 600;
constexpr int kListenBacklog = 10;
constexpr int kPollWaitMs = 200;         // one poll step waits at most this long
constexpr int kDefaultIdleTimeoutMs = 30000; // a silent client is closed after this
constexpr char kIdleTimeoutSetting[] = "clientTimeout"; // seconds; MARLOW_CLIENT_TIMEOUT
constexpr int kDefaultHeadDeadlineMs = 10000; // request line and headers, from the first byte
constexpr int kDefaultBodyRateFloor = 4096;   // bytes per second a body must average...
constexpr int kDefaultRateWindowMs = 10000;   // ...over each window of this length
constexpr int kEvictIdleMs = 1000; // a client silent this long may give its record to a newcomer
// Records one client address may hold; the rest of the table stays for the others. A browser
// opens at most six connections to a server.
constexpr int kDefaultPerAddressMax = 10;
constexpr int kLingerBytes = 1 << 20; // read and dropped before closing, so the answer arrives
// One worker per client record: a client never waits for a worker, whatever the others do.
constexpr int kWorkerCount = kConnTableSize - 1;
constexpr long long kHousekeepingMs = 3600LL * 1000;

// Socket events handed to handleEvent / onSocketEvent.
constexpr int kEventAccept = 0;
constexpr int kEventRead = 1;
constexpr int kEventClose = 3;

// The bottom of the web server: the listening socket and up to 15 clients in a fixed table.
// One thread polls them and accepts; a client whose request has arrived is handed to a worker
// of a small pool (one per record), so a slow client never holds up another. Buffers received bytes per connection, reads up to a
// delimiter or an exact length, sends whole buffers, counts each connection's download or
// upload and posts notifications 2 to 7 (when `notify`). Knows nothing of HTTP.
// The table's records are taken and freed under tableMutex; a record is used only by the thread
// that holds it (the poll loop, or the worker serving it), and findConn finds only those.
class NetClass
{
public:
    NetClass();
    virtual ~NetClass();
    NetClass(const NetClass &) = delete;
    NetClass &operator=(const NetClass &) = delete;

    // --- virtual slots ---
    virtual void sendProgress(int socket, NetConn *record);  // post 3 when counting
    virtual void recvProgress(int socket, NetConn *record);  // post 6 when counting
    virtual void onSocketEvent(int socket, int event);       // nothing here
    virtual void log(int socket, const char *text);          // "[%d] %s"
    virtual void logValue(int socket, const char *label, double value); // "[%d] %s: %f\r\n"
    virtual void logPair(int socket, const char *label, const char *text); // "[%d] %s: %s\r\n"
    virtual void dumpReceived(int socket, const char *data, int length);
    virtual void dumpSent(int socket, const char *data, int length);
    virtual void logOk(int socket, const char *text);        // "[%d] ===OK: %s\r\n"
    virtual void logError(int socket, const char *text);     // "[%d] !!!Error: %s\r\n"
    // Once before the server thread listens: a place to clear what a crash left behind.
    virtual void prepareToServe();                           // nothing here
    // Now and then on the poll loop's thread (every kHousekeepingMs): sweeping old files.
    virtual void housekeeping();                             // nothing here
    // On a worker: serve the connection handed over with handOff; when it returns and the
    // connection is still open, the poll loop takes it back.
    virtual void serveConnection(int socket);                // nothing here

    // --- operations ---
    // Listens on port (0: any free port, see listenPort) of `bindAddress` (any when empty);
    // addressText is kept in the record. 1 / 0.
    int startListen(int port, const char *addressText);
    // One poll step: waits up to kPollWaitMs for a ready socket, handles each, closes idle clients.
    void pollOnce();
    void handleEvent(int socket, int event); // 0 accept, 3 close; then onSocketEvent
    int addConn(int socket, int kind);       // 1, or 0 when the table is full
    void closeConn(int socket);
    void closeAll();
    int sendAll(int socket, const char *data, long length);      // 1 / 0
    int sendFileData(int socket, const char *path);              // 1 / 0 (sendfile when it can)
    // `length` bytes of the file from `offset` on (length < 0: to its end). 1 / 0.
    int sendFileData(int socket, const char *path, long long offset, long long length);
    // Count stored (delimiter found, consumed, not stored) / -2 out full / -1 connection gone.
    // `out` holds capacity + 1 bytes: the stored bytes are always followed by a 0.
    int readUntil(int socket, char *out, int capacity, const char *delimiter);
    // Takes what has arrived without waiting: bytes received, 0 none, -1 connection gone.
    int receiveAvailable(int socket);
    // Closes after an answer: stops sending, drops what the client still sends (so that the
    // close does not reset the connection before the answer is read), then closes.
    void lingerClose(int socket);
    // Closes after a whole answer: at once when the client sent nothing more, else lingering.
    void closeAnswered(int socket);
    int readExact(int socket, char *out, int n);                 // 1 / 0
    int readAndDiscard(int socket, const char *delimiter);       // 1 / 0
    // written (when given): the bytes the file got.
    int readToFile(int socket, const char *path, const char *delimiter, long long *written = nullptr); // 1 / 0
    // The same into an existing file from `offset` on (created when missing); offset < 0: anew.
    // limit >= 0: the file takes at most that many bytes; more before the delimiter fails (0).
    int readToFile(int socket, const char *path, const char *delimiter, long offset, long long *written,
                   long long limit = -1);
    // A body of exactly `length` bytes into a new file (not there before), written straight from
    // the receive buffer. 1 / 0; a body that breaks off closes the connection.
    int readBodyToFile(int socket, const char *path, long long length);
    int readBodyToFd(int socket, int fd, long long length); // the same into an open file
    long fileSize(const char *path);                             // bytes, -1 when unreadable
    void downloadStart(int socket, long total, const char *name);
    void downloadDone(int socket);
    void uploadStart(int socket, long total, const char *name);
    void uploadDone(int socket);
    void freeFormParts(int socket);

    NetConn *findConn(int socket); // this thread's record of the socket; null when none
    // Gives the record to a free worker, which runs serveConnection. Poll loop only.
    void handOff(int socket);
    // Ends every worker after its current request (stopping makes every wait give up).
    void stopWorkers();
    int busyWorkers(); // workers serving a connection now
    int listenPort();              // the port the listening socket is bound to, 0 when none

    // --- fields ---
    int notify;
    NetConn connections[kConnTableSize];
    std::atomic<int> maxSocket{0}; // written under tableMutex, read by the poll thread without it
    unsigned char busy;
    int logInfo;
    int logReceived;
    int logSent;
    int logOkSwitch; // the switch of logOk (the operation keeps the name)
    int logErrors;
    char dumpFile[kDumpFileSize];

    char bindAddress[kConnAddressSize]; // dotted IPv4 to bind; empty = any address
    int idleTimeoutMs;                  // from the setting clientTimeout, default 30 s
    int headDeadlineMs;                 // kDefaultHeadDeadlineMs; tests shorten these three
    int bodyRateFloor;                  // kDefaultBodyRateFloor; answers are held to it too
    int perAddressMax;                  // kDefaultPerAddressMax
    int rateWindowMs;                   // kDefaultRateWindowMs
    // While the server thread runs: its run flag. A blocked read or send gives up within one
    // poll wait once it reads 0, so switching off is never held up by a client. Null: never.
    const std::atomic<int> *runFlag;
    std::atomic<int> stopping; // closeAll is ending the workers: every wait gives up

protected:
    struct TransferSide;
    static const TransferSide kDownload, kUpload;
    void transferStart(int socket, const TransferSide &side, long total, const char *name);
    int transferDone(int socket, const TransferSide &side);

    struct Worker
    {
        std::thread thread;
        std::condition_variable wake;
        int socket = 0; // the connection to serve; 0: idle
        bool quit = false;
    };
    std::mutex tableMutex;  // the records' socket and worker fields, maxSocket, the workers
    Worker workers[kWorkerCount];
    long long lastHousekeeping = 0;
    int wakeFd;             // eventfd: a worker gave a connection back, the poll loop looks again
    void workerLoop(int index);
    void wakePoller();
    void writeLog(int socket, const char *line);
    int receiveSome(int socket, NetConn *record, char *into, int capacity); // >0, or -1 gone
    // After a send that took nothing: 1 to send again (the socket was only full and the client
    // has not been silent too long); 0 when the connection has been closed.
    int sendMayGoOn(int socket, NetConn *record, bool socketFull);
    // Appends what arrives to the record's pending bytes; false (connection closed) when gone.
    bool receiveMore(int socket, NetConn *record);
    void countReceived(int socket, NetConn *record, int count);
    void countSent(int socket, NetConn *record, long count);
    int tooSlowToTake(int socket, NetConn *record); // over the floor: closed, 1; else 0
    int waitReadable(int socket, int waitMs); // 1 readable, 0 time-out, -1 error
    int shouldGiveUp(NetConn *record);        // idle too long, over a limit, or stopping
    int overLimit(NetConn *record);           // the head's deadline passed or the body too slow
    void acceptClient(int listenSocket);
    void closeIdleClients();
    int hasRoomForClient();                   // a free record, or one that may be taken back
    // The client to give up for a newcomer (of that address only, when given): one idle for
    // kEvictIdleMs that has not begun a request, a kept connection before a fresh one, the
    // longest idle first. Null when there is none.
    NetConn *evictableClient(const char *address = nullptr);
    int evictFor(const char *address);        // closes evictableClient (address); 1 / 0 none
    int recordsHeldBy(const char *address);   // client records of that address
};
