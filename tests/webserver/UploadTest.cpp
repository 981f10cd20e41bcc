/*
 * Posts uploads to a server started through WebServerFixture and checks the stored files and the
 * answers. Where notify is set, it also checks the recorded messages and server calls. Most
 * requests are multipart forms built by postRequest and sent on fresh connections with exchange. A
 * few use a TestClient directly to cut a request short, split it at the blank line or keep one
 * connection for several requests. Tests that read server->calls or the message counts call stop()
 * first, so every call has been made by then.
 */
#include "WebServerFixture.h"

#include "webserver/MsgClass.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

using Uploads = WebServerFixture;

namespace {

// Bytes that look like pieces of the boundary, line ends and dashes, to tempt the scanner.
std::string trickyContent(size_t size)
{
    std::string content;
    const std::string pieces[] = {"\r\n", "--", std::string("\r\n--") + std::string(kTestBoundary).substr(0, 20),
                                  "\r\n-", std::string(1, '\0'), "abc"};
    // (i * 7) % 6 equals i % 6, so the pieces cycle in order. Every fifth piece is cut to 3
    // characters, which only changes the boundary piece (index 2): at i = 20, 50, 80 it becomes
    // "\r\n-".
    for (size_t i = 0; content.size() < size; ++i)
        content += pieces[(i * 7) % 6].substr(0, i % 5 == 0 ? 3 : std::string::npos);
    // resize trims the last piece's overshoot; the last byte is then set to 'x' so the content
    // never ends in a line break or dash.
    content.resize(size);
    content.back() = 'x';
    return content;
}

} // namespace

TEST_F(Uploads, SameNameTwiceGetsNumberedName)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    for (const char *content : {"first", "second"}) {
        // Each upload lands in docs/ and is answered with that folder's page.
        const HttpResponse response = exchange(port(), postRequest("/docs/recvfile.html", {{"file", "a.txt", content}}));
        EXPECT_EQ(response.status, 200);
        EXPECT_NE(response.body.find("a.txt?act=getico"), std::string::npos); // the folder page
    }
    EXPECT_EQ(read("docs/a.txt"), "first");
    // The second upload of the same name gets a number before the extension.
    EXPECT_EQ(read("docs/a 1.txt"), "second");
    EXPECT_EQ(entries("docs"), QStringList({"a 1.txt", "a.txt"}));
}

TEST_F(Uploads, ContentSurvivesWhateverItHolds)
{
    struct Case
    {
        const char *name;
        std::string content;
    };
    const Case cases[] = {
        {"empty.bin", ""},
        {"small.bin", "x"},
        {"tricky.bin", trickyContent(100000)},
        {"chunks.bin", trickyContent(2500017)},
        {"dashes.bin", std::string(3000, '-')},
    };
    start();
    for (const Case &c : cases) {
        const HttpResponse response = exchange(port(), postRequest("/", {{"f", c.name, c.content}}));
        EXPECT_EQ(response.status, 200) << c.name;
        EXPECT_TRUE(read(c.name) == c.content) << c.name << " size " << read(c.name).size();
    }
}

TEST_F(Uploads, SeveralPartsFieldsAndWindowsPaths)
{
    // notify = 1 makes the server post the upload messages counted below.
    server->notify = 1;
    start();
    // One plain field and three files. Client folder parts, Windows-style or not, are dropped and
    // only the last name is stored.
    const HttpResponse response = exchange(
        port(), postRequest("/", {{"note", "", "plain field"},
                                  {"file", "C:\\Users\\me\\Pictures\\photo.jpg", "jpeg"},
                                  {"file", "dir/sub/other.txt", "other"},
                                  {"file", "second.txt", std::string(2000000, '2')}}));
    EXPECT_EQ(response.status, 200);
    stop();
    EXPECT_EQ(read("photo.jpg"), "jpeg");
    EXPECT_EQ(read("other.txt"), "other");
    EXPECT_EQ(read("second.txt"), std::string(2000000, '2'));
    EXPECT_EQ(entries(""), QStringList({"other.txt", "photo.jpg", "second.txt"}));
    int thumbs = 0;
    for (const auto &call : server->calls)
        thumbs += call.what == "thumb" ? 1 : 0;
    // One thumb call per stored file, none for the plain field.
    EXPECT_EQ(thumbs, 3);
    const auto msgs = messages.entries();
    ASSERT_GE(msgs.size(), 3u);
    EXPECT_EQ(msgs.front().msg, kMsgUploadStart);
    // The first message is the start of photo.jpg, with its full path and recvTotal -1.
    EXPECT_EQ(msgs.front().text, root + "photo.jpg");
    EXPECT_EQ(msgs.front().recvTotal, -1);
    EXPECT_EQ(messages.count(kMsgUploadStart), 3);
    EXPECT_EQ(messages.count(kMsgUploadDone), 3);
    EXPECT_GE(messages.count(kMsgUploadProgress), 1);
}

