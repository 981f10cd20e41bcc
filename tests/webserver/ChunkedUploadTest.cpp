/*
 * Drives the server's resumable upload protocol over raw sockets: a "resume" request answers in
 * JSON with a token tied to a cookie and the current offset, then "chunk" posts append pieces at
 * that offset until the declared size is reached, when the file takes its free name. Each test
 * makes its folders, calls start(), sends requests through get() or exchange(port(),
 * postRequest(...)) and checks statuses, JSON fields and what is left on disk. Other tests cover
 * refused tokens, foreign cookies and oversized bodies, the per-browser cap on unfinished uploads,
 * the sweep of day-old partial files in prepareToServe(), and a stalled upload beside other
 * clients.
 */
#include "WebServerFixture.h"

#include "platform/Settings.h"

#include <QFile>

#include <poll.h>
#include <sys/time.h>
#include <utime.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

// The multiple-file page's resumable path, spoken over plain sockets: the JSON answers, the
// offsets, the free name at the end, and other clients served while one stalls.
using ChunkedUploads = WebServerFixture;

namespace {

// Sent on every request here as the page's script would; the tests also compare header strings
// with it to see whether a cookie was added.
constexpr char kScript[] = "X-Marlow-Upload: 1\r\n";

// The cookie an answer set, as the header line a browser sends back with later requests.
std::string cookieFrom(const HttpResponse &answer)
{
    // Keeps only the name=value pair before the first ';', so "a=b; Path=/" becomes "Cookie:
    // a=b\r\n"; with no Set-Cookie the result is empty and appending it changes nothing.
    const std::string set = answer.header("Set-Cookie");
    return set.empty() ? std::string() : "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
}

} // namespace

TEST_F(ChunkedUploads, PiecesAtTheirOffsetsMakeTheFileUnderItsFreeName)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    // Occupies the name, so the finished upload has to take the next free one, "big 1.bin".
    write("docs/big.bin", "taken");
    start();
    std::string content(250000, '\0');
    // A pattern that changes from byte to byte (i=1 gives 131>>3 = 16, i=8 gives 1048>>3 = 131),
    // so a piece written at a wrong offset would fail the final comparison.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char((i * 131) >> 3);
    // Name, total size and mtime together identify the upload; repeating the same query must give
    // back the same token.
    const std::string query = "/docs/recvfile.html?act=resume&name=big.bin&size=250000&mtime=42";
    const HttpResponse first = get(query, kScript);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "application/json;charset=utf-8");
    const std::string token = jsonValue(first.body, "token");
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(jsonValue(first.body, "offset"), "0");
    const std::string browser = std::string(kScript) + cookieFrom(first);
    // Without a cookie the chunk posts below would be refused as coming from another browser (see
    // the next test), so its absence fails here first.
    ASSERT_NE(browser, kScript) << "the token is bound to a cookie the browser keeps";
    EXPECT_EQ(get(query, browser).body, first.body) << "the same file gets the same token";

    struct Piece
    {
        long offset;
        long length;
        int status;
        std::string offsetAfter; // "<none>" when refused
    };
    // Rows depend on each other in order: after the first 100000 bytes the server's offset is
    // 100000, so replaying offset 0 and jumping to 150000 are both 409 and change nothing, and the
    // fourth row continues at 100000.
    const Piece pieces[] = {
        {0, 100000, 200, "100000"},
        {0, 100000, 409, "<none>"},      // sent twice: refused, nothing appended
        {150000, 100000, 409, "<none>"}, // a gap
        {100000, 100000, 200, "200000"},
        {200000, 50000, 200, "250000"},
    };
    for (const Piece &piece : pieces) {
        // Each post repeats the declared size 250000; a post naming another size is refused with
        // 403.
        const std::string target = "/docs/recvfile.html?act=chunk&token=" + token + "&offset=" +
                                   std::to_string(piece.offset) + "&size=250000";
        const HttpResponse answer = exchange(
            port(), postRequest(target, {{"f", "big.bin", content.substr(size_t(piece.offset), size_t(piece.length))}}, browser));
        EXPECT_EQ(answer.status, piece.status) << piece.offset << " " << answer.body;
        // Only accepted pieces are checked for the new offset; refused ones carry no offset to
        // compare.
        if (piece.status == 200) {
            EXPECT_EQ(jsonValue(answer.body, "offset"), piece.offsetAfter) << answer.body;
        }
        // Only the last piece reaches 200000 + 50000 = 250000 and completes the file, so only its
        // answer names it and before it the final name must not exist.
        if (piece.offset == 200000) {
            EXPECT_EQ(jsonValue(answer.body, "name"), "big 1.bin") << answer.body;
        } else {
            EXPECT_FALSE(exists("docs/big 1.bin")) << "no name before the last byte";
        }
    }
    EXPECT_EQ(read("docs/big 1.bin"), content);
    EXPECT_EQ(read("docs/big.bin"), "taken");
    // The listing includes hidden entries, so exactly two names also shows that no partial file
    // stayed behind.
    EXPECT_EQ(entries("docs"), QStringList({"big 1.bin", "big.bin"}));
}

