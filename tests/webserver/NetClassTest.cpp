/*
 * Tests the connection layer directly. It covers reading up to a delimiter across partial
 * receives, ending text at the capacity, reporting a full buffer, a single accept step, handing an
 * idle client's record to a newcomer when the table is full, queuing when every record is busy,
 * idle timeouts, stopping during a request, upload notifications, the timeout setting and reading
 * into a file. NetProbe runs a test's lambda on the server thread whenever a client with a record
 * is readable. It wakes the test thread through a condition variable, so the test sends its next
 * piece only after the server has counted the last receive. ServerRunner runs the server on its
 * own thread, and TestClient is the connecting peer.
 */
#include "MsgRecorder.h"
#include "ServerRunner.h"
#include "TestClient.h"
#include "support/TempHome.h"

#include "webserver/HttpFileServer.h"
#include "webserver/NetClass.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Upper bound for every wait, so a server that never answers fails the test instead of hanging it.
constexpr auto kSafetyWait = std::chrono::seconds(20);

// The connection layer with a test's handler for readable clients; counts every receive so
// that a test can send the next piece only after the server took the last one.
class NetProbe : public NetClass
{
public:
    std::function<void(NetProbe &, int)> onReadable;

    void onSocketEvent(int socket, int event) override
    {
        // Sockets with no connection record, such as the listening socket, never reach the lambda.
        if (event == kEventRead && onReadable && findConn(socket))
            onReadable(*this, socket);
    }
    void recvProgress(int socket, NetConn *record) override
    {
        // The layer's own counting runs first, then the receive is counted and waiters are woken.
        NetClass::recvProgress(socket, record);
        std::lock_guard<std::mutex> lock(mutex);
        ++receives;
        changed.notify_all();
    }
    bool waitForResults(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns false on timeout, which makes the ASSERT_TRUE around it fail.
        return changed.wait_for(lock, kSafetyWait, [&] { return results.size() >= n; });
    }
    void addResult(int n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(n);
        changed.notify_all();
    }
    bool waitForReceives(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kSafetyWait, [&] { return receives >= n; });
    }

    std::mutex mutex; // guards receives and results between the server and test threads
    std::condition_variable changed;
    int receives = 0;
    std::vector<int> results;
    std::string data;
};

} // namespace

TEST(NetClassLayer, ReadUntilFindsDelimiterSplitAcrossReceives)
{
    NetProbe server;
    server.onReadable = [](NetProbe &s, int socket) {
        char out[100];
        // One byte less than the array, leaving room for the closing 0.
        const int n = s.readUntil(socket, out, sizeof out - 1, "\r\n");
        std::lock_guard<std::mutex> lock(s.mutex);
        s.results.push_back(n);
        s.data.assign(out, n > 0 ? size_t(n) : 0);
    };
    ServerRunner runner(server);
    TestClient client(runner.port());
    client.send("abc\r");
    ASSERT_TRUE(server.waitForReceives(1));
    client.send("\ndef");
    ASSERT_TRUE(server.waitForReceives(2));
    runner.stop();
    // Only one result is recorded, so the first call waits through the second receive instead of
    // returning part of a line. The delimiter is not part of the returned text.
    ASSERT_EQ(server.results, std::vector<int>({3}));
    EXPECT_EQ(server.data, "abc");
}

TEST(NetClassLayer, ReadUntilAlwaysEndsItsTextEvenWhenItFillsTheCapacity)
{
    // Text exactly as long as the capacity, one less and one more: whatever comes back, the
    // stored bytes are followed by a 0, so no reader runs into memory that was never written.
    constexpr int kCapacity = 16;
    NetProbe server;
    server.onReadable = [](NetProbe &s, int socket) {
        for (;;) {
            char out[kCapacity + 1];
            // Filling with 'Z' makes a missing closing 0 show up as -100.
            memset(out, 'Z', sizeof out);
            const int n = s.readUntil(socket, out, kCapacity, "\n");
            if (n == -1)
                return;
            // -2 means the buffer filled with kCapacity bytes and no delimiter was found, so the 0
            // belongs right after those bytes. out has kCapacity + 1 bytes for it.
            const int stored = n == -2 ? kCapacity : n;
            s.addResult(out[stored] == 0 ? n : -100);
            if (n >= 0 && s.results.size() >= 4)
                return;
        }
    };
    ServerRunner runner(server);
    TestClient client(runner.port());
    // Lines of 15, 16 and 17 characters give 15, then 16 (an exact fit), then -2 with 16 c's
    // stored, then 1 for the last c.
    client.send(std::string(kCapacity - 1, 'a') + "\n" + std::string(kCapacity, 'b') + "\n" +
                std::string(kCapacity + 1, 'c') + "\n");
    ASSERT_TRUE(server.waitForResults(4));
    runner.stop();
    EXPECT_EQ(server.results, std::vector<int>({kCapacity - 1, kCapacity, -2, 1}));
}