TEST_F(Uploads, PostToRootHasEmptyPath)
{
    start();
    exchange(port(), postRequest("/", {{"f", "r.txt", "r"}}));
    stop();
    bool sawAccess = false;
    for (const auto &call : server->calls) {
        if (call.what != "access")
            continue;
        sawAccess = true;
        // Posting to / gives an access call with empty folder, name and extension, and the root
        // path in its detail.
        EXPECT_EQ(call.folder + call.name + call.ext, "");
        EXPECT_EQ(call.detail, "POST " + root);
    }
    EXPECT_TRUE(sawAccess);
    EXPECT_EQ(read("r.txt"), "r");
}

TEST_F(Uploads, BrokenOffUploadLeavesNoFileAndReportsDone)
{
    server->notify = 1;
    start();
    const std::string full = postRequest("/", {{"f", "partial.bin", std::string(3000000, 'p')}});
    {
        TestClient client(port());
        // Half the request, then a close, so the body breaks off mid-file.
        client.send(full.substr(0, 1500000));
        client.close();
    }
    // The next request is served only after the broken one was handled.
    EXPECT_EQ(get("/partial.bin").status, 404);
    stop();
    // The partial file is removed, yet start and done are still posted once each.
    EXPECT_EQ(entries(""), QStringList());
    EXPECT_EQ(messages.count(kMsgUploadStart), 1);
    EXPECT_EQ(messages.count(kMsgUploadDone), 1);
}

TEST_F(Uploads, IntoMissingFolderIsAnswered404AndWritesNothing)
{
    start();
    const HttpResponse response = exchange(port(), postRequest("/nowhere/", {{"f", "x.txt", "x"}}));
    EXPECT_EQ(response.status, 404);
    EXPECT_NE(response.body.find("This folder does not exist."), std::string::npos);
    EXPECT_EQ(entries(""), QStringList());
}

TEST_F(Uploads, FormWithoutPartsIsAnsweredWithTheFolderPage)
{
    write("here.txt", "h");
    start();
    // Only the closing delimiter: a form with no parts, which still gets the folder page listing
    // here.txt.
    const std::string body = std::string("--") + kTestBoundary + "--\r\n";
    const HttpResponse response = exchange(
        port(), std::string("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") +
                    kTestBoundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("here.txt"), std::string::npos);
}

TEST_F(Uploads, HeldFieldLargerThanItsBufferIsRefused)
{
    // With a password on the root, textfield parts are held as fields rather than written as
    // files.
    server->passwords[""] = "pw";
    start();
    // The body length claims less than the field holds.
    std::string request = postRequest("/index.html", {{"textfield", "", std::string(5000, 'a')}});
    // Overwrites the digits after "Content-Length: " up to the line end with 100, while the
    // 5000-byte field is still sent whole.
    const size_t at = request.find("Content-Length: ") + strlen("Content-Length: ");
    request.replace(at, request.find("\r\n", at) - at, "100");
    const HttpResponse response = exchange(port(), request);
    EXPECT_EQ(response.statusLine, "HTTP/1.0 413 Payload_Too_Large");
}

TEST_F(Uploads, SeventeenthHeldPartClosesTheConnection)
{
    server->passwords[""] = "pw";
    start();
    std::vector<FormField> fields;
    // Seventeen held parts: the first 16 become field calls, and the seventeenth ends the
    // connection with no answer.
    for (int i = 0; i < 17; ++i)
        fields.push_back({"textfield", "", "pw"});
    TestClient client(port());
    client.send(postRequest("/index.html", fields));
    EXPECT_EQ(client.readAll(), "");
    stop();
    int held = 0;
    for (const auto &call : server->calls)
        held += call.what == "field" ? 1 : 0;
    EXPECT_EQ(held, 16);
}

