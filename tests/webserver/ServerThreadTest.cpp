/*
 * Drives runServerThread through ThreadRun and checks how the thread picks a port, gives up
 * without a network and clears stale uploads. The evidence is the messages a MsgRecorder collects
 * and the files and sockets left behind. takePort holds ports open so the thread must skip them,
 * while freePort only names a port that is free at that moment. WifiSetting points the interface
 * setting at loopback or at a name with no interface. Tests that talk to the server first wait for
 * the listening message, and leaving a ThreadRun scope stops and joins the thread before results
 * are read.
 */
#include "MsgRecorder.h"
#include "TestClient.h"
#include "support/TempHome.h"

#include "platform/Reachability.h"
#include "webserver/HttpFileServer.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/ServerThread.h"
#include "webserver/UniqueFd.h"

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr char kWifiVariable[] = "MARLOW_WIFI_INTERFACE";

// A loopback listener that holds a port taken for the test.
UniqueFd takePort(int *port)
{
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname below reads the chosen number back into address.
    bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address);
    // Listening keeps the port bound for as long as the returned descriptor lives, so a server
    // binding the same number fails.
    listen(fd.get(), 1);
    socklen_t length = sizeof address;
    getsockname(fd.get(), reinterpret_cast<sockaddr *>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int freePort()
{
    int port = 0;
    // The holder returned here is destroyed at the end of this statement, so the port is released:
    // free now, but reserved by nobody.
    takePort(&port);
    return port;
}

// Runs the server thread body and always stops and joins it.
class ThreadRun
{
public:
    // The lambda copies options, so the caller's struct may go away. m_run is passed by reference
    // and must outlive the thread, which stop makes sure of by joining.
    ThreadRun(NetClass &server, const ServerThreadOptions &options)
        : m_thread([&server, options, this] { runServerThread(server, m_run, options); })
    {
    }
    ~ThreadRun() { stop(); }
    void stop()
    {
        m_run.store(0);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Declared before m_thread, so it is constructed before the thread that reads it starts; stop
    // stores 0 into it before joining.
    std::atomic<int> m_run{0}; // the delegate's run flag
    std::thread m_thread;
};

bool waitFor(MsgRecorder &messages, int msg)
{
    // At most 2000 polls 10 ms apart, about 20 seconds, before giving up.
    for (int i = 0; i < 2000 && messages.count(msg) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return messages.count(msg) > 0;
}

// Sets the Wi-Fi interface setting for one test.
class WifiSetting
{
public:
    // Saves the old value before overwriting it and the destructor writes it back, so nested
    // settings unwind in reverse order.
    explicit WifiSetting(const char *name) : m_previous(qgetenv(kWifiVariable)) { qputenv(kWifiVariable, name); }
    ~WifiSetting() { qputenv(kWifiVariable, m_previous); }

private:
    QByteArray m_previous;
};

} // namespace

TEST(ServerThread, SkipsTakenPortsAndAnnouncesTheAddressLine)
{
    WifiSetting wifi("lo");
    MsgRecorder messages;
    int first = 0, second = 0;
    // first and second stay held by these descriptors for the whole test, so of the three ports
    // only third can be bound.
    UniqueFd takenFirst = takePort(&first);
    UniqueFd takenSecond = takePort(&second);
    const int third = freePort();
    HttpFileServer server;
    strcpy(server.bindAddress, "127.0.0.1");
    ServerThreadOptions options;
    options.ports = {first, second, third};
    {
        ThreadRun run(server, options);
        ASSERT_TRUE(waitFor(messages, kMsgListening));
        EXPECT_EQ(server.listenPort(), third);
        TestClient client(third);
        EXPECT_TRUE(client.connected());
        client.send("GET /missing.txt HTTP/1.0\r\n\r\n");
        EXPECT_EQ(parseResponse(client.readAll()).status, 404);
    }
    const auto entries = messages.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().msg, kMsgListening);
    EXPECT_EQ(entries.front().text, "Http://127.0.0.1:" + std::to_string(third));
    EXPECT_EQ(entries.back().msg, kMsgStopped);
    // maxSocket back at 0 shows every socket the thread opened was closed on the way out.
    EXPECT_EQ(server.maxSocket.load(), 0);
}

TEST(ServerThread, NoWifiPostsFifteenAndEnds)
{
    WifiSetting wifi("marlow-none0");
    MsgRecorder messages;
    HttpFileServer server;
    ServerThreadOptions options;
    options.ports = {freePort()};
    // Three interface checks 1 ms apart keep the failing case short.
    options.wifiChecks = 3;
    options.wifiCheckIntervalMs = 1;
    { ThreadRun run(server, options); }
    // Neither a listening nor a stopped message: the no-network one is the only one posted.
    EXPECT_EQ(messages.numbers(), std::vector<int>({kMsgNoNetwork}));
    EXPECT_EQ(server.maxSocket.load(), 0);
}

TEST(ServerThread, NoFreePortPostsFifteen)
{
    WifiSetting wifi("lo");
    MsgRecorder messages;
    int taken = 0;
    UniqueFd holder = takePort(&taken);
    HttpFileServer server;
    strcpy(server.bindAddress, "127.0.0.1");
    ServerThreadOptions options;
    options.ports = {taken};
    { ThreadRun run(server, options); }
    EXPECT_EQ(messages.numbers(), std::vector<int>({kMsgNoNetwork}));
}

TEST(ServerThread, LoopbackCountsAsWifiWhenConfigured)
{
    WifiSetting wifi("lo");
    EXPECT_EQ(Reachability::wifiInterface(), "lo");
    EXPECT_EQ(Reachability::localWifiStatus(), Reachability::kReachableViaWiFi);
    char address[32];
    EXPECT_EQ(getLocalAddress(address, sizeof address), 1);
    EXPECT_STREQ(address, "127.0.0.1");
    WifiSetting none("marlow-none0");
    EXPECT_EQ(Reachability::localWifiStatus(), Reachability::kNotReachable);
}

TEST(ServerThread, NotificationsWithoutSinkAreDropped)
{
    ASSERT_EQ(serverMsgSink(), nullptr);
    // No sink is installed yet, so both posts are dropped; the strdup'd text is to be freed by the
    // drop, not leaked.
    postServerMsg(kMsgFileDeleted, strdup("freed, not leaked"));
    postServerMsg(kMsgStopped, nullptr);
    // Constructing the recorder is what makes the next post land, as the single recorded entry
    // shows.
    MsgRecorder messages;
    postServerMsg(kMsgFileDeleted, strdup("kept"));
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_EQ(messages.entries().front().text, "kept");
}

TEST(ServerThread, UploadsAKilledServerLeftHalfWayAreClearedBeforeListening)
{
    WifiSetting wifi("lo");
    TempHome home;
    MsgRecorder messages;
    // Names in the server's own leftover-upload pattern, one at the root and one two folders down.
    const QString leftovers[] = {"/.marlow-upload-4242-0", "/docs/deep/.marlow-upload-4242-7"};
    for (const QString &name : leftovers)
        home.writeFile("root" + name, "half");
    home.writeFile("root/docs/kept.txt", "kept");
    home.writeFile("root/docs/.marlow-uploads are mine.txt", "a name of the user's"); // not ours
    HttpFileServer server;
    snprintf(server.rootPath, kTextSize, "%s/root/", home.path().toUtf8().constData());
    strcpy(server.bindAddress, "127.0.0.1");
    ServerThreadOptions options;
    options.ports = {freePort()};
    {
        ThreadRun run(server, options);
        // Reaching the listening message is enough: the leftovers must already be gone by then.
        ASSERT_TRUE(waitFor(messages, kMsgListening));
    }
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(home.path() + "/root" + name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(home.path() + "/root/docs/kept.txt"));
    EXPECT_TRUE(QFile::exists(home.path() + "/root/docs/.marlow-uploads are mine.txt"));
}
