/*
 * Tests the WebDAV client against ScriptedServer, a loopback server that records each request's
 * head and body and replies from a queue of canned answers. Each test queues answers, calls one
 * client operation, then checks the event and error text that DavRecorder reports, along with the
 * exact request bytes the server captured. The first group covers request shape, which status
 * codes count as success, size and nesting limits, timeouts and cleanup after failed downloads.
 * LargeTransfers adds a challenged login and a credential-less probe before transfers of at least
 * WebDAV::kStreamFrom bytes. Answers are taken strictly in request order, so each queue must match
 * the sequence of requests a call makes; once the queue is empty, the server answers 500.
 */
#include "DavRecorder.h"
#include "ScriptedServer.h"
#include "clients/WebDAV.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Fixture whose ScriptedServer already listens on an OS-chosen loopback port when it is
// constructed, so SetUp can read serverPort() at once; the temp home comes from TempHomeTest.
class WebDavRequests : public TempHomeTest
{
protected:
    void SetUp() override
    {
        client.delegate = &recorder;
        // Requests arrive as /dav/ followed by the user name, so the template is the root under
        // which the client adds the user's folder.
        client.kURLTemplate = QStringLiteral("http://127.0.0.1:%1/dav/").arg(server.serverPort());
        client.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/webdavtemp"));
    }
    // Writes the content to the same Documents/up.txt in the temp home on each call, so a later
    // call overwrites the earlier file; the returned item is built from that local path.
    WebDAV::Item localFile(const QByteArray &content)
    {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(home.writeFile(QStringLiteral("Documents/up.txt"), content));
        return item;
    }

    ScriptedServer server;
    // The user name given here becomes the first path segment of every request the server records.
    WebDAV client{QStringLiteral("bob"), QStringLiteral("pw")};
    DavRecorder recorder;
};

// The body is checked by length and by content, so any edit to WebDAV::kPropfindBody fails the
// size assertion even though the equality still holds.
TEST_F(WebDavRequests, ListingTheRootSendsTheExactPropfind)
{
    server.answers << ScriptedServer::answer("207 Multi-Status",
                                             "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/bob/"
                                             "</D:href></D:response></D:multistatus>");
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirSuccess"));
    // This is an ASSERT because the indexing below would go out of range if no request arrived.
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith("PROPFIND /dav/bob/ HTTP/1.1")) << head.constData();
    EXPECT_TRUE(head.contains("Depth: 1\r\n"));
    EXPECT_TRUE(head.contains("Content-Type: application/xml\r\n"));
    EXPECT_EQ(server.requests[0].body.size(), 92);
    EXPECT_EQ(server.requests[0].body, WebDAV::kPropfindBody);
}

