/*
 * Runs the WebDAV client against real WebDAV servers started by DavServer, with a test user whose
 * password contains a space. A parameterised suite shares one server of each of two kinds across
 * all its tests, each test working in a folder named after itself. A TLS suite checks that
 * certificates are refused until the trusted-certificates setting names the test authority, and a
 * Digest-only server's access log shows which credentials arrived. Each test points a client at
 * the server's URL template and reads outcomes from DavRecorder. It then checks the local temp
 * home and the server's folder through DavServer's helpers. Large files come from largeContent(),
 * which lies past kStreamFrom.
 */
#include "DavRecorder.h"
#include "clients/WebDAV.h"
#include "clients/WebDavStreamReply.h"
#include "platform/Settings.h"
#include "support/DavServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>

namespace {
const QString kUser = QStringLiteral("alice");
// The space in the password puts a character through credential encoding that needs care.
const QString kPassword = QStringLiteral("s3cret pass");

// One real server per kind for the whole suite; each test works in a folder of its own.
class WebDavServers : public ::testing::TestWithParam<DavServer::Kind>
{
protected:
    // If a kind fails to start, FAIL() returns from this function, so any kind later in the loop
    // is not started either and is missing from the map.
    static void SetUpTestSuite()
    {
        for (DavServer::Kind kind : {DavServer::Apache, DavServer::Rclone}) {
            auto server = std::make_unique<DavServer>(kind);
            if (!server->start(kUser, kPassword))
                FAIL() << DavServer::kindName(kind).toStdString() << ": " << server->why().toStdString();
            servers()[kind] = std::move(server);
        }
    }
    static void TearDownTestSuite() { servers().clear(); }
    // The function-local static map keeps the servers alive across tests; TearDownTestSuite clears
    // it, and that destroys them.
    static std::map<DavServer::Kind, std::unique_ptr<DavServer>> &servers()
    {
        static std::map<DavServer::Kind, std::unique_ptr<DavServer>> all;
        return all;
    }

    void SetUp() override
    {
        // dav() uses operator[], which would insert a null pointer for a kind that never started
        // and then dereference it; this check stops the test before that happens.
        ASSERT_TRUE(servers().count(GetParam()));
        client = makeClient(kPassword);
    }
    DavServer &dav() { return *servers()[GetParam()]; }
    // Builds a client with the given password, wired to the fixture's recorder and temp path;
    // wrong-password tests replace the SetUp client with one made here.
    std::unique_ptr<WebDAV> makeClient(const QString &password)
    {
        auto made = std::make_unique<WebDAV>(kUser, password);
        made->delegate = &recorder;
        made->kURLTemplate = dav().urlTemplate();
        made->setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/webdavtemp"));
        return made;
    }
    // A folder of this test's own on the server, as a server path ending in "/".
    QString folder()
    {
        // A parameterised test's name looks like "Name/Kind"; keeping the part before the slash
        // gives a folder name that is unique to the test on each kind's own server.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 .section(QLatin1Char('/'), 0, 0);
        dav().mkdir(name);
        return QLatin1Char('/') + name + QLatin1Char('/');
    }
    WebDAV::Item remote(const QString &path)
    {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(QStringLiteral("webdev"), path);
        return item;
    }

