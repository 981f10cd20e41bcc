#include "DavRecorder.h"
#include "ScriptedServer.h"
#include "clients/WebDAV.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
class WebDavRequests : public TempHomeTest
{
protected:
    void SetUp() override
    {
        client.delegate = &recorder;
        client.kURLTemplate = QStringLiteral("http://127.0.0.1:%1/dav/").arg(server.serverPort());
        client.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/webdavtemp"));
    }
    WebDAV::Item localFile(const QByteArray &content)
    {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(home.writeFile(QStringLiteral("Documents/up.txt"), content));
        return item;
    }

    ScriptedServer server;
    WebDAV client{QStringLiteral("bob"), QStringLiteral("pw")};
    DavRecorder recorder;
};

TEST_F(WebDavRequests, ListingTheRootSendsTheExactPropfind)
{
    server.answers << ScriptedServer::answer("207 Multi-Status",
                                             "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/bob/"
                                             "</D:href></D:response></D:multistatus>");
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirSuccess"));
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
    server.answers << ScriptedServer::answer("204 No Content") << ScriptedServer::answer("200 OK")
                   << ScriptedServer::answer("200 OK");
    client.uploadFile(localFile("abc"), QStringLiteral("/up.txt"));
    EXPECT_EQ(recorder.next(), QStringLiteral("uploadFileFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to upload data"));
    EXPECT_EQ(server.requests[0].body, QByteArray("abc"));
    client.makeDir(QStringLiteral("/New/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("makeDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to create directory"));
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/a.txt"));
    client.deleteFile(remote);
    EXPECT_EQ(recorder.next(), QStringLiteral("deleteFileFailed"));
    EXPECT_EQ(client.count(), 0);
}

TEST_F(WebDavRequests, AnErrorPageIsNotSavedAsTheFile)
{
    server.answers << ScriptedServer::answer("404 Not Found", "<html>gone</html>");
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/gone.txt"));
    const QString target = home.path() + QStringLiteral("/Documents/gone.txt");
    client.downloadFile(remote, target);
    EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());
}

TEST_F(WebDavRequests, ABrokenDownloadLeavesNoFile)
{
    // The server promises more than it sends and closes.
    server.answers << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\npartial");
    server.closeAfterAnswer = true;
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/big.bin"));
    const QString target = home.path() + QStringLiteral("/Documents/big.bin");
    client.downloadFile(remote, target);
    EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());
}

TEST_F(WebDavRequests, AListingThatIsNotAMultistatusFails)
{
    server.answers << ScriptedServer::answer("404 Not Found", "<html><body>nothing</body></html>");
    client.listDir(QStringLiteral("/"));
    EXPECT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Failed to get data from listDir"));
}
} // namespace
