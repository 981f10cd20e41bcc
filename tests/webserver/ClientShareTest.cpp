// One client cannot hold the server: each address holds at most its share of the connection
// records, kept connections make way before fresh ones, and an answer is held to the same rate
// floor as a body. 127.0.0.1 and 127.0.0.2 are two machines here (both loopback).
#include "WebServerFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using ClientShare = WebServerFixture;

namespace {

constexpr char kOne[] = "127.0.0.1";
constexpr char kOther[] = "127.0.0.2";
constexpr char kHeadBegun[] = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"; // not whole yet

bool stillOpen(TestClient &client)
{
    pollfd fd{client.socket(), POLLIN, 0};
    return poll(&fd, 1, 0) == 0;
}

} // namespace

TEST_F(ClientShare, OneAddressHoldsItsShareAndAnotherIsServedBeside)
{
    write("a.txt", "a");
    start();
    std::vector<std::unique_ptr<TestClient>> slow;
    for (int i = 0; i < kConnTableSize + 4; ++i) {
        slow.push_back(std::make_unique<TestClient>(port(), kOne));
        slow.back()->send(kHeadBegun);
    }
    // Another machine is answered while the first holds everything it may.
    TestClient other(port(), kOther);
    other.send(getRequest("/a.txt"));
    EXPECT_EQ(parseResponse(other.readAll()).body, "a");
    // Those past the share were closed at once, unanswered; the others still wait.
    for (int i = 0; i < kConnTableSize + 4; ++i) {
        if (i < kDefaultPerAddressMax)
            EXPECT_TRUE(stillOpen(*slow[size_t(i)])) << i;
        else
            EXPECT_TRUE(slow[size_t(i)]->closedWithoutAnswer()) << i;
    }
    // Its own requests still get answers within its share.
    slow.front()->send("\r\n");
    EXPECT_EQ(parseResponse(slow.front()->readAll()).body, "a");
}

TEST_F(ClientShare, AKeptConnectionMakesWayBeforeAFreshOne)
{
    write("a.txt", "a");
    start();
    TestClient fresh(port(), kOne); // connected first, has asked nothing
    TestClient kept(port(), kOne);
    kept.send("GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n\r\n");
    // A file closes its connection; a script's JSON answer keeps it.
    EXPECT_EQ(parseResponse(kept.readResponse()).header("Connection"), "close");
    TestClient keeper(port(), kOne);
    keeper.send("POST /?act=put&name=k.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n"
                "Content-Length: 1\r\n\r\nk");
    const HttpResponse answer = parseResponse(keeper.readResponse());
    ASSERT_EQ(answer.header("Connection"), "keep-alive") << answer.statusLine;
    std::vector<std::unique_ptr<TestClient>> slow;
    for (int i = 0; i < kDefaultPerAddressMax - 2; ++i) {
        slow.push_back(std::make_unique<TestClient>(port(), kOne));
        slow.back()->send(kHeadBegun);
    }
    // Both idle ones are past the time a newcomer must wait before one makes way.
    std::this_thread::sleep_for(std::chrono::milliseconds(kEvictIdleMs + 300));
    TestClient newcomer(port(), kOne);
    newcomer.send(getRequest("/a.txt"));
    EXPECT_EQ(parseResponse(newcomer.readAll()).body, "a");
    EXPECT_TRUE(keeper.closedWithoutAnswer());
    EXPECT_TRUE(stillOpen(fresh));
}

TEST_F(ClientShare, ADownloadTakenTooSlowlyIsClosed)
{
    const std::string big(16 * 1024 * 1024, 'd');
    write("big.bin", big);
    server->bodyRateFloor = 4 * 1024 * 1024; // bytes per second
    server->rateWindowMs = 300;
    start();
    // A small receive window, set before connecting: the kernels hold a few megabytes at most.
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int small = 4096;
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port()));
    inet_pton(AF_INET, kOne, &address.sin_addr);
    ASSERT_EQ(connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const std::string request = getRequest("/big.bin");
    ASSERT_EQ(send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    // A few kilobytes every 50 ms for two seconds: never idle, far below the floor.
    size_t received = 0;
    char chunk[65536];
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const ssize_t n = recv(fd.get(), chunk, 4096, MSG_DONTWAIT);
        if (n > 0)
            received += size_t(n);
    }
    // Then as fast as it comes: what the server still sends before it closed, and no more.
    const timeval wait{20, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ssize_t n;
    while ((n = recv(fd.get(), chunk, sizeof chunk, 0)) > 0)
        received += size_t(n);
    EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "ended by the server, not by the safety wait";
    EXPECT_LT(received, big.size() / 2);
}