TEST_F(ChunkedUploads, BadTokensOffsetsAndNamesAreRefused)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    // Each target is bad in its own way: negative or non-numeric size, a name in the partial-file
    // pattern, an empty name, a missing folder, and unsupported act requests; any of 400, 403 or
    // 404 counts as refused.
    const char *const targets[] = {
        "/docs/recvfile.html?act=resume&name=a.bin&size=-1&mtime=1",
        "/docs/recvfile.html?act=resume&name=a.bin&size=12x&mtime=1",
        "/docs/recvfile.html?act=resume&name=.marlow-upload-part-x&size=1&mtime=1",
        "/docs/recvfile.html?act=resume&name=&size=1&mtime=1",
        "/nowhere/recvfile.html?act=resume&name=a.bin&size=1&mtime=1",
        "/docs/a.txt?act=zip",
        "/docs/?act=mkdir&name=..",
        "/docs/?act=mkdir&name=cpcache",
        "/docs/?act=search&q=",
    };
    for (const char *target : targets) {
        const HttpResponse answer = get(target, kScript);
        EXPECT_TRUE(answer.status == 400 || answer.status == 404 || answer.status == 403) << target << " " << answer.status;
    }
    // None of these tokens came from a resume request; each must be answered 400 with the error
    // code in the JSON body.
    for (const char *token : {"../../etc/passwd00000000000000000", "ABCDEF0123456789ABCDEF0123456789", "abc"}) {
        const HttpResponse answer = exchange(
            port(), postRequest(std::string("/docs/recvfile.html?act=chunk&offset=0&size=3&token=") + token,
                                {{"f", "a.bin", "abc"}}, kScript));
        EXPECT_EQ(answer.status, 400) << token;
        EXPECT_NE(answer.body.find("\"error\":400"), std::string::npos) << answer.body;
    }
    // No refused request may leave a file or folder behind.
    EXPECT_EQ(entries("docs"), QStringList());
}