TEST(NetClassLayer, ReadUntilReportsFullBufferThenTheRest)
{
    NetProbe server;
    server.onReadable = [](NetProbe &s, int socket) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // Only the first readable event is handled. The event caused by the client closing is
            // ignored.
            if (!s.results.empty())
                return; // the close that follows
        }
        const int capacity = 1000000;
        std::vector<char> out(size_t(capacity) + 1);
        std::string collected;
        int n;
        do {
            n = s.readUntil(socket, out.data(), capacity, "\r\nEND");
            if (n != -1)
                collected.append(out.data(), n == -2 ? size_t(capacity) : size_t(n));
            // True whenever n is not -2, that is, once the reading has finished or failed.
            if (n == -1 || n != -2) {
                std::lock_guard<std::mutex> lock(s.mutex);
                s.data = collected;
            }
            s.addResult(n);
        } while (n == -2);
    };
    ServerRunner runner(server);
    std::string body(2500000, 'b');
    // A letter every 999 bytes marks the position, so a chunk stored in the wrong place changes
    // the data.
    for (size_t i = 0; i < body.size(); i += 999)
        body[i] = char('a' + i % 26);
    TestClient client(runner.port());
    client.send(body + "\r\nEND");
    ASSERT_TRUE(server.waitForResults(3));
    client.close();
    runner.stop();
    // 2,500,000 bytes with a capacity of 1,000,000 give two full buffers and then 500,000 bytes
    // without the delimiter.
    EXPECT_EQ(server.results, std::vector<int>({-2, -2, 500000}));
    EXPECT_TRUE(server.data == body);
}

TEST(NetClassLayer, PollStepAcceptsAndFillsTheRecord)
{
    NetClass server;
    strcpy(server.bindAddress, "127.0.0.1");
    // Port 0 lets the system pick a free port, which listenPort then reports.
    ASSERT_EQ(server.startListen(0, "127.0.0.1"), 1);
    const int port = server.listenPort();
    ASSERT_GT(port, 0);
    EXPECT_GT(server.maxSocket.load(), 0);
    // With no client waiting, one poll step accepts nothing.
    server.pollOnce();
    EXPECT_EQ(server.busy, 0);
    TestClient client(port);
    server.pollOnce();
    EXPECT_EQ(server.busy, 1);
    int clients = 0;
    for (const NetConn &record : server.connections) {
        if (record.socket == 0 || record.kind != kConnClient)
            continue;
        ++clients;
        EXPECT_STREQ(record.address, "127.0.0.1");
        // The client's record holds the listening port, not the peer's port.
        EXPECT_EQ(record.port, port);
        EXPECT_EQ(record.pending, 0);
        // Holds when maxSocket is at least the client's socket.
        EXPECT_EQ(server.maxSocket.load(), std::max(server.maxSocket.load(), record.socket));
    }
    EXPECT_EQ(clients, 1);
    // The listening record keeps the start of its last line: the accept.
    const NetConn *listening = nullptr;
    for (const NetConn &record : server.connections)
        if (record.socket != 0 && record.kind == kConnListening)
            listening = &record;
    ASSERT_NE(listening, nullptr);
    // The listening record keeps only the first 31 characters of its last log line.
    EXPECT_EQ(strlen(listening->lastLog), 31u);
    EXPECT_NE(std::string(listening->lastLog).find("] 127.0.0.1 come in,socket: "), std::string::npos);
    char out[8];
    // Socket 9999 has no record: sending gives 0, reading up to a delimiter gives -1 and an exact
    // read gives 0.
    EXPECT_EQ(server.sendAll(9999, "x", 1), 0);
    EXPECT_EQ(server.readUntil(9999, out, sizeof out - 1, "\n"), -1);
    EXPECT_EQ(server.readExact(9999, out, 1), 0);
    server.closeAll();
    // Closing everything brings maxSocket back to 0.
    EXPECT_EQ(server.maxSocket.load(), 0);
}