    TempHome home;
    DavRecorder recorder;
    std::unique_ptr<WebDAV> client;
};

TEST_P(WebDavServers, TheRightPasswordListsTheRoot)
{
    folder();
    client->listDir(QStringLiteral("/"));
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    // Folders come back from the listing with a trailing slash.
    EXPECT_TRUE(recorder.names().contains(QStringLiteral("TheRightPasswordListsTheRoot/")));
}

// A wrong password is tried once; the listing then fails with the server's refusal.
TEST_P(WebDavServers, AWrongPasswordFailsOnceWithTheServersAnswer)
{
    client = makeClient(QStringLiteral("wrong"));
    QElapsedTimer clock;
    clock.start();
    client->listDir(QStringLiteral("/"));
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    EXPECT_TRUE(recorder.lastError.contains(QStringLiteral("401"))) << recorder.lastError.toStdString();
    // The five-second bound fails the test if the client stalls before it reports the refusal.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(client->count(), 0);
}

TEST_P(WebDavServers, NamesWithSpacesAccentsAndChineseListBack)
{
    const QString dir = folder();
    // DavServer's helpers take paths without the leading slash, so the slash is dropped here.
    const QString name = dir.mid(1);
    dav().put(name + QStringLiteral("My Notes.txt"), "notes");
    dav().put(name + QStringLiteral("été 2020.jpg"), "jpg");
    dav().put(name + QStringLiteral("中文文件.txt"), "zh");
    dav().mkdir(name + QStringLiteral("Dossier à part"));
    client->listDir(dir);
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    QStringList names = recorder.names();
    // Sorted because the order of entries in the server's answer is not fixed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Dossier à part/", "My Notes.txt", "été 2020.jpg", "中文文件.txt"}));
    for (const WebDAV::Item &item : recorder.listed) {
        if (item->fullName == QStringLiteral("My Notes.txt")) {
            EXPECT_EQ(item->size, 5);
            // The size must equal the five bytes of "notes", and lastModify must be parsed to a
            // value above 1.6e9, so an unparsed date of zero fails.
            EXPECT_GT(item->lastModify, 1.6e9);
            EXPECT_EQ(item->fullPath, dir + QStringLiteral("My Notes.txt"));
        }
    }
}

TEST_P(WebDavServers, MakesAFolderUploadsDownloadsAndDeletes)
{
    const QString dir = folder();
    // The folder is named without a trailing slash, and its creation is checked directly on disk
    // under userFolder().
    client->makeDir(dir + QStringLiteral("Neu Ordner"));
    ASSERT_EQ(recorder.next(), QStringLiteral("makeDirSuccess")) << recorder.lastError.toStdString();
    EXPECT_TRUE(QFileInfo(dav().userFolder() + dir + QStringLiteral("Neu Ordner")).isDir());

    QByteArray content;
    // 100,000 space-separated counters make 588,890 bytes (20 + 270 + 3,600 + 45,000 + 540,000 by
    // digit count).
    for (int i = 0; i < 100000; ++i)
        content += QByteArray::number(i) + ' ';
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/report é.txt"), content));
    client->uploadFile(local, dir + QStringLiteral("report é.txt"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess ") + dir + QStringLiteral("report é.txt"))
        << recorder.lastError.toStdString();
    EXPECT_EQ(dav().read(dir.mid(1) + QStringLiteral("report é.txt")), content);

    const QString target = home.path() + QStringLiteral("/Documents/back.txt");
    client->downloadFile(remote(dir + QStringLiteral("report é.txt")), target);
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target) << recorder.lastError.toStdString();
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), content);

    client->deleteFile(remote(dir + QStringLiteral("report é.txt")));
    ASSERT_EQ(recorder.next(), QStringLiteral("deleteFileSuccess ") + dir + QStringLiteral("report é.txt"))
        << recorder.lastError.toStdString();
    client->deleteFile(remote(dir + QStringLiteral("Neu Ordner/")));
    // Only the 17-character event name is compared, so the path form reported for a deleted folder
    // is not pinned here.
    ASSERT_EQ(recorder.next().left(17), QStringLiteral("deleteFileSuccess")) << recorder.lastError.toStdString();
    // After both deletions the test's folder on the server must be empty.
    EXPECT_EQ(QDir(dav().userFolder() + dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(client->count(), 0);
}

TEST_P(WebDavServers, AMissingFileDownloadsToNothing)
{
    const QString dir = folder();
    const QString target = home.path() + QStringLiteral("/Documents/none.txt");
    client->downloadFile(remote(dir + QStringLiteral("none.txt")), target);
    EXPECT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_FALSE(QFile::exists(target));
}

// Files from WebDAV::kStreamFrom up travel over a connection of their own once the server has
// asked for credentials; they arrive whole and leave no temporary file behind.
QByteArray largeContent()
{
    // Lines of i*7919 are added until the size reaches kStreamFrom + 12345, so the content is past
    // the threshold and does not end on it.
    QByteArray content;
    for (int i = 0; content.size() < WebDAV::kStreamFrom + 12345; ++i)
        content += QByteArray::number(i * 7919) + '\n';
    return content;
}

TEST_P(WebDavServers, ALargeFileGoesUpAndComesBackWhole)
{
    const QString dir = folder();
    // The listing makes the server challenge first; large transfers depend on that challenge
    // having happened.
    client->listDir(QStringLiteral("/")); // the login: the server asks for credentials
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    const QByteArray content = largeContent();
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/big film.mov"), content));
    client->uploadFile(local, dir + QStringLiteral("big film.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess ") + dir + QStringLiteral("big film.mov"))
        << recorder.lastError.toStdString();
    EXPECT_TRUE(dav().read(dir.mid(1) + QStringLiteral("big film.mov")) == content);

    auto item = remote(dir + QStringLiteral("big film.mov"));
    // The size decides whether the download takes the streamed path, so it is set as a listing
    // would report it.
    item->size = long(content.size()); // as the listing gives it
    const QString target = home.path() + QStringLiteral("/Documents/back.mov");
    client->downloadFile(item, target);
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target) << recorder.lastError.toStdString();
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
    // Only the uploaded source and the downloaded copy may remain; a leftover temporary file would
    // show up here.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files),
              (QStringList{QStringLiteral("back.mov"), QStringLiteral("big film.mov")}));
    EXPECT_EQ(client->count(), 0);
}

