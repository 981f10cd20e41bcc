// The storage as WebDAV over real sockets: folder passwords given as Basic passwords, Marlow's
// own entries out of reach, nothing partial ever visible, destinations kept inside the storage,
// the page's requests as they were.
#include "WebServerFixture.h"

#include "webserver/MsgClass.h"

#include <QByteArray>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The folder password; any user name may go with it in the Basic header.
constexpr char kPassword[] = "s3cret";

std::string basic(const std::string &user, const std::string &password)
{
    // Base64 of "user:password", so basic("anyone", kPassword) encodes "anyone:s3cret".
    return "Authorization: Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString() + "\r\n";
}

std::string davRequest(const std::string &method, const std::string &target, const std::string &headers = "",
                       const std::string &body = "")
{
    // Content-Length is always sent, 0 when there is no body, so the server knows where each
    // request ends; Host carries no port, which the copy test relies on.
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

class DavServing : public WebServerFixture
{
protected:
    void SetUp() override
    {
        WebServerFixture::SetUp();
        // Set before start() in every test; with notify on, the transfers test counts the messages
        // recorded in messages.
        server->davEnabled = 1;
        server->notify = 1;
    }

    HttpResponse dav(const std::string &method, const std::string &target, const std::string &headers = "",
                     const std::string &body = "")
    {
        return exchange(port(), davRequest(method, target, headers, body));
    }
    HttpResponse listing(const std::string &target, const std::string &headers = "")
    {
        // Depth 1 asks for the folder and its direct children only.
        return dav("PROPFIND", target, "Depth: 1\r\n" + headers);
    }
};

TEST_F(DavServing, LockedFolderOpensOnlyToItsPasswordGivenAsBasic)
{
    // The key is the folder's path under the storage with a trailing slash.
    server->passwords["safe/"] = kPassword;
    write("safe/secret.txt", "top secret");
    start();
    const std::string right = basic("anyone", kPassword);
    const std::string wrong = basic("anyone", "guess");
    struct Case
    {
        const char *name;
        std::string request;
        int status;
    };
    // Every request without the password or with a wrong one is 401, including a COPY whose source
    // is open but whose destination is in the locked folder.
    const Case cases[] = {
        {"listing without a password", davRequest("PROPFIND", "/safe/", "Depth: 1\r\n"), 401},
        {"listing with a wrong one", davRequest("PROPFIND", "/safe/", "Depth: 1\r\n" + wrong), 401},
        {"the folder itself", davRequest("PROPFIND", "/safe", "Depth: 0\r\n"), 401},
        {"reading without", davRequest("GET", "/safe/secret.txt", "Range: bytes=0-2\r\n"), 401},
        {"reading with a wrong one", davRequest("GET", "/safe/secret.txt", wrong), 401},
        {"head without", davRequest("HEAD", "/safe/secret.txt"), 401},
        {"writing without", davRequest("PUT", "/safe/new.txt", "", "new"), 401},
        {"copying in without", davRequest("COPY", "/open.txt", "Destination: /safe/copied.txt\r\n"), 401},
        {"deleting without", davRequest("DELETE", "/safe/secret.txt"), 401},
        {"listing with it", davRequest("PROPFIND", "/safe/", "Depth: 1\r\n" + right), 207},
        {"reading with it", davRequest("GET", "/safe/secret.txt", right), 200},
        {"writing with it", davRequest("PUT", "/safe/new.txt", right, "new"), 201},
    };
    // Written after start() but before the cases, as the COPY case needs it as its source.
    write("open.txt", "open");
    for (const Case &c : cases) {
        const HttpResponse answer = exchange(port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.name;
        if (c.status == 401) {
            // rfind with position 0 only matches at the start, so this checks the header begins
            // with the Basic realm.
            EXPECT_EQ(answer.header("WWW-Authenticate").rfind("Basic realm=\"", 0), 0u) << c.name;
        }
    }
    EXPECT_EQ(dav("GET", "/safe/secret.txt", right).body, "top secret");
    EXPECT_NE(listing("/safe/", right).body.find("<D:href>/safe/secret.txt</D:href>"), std::string::npos);
    EXPECT_EQ(read("safe/new.txt"), "new");
    // The refused COPY created nothing in the locked folder.
    EXPECT_FALSE(exists("safe/copied.txt"));
    EXPECT_EQ(read("safe/secret.txt"), "top secret");
}

TEST_F(DavServing, ParentListingShowsTheLockedFolderButNothingInIt)
{
    server->passwords["safe/"] = kPassword;
    write("safe/secret.txt", "top secret");
    write("safe/inner/deep.txt", "deeper");
    write("open.txt", "open");
    start();
    const HttpResponse parent = listing("/");
    ASSERT_EQ(parent.status, 207);
    EXPECT_NE(parent.body.find("<D:href>/safe/</D:href>"), std::string::npos);
    EXPECT_NE(parent.body.find("<D:href>/open.txt</D:href>"), std::string::npos);
    // Names inside the locked folder, at any depth, must not appear anywhere in the parent's
    // listing.
    EXPECT_EQ(parent.body.find("secret"), std::string::npos);
    EXPECT_EQ(parent.body.find("inner"), std::string::npos);
}

TEST_F(DavServing, InfiniteDepthIsRefusedWithTheStandardCondition)
{
    write("a/b/c.txt", "c");
    start();
    // The empty string sends no Depth header at all, which is treated like infinity and refused
    // the same way.
    for (const std::string depth : {"Depth: infinity\r\n", ""}) {
        const HttpResponse answer = dav("PROPFIND", "/", depth);
        EXPECT_EQ(answer.status, 403) << depth;
        EXPECT_NE(answer.body.find("<D:propfind-finite-depth/>"), std::string::npos) << depth;
    }
    // A finite depth on the same folder is answered normally.
    EXPECT_EQ(dav("PROPFIND", "/", "Depth: 0\r\n").status, 207);
}

TEST_F(DavServing, MarlowsOwnEntriesAreNeverListedReadOrWritten)
{
    write("config.dat", "settings");
    write("config.inf", "settings");
    write("cpcache/thumb.jpg", "thumb");
    write(".marlow-upload-123-4", "partial");
    write("a.txt", "a");
    start();
    const HttpResponse root = listing("/");
    ASSERT_EQ(root.status, 207);
    EXPECT_NE(root.body.find("/a.txt"), std::string::npos);
    // The ".marlow-upload" substring covers the partial file written above with its numbered
    // suffix.
    for (const char *own : {"config.dat", "config.inf", "cpcache", ".marlow-upload"})
        EXPECT_EQ(root.body.find(own), std::string::npos) << own;
    struct Case
    {
        std::string request;
        int status;
    };
    // Refusals hold for every method, for an upper-case spelling of a name, and for an own entry
    // as either source or destination of COPY and MOVE.
    const Case cases[] = {
        {davRequest("PUT", "/config.dat", "", "taken"), 403},
        {davRequest("PUT", "/CONFIG.DAT", "", "taken"), 403},
        {davRequest("PUT", "/cpcache/thumb.jpg", "", "taken"), 403},
        {davRequest("GET", "/config.inf", "Range: bytes=0-1\r\n"), 403},
        {davRequest("HEAD", "/config.inf"), 403},
        {davRequest("PROPFIND", "/cpcache/", "Depth: 1\r\n"), 403},
        {davRequest("MKCOL", "/cpcache/new/"), 403},
        {davRequest("DELETE", "/config.dat"), 403},
        {davRequest("PROPPATCH", "/config.dat"), 403},
        {davRequest("COPY", "/a.txt", "Destination: /config.inf\r\n"), 403},
        {davRequest("MOVE", "/a.txt", "Destination: /cpcache/a.txt\r\n"), 403},
        {davRequest("MOVE", "/config.dat", "Destination: /b.txt\r\n"), 403},
        {davRequest("LOCK", "/config.dat"), 403},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange(port(), c.request).status, c.status) << c.request;
    EXPECT_EQ(read("config.dat"), "settings");
    EXPECT_EQ(read("config.inf"), "settings");
    EXPECT_EQ(read("cpcache/thumb.jpg"), "thumb");
    EXPECT_EQ(read("a.txt"), "a");
    // The refused MOVE away from config.dat must not have created its destination.
    EXPECT_FALSE(exists("b.txt"));
}

TEST_F(DavServing, APutThatBreaksOffLeavesNothingAndAWholeOneAppearsAtOnce)
{
    write("keep.txt", "old");
    start();
    {
        TestClient client(port());
        client.send("PUT /broken.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n" +
                    std::string(300000, 'x'));
        // Closed after 300000 of the promised 1000000 bytes.
        client.close();
    }
    {
        TestClient client(port());
        // Only 10 of 1000 bytes arrive for an existing file, which must keep its old content.
        client.send("PUT /keep.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n" + std::string(10, 'y'));
        client.close();
    }
    {
        TestClient client(port()); // in chunks, the last never sent
        // The chunked body ends after one chunk with no terminating zero-size chunk.
        client.send("PUT /chunks.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        client.close();
    }
    // Sizes are hex: 5 bytes "hello", then 7 bytes ", there" with the extension ";ext=1" ignored,
    // then the 0 chunk and a trailer, giving "hello, there".
    const std::string chunked = "PUT /chunked.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5\r\nhello\r\n7;ext=1\r\n, there\r\n0\r\nX-Trailer: t\r\n\r\n";
    EXPECT_EQ(exchange(port(), chunked).status, 201);
    EXPECT_EQ(dav("PUT", "/whole.bin", "", "whole").status, 201);
    // The first PUT creates the file (201), the second replaces it (204).
    EXPECT_EQ(dav("PUT", "/whole.bin", "", "again").status, 204);
    // Stopping first lets every broken connection finish before the disk is checked.
    stop();
    // Hidden entries are listed too, so exactly these three names means no broken PUT left a
    // temporary file.
    EXPECT_EQ(entries(""), QStringList({"chunked.txt", "keep.txt", "whole.bin"}));
    EXPECT_EQ(read("chunked.txt"), "hello, there");
    EXPECT_EQ(read("keep.txt"), "old");
    EXPECT_EQ(read("whole.bin"), "again");
}

TEST_F(DavServing, CopyAndMoveStayInsideTheStorageOfThisServer)
{
    write("a.txt", "a");
    const std::string outside = home.path().toStdString() + "/outside";
    QDir().mkpath(QString::fromStdString(outside));
    // A link inside the storage that leads to a folder outside it.
    ASSERT_EQ(symlink(outside.c_str(), (root + "out").c_str()), 0);
    start();
    const std::string self = "http://127.0.0.1:" + std::to_string(port());
    struct Case
    {
        std::string destination;
        int status;
    };
    // Dot-dot plain, percent-encoded, through the link and inside an absolute URL to this server
    // are 403; another host or port is 502; a missing Destination is 400.
    const Case cases[] = {
        {"/../outside/a.txt", 403},
        {"/%2e%2e/outside/a.txt", 403},
        {"/out/a.txt", 403},
        {self + "/../outside/a.txt", 403},
        {"http://example.com/a.txt", 502},
        {"http://127.0.0.1:1/a.txt", 502},
        {"", 400},
    };
    for (const Case &c : cases) {
        // Host names the port here so that an absolute destination on this server matches it.
        const std::string header = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n" +
                                   (c.destination.empty() ? "" : "Destination: " + c.destination + "\r\n");
        for (const char *method : {"COPY", "MOVE"}) {
            const std::string raw = std::string(method) + " /a.txt HTTP/1.1\r\n" + header + "Content-Length: 0\r\n\r\n";
            EXPECT_EQ(exchange(port(), raw).status, c.status) << method << " " << c.destination;
        }
    }
    // dav() sends Host without the port, so a destination naming the port counts as another
    // server.
    EXPECT_EQ(dav("COPY", "/a.txt", "Destination: " + self + "/b.txt\r\n").status, 502); // Host says 127.0.0.1 only
    const std::string own = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
    EXPECT_EQ(exchange(port(), "COPY /a.txt HTTP/1.1\r\n" + own + "Destination: " + self + "/b.txt\r\n\r\n").status, 201);
    // The empty outside folder shows that no refused COPY or MOVE reached it.
    EXPECT_TRUE(QDir(QString::fromStdString(outside)).isEmpty());
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_EQ(read("b.txt"), "a");
}

TEST_F(DavServing, TransfersAndDeletesReachTheWindowAsThePagesDo)
{
    write("gone.txt", "bye");
    start();
    EXPECT_EQ(dav("PUT", "/up.txt", "", "uploaded").status, 201);
    // A ranged GET of the first four bytes; it counts as the one download start below.
    EXPECT_EQ(dav("GET", "/up.txt", "Range: bytes=0-3\r\n").body, "uplo");
    EXPECT_EQ(dav("DELETE", "/gone.txt").status, 204);
    // Stopping first means every message has been recorded before counting.
    stop();
    EXPECT_EQ(messages.count(kMsgUploadStart), 1);
    EXPECT_EQ(messages.count(kMsgUploadDone), 1);
    EXPECT_EQ(messages.count(kMsgDownloadStart), 1);
    int deleted = 0;
    for (const MsgRecorder::Entry &entry : messages.entries())
        deleted += entry.msg == kMsgFileDeleted && entry.text == "gone.txt";
    EXPECT_EQ(deleted, 1);
}

TEST_F(DavServing, ThePagesRequestsAreServedAsBefore)
{
    write("docs/a.txt", "hello there");
    start();
    const HttpResponse page = get("/docs/");
    // A request without DAV headers gets the page's HTTP/1.0 answer.
    EXPECT_EQ(page.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(page.header("Content-Type").rfind("text/html", 0), 0u);
    const HttpResponse file = get("/docs/a.txt");
    // The whole head is compared, so any added, removed or reordered header fails; 11 is the
    // length of "hello there".
    EXPECT_EQ(file.head, "HTTP/1.0 200 OK\r\nContent-Type:text/plain;\r\nX-Content-Type-Options: nosniff\r\n"
                         "Content-Security-Policy: sandbox\r\nContent-Length:11\r\n\r\n");
    // A client's range and validators.
    const HttpResponse range = dav("GET", "/docs/a.txt", "Range: bytes=6-\r\n");
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, "there");
    // bytes=6- on the 11-byte file covers bytes 6 through 10, "there".
    EXPECT_EQ(range.header("Content-Range"), "bytes 6-10/11");
    EXPECT_FALSE(dav("HEAD", "/docs/a.txt").header("ETag").empty());
    // A range starting at 20, past the last byte 10, cannot be satisfied.
    EXPECT_EQ(dav("GET", "/docs/a.txt", "Range: bytes=20-\r\n").status, 416);
    const HttpResponse options = dav("OPTIONS", "/");
    EXPECT_EQ(options.header("DAV"), "1, 2");
    EXPECT_NE(options.header("Allow").find("PROPFIND"), std::string::npos);
}

TEST_F(DavServing, ALinkIsMovedAndReplacedItselfNeverWhatItLeadsTo)
{
    write("real/inside.txt", "keep");
    write("a.txt", "a");
    // Relative targets, so both links resolve to the real folder inside the storage.
    ASSERT_EQ(symlink("real", (root + "link").c_str()), 0);
    ASSERT_EQ(symlink("real", (root + "other").c_str()), 0);
    start();
    // The destination existed, as the link, so the answer is 204; the link itself is replaced by a
    // file.
    EXPECT_EQ(dav("COPY", "/a.txt", "Destination: /link\r\n").status, 204);
    // The link is moved as a link to a new name, hence 201.
    EXPECT_EQ(dav("MOVE", "/other", "Destination: /moved\r\n").status, 201);
    EXPECT_EQ(dav("DELETE", "/moved").status, 204);
    stop();
    EXPECT_EQ(read("real/inside.txt"), "keep");
    EXPECT_EQ(read("link"), "a");
    // After the COPY the name holds a plain file, no longer a link.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(root + "link")).isSymLink());
    // real and its content are untouched; the moved link is gone after DELETE.
    EXPECT_EQ(entries(""), QStringList({"a.txt", "link", "real"}));
}