TEST(NetClassLayer, AFullTableGivesUpItsLongestIdleClientForANewcomer)
{
    NetProbe server;
    server.onReadable = [](NetProbe &s, int socket) {
        char line[100];
        const int n = s.readUntil(socket, line, sizeof line - 1, "\n");
        if (n >= 0)
            s.sendAll(socket, line, n);
    };
    ServerRunner runner(server);
    std::vector<std::unique_ptr<TestClient>> clients;
    // Fifteen machines: one address alone never holds the whole table.
    for (int i = 0; i < kConnTableSize - 1; ++i)
        clients.push_back(std::make_unique<TestClient>(runner.port(), loopbackPeer(i).c_str()));
    // Served in turn: each of the fifteen has its record, and then asks nothing more.
    for (auto &client : clients) {
        client->send("ping\n");
        char reply[4];
        // MSG_WAITALL blocks until all four echoed bytes arrive, so the next client starts only
        // after this one was served.
        ASSERT_EQ(recv(client->socket(), reply, sizeof reply, MSG_WAITALL), 4);
    }
    TestClient extra(runner.port(), loopbackPeer(kConnTableSize).c_str());
    extra.send("pong\n");
    char reply[4];
    ASSERT_EQ(recv(extra.socket(), reply, sizeof reply, MSG_WAITALL), 4);
    EXPECT_EQ(std::string(reply, 4), "pong");
    // The longest-idle client, the first one served, had its record closed for the newcomer. The
    // last one served keeps its record and is still answered.
    EXPECT_EQ(clients.front()->readAll(), ""); // the first served waited longest: closed
    clients.back()->send("last\n");
    ASSERT_EQ(recv(clients.back()->socket(), reply, sizeof reply, MSG_WAITALL), 4);
}

TEST(NetClassLayer, NewcomersWaitWhileEveryRecordIsMidRequest)
{
    TempHome home;
    HttpFileServer server;
    // The root path ends in a slash.
    snprintf(server.rootPath, kTextSize, "%s/", home.path().toUtf8().constData());
    home.writeFile("x.txt", "x");
    ServerRunner runner(server);
    std::vector<std::unique_ptr<TestClient>> slow;
    for (int i = 0; i < kConnTableSize - 1; ++i) {
        slow.push_back(std::make_unique<TestClient>(runner.port(), loopbackPeer(i).c_str()));
        // The head has no closing empty line, so this record is busy with a request and cannot be
        // given up.
        slow.back()->send("GET /x.txt HTTP/1.0\r\n"); // a head that is not complete yet
    }
    TestClient waiting(runner.port(), loopbackPeer(kConnTableSize).c_str());
    waiting.send("GET /x.txt HTTP/1.0\r\n\r\n");
    // Queued, not refused: nothing comes back while every record is taken...
    pollfd fd{waiting.socket(), POLLIN, 0};
    // Waits 300 ms and sees nothing: the newcomer is queued while every record is busy.
    EXPECT_EQ(poll(&fd, 1, 300), 0);
    // ...and once one request ends, the newcomer is served.
    slow.front()->send("\r\n");
    EXPECT_EQ(parseResponse(slow.front()->readAll()).body, "x");
    EXPECT_EQ(parseResponse(waiting.readAll()).body, "x");
}

TEST(NetClassLayer, SilentClientsAreClosedAndHoldNothingUp)
{
    HttpFileServer server;
    // 300 ms, short enough that both silent clients are closed within the test.
    server.idleTimeoutMs = 300;
    ServerRunner runner(server);
    TestClient idle(runner.port());
    TestClient halfRequest(runner.port());
    halfRequest.send("GET / HTTP/1.1\r\nHost: x");
    // A partial head is closed without any reply, just like a client that sends nothing.
    EXPECT_EQ(halfRequest.readAll(), "");
    EXPECT_EQ(idle.readAll(), "");
}

namespace {

// Tells the test when a POST has begun, so that it stops the server in the middle of reading it.
class PostSignal : public HttpFileServer
{
public:
    int onPostBegin(int socket, const char *folder, const char *name, const char *ext) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // begun is set under the lock, and waiters are woken after it is released.
            begun = true;
        }
        changed.notify_all();
        // The normal handling then goes on to read the body, which never arrives in full.
        return HttpFileServer::onPostBegin(socket, folder, name, ext);
    }
    bool waitBegun()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kSafetyWait, [&] { return begun; });
    }
    std::mutex mutex; // guards begun
    std::condition_variable changed;
    bool begun = false;
};

} // namespace