TEST_F(Uploads, NameWithoutRoomForANumberIsRefusedNotLooped)
{
    std::string folder;
    // Adds 61-character segments until root plus folder reach 780 characters. E.g. a 40-character
    // root needs 13 segments, 793 characters, and with the 204-character name the path is refused
    // as too long.
    while (root.size() + folder.size() < 780)
        folder += std::string(60, 'd') + "/";
    QDir().mkpath(QString::fromStdString(root + folder));
    const std::string name = std::string(200, 'n') + ".txt";
    start();
    const HttpResponse refused = exchange(port(), postRequest("/" + folder, {{"f", name, "x"}}));
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("too long"), std::string::npos);
    EXPECT_EQ(entries(folder), QStringList());
    // A name that fits is stored twice under free names.
    const std::string fits = std::string(100, 'k') + ".txt";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(exchange(port(), postRequest("/", {{"f", fits, "y"}})).status, 200);
    // Three entries in the root: the top d... folder and the two stored copies of the fitting
    // name.
    EXPECT_EQ(entries("").size(), 3);
}

TEST_F(Uploads, AClientThatExpectsToContinueIsToldAtOnce)
{
    start();
    std::string request = postRequest("/", {{"f", "big.bin", std::string(100000, 'b')}}, "Expect: 100-continue\r\n");
    const size_t body = request.find("\r\n\r\n") + 4;
    TestClient client(port());
    // Headers only, up to and including the blank line, so the interim answer must come before any
    // body byte.
    client.send(request.substr(0, body));
    char interim[64] = {};
    const ssize_t n = recv(client.socket(), interim, sizeof interim - 1, 0); // before any body byte
    // Exactly the interim line and its blank line; n <= 0 compares an empty string and fails.
    EXPECT_EQ(std::string(interim, n > 0 ? size_t(n) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send(request.substr(body));
    EXPECT_EQ(parseResponse(client.readAll()).status, 200);
    EXPECT_EQ(read("big.bin"), std::string(100000, 'b'));
}

TEST_F(Uploads, ThePagesScriptGetsShortAnswersOnOneConnection)
{
    start();
    TestClient client(port());
    // The page's mark switches answers to JSON on a connection kept alive.
    const std::string mark = "X-Marlow-Upload: 1\r\n";
    // Two uploads and a refused one, one after another on the same connection.
    client.send(postRequest("/", {{"f", "one \\\"q\\\".txt", "first"}}, mark)); // escaped as browsers do
    // readResponse splits the stream by Content-Length, so the next request can follow on the same
    // socket.
    HttpResponse first = parseResponse(client.readResponse());
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(first.header("Connection"), "keep-alive");
    EXPECT_EQ(first.body, "{\"name\":\"one \\\"q\\\".txt\",\"size\":5}");
    client.send(postRequest("/", {{"f", "one \\\"q\\\".txt", "again"}}, mark));
    // The taken name gets " 1" before the extension, and the JSON keeps the quotes escaped.
    EXPECT_EQ(parseResponse(client.readResponse()).body, "{\"name\":\"one \\\"q\\\" 1.txt\",\"size\":5}");
    client.send(postRequest("/", {{"f", "config.inf", "x"}}, mark));
    const HttpResponse refused = parseResponse(client.readResponse());
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_NE(refused.body.find("\"message\":\"Marlow keeps its own data"), std::string::npos);
    EXPECT_EQ(client.readAll(), ""); // a refusal ends the connection
    EXPECT_EQ(read("one \"q\".txt"), "first");
    EXPECT_EQ(read("one \"q\" 1.txt"), "again");
}

TEST_F(Uploads, PlainClientsStillGetTheFolderPageAndAClose)
{
    start();
    for (const char *version : {"HTTP/1.0", "HTTP/1.1"}) {
        // version[7] is the minor digit, giving "v10.txt" for HTTP/1.0 and "v11.txt" for HTTP/1.1.
        const std::string name = std::string("v") + (version[7] == '0' ? "10" : "11") + ".txt";
        std::string request = postRequest("/", {{"f", name, "x"}});
        // Swaps the request line's version; these requests carry no upload mark.
        request.replace(request.find("HTTP/1.1"), 8, version);
        TestClient client(port());
        client.send(request);
        const HttpResponse response = parseResponse(client.readAll()); // closed after it
        EXPECT_EQ(response.status, 200) << version;
        // No Connection header; readAll returned only because the server closed.
        EXPECT_EQ(response.header("Connection"), "") << version;
        EXPECT_NE(response.body.find(name), std::string::npos) << version;
    }
}
