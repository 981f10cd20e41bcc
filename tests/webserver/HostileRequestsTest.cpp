// What a hostile visitor on the same network tries, over a real socket: other spellings of the
// root, Marlow's own names, foreign hosts, pipelined and truncated requests, names that lie.
#include "WebServerFixture.h"

#include "webserver/MsgClass.h"

#include <QDir>
#include <QFile>

#include <poll.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using HostileRequests = WebServerFixture;

namespace {

// A multipart POST whose part header lines and body are given as they go on the wire.
std::string rawUpload(const std::string &target, const std::string &contentType, const std::string &body)
{
    // Content-Length is taken from the body as given, so callers that send fewer bytes than this
    // on the socket make the announced length a lie on purpose.
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Builds a body with exactly one part, followed by the closing boundary with its final "--". The
// disposition is copied as it stands, so a case can put escaped quotes, paths or raw bytes into
// it.
std::string onePart(const std::string &boundary, const std::string &disposition, const std::string &data)
{
    // The CRLF before the closing boundary belongs to the delimiter, not to the data, so the
    // stored file should hold data and nothing else.
    return "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n\r\n" + data + "\r\n--" +
           boundary + "--\r\n";
}

std::string hostName()
{
    // The buffer starts zeroed and only size - 1 bytes are offered to gethostname, so the last
    // byte stays zero even if the name is cut.
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

} // namespace

TEST_F(HostileRequests, TheRootIsNotDeletedInAnySpelling)
{
    write("a.txt", "a");
    write("docs/b.txt", "b");
    QDir().mkpath(QString::fromStdString(root + "empty"));
    start();
    // Once percent escapes, repeated slashes and the dot segments are resolved, each of these
    // names the served root itself. Every one must get 403, and both files must survive.
    const char *spellings[] = {"/?act=delete",     "/.?act=delete",      "/./?act=delete",
                               "/%2e?act=delete",  "/%2E/?act=delete",   "/%2e%2f?act=delete",
                               "//?act=delete",    "/././/?act=delete",  "/docs/..?act=delete",
                               "/docs/%2e%2e/?act=delete"};
    for (const char *target : spellings)
        EXPECT_EQ(get(target).status, 403) << target;
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_EQ(read("docs/b.txt"), "b");
    // A folder's own spellings still delete that folder, and only it.
    EXPECT_EQ(get("/empty/.?act=delete").status, 302);
    // Only the empty folder is gone; the root and its other entries are untouched.
    EXPECT_FALSE(exists("empty"));
    EXPECT_EQ(read("a.txt"), "a");
}

TEST_F(HostileRequests, DeletingALinkRemovesTheLinkNotWhereItLeads)
{
    write("docs/kept.txt", "kept");
    // alias is a symbolic link to docs; deleting it must leave docs/kept.txt where it is.
    ASSERT_EQ(symlink((root + "docs").c_str(), (root + "alias").c_str()), 0);
    start();
    EXPECT_EQ(get("/alias?act=delete").status, 302);
    EXPECT_FALSE(QFileInfo(QString::fromStdString(root + "alias")).isSymLink());
    EXPECT_EQ(read("docs/kept.txt"), "kept");
}

TEST_F(HostileRequests, MarlowsOwnNamesAreNeitherTakenNorServed)
{
    write("docs/a.txt", "a");
    write("cpcache/thumb.jpg", "t");
    write("[QZRV]db/fileInfo.fdd", "catalog");
    start();
    // The three case spellings of config.inf check that reserved names are matched regardless of
    // case. Each upload must be refused with the explanatory text.
    const char *names[] = {"config.inf", "CONFIG.INF", "Config.Inf", "config.dat", "cpcache",
                           "admob", "[QZRV]db", ".marlow-upload-1-2"};
    for (const char *name : names) {
        const HttpResponse response = exchange(port(), postRequest("/docs/", {{"f", name, "x"}}));
        EXPECT_EQ(response.status, 403) << name;
        EXPECT_NE(response.body.find("Marlow keeps its own data under this name"), std::string::npos) << name;
    }
    EXPECT_EQ(entries("docs"), QStringList{"a.txt"});
    // Reserved names are refused on reads too, including percent-encoded brackets, an upper-case
    // spelling, a delete and a name inside an ordinary folder.
    const char *targets[] = {"/[QZRV]db/fileInfo.fdd", "/%5BQZRV%5Ddb/fileInfo.fdd", "/cpcache/thumb.jpg",
                             "/CPCACHE/thumb.jpg", "/cpcache/?act=delete", "/docs/config.inf"};
    for (const char *target : targets)
        EXPECT_EQ(get(target).status, 403) << target;
    EXPECT_EQ(read("[QZRV]db/fileInfo.fdd"), "catalog");
    EXPECT_EQ(exchange(port(), postRequest("/cpcache/", {{"f", "x.jpg", "x"}})).status, 403);
}

TEST_F(HostileRequests, OnlyThisMachinesNamesAreAnswered)
{
    write("a.txt", "a");
    start();
    struct Case
    {
        std::string host;
        int status;
    };
    // Literal addresses are accepted with or without a port, and so are localhost in any case,
    // this machine's name and its .local form. A name that only begins with an accepted one, such
    // as 127.0.0.1.evil.example, is refused.
    const Case cases[] = {
        {"127.0.0.1", 200},        {"127.0.0.1:8080", 200}, {"192.168.1.20:8081", 200},
        {"[::1]:8080", 200},       {"localhost", 200},      {"LocalHost:80", 200},
        {hostName(), 200},         {hostName() + ".local:8080", 200},
        {"evil.example", 400},     {"evil.example:8080", 400}, {"127.0.0.1.evil.example", 400},
        {"localhost.evil.example", 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange(port(), "GET /a.txt HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n").status, c.status) << c.host;
    // HTTP/1.0 needs no Host line, and a request without one is still served.
    EXPECT_EQ(exchange(port(), "GET /a.txt HTTP/1.0\r\n\r\n").status, 200) << "no Host at all";
}

TEST_F(HostileRequests, OneAnswerPerConnectionEvenWithARequestBehindIt)
{
    write("a.txt", "a");
    write("b.txt", "b");
    start();
    TestClient client(port());
    // Two deletes arrive in one send. Only the first is carried out and answered, and b.txt is
    // proof that the second never ran.
    client.send("GET /a.txt?act=delete HTTP/1.0\r\n\r\nGET /b.txt?act=delete HTTP/1.0\r\n\r\n");
    const std::string answer = client.readAll(); // closed at once, not after a time-out
    EXPECT_EQ(parseResponse(answer).status, 302);
    // Searching from offset 1 skips the first status line, so any further "HTTP/" would mean a
    // second answer.
    EXPECT_EQ(answer.find("HTTP/", 1), std::string::npos) << "one answer only";
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(read("b.txt"), "b");
}

TEST_F(HostileRequests, HeaderNamesAreReadInAnyCase)
{
    start();
    const std::string body = onePart(kTestBoundary, "form-data; name=\"f\"; filename=\"low.txt\"", "low");
    // Every header name here is lower case. The upload succeeding shows that host, content-type
    // and content-length are matched regardless of case.
    std::string request = "POST / HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: multipart/form-data; boundary=" +
                          std::string(kTestBoundary) + "\r\ncontent-length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    EXPECT_EQ(exchange(port(), request).status, 200);
    EXPECT_EQ(read("low.txt"), "low");
    // The cross-site marker is also lower case and still causes a refusal, with no file stored.
    const HttpResponse crossSite =
        exchange(port(), postRequest("/", {{"f", "x.txt", "x"}}, "sec-fetch-site: cross-site\r\n"));
    EXPECT_EQ(crossSite.status, 403);
    EXPECT_FALSE(exists("x.txt"));
}

TEST_F(HostileRequests, ATruncatedBodyLeavesNoFile)
{
    server->notify = 1;
    start();
    const std::string whole = onePart(kTestBoundary, "form-data; name=\"f\"; filename=\"cut.bin\"",
                                      std::string(5000, 'c'));
    // rfind finds the "--\r\n" at the very end, so cut keeps the closing boundary but lacks its
    // final dashes.
    const std::string cut = whole.substr(0, whole.rfind("--\r\n")); // no final "--"
    // There are three shortfalls: the closing boundary without its dashes, a stop in the middle of
    // the data at 3000 bytes, and a closing boundary missing its last three characters.
    const std::string pieces[] = {cut, whole.substr(0, 3000), cut.substr(0, cut.size() - 3)};
    for (const std::string &body : pieces) {
        TestClient client(port());
        // The request is built around the whole body so its Content-Length announces the full
        // size. The line below then swaps in the shorter piece.
        const std::string request =
            rawUpload("/", std::string("multipart/form-data; boundary=") + kTestBoundary, whole);
        client.send(request.substr(0, request.size() - whole.size()) + body);
        client.shutdownWrite(); // the body ends here, shorter than announced
        client.readAll();
    }
    // A short body must not leave a finished file behind.
    EXPECT_EQ(get("/cut.bin").status, 404);
    stop();
    // After stop the root must be empty, with no half-written or temporary file from any of the
    // three attempts.
    EXPECT_EQ(entries(""), QStringList());
    // Each upload that was reported as started must also be reported as done, even though none of
    // them finished.
    EXPECT_EQ(messages.count(kMsgUploadStart), messages.count(kMsgUploadDone));
}

TEST_F(HostileRequests, FileNamesAreReadAsBrowsersWriteThemAndStoredSafely)
{
    start();
    struct Case
    {
        const char *name;
        std::string contentType;
        std::string disposition;
        std::string stored; // "" when the upload is refused
    };
    const std::string quoted = "multipart/form-data; boundary=\"a b\"";
    const std::string plain = std::string("multipart/form-data; boundary=") + kTestBoundary;
    // Each case uploads its own name as the file's content, so reading the stored name back proves
    // which upload landed there. A backslash counts as a path separator even after unescaping, so
    // only the last component is kept, and control characters and the marked characters become
    // underscores.
    const Case cases[] = {
        {"quoted boundary with a space", quoted, "form-data; name=\"f\"; filename=\"q.txt\"", "q.txt"},
        {"escaped quote", plain, "form-data; name=\"f\"; filename=\"dq\\\"x.txt\"", "dq\"x.txt"},
        {"escaped backslash", plain, "form-data; name=\"f\"; filename=\"b\\\\s.txt\"", "s.txt"},
        {"windows path", plain, "form-data; name=\"f\"; filename=\"C:\\dir\\w.txt\"", "w.txt"},
        {"filename first", plain, "form-data; filename=\"first.txt\"; name=\"f\"", "first.txt"},
        {"control characters", plain, "form-data; name=\"f\"; filename=\"a\tb\x01" "c.txt\"", "a_b_c.txt"},
        {"right-to-left override", plain, "form-data; name=\"f\"; filename=\"evil\xE2\x80\xAEtxt.exe\"",
         "evil_txt.exe"},
        {"isolate marks", plain, "form-data; name=\"f\"; filename=\"i\xE2\x81\xA6x\xE2\x81\xA9.txt\"", "i_x_.txt"},
        {"C1 control", plain, "form-data; name=\"f\"; filename=\"c\xC2\x85.txt\"", "c_.txt"},
        {"not utf-8", plain, "form-data; name=\"f\"; filename=\"caf\xE9.txt\"", ""},
    };
    for (const Case &c : cases) {
        const std::string boundary = c.contentType == quoted ? "a b" : kTestBoundary;
        const HttpResponse response =
            exchange(port(), rawUpload("/", c.contentType, onePart(boundary, c.disposition, c.name)));
        // An empty stored name marks the one case that must be refused because its name is not
        // valid UTF-8.
        if (c.stored.empty()) {
            EXPECT_EQ(response.status, 400) << c.name;
            EXPECT_NE(response.body.find("not valid UTF-8"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(response.status, 200) << c.name;
            EXPECT_EQ(read(c.stored), c.name) << c.name;
        }
    }
    // Nine files, one for each case except the refused one.
    EXPECT_EQ(entries("").size(), 9);
}

TEST_F(HostileRequests, MissingFoldersAndOverlongNamesGetClearAnswers)
{
    start();
    EXPECT_EQ(get("/nowhere/").status, 404);
    EXPECT_EQ(get("/nowhere/index.html").status, 404);
    // 300 + 4 = 304 bytes, over the 255-byte limit the loop below checks. The expected stored name
    // keeps ".txt" and cuts the stem to 251, which makes 255 bytes.
    const std::string longName = std::string(300, 'n') + ".txt";
    EXPECT_EQ(exchange(port(), postRequest("/", {{"f", longName, "long"}})).status, 200);
    // 247 + 6 + 4 = 257 bytes. With ".mp4" kept, the stem may hold 251 bytes: the first three-byte
    // character brings it to 250, and the next would bring it to 253, so that character is dropped
    // whole.
    const std::string wideName = std::string(247, 'w') + "\xE4\xB8\xAD\xE6\x96\x87.mp4"; // CJK at the cut
    EXPECT_EQ(exchange(port(), postRequest("/", {{"f", wideName, "wide"}})).status, 200);
    // The same long name again must not replace the first file; the answer is still 200.
    EXPECT_EQ(exchange(port(), postRequest("/", {{"f", longName, "again"}})).status, 200);
    QStringList stored = entries("");
    stored.sort();
    ASSERT_EQ(stored.size(), 3);
    for (const QString &name : stored) {
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".txt") || name.endsWith(".mp4")) << name.toStdString();
    }
    EXPECT_EQ(read(std::string(251, 'n') + ".txt"), "long");
    // The test expects 249 n here, a second name distinct from the first upload's 251 n.
    EXPECT_EQ(read(std::string(249, 'n') + ".txt"), "again"); // shortened again, to a free name
    EXPECT_EQ(read(std::string(247, 'w') + "\xE4\xB8\xAD.mp4"), "wide"); // never half a character
}

TEST_F(HostileRequests, NamesThatAreNotUtf8CanBeListedFetchedAndDeleted)
{
    // The name's bytes are written as they are, using fopen and mkdir below, so Qt's conversion of
    // file names plays no part in creating them.
    const std::string raw = "caf\xE9 list.txt";
    {
        FILE *file = fopen((root + raw).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fputs("latin", file);
        fclose(file);
        ASSERT_EQ(mkdir((root + "d\xFF").c_str(), 0755), 0);
    }
    start();
    const std::string page = get("/").body;
    // The listing links the raw byte as a percent escape, and the fetch and deletes below use that
    // same spelling.
    EXPECT_NE(page.find("caf%E9%20list.txt"), std::string::npos);
    EXPECT_EQ(get("/caf%E9%20list.txt").body, "latin");
    EXPECT_EQ(get("/d%FF/").status, 200);
    EXPECT_EQ(get("/caf%E9%20list.txt?act=delete").status, 302);
    EXPECT_EQ(get("/d%FF?act=delete").status, 302);
    // access returning -1 shows that both the file and the folder are gone from disk.
    EXPECT_EQ(access((root + raw).c_str(), F_OK), -1);
    EXPECT_EQ(access((root + "d\xFF").c_str(), F_OK), -1);
}

TEST_F(HostileRequests, ATrickledHeadIsDroppedAtItsDeadlineWithoutHoldingUpOthers)
{
    write("a.txt", "a");
    // The whole request head must arrive within 1.5 s of the connection opening.
    server->headDeadlineMs = 1500;
    start();
    TestClient slow(port());
    slow.send("GET /a.txt HTTP/1.1\r\n");
    std::atomic<bool> done{false};
    // One byte every 100 ms for up to 40 rounds, or 4 s, keeps the head incomplete well past its
    // deadline while bytes keep coming. The loop stops once the server refuses a send or done is
    // set.
    std::thread trickle([&] {
        for (int i = 0; i < 40 && !done; ++i) {
            if (!slow.send("X"))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Served while the slow one is still trickling.
    EXPECT_EQ(get("/a.txt").body, "a");
    // A zero timeout checks the socket at this moment only: right after the other client was
    // served, the slow one must not yet be answered or closed.
    pollfd fd{slow.socket(), POLLIN, 0};
    EXPECT_EQ(poll(&fd, 1, 0), 0) << "the slow client is still waiting";
    // readAll returns once the server closes. An empty result shows the slow client was dropped
    // without a response.
    EXPECT_EQ(slow.readAll(), ""); // then closed, unanswered, however it trickles
    done = true;
    trickle.join();
}

TEST_F(HostileRequests, ABodyBelowTheRateFloorIsDropped)
{
    // The floor is set above what the client sends below, so the upload falls short of the
    // required rate within its window.
    server->bodyRateFloor = 2000;
    server->rateWindowMs = 500;
    start();
    const std::string body = onePart(kTestBoundary, "form-data; name=\"f\"; filename=\"slow.bin\"",
                                     std::string(4000, 's'));
    const std::string request = rawUpload("/", std::string("multipart/form-data; boundary=") + kTestBoundary, body);
    TestClient client(port());
    // The head and the first 200 bytes of the body go at once; only the rest is trickled at 100
    // bytes per round.
    const size_t head = request.size() - body.size() + 200;
    client.send(request.substr(0, head));
    bool cut = false;
    // The loop ends early once a send fails, because the server has dropped the connection.
    for (size_t at = head; at < request.size() && !cut; at += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // 1000 bytes/s
        cut = !client.send(request.substr(at, 100));
    }
    client.readAll();
    stop();
    // Nothing from the dropped upload may remain once the server has stopped.
    EXPECT_EQ(entries(""), QStringList());
}

TEST_F(HostileRequests, APartHeaderThatFillsItsBlockExactlyIsReadWhole)
{
    start();
    const std::string disposition = "Content-Disposition: form-data; name=\"field\"\r\nX-Pad: ";
    // The part header block fills exactly 2999 bytes before its blank line. It has no filename, so
    // it is a plain form field and not a file.
    const std::string block = disposition + std::string(2999 - disposition.size(), 'p'); // no file name
    ASSERT_EQ(block.size(), 2999u);
    const std::string body = std::string("--") + kTestBoundary + "\r\n" + block + "\r\n\r\nvalue\r\n--" +
                             kTestBoundary + "--\r\n";
    const HttpResponse response =
        exchange(port(), rawUpload("/index.html", std::string("multipart/form-data; boundary=") + kTestBoundary, body));
    EXPECT_EQ(response.status, 200);
    stop();
    bool held = false;
    // The field counts as read whole only if a recorded call names it and carries its value.
    for (const auto &call : server->calls)
        held = held || (call.what == "field" && call.detail.find("value") != std::string::npos);
    EXPECT_TRUE(held);
}

namespace {

// True when the server closed the connection within the safety wait.
bool closesSoon(TestClient &client)
{
    // This waits up to 5 s for the socket to become readable, then confirms that what it found is
    // the end of the stream and not more data.
    pollfd fd{client.socket(), POLLIN, 0};
    if (poll(&fd, 1, 5000) != 1)
        return false;
    return client.closedWithoutAnswer();
}

} // namespace

TEST_F(HostileRequests, ABodyFramedAnyOtherWayThanOnePlainLengthIsRefusedAndClosed)
{
    write("docs/a.txt", "a");
    start();
    const std::string form = onePart(kTestBoundary, "form-data; name=\"f\"; filename=\"framed.txt\"", "xyz");
    const std::string type = std::string("Content-Type: multipart/form-data; boundary=") + kTestBoundary + "\r\n";
    const std::string length = "Content-Length: " + std::to_string(form.size()) + "\r\n";
    struct Case
    {
        const char *name;
        std::string head; // the framing lines
    };
    // Each case frames the body in some way other than one plain decimal Content-Length, whether
    // by a wrong format, a duplicate, a conflict, chunked encoding, a sign or an overflowing
    // number.
    const Case cases[] = {
        {"not a number", "Content-Length: nan\r\n"},
        {"two numbers in one", "Content-Length: 1 3\r\n"},
        {"two lengths", length + length},
        {"two lengths that differ", "Content-Length: 3\r\n" + length},
        {"length and chunked", length + "Transfer-Encoding: chunked\r\n"},
        {"chunked and length", "Transfer-Encoding: chunked\r\n" + length},
        {"chunked alone", "Transfer-Encoding: chunked\r\n"},
        {"negative", "Content-Length: -1\r\n"},
        {"signed", "Content-Length: +" + std::to_string(form.size()) + "\r\n"},
        {"hexadecimal", "Content-Length: 0x10\r\n"},
        {"empty", "Content-Length: \r\n"},
        {"trailing junk", "Content-Length: " + std::to_string(form.size()) + "abc\r\n"},
        {"beyond any disk", "Content-Length: 99999999999999999999999\r\n"},
        {"fraction", "Content-Length: 3.0\r\n"},
    };
    for (const Case &c : cases) {
        TestClient client(port());
        client.send("POST /docs/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + type + c.head + "\r\n" + form);
        const HttpResponse answer = parseResponse(client.readResponse());
        // The exact status line is checked, version and reason text included, not just the code.
        EXPECT_EQ(answer.statusLine, "HTTP/1.0 400 Bad_Request") << c.name;
        EXPECT_TRUE(closesSoon(client)) << c.name;
    }
    // A GET frames nothing, but a bad length there is refused the same way.
    TestClient get(port());
    get.send("GET /docs/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: nan\r\n\r\n");
    EXPECT_EQ(parseResponse(get.readResponse()).status, 400);
    // No case, and not the GET either, may have stored framed.txt.
    EXPECT_EQ(entries("docs"), QStringList({"a.txt"}));
    // One plain length still stores the file.
    EXPECT_EQ(exchange(port(), "POST /docs/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + type + length + "\r\n" + form).status, 200);
    EXPECT_EQ(read("docs/framed.txt"), "xyz");
}

TEST_F(HostileRequests, HeadAnswersAsGetWithoutABodyAndChangesNothing)
{
    write("docs/a.txt", "abc");
    start();
    struct Case
    {
        const char *target;
        int status;
        const char *type; // the start of Content-Type; "" when not looked at
    };
    const Case cases[] = {
        {"/docs/a.txt", 200, "text/plain"},
        {"/docs/", 200, "text/html"},
        {"/docs/index.html", 200, "text/html"},
        {"/MAINRES/folder.jpg", 200, "image/jpeg"},
        {"/docs/missing.txt", 404, ""},
        {"/docs/?act=zip", 200, "application/zip"},
        {"/docs/a.txt?act=delete", 405, ""},
        {"/docs/?act=mkdir&name=made", 405, ""},
    };
    for (const Case &c : cases) {
        // A GET is only made for the targets answered with 200. The delete and mkdir targets would
        // change the folder under GET.
        const HttpResponse asGet = c.status == 200 ? get(c.target) : HttpResponse(); // a GET only where it changes nothing
        TestClient client(port());
        client.send(std::string("HEAD ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::string raw = client.readAll(); // closed after the head
        const HttpResponse head = parseResponse(raw);
        EXPECT_EQ(head.status, c.status) << c.target;
        // readAll reads until close, so equal sizes mean not one byte followed the head.
        EXPECT_EQ(raw.size(), head.head.size()) << c.target << ": no body";
        // rfind with position 0 only matches at the start, so this is a prefix check; an empty
        // type always passes.
        EXPECT_EQ(head.header("Content-Type").rfind(c.type, 0), 0u) << c.target;
        // Lengths are compared only when the HEAD answer has one. A zip answer, for example, may
        // be sent without a Content-Length.
        if (c.status == 200 && asGet.status == 200 && !head.header("Content-Length").empty()) {
            EXPECT_EQ(head.header("Content-Length"), asGet.header("Content-Length")) << c.target;
        }
    }
    EXPECT_EQ(read("docs/a.txt"), "abc");
    EXPECT_FALSE(exists("docs/made"));
}

TEST_F(HostileRequests, EveryAnswerSaysWhetherItsConnectionStays)
{
    write("a.txt", "a");
    start();
    // A file for the page's script: the connection closes after it, and the answer says so.
    TestClient file(port());
    // Even with the upload header, a file answer must say Connection: close and then actually
    // close.
    file.send("GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n\r\n");
    const HttpResponse fileAnswer = parseResponse(file.readResponse());
    EXPECT_EQ(fileAnswer.body, "a");
    EXPECT_EQ(fileAnswer.header("Connection"), "close");
    EXPECT_TRUE(closesSoon(file));
    // The folder page too.
    TestClient page(port());
    page.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n\r\n");
    EXPECT_EQ(parseResponse(page.readResponse()).header("Connection"), "close");
    EXPECT_TRUE(closesSoon(page));
    // The script's own JSON answer keeps it, and says so: the next request is answered on it.
    TestClient kept(port());
    // The put carries a one-byte body. Its answer must say keep-alive, and the GET sent next on
    // the same socket must be answered there.
    const std::string put = "POST /?act=put&name=k.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n"
                            "Content-Length: 1\r\n\r\nk";
    kept.send(put);
    EXPECT_EQ(parseResponse(kept.readResponse()).header("Connection"), "keep-alive");
    kept.send("GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Marlow-Upload: 1\r\n\r\n");
    EXPECT_EQ(parseResponse(kept.readResponse()).body, "a");
}