// Only 201 is a finished upload and a made folder, only 204 a deletion.
TEST_F(WebDavRequests, OtherSuccessCodesCountAsFailures)
{
    // The answers are taken in request order: the upload receives 204, makeDir receives 200 and
    // the delete receives 200.
    server.answers << ScriptedServer::answer("204 No Content") << ScriptedServer::answer("200 OK")
                   << ScriptedServer::answer("200 OK");
    client.uploadFile(localFile("abc"), QStringLiteral("/up.txt"));
    EXPECT_EQ(recorder.next(), QStringLiteral("uploadFileFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to upload data"));
    // The server split the body off by its Content-Length, which shows that the small upload's
    // bytes went out as they are, even though the upload is then reported as failed.
    EXPECT_EQ(server.requests[0].body, QByteArray("abc"));
    client.makeDir(QStringLiteral("/New/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("makeDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to create directory"));
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/a.txt"));
    client.deleteFile(remote);
    EXPECT_EQ(recorder.next(), QStringLiteral("deleteFileFailed"));
    // count() must be back at zero after the three failures have been reported.
    EXPECT_EQ(client.count(), 0);
}

// A folder is deleted as a collection, with its slash; a refusal names the act and the answer.
TEST_F(WebDavRequests, AFolderIsDeletedWithItsSlashAndARefusalSaysDelete)
{
    // The 301 refuses the file deletion, and the 204 accepts the folder deletion that follows.
    server.answers << ScriptedServer::answer("301 Moved Permanently") << ScriptedServer::answer("204 No Content");
    auto file = std::make_shared<fileInfoCell>();
    file->initWithServer(QStringLiteral("webdev"), QStringLiteral("/Old notes.txt"));
    client.deleteFile(file);
    EXPECT_EQ(recorder.next(), QStringLiteral("deleteFileFailed"));
    // The message adds the status code and its reason phrase in parentheses after the name of the
    // act.
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to delete (301 Moved Permanently)"));
    auto folder = std::make_shared<fileInfoCell>();
    folder->initWithServer(QStringLiteral("webdev"), QStringLiteral("/Old folder/"));
    client.deleteFile(folder);
    // The success event names the folder without its trailing slash, while the request below keeps
    // the slash.
    EXPECT_EQ(recorder.next(), QStringLiteral("deleteFileSuccess /Old folder"));
    ASSERT_EQ(server.requests.size(), 2);
    // The space in the name goes out percent-encoded as %20 in the request line.
    EXPECT_TRUE(server.requests[0].head.startsWith("DELETE /dav/bob/Old%20notes.txt HTTP/1.1")) << server.requests[0].head.constData();
    EXPECT_TRUE(server.requests[1].head.startsWith("DELETE /dav/bob/Old%20folder/ HTTP/1.1")) << server.requests[1].head.constData();
}

// A listing larger than the limit is refused as it arrives, with a message; nothing is written.
TEST_F(WebDavRequests, AnOversizedListingFailsWithAMessageAndLeavesNoFile)
{
    // Opening tag, then kMaxListBytes spaces, then the closing tag: the answer exceeds the limit
    // by the length of the two tags, so it is only just too large.
    QByteArray body = "<D:multistatus xmlns:D=\"DAV:\">";
    body += QByteArray(WebDAV::kMaxListBytes, ' ');
    body += "</D:multistatus>";
    server.answers << ScriptedServer::answer("207 Multi-Status", body);
    // clear() drops only this variable's reference; the queued answer keeps its bytes, because
    // QByteArray is implicitly shared.
    body.clear();
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("The folder's list is larger than 64 MB: it was not read."));
    // m_tempPath must hold no entries, so a refused listing leaves no partial download behind.
    EXPECT_EQ(QDir(client.m_tempPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(client.count(), 0);
}

// An answer nested 50,000 levels deep is no listing, and the process goes on.
TEST_F(WebDavRequests, ADeeplyNestedListingIsRefused)
{
    // The document is well formed, so the refusal can come only from its depth; the failure
    // message is the same generic one given for an answer that is not a multistatus.
    const QByteArray deep = "<D:multistatus xmlns:D=\"DAV:\"><D:response>" + QByteArray("<D:prop>").repeated(50000)
                            + QByteArray("</D:prop>").repeated(50000) + "</D:response></D:multistatus>";
    server.answers << ScriptedServer::answer("207 Multi-Status", deep);
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to get data from listDir"));
    EXPECT_EQ(QDir(client.m_tempPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A server that took the request and then kept silent timed out; one that could not be reached
// is another failure.
TEST_F(WebDavRequests, ATimeoutOnAServerThatAnsweredSaysSo)
{
    // An empty answer is taken and written as zero bytes, so the connection stays open with no
    // reply until the client gives up.
    server.answers << QByteArray(); // taken, never answered
    // globalTimeout is counted in seconds, as the message below shows with "1 seconds".
    client.globalTimeout = 1;
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("The server did not answer within 1 seconds."));
    // The port is kept before close() so that the second attempt targets a port with nothing
    // listening; only the message prefix is compared, because the operating system's error text
    // follows it.
    const quint16 closed = server.serverPort();
    server.close();
    client.kURLTemplate = QStringLiteral("http://127.0.0.1:%1/dav/").arg(closed);
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_TRUE(recorder.lastError.startsWith(QStringLiteral("Unable to connect to the server: "))) << recorder.lastError.toStdString();
}

// Pairs a raw WWW-Authenticate value with whether offersBasic should find a Basic challenge in it.
struct ChallengeCase {
    const char *header;
    bool basic;
};

class BasicOffered : public ::testing::TestWithParam<ChallengeCase>
{
};

TEST_P(BasicOffered, OnlyAChallengeOfTheBasicSchemeCounts)
{
    EXPECT_EQ(WebDAV::offersBasic(GetParam().header), GetParam().basic) << GetParam().header;
}

// The scheme name matches without regard to case, so "basic" counts. The word Basic inside a
// quoted realm, or as a parameter value such as algorithm=basic, does not. A Basic challenge after
// a Digest challenge, whether comma-separated or on a second line, does count. Bearer and an empty
// value both give false.
INSTANTIATE_TEST_SUITE_P(
    Challenges, BasicOffered,
    ::testing::Values(ChallengeCase{"Basic realm=\"dav\"", true}, ChallengeCase{"basic", true},
                      ChallengeCase{"Digest realm=\"dav\", nonce=\"abc\", qop=\"auth\"", false},
                      ChallengeCase{"Digest realm=\"Basic x, Basic y\", nonce=\"a\"", false},
                      ChallengeCase{"Digest realm=\"dav\", algorithm=basic", false},
                      ChallengeCase{"Digest realm=\"a\", nonce=\"b\", Basic realm=\"a\"", true},
                      ChallengeCase{"Digest realm=\"a\"\nBasic realm=\"a\"", true},
                      ChallengeCase{"Bearer", false}, ChallengeCase{"", false}));

// A 404 carrying an HTML body must produce neither the target file nor any other file.
TEST_F(WebDavRequests, AnErrorPageIsNotSavedAsTheFile)
{
    server.answers << ScriptedServer::answer("404 Not Found", "<html>gone</html>");
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/gone.txt"));
    const QString target = home.path() + QStringLiteral("/Documents/gone.txt");
    client.downloadFile(remote, target);
    EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_FALSE(QFile::exists(target));
    // Listing the whole of Documents also catches leftover temporary files under other names.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());
}

TEST_F(WebDavRequests, ABrokenDownloadLeavesNoFile)
{
    // The server promises more than it sends and closes.
    server.answers << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\npartial");
    // The answer promises 1000 bytes but carries only the 7 of "partial"; the hang-up then leaves
    // the client with a short body.
    server.closeAfterAnswer = true;
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/big.bin"));
    const QString target = home.path() + QStringLiteral("/Documents/big.bin");
    client.downloadFile(remote, target);
    EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());
}

// Even with a body present, a 404 gives the generic listing failure and no parsing result.
TEST_F(WebDavRequests, AListingThatIsNotAMultistatusFails)
{
    server.answers << ScriptedServer::answer("404 Not Found", "<html><body>nothing</body></html>");
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to get data from listDir"));
}
// The login's listing is challenged. Before the first large transfer the server is asked once,
// without credentials, which schemes it takes; one that offers Basic then gets Basic
// credentials from the first byte over a connection of its own, with chunked and closing
// answers read alike.
class LargeTransfers : public WebDavRequests
{
protected:
    // The first answer challenges with Basic and the second lists the root; the listing succeeds
    // only after the client sends the PROPFIND again, so both answers are used. Clearing the
    // requests makes index 0 the probe in later checks.
    void login()
    {
        server.answers << "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dav\"\r\nContent-Length: 0\r\n\r\n"
                       << ScriptedServer::answer("207 Multi-Status",
                                                 "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/bob/"
                                                 "</D:href></D:response></D:multistatus>");
        client.listDir(QStringLiteral("/"));
        ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess"));
        server.requests.clear();
    }
    // The answer to the probe before the first large transfer.
    void offer(const QByteArray &scheme)
    {
        // Content-Length is 0, so the probe's 401 ends right after its head and carries only the
        // scheme string given.
        server.answers << "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + scheme + "\r\nContent-Length: 0\r\n\r\n";
    }
    // The probe went first, without credentials; it is taken off the recorded requests.
    void takeProbe()
    {
        // A fatal assertion in a void helper returns only from the helper, and the calling test
        // goes on.
        ASSERT_FALSE(server.requests.isEmpty());
        const QByteArray head = server.requests.takeFirst().head;
        EXPECT_TRUE(head.startsWith("HEAD /dav/bob/")) << head.constData();
        EXPECT_FALSE(head.contains("Authorization")) << head.constData();
    }
    WebDAV::Item large(const QString &path)
    {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(QStringLiteral("webdev"), path);
        // The client sees only this size before downloading; exactly kStreamFrom puts the item on
        // the streamed path at the threshold itself.
        item->size = long(WebDAV::kStreamFrom);
        return item;
    }
    static QByteArray body()
    {
        QByteArray bytes;
        // Appends decimal counters and commas ("0,1,2,…") until the size reaches kStreamFrom, so
        // the bytes differ from place to place and a dropped or moved piece changes the content.
        for (int i = 0; bytes.size() < WebDAV::kStreamFrom; ++i)
            bytes += QByteArray::number(i) + ',';
        return bytes;
    }
    static QByteArray chunked(const QByteArray &bytes)
    {
        QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < bytes.size(); at += 100000) {
            const QByteArray piece = bytes.mid(at, 100000);
            // Each piece is at most 100,000 bytes, and its size goes out in hex (a full piece is
            // "186a0") with a ";note=x" extension that a decoder must skip.
            out += QByteArray::number(piece.size(), 16) + ";note=x\r\n" + piece + "\r\n";
        }
        // A zero-size chunk ends the body, followed by a trailer header that the decoder must read
        // past.
        return out + "0\r\nX-Trailer: 1\r\n\r\n";
    }
    QString target() const { return home.path() + QStringLiteral("/Documents/film.mov"); }
};

TEST_F(LargeTransfers, AnUploadSendsItsCredentialsAndLengthWithTheFirstByte)
{
    login();
    const QByteArray content = body();
    offer("Basic realm=\"dav\"");
    // This 201 answers the PUT that follows the probe's Basic 401.
    server.answers << ScriptedServer::answer("201 Created");
    client.uploadFile(localFile(content), QStringLiteral("/Films/big one.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /Films/big one.mov")) << recorder.lastError.toStdString();
    takeProbe();
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith("PUT /dav/bob/Films/big%20one.mov HTTP/1.1\r\n")) << head.constData();
    // The Host header must carry the server's port as well as the address.
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.serverPort()) + "\r\n"));
    EXPECT_TRUE(head.contains("\r\nAuthorization: Basic " + QByteArray("bob:pw").toBase64() + "\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Length: " + QByteArray::number(content.size()) + "\r\n"));
    // Compared with EXPECT_TRUE, so a mismatch does not print both multi-megabyte buffers.
    EXPECT_TRUE(server.requests[0].body == content);
}