TEST_F(ChunkedUploads, ATokenServesOnlyItsBrowserAndItsDeclaredSize)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    const HttpResponse first = get("/docs/recvfile.html?act=resume&name=a.bin&size=10&mtime=1", kScript);
    ASSERT_EQ(first.status, 200);
    const std::string token = jsonValue(first.body, "token");
    const std::string owner = std::string(kScript) + cookieFrom(first);
    const std::string chunk = "/docs/recvfile.html?act=chunk&token=" + token + "&offset=0&size=";
    struct Case
    {
        const char *who;
        std::string headers;
        std::string size;
        int status;
    };
    // Each case differs from the owner's request in one thing: no cookie, another cookie value, or
    // a declared size other than 10.
    const Case cases[] = {
        {"no cookie", kScript, "10", 403},
        {"another browser", std::string(kScript) + "Cookie: marlowUpload=0123456789abcdef0123456789abcdef\r\n", "10", 403},
        {"another size", owner, "1000000", 403},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange(port(), postRequest(chunk + c.size, {{"f", "a.bin", "0123456789"}}, c.headers)).status,
                  c.status)
            << c.who;
    EXPECT_EQ(entries("docs"), QStringList());
    // More bytes than declared, even from the owner and even when the connection breaks after
    // them: the partial never holds more than the declared size.
    {
        TestClient client(port());
        // A body of 3 << 20 = 3145728 bytes against a declared 10; the last 100 bytes of the
        // request are held back so it never completes, and leaving the block closes the socket.
        const std::string request = postRequest(chunk + "10", {{"f", "a.bin", std::string(3 << 20, 'x')}}, owner);
        ASSERT_TRUE(client.send(request.substr(0, request.size() - 100)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Gives the server time to notice the broken connection before the partial file is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Every entry, the hidden partial included, must be at most the declared 10 bytes.
    for (const QString &name : entries("docs"))
        EXPECT_LE(QFileInfo(QString::fromStdString(root + "docs/") + name).size(), 10) << name.toStdString();
}

TEST_F(ChunkedUploads, UnfinishedUploadsAreCappedPerBrowserAndByFreeSpace)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    std::string browser = kScript;
    for (int i = 0; i < kPartialsPerBrowser; ++i) {
        const HttpResponse answer = get("/docs/recvfile.html?act=resume&name=f" + std::to_string(i) +
                                        ".bin&size=1000&mtime=1", browser);
        ASSERT_EQ(answer.status, 200) << i;
        // The first answer's cookie joins the headers, so the remaining resumes count against the
        // same browser.
        if (i == 0)
            browser += cookieFrom(answer);
    }
    // One resume past kPartialsPerBrowser for that browser is refused with 429.
    const HttpResponse over = get("/docs/recvfile.html?act=resume&name=more.bin&size=1000&mtime=1", browser);
    EXPECT_EQ(over.status, 429) << over.body;
    // A file larger than the disk's free space is refused before a byte is sent.
    const HttpResponse huge = get("/docs/recvfile.html?act=resume&name=huge.bin&size=1125899906842000&mtime=1", kScript);
    EXPECT_EQ(huge.status, 507) << huge.body;
}

TEST_F(ChunkedUploads, PiecesAbandonedForADayAreSweptAndNewerOnesKept)
{
    write("a/.marlow-upload-part-0123456789abcdef0123456789abcdef", "old");
    write("a/.marlow-upload-part-fedcba9876543210fedcba9876543210", "new");
    const std::string old = root + "a/.marlow-upload-part-0123456789abcdef0123456789abcdef";
    // 25 * 3600 = 90000 seconds, an hour past a day, so the sweep is not tested on its boundary.
    const time_t dayAgo = time(nullptr) - 25 * 3600;
    utimbuf times{dayAgo, dayAgo};
    ASSERT_EQ(utime(old.c_str(), &times), 0);
    // Called directly, without start(), so the sweep is seen without any connection running.
    server->prepareToServe();
    EXPECT_EQ(entries("a"), QStringList({".marlow-upload-part-fedcba9876543210fedcba9876543210"}));
}

TEST_F(ChunkedUploads, AStalledUploadHoldsUpNoOtherClient)
{
    write("page.txt", std::string(200000, 'p'));
    start();
    // One client sends its head and a little of a long body, then nothing.
    TestClient stalled(port());
    // Only the first 2000 bytes of a post with a 1000000-byte body are sent: the head is whole,
    // the body far from it.
    ASSERT_TRUE(stalled.send(postRequest("/recvfile.html", {{"f", "slow.bin", std::string(1000000, 's')}}).substr(0, 2000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Others get a listing and a download at once.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(get("/").status, 200);
    const HttpResponse file = get("/page.txt");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body.size(), 200000u);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // One second bounds both answers; a server waiting on the stalled body would exceed it.
    EXPECT_LT(took.count(), 1000) << "served beside the stalled upload";
    // The stalled one is still open, waiting for its body: neither answered nor closed.
    pollfd fd{stalled.socket(), POLLIN, 0};
    // A zero timeout makes poll return at once; 0 means no data arrived and no hangup or end of
    // stream was reported, so the connection is neither answered nor closed.
    EXPECT_EQ(poll(&fd, 1, 0), 0);
}
