/*
 * Tests the raw upload path on a running server over real sockets: a POST with act=put whose whole
 * body is one file, named by the name query value. The tests check the bytes stored, the free name
 * picked when a name is taken, JSON answers and errors, which requests are accepted at all, bodies
 * cut short, the interim 100 Continue line, and the head and idle time limits on kept connections.
 * Each test sets server fields before start() and checks files and recorded messages afterwards.
 */
#include "WebServerFixture.h"

#include "webserver/MsgClass.h"

#include <sys/socket.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

// The multiple-file page's small files: the request body is the file itself (act=put), its name
// in the query. Stored as a form's file is, answered with the same short JSON.
using RawUploads = WebServerFixture;

namespace {

// The mark the page's script adds. With extra headers that lack it, a put is answered 400, as in
// the first case of OnlyThePagesOwnRequestsAreTaken.
constexpr char kScript[] = "X-Marlow-Upload: 1\r\n";

// Every byte value, and what a form scanner would take for a delimiter.
std::string awkwardBytes()
{
    std::string content;
    // 37 is odd, so i * 37 modulo 256 runs through all 256 values in each block of 256 steps; the
    // 4096 bytes hold each value 16 times.
    for (int i = 0; i < 4096; ++i)
        content += char((i * 37) & 0xff);
    // The tail is a closing delimiter for kTestBoundary. It reaches the disk intact only if a put
    // body is never scanned as a form.
    return content + "\r\n--" + kTestBoundary + "--\r\n";
}

} // namespace

TEST_F(RawUploads, BodyIsStoredAsSentAndATakenNameGetsItsFreeName)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    // Taking "a b.bin" forces a free name; the expected one, "a b 1.bin", puts " 1" before the
    // extension.
    write("docs/a b.bin", "taken");
    // Set so that the upload messages read at the end of the test are recorded.
    server->notify = 1;
    start();
    const std::string content = awkwardBytes();
    TestClient client(port());
    // Two files on one kept connection, as the page sends them.
    client.send(putRequest("/docs/recvfile.html?act=put&name=a%20b.bin", content));
    const HttpResponse first = parseResponse(client.readResponse());
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(first.header("Connection"), "keep-alive");
    // The size is the byte count of the body: 4096 bytes plus the tail.
    EXPECT_EQ(first.body, "{\"name\":\"a b 1.bin\",\"size\":" + std::to_string(content.size()) + "}");
    // %C3%BC is UTF-8 for ü and %2B stays a literal '+', not a space. The empty body makes a
    // zero-length file, and here the target is the folder itself rather than recvfile.html.
    client.send(putRequest("/docs/?act=put&name=%C3%BCber%2Bplus.txt", ""));
    EXPECT_EQ(parseResponse(client.readResponse()).body, "{\"name\":\"über+plus.txt\",\"size\":0}");
    client.close();
    stop();
    EXPECT_EQ(read("docs/a b.bin"), "taken");
    EXPECT_EQ(read("docs/a b 1.bin"), content);
    EXPECT_EQ(read("docs/über+plus.txt"), "");
    // The listing is compared in sorted order, so an extra leftover name of any kind would show up
    // here.
    EXPECT_EQ(entries("docs"), QStringList({"a b 1.bin", "a b.bin", "über+plus.txt"})) << "no temporary left";
    // Each file: its start, then its end once under its name, as for a form's file.
    std::vector<int> order;
    for (const auto &entry : messages.entries()) {
        if (entry.msg == kMsgUploadStart || entry.msg == kMsgUploadDone)
            order.push_back(entry.msg);
    }
    // Only start and done messages are kept, in arrival order, so this also checks that the two
    // files' messages do not interleave.
    EXPECT_EQ(order, std::vector<int>({kMsgUploadStart, kMsgUploadDone, kMsgUploadStart, kMsgUploadDone}));
}

TEST_F(RawUploads, BadAndReservedNamesAreRefusedWithAJsonError)
{
    start();
    struct Case
    {
        const char *query;
        int status;
        const char *message; // the start of the JSON message
    };
    // Empty or missing names, dot names, path separators, control characters, NUL and invalid
    // UTF-8 give 400. The server's own file names give 403.
    const Case cases[] = {
        {"act=put", 400, "The file name is not valid."},
        {"act=put&name=", 400, "The file name is not valid."},
        {"act=put&name=..", 400, "The file name is not valid."},
        {"act=put&name=.", 400, "The file name is not valid."},
        {"act=put&name=..%2Fescape.txt", 400, "The file name is not valid."},
        {"act=put&name=sub%2Fx.txt", 400, "The file name is not valid."},
        {"act=put&name=back%5Cslash.txt", 400, "The file name is not valid."},
        {"act=put&name=line%0Abreak.txt", 400, "The file name is not valid."},
        {"act=put&name=nul%00.txt", 400, "The file name is not valid."},
        {"act=put&name=bad%FFutf8.txt", 400, "The file name is not valid."},
        {"act=put&name=config.inf", 403, "Marlow keeps its own data"},
        {"act=put&name=.marlow-upload-7-1", 403, "Marlow keeps its own data"},
    };
    for (const Case &c : cases) {
        const HttpResponse answer = exchange(port(), putRequest(std::string("/?") + c.query, "payload"));
        EXPECT_EQ(answer.status, c.status) << c.query;
        EXPECT_EQ(answer.header("Content-Type"), "application/json;charset=utf-8") << c.query;
        // Only the start of the message is matched, so a longer message still passes.
        EXPECT_NE(answer.body.find(std::string("\"message\":\"") + c.message), std::string::npos)
            << c.query << " " << answer.body;
    }
    // None of the refused bodies was written anywhere under the root.
    EXPECT_EQ(entries(""), QStringList());
}