// A server of another scheme refuses the Basic credentials: the upload goes again, whole,
// through the manager, which answers that scheme itself; later ones go that way at once.
TEST_F(LargeTransfers, ARefusalOfBasicByAnotherSchemeSendsTheBodyAgainThroughTheManager)
{
    login();
    const QByteArray content = body();
    offer("Basic realm=\"dav\"");
    // The queue holds the probe's Basic offer, then a Digest 401 to the PUT on the own connection,
    // then a 201 for the retry through the manager and a 201 for the second upload.
    server.answers << "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"dav\", nonce=\"abc\"\r\n"
                      "Content-Length: 0\r\n\r\n"
                   << ScriptedServer::answer("201 Created") << ScriptedServer::answer("201 Created");
    client.uploadFile(localFile(content), QStringLiteral("/big.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /big.mov")) << recorder.lastError.toStdString();
    takeProbe();
    ASSERT_EQ(server.requests.size(), 2);
    // The own connection closes after one request; the manager keeps its connections.
    EXPECT_TRUE(server.requests[0].head.contains("Connection: close"));
    EXPECT_FALSE(server.requests[1].head.contains("Connection: close")) << server.requests[1].head.constData();
    EXPECT_TRUE(server.requests[1].body == content);
    // The second upload makes just one more request, with no probe and no own connection.
    client.uploadFile(localFile(content), QStringLiteral("/big 2.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /big 2.mov")) << recorder.lastError.toStdString();
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_FALSE(server.requests[2].head.contains("Connection: close"));
    EXPECT_EQ(client.count(), 0);
}