TEST(NetClassLayer, StoppingIsNotHeldUpByAClientMidRequest)
{
    TempHome home;
    PostSignal server;
    snprintf(server.rootPath, kTextSize, "%s/", home.path().toUtf8().constData());
    server.idleTimeoutMs = 3600 * 1000; // only the run flag can end the read
    ServerRunner runner(server);
    TestClient client(runner.port());
    // Announces 100 bytes of body but sends only the first boundary line, so the read stays open.
    client.send("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 100\r\n\r\n--b\r\n");
    ASSERT_TRUE(server.waitBegun());
    runner.stop(); // would hang here for an hour if the read did not look at the run flag
    EXPECT_EQ(client.readAll(), "");
    // Stopping closed every socket, the client's included.
    EXPECT_EQ(server.maxSocket.load(), 0);
}

TEST(NetClassLayer, UploadCountingReportsDoneWhenRecordIsFreed)
{
    MsgRecorder messages;
    NetProbe server;
    server.notify = 1;
    server.onReadable = [](NetProbe &s, int socket) {
        // Registers a 1000-byte upload under this name before reading. Only 10 bytes ever arrive,
        // and readExact ends when the client closes.
        s.uploadStart(socket, 1000, "upload.bin");
        char out[1000];
        s.readExact(socket, out, sizeof out);
    };
    ServerRunner runner(server);
    TestClient client(runner.port());
    client.send(std::string(10, 'u'));
    ASSERT_TRUE(server.waitForReceives(1));
    client.close();
    runner.stop();
    const auto numbers = messages.numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 5);
    EXPECT_EQ(numbers.back(), 7);
    // The last message is sent when the record is freed after the close and still carries the
    // upload's name.
    EXPECT_EQ(messages.entries().back().text, "upload.bin");
}

TEST(NetClassLayer, IdleTimeOutComesFromTheSetting)
{
    struct Case
    {
        const char *value;
        int expectedMs;
    };
    // The value is read in seconds when NetClass is constructed. "0.5" gives 500 ms, while an
    // empty or non-numeric value gives the default.
    const Case cases[] = {{"", kDefaultIdleTimeoutMs}, {"5", 5000}, {"0.5", 500}, {"nonsense", kDefaultIdleTimeoutMs}};
    // The previous value is put back afterwards, so later tests see the setting they started with.
    const QByteArray previous = qgetenv("MARLOW_CLIENT_TIMEOUT");
    for (const Case &c : cases) {
        qputenv("MARLOW_CLIENT_TIMEOUT", c.value);
        NetClass server;
        EXPECT_EQ(server.idleTimeoutMs, c.expectedMs) << c.value;
    }
    qputenv("MARLOW_CLIENT_TIMEOUT", previous);
}

TEST(NetClassLayer, ReadToFileStopsAtDelimiterSplitAcrossReceives)
{
    TempHome home;
    const std::string path = home.path().toStdString() + "/part.bin";
    NetProbe server;
    server.onReadable = [path](NetProbe &s, int socket) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.results.empty())
                return;
        }
        // Writes every byte before the delimiter into the file and consumes the delimiter itself.
        const int ok = s.readToFile(socket, path.c_str(), "\r\n--edge");
        // Five zeroed bytes, so the four bytes read are followed by a 0.
        char rest[5] = {0};
        s.readExact(socket, rest, 4);
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.data = rest;
        }
        s.addResult(ok);
    };
    ServerRunner runner(server);
    TestClient client(runner.port());
    // The delimiter is split over three sends: "\r\n-", "-edg" and "e". The held-back "\r\n-" must
    // not reach the file even though it arrived with the data.
    const std::string first = std::string(1500000, 'x') + "\r\n-";
    client.send(first);
    ASSERT_TRUE(server.waitForReceives(1));
    client.send("-edg");
    ASSERT_TRUE(server.waitForReceives(2));
    client.send("e--\r\nmore");
    ASSERT_TRUE(server.waitForResults(1));
    runner.stop();
    EXPECT_EQ(server.results, std::vector<int>({1}));
    // After the delimiter, the next four bytes are the "--\r\n" that closes the boundary.
    EXPECT_EQ(server.data, "--\r\n");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == QByteArray(1500000, 'x'));
}