TEST_F(RawUploads, OnlyThePagesOwnRequestsAreTaken)
{
    start();
    struct Case
    {
        const char *target;
        std::string headers;
        int status;
    };
    // No mark gives 400, a cross-site mark gives 403, the password form's address gives 400, and a
    // folder that does not exist gives 404.
    const Case cases[] = {
        {"/?act=put&name=plain.txt", "", 400},                                  // no mark: no page sent it
        {"/?act=put&name=site.txt", std::string(kScript) + "Sec-Fetch-Site: cross-site\r\n", 403},
        {"/index.html?act=put&name=form.txt", kScript, 400},                    // the password form's address
        {"/missing/?act=put&name=gone.txt", kScript, 404},
    };
    for (const Case &c : cases) {
        const HttpResponse answer = exchange(port(), putRequest(c.target, "payload", c.headers));
        EXPECT_EQ(answer.status, c.status) << c.target;
    }
    EXPECT_EQ(entries(""), QStringList());
    // With the mark and a same-origin fetch header, the same kind of put is accepted.
    EXPECT_EQ(exchange(port(), putRequest("/?act=put&name=same.txt", "payload",
                                          std::string(kScript) + "Sec-Fetch-Site: same-origin\r\n"))
                  .status,
              200);
    EXPECT_EQ(read("same.txt"), "payload");
}

TEST_F(RawUploads, ABodyShorterThanItsLengthLeavesNothing)
{
    server->notify = 1;
    start();
    {
        TestClient client(port());
        // The head declares 500000 bytes but only 3000 are sent before the client closes, so the
        // body can never be complete.
        client.send(putRequest("/?act=put&name=short.bin", std::string(3000, 's'), kScript, 500000));
        client.close();
    }
    // This runs before stop(), so the partial file is not reachable by its name even while the
    // broken request may still be in progress.
    EXPECT_EQ(get("/short.bin").status, 404);
    stop(); // waits for the broken request to be handled
    EXPECT_EQ(entries(""), QStringList()) << "neither the file nor its temporary";
    EXPECT_EQ(messages.count(kMsgUploadStart), 1);
    // A failed upload still reports exactly one end for its one start.
    EXPECT_EQ(messages.count(kMsgUploadDone), 1);
}

TEST_F(RawUploads, AClientThatExpectsToContinueIsToldAtOnce)
{
    start();
    TestClient client(port());
    const std::string content(200000, 'e');
    const std::string full = putRequest("/?act=put&name=large.bin", content,
                                        std::string(kScript) + "Expect: 100-continue\r\n");
    // The +4 skips the blank line "\r\n\r\n", so head holds exactly the request line and headers.
    const size_t head = full.find("\r\n\r\n") + 4;
    client.send(full.substr(0, head));
    char interim[64] = {};
    // No body byte has been sent yet, so anything received here was sent in reply to the head
    // alone. One byte is left free in the zeroed buffer, and a failed recv (n <= 0) compares as an
    // empty string.
    const ssize_t n = recv(client.socket(), interim, sizeof interim - 1, 0); // before any body byte
    EXPECT_EQ(std::string(interim, n > 0 ? size_t(n) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send(full.substr(head));
    EXPECT_EQ(parseResponse(client.readResponse()).body, "{\"name\":\"large.bin\",\"size\":200000}");
    EXPECT_EQ(read("large.bin"), content);
}

TEST_F(RawUploads, AKeptConnectionWaitsForItsNextRequestUntilTheIdleLimit)
{
    server->headDeadlineMs = 300;
    // The head limit (300 ms) is far shorter than the idle limit (1500 ms), so the checks below
    // can tell the two apart.
    server->idleTimeoutMs = 1500;
    start();
    TestClient client(port());
    client.send(putRequest("/?act=put&name=one.txt", "1"));
    EXPECT_EQ(parseResponse(client.readResponse()).status, 200);
    // Quiet for longer than a head may take: the next request's head starts with its first byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    client.send(putRequest("/?act=put&name=two.txt", "2"));
    EXPECT_EQ(parseResponse(client.readResponse()).body, "{\"name\":\"two.txt\",\"size\":1}");
    // A head begun and left unfinished is still held to its deadline.
    const auto begun = std::chrono::steady_clock::now();
    // A request line with no blank line after it leaves the head unfinished.
    client.send("POST /?act=put&name=three.txt HTTP/1.1\r\n");
    EXPECT_EQ(client.readAll(), "");
    // Finishing under 1400 ms, below the 1500 ms idle limit, shows that the close came from the
    // head limit.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(1400));
    // Nothing at all: closed at the idle limit.
    TestClient idle(port());
    idle.send(putRequest("/?act=put&name=four.txt", "4"));
    EXPECT_EQ(parseResponse(idle.readResponse()).status, 200);
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_EQ(idle.readAll(), "");
    // The 1200 ms lower bound leaves 300 ms of slack under the 1500 ms idle limit.
    EXPECT_GE(std::chrono::steady_clock::now() - answered, std::chrono::milliseconds(1200));
    // three.txt is absent because its head never ended.
    EXPECT_EQ(entries(""), QStringList({"four.txt", "one.txt", "two.txt"})) << "nothing for the unfinished head";
}