// A server that offers another scheme never gets Basic credentials unasked: its large
// transfers go through the manager, which answers its own scheme.
TEST_F(LargeTransfers, AServerThatDidNotOfferBasicNeverGetsIt)
{
    login();
    const QByteArray content = body();
    // Only Digest is offered, so both transfers go through the manager: a 201 for the upload and a
    // 200 carrying the content for the download.
    offer("Digest realm=\"dav\", nonce=\"abc\", qop=\"auth\"");
    server.answers << ScriptedServer::answer("201 Created") << ScriptedServer::answer("200 OK", content);
    client.uploadFile(localFile(content), QStringLiteral("/big.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /big.mov")) << recorder.lastError.toStdString();
    client.downloadFile(large(QStringLiteral("/big.mov")), target());
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target()) << recorder.lastError.toStdString();
    takeProbe();
    ASSERT_EQ(server.requests.size(), 2) << "asked once a session";
    // Every recorded request after the probe must lack both Basic credentials and the closing
    // header of the own connection.
    for (const auto &request : std::as_const(server.requests)) {
        EXPECT_FALSE(request.head.contains("Basic")) << request.head.constData();
        EXPECT_FALSE(request.head.contains("Connection: close")) << request.head.constData();
    }
}

TEST_F(LargeTransfers, ChunkedAndClosingAnswersDownloadWhole)
{
    login();
    const QByteArray content = body();
    offer("Basic realm=\"dav\"");
    // With Basic offered, the download arrives chunked over the own connection.
    server.answers << chunked(content);
    client.downloadFile(large(QStringLiteral("/film.mov")), target());
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target()) << recorder.lastError.toStdString();
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == content);
    file.close();
    takeProbe();
    // value(0) returns an empty Request when the list is empty, so this check fails without
    // indexing out of range.
    EXPECT_TRUE(server.requests.value(0).head.contains("Authorization: Basic "));

    // No length: the body ends with the connection.
    server.answers << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + content;
    server.closeAfterAnswer = true;
    client.downloadFile(large(QStringLiteral("/film.mov")), target());
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target()) << recorder.lastError.toStdString();
    // The file is reopened to read what the second download wrote over the first.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == content);
    EXPECT_EQ(client.count(), 0);
}