// With a wrong password a large transfer is refused on its own connection, tried once more
// through the manager, and fails with the server's answer; nothing is left on either side.
TEST_P(WebDavServers, ALargeTransferWithARefusedPasswordFailsOnceAndLeavesNothing)
{
    const QString dir = folder();
    // The file to download is placed on the server before the wrong-password client is made.
    dav().put(dir.mid(1) + QStringLiteral("there.bin"), largeContent());
    client = makeClient(QStringLiteral("wrong"));
    client->listDir(QStringLiteral("/"));
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirFailed"));
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/up.bin"), largeContent()));
    client->uploadFile(local, dir + QStringLiteral("up.bin"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileFailed"));
    EXPECT_TRUE(recorder.lastError.contains(QStringLiteral("401"))) << recorder.lastError.toStdString();
    // The refused upload must not have created the file on the server.
    EXPECT_FALSE(dav().exists(dir.mid(1) + QStringLiteral("up.bin")));

    auto item = remote(dir + QStringLiteral("there.bin"));
    item->size = long(largeContent().size());
    const QString target = home.path() + QStringLiteral("/Documents/there.bin");
    client->downloadFile(item, target);
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileFailed"));
    EXPECT_TRUE(recorder.lastError.contains(QStringLiteral("401"))) << recorder.lastError.toStdString();
    // Only the local source of the upload remains; the refused download wrote nothing.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList{QStringLiteral("up.bin")});
    EXPECT_EQ(client->count(), 0);
}

// The name generator gives each kind a readable suffix, which folder() strips off.
INSTANTIATE_TEST_SUITE_P(Servers, WebDavServers, ::testing::Values(DavServer::Apache, DavServer::Rclone),
                         [](const auto &info) { return DavServer::kindName(info.param).toStdString(); });

// Certificates are checked: the test authority is unknown until the setting names it.
class WebDavTls : public ::testing::Test
{
protected:
    // Each TLS test starts its own server and places one small file for the listing and stream
    // checks.
    void SetUp() override
    {
        ASSERT_TRUE(server.start(kUser, kPassword)) << server.why().toStdString();
        server.put(QStringLiteral("hello.txt"), "hi");
    }
    void TearDown() override
    {
        // Unsetting the variable and reloading Settings keeps later tests from inheriting trust in
        // the test authority.
        qunsetenv("MARLOW_TRUSTED_CERTIFICATES");
        Settings::reload();
    }
    QString list()
    {
        // A fresh client on each call, so settings reloaded before the call are the ones it uses.
        WebDAV client(kUser, kPassword);
        client.delegate = &recorder;
        client.kURLTemplate = server.urlTemplate();
        client.setDefaultPath(home.path() + QStringLiteral("/tmp/tls"));
        client.listDir(QStringLiteral("/"));
        return recorder.next();
    }

    TempHome home;
    DavServer server{DavServer::ApacheTls};
    DavRecorder recorder;
};

TEST_F(WebDavTls, AnUnknownAuthorityIsRefusedWithAMessageThatSaysSo)
{
    EXPECT_EQ(list(), QStringLiteral("listDirFailed"));
    EXPECT_TRUE(recorder.lastError.startsWith(QStringLiteral("The server's certificate could not be verified")))
        << recorder.lastError.toStdString();
}

TEST_F(WebDavTls, TheTrustedCertificatesSettingAddsTheAuthority)
{
    // The variable names the server's CA file, and Settings::reload() makes the client read it.
    qputenv("MARLOW_TRUSTED_CERTIFICATES", QFile::encodeName(server.caFile()));
    Settings::reload();
    ASSERT_EQ(list(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    EXPECT_EQ(recorder.names(), QStringList{QStringLiteral("hello.txt")});
}

TEST_F(WebDavTls, ALargeFileGoesUpAndComesBackOverTls)
{
    qputenv("MARLOW_TRUSTED_CERTIFICATES", QFile::encodeName(server.caFile()));
    Settings::reload();
    // One trusting client carries out the login, upload and download, so large transfers reuse the
    // trust set up for the listing.
    WebDAV trusting(kUser, kPassword);
    trusting.delegate = &recorder;
    trusting.kURLTemplate = server.urlTemplate();
    trusting.setDefaultPath(home.path() + QStringLiteral("/tmp/tls"));
    trusting.listDir(QStringLiteral("/"));
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    const QByteArray content = largeContent();
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/big.bin"), content));
    trusting.uploadFile(local, QStringLiteral("/big.bin"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /big.bin")) << recorder.lastError.toStdString();
    EXPECT_TRUE(server.read(QStringLiteral("big.bin")) == content);

    auto item = std::make_shared<fileInfoCell>();
    item->initWithServer(QStringLiteral("webdev"), QStringLiteral("/big.bin"));
    item->size = long(content.size());
    const QString target = home.path() + QStringLiteral("/Documents/back.bin");
    trusting.downloadFile(item, target);
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target) << recorder.lastError.toStdString();
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
}

// The own connection of a large transfer checks the certificate as the manager does.
TEST_F(WebDavTls, ALargeTransfersConnectionRefusesAnUnknownAuthority)
{
    QNetworkRequest request(QUrl(server.urlTemplate() + kUser + QStringLiteral("/hello.txt")));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    request.setRawHeader("Authorization", "Basic " + (kUser + QStringLiteral(":") + kPassword).toUtf8().toBase64());
    // The stream reply is built directly for a GET with Basic credentials, which tests its
    // certificate check without going through the client.
    WebDavStreamReply reply(QNetworkAccessManager::GetOperation, request, nullptr, 0);
    // qWaitFor runs the event loop for up to ten seconds until the reply finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 10000));
    EXPECT_EQ(reply.error(), QNetworkReply::SslHandshakeFailedError) << reply.errorString().toStdString();
    // A handshake failure means no HTTP exchange took place, so no status code is set.
    EXPECT_EQ(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);

    qputenv("MARLOW_TRUSTED_CERTIFICATES", QFile::encodeName(server.caFile()));
    // Trust comes from adding the CA to the request's own SSL configuration; the environment
    // variable is unset again in TearDown.
    ssl.addCaCertificates(server.caFile());
    request.setSslConfiguration(ssl);
    WebDavStreamReply trusted(QNetworkAccessManager::GetOperation, request, nullptr, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trusted.isFinished(); }, 10000));
    EXPECT_EQ(trusted.error(), QNetworkReply::NoError) << trusted.errorString().toStdString();
    EXPECT_EQ(trusted.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(trusted.takeBody(), QByteArray("hi"));
}
// A server that takes Digest alone never sees Basic credentials: not at the login, not with
// the large transfers that would carry them unasked to a Basic server. Apache logs every
// request's Authorization header.
TEST(WebDavDigestServer, NeverSeesBasicCredentials)
{
    TempHome home;
    // Digest is the only scheme this server accepts, and it logs each request's Authorization
    // scheme.
    DavServer dav(DavServer::ApacheDigest);
    ASSERT_TRUE(dav.start(kUser, kPassword)) << dav.why().toStdString();
    DavRecorder recorder;
    WebDAV client(kUser, kPassword);
    client.delegate = &recorder;
    client.kURLTemplate = dav.urlTemplate();
    client.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/webdavtemp"));
    // The Films folder gives the listing one known entry and holds the large upload.
    dav.mkdir(QStringLiteral("Films"));
    client.listDir(QStringLiteral("/"));
    ASSERT_EQ(recorder.next(), QStringLiteral("listDirSuccess")) << recorder.lastError.toStdString();
    EXPECT_EQ(recorder.names(), QStringList{QStringLiteral("Films/")});

    const QByteArray content = largeContent();
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/big film.mov"), content));
    client.uploadFile(local, QStringLiteral("/Films/big film.mov"));
    ASSERT_EQ(recorder.next(), QStringLiteral("uploadFileSuccess /Films/big film.mov")) << recorder.lastError.toStdString();
    EXPECT_TRUE(dav.read(QStringLiteral("Films/big film.mov")) == content);
    auto item = std::make_shared<fileInfoCell>();
    item->initWithServer(QStringLiteral("webdev"), QStringLiteral("/Films/big film.mov"));
    item->size = long(content.size());
    const QString target = home.path() + QStringLiteral("/Documents/back.mov");
    client.downloadFile(item, target);
    ASSERT_EQ(recorder.next(), QStringLiteral("downloadFileSuccess ") + target) << recorder.lastError.toStdString();
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);

    const QByteArray log = dav.accessLog();
    // The log is lowercased, so "basic" in any case fails the test.
    EXPECT_FALSE(log.toLower().contains("basic")) << log.constData();
    // Each log line pairs the request line with its status and the scheme that authorised it, so
    // both transfers must show a success under Digest.
    EXPECT_TRUE(log.contains("PUT /dav/alice/Films/big%20film.mov HTTP/1.1 201 auth=Digest")) << log.constData();
    EXPECT_TRUE(log.contains("GET /dav/alice/Films/big%20film.mov HTTP/1.1 200 auth=Digest")) << log.constData();
}
} // namespace