// A sender slower than the blocks the client waits for still lands whole: 40 KB in 2 KB pieces
// a tenth of a second apart, on a client that gives up after a second without a byte.
TEST_F(LargeTransfers, ASlowSenderDownloadsWholeAndNeverTimesOut)
{
    // 40,000 bytes at 2,000 per write every 100 ms take 20 writes, about two seconds, which is
    // longer than the one-second timeout. The download can succeed only if the timeout measures
    // silence between bytes rather than the whole transfer.
    login();
    offer("Basic realm=\"dav\"");
    const QByteArray content = body().left(40000);
    server.answers << ScriptedServer::answer("200 OK", content);
    client.globalTimeout = 1;
    server.trickleBytes = 2000;
    server.trickleMs = 100;
    client.downloadFile(large(QStringLiteral("/film.mov")), target());
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target()) << recorder.lastError.toStdString();
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == content);
}

TEST_F(LargeTransfers, ACutOrBrokenAnswerLeavesNoFile)
{
    login();
    // Set before the probe is answered, so the probe's connection also closes after its 401.
    server.closeAfterAnswer = true;
    const QByteArray content = body();
    offer("Basic realm=\"dav\"");
    // Three broken answers: a Content-Length 10 bytes beyond what is sent, a chunked answer cut at
    // 300,000 bytes (inside a chunk), and a chunk size "zz" that is not hex.
    server.answers << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(content.size() + 10) + "\r\n\r\n" + content
                   << chunked(content).left(300000)
                   << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n";
    for (int i = 0; i < 3; ++i) {
        client.downloadFile(large(QStringLiteral("/film.mov")), target());
        EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed")) << i;
        // Documents must stay empty after each attempt, so neither a partial target nor a
        // temporary file survives.
        EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList()) << i;
    }
    EXPECT_EQ(client.count(), 0);
}
} // namespace
