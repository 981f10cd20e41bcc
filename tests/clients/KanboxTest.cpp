// The Kanbox client: its marker texts, and the browser against the fake service.
#include "catalog/fileInfoCell.h"
#include "catalog/fileInfo.h"
#include "catalog/serverInfoCell.h"
#include "clients/KanboxClient.h"
#include "browser/StorageList.h"
#include "remote/OAuthWebController.h"
#include "remote/fileServerdropbox.h"
#include "remote/fileServerkanbox.h"
#include "clients/FakeService.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecret = QStringLiteral("fedcba9876543210fedcba9876543210");

TEST(KanboxMarkers, CodeToTextPickAndCut)
{
    EXPECT_EQ(KanboxClient::codeToText(QStringLiteral("\\/Photos\\/\\u6587.jpg")), QStringLiteral("\\/Photos\\/文.jpg"));
    EXPECT_EQ(KanboxClient::codeToText(QStringLiteral("a\\U00e9b\\u12")), QStringLiteral("aéb\\u12"));
    EXPECT_EQ(KanboxClient::codeToText(QStringLiteral("\\u005cu0041")), QStringLiteral("A"));
    QString text = QStringLiteral("x{a},{b},");
    // pickString returns the text between the first "{" and the next "},". It removes that span,
    // markers included, so "x{a},{b}," becomes "x{b},". When the end marker is missing it returns
    // an empty string and leaves the text unchanged.
    EXPECT_EQ(KanboxClient::pickString(text, QStringLiteral("{"), QStringLiteral("},")), QStringLiteral("a"));
    EXPECT_EQ(text, QStringLiteral("x{b},"));
    EXPECT_EQ(KanboxClient::pickString(text, QStringLiteral("{"), QStringLiteral("]")), QStringLiteral(""));
    EXPECT_EQ(text, QStringLiteral("x{b},"));
    // cutString returns the text between the two markers and takes its input by value, without
    // cutting it.
    EXPECT_EQ(KanboxClient::cutString(QStringLiteral("\"status\":\"ok\"}"), QStringLiteral("\"status\":\""),
                                      QStringLiteral("\"")),
              QStringLiteral("ok"));
}

TEST(KanboxMarkers, ListingEntries)
{
    const QString text = QStringLiteral(
        "{\"status\":\"ok\",\"contents\":["
        "{\"fullPath\":\"\\/Photos\\/\\u6587.jpg\",\"modificationDate\":\"2012-05-01T10:20:30Z\",\"isFolder\":false,"
        "\"fileSize\":1234,\"isShared\":false},"
        "{\"fullPath\":\"\\/Work\",\"modificationDate\":\"2012-05\",\"isFolder\":TRUE,\"fileSize\":0,\"x\":1},"
        "{\"fullPath\":\"\\/..\",\"isFolder\":true,\"fileSize\":0,\"x\":1},"
        "{\"fullPath\":\"\\/cut"
        "]}");
    // Of the four entries, the "/.." entry and the last one, which breaks off before its fields,
    // are dropped. Uppercase TRUE still marks a folder.
    const auto items = KanboxClient::parseListing(text, QStringLiteral("kanbox"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/Photos/文.jpg"));
    EXPECT_EQ(items[0]->type, QString(fileInfoCell::kTypeImage));
    EXPECT_EQ(items[0]->size, 1234);
    // The timestamp is compared as local time, because fromString without a zone gives a local
    // QDateTime.
    EXPECT_EQ(items[0]->lastModify,
              double(QDateTime::fromString(QStringLiteral("2012-05-01 10:20:30"), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         .toSecsSinceEpoch()));
    EXPECT_EQ(items[1]->fullPath, QStringLiteral("/Work"));
    EXPECT_EQ(items[1]->type, QString(fileInfoCell::kTypeFolder));
    EXPECT_EQ(items[1]->lastModify, 0); // shorter than 19 characters
    // An array that never closes gives no entries.
    EXPECT_TRUE(KanboxClient::parseListing(QStringLiteral("{\"contents\":["), QStringLiteral("kanbox")).isEmpty());
}

class KanboxServiceTest : public ::testing::Test
{
protected:
    // The client id and secret go into the environment for each test. The catalog is made the
    // shared instance that the browser and the OAuth page use.
    void SetUp() override
    {
        qputenv("MARLOW_KANBOX_CLIENT_ID", kId.toLatin1());
        qputenv("MARLOW_KANBOX_CLIENT_SECRET", kSecret.toLatin1());
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
    }
    void TearDown() override
    {
        for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST",
                                 "MARLOW_KANBOX_CLIENT_ID", "MARLOW_KANBOX_CLIENT_SECRET"})
            qunsetenv(name);
        // Clears the shared instance before catalog, a fixture member, is destroyed with the
        // fixture.
        fileInfo::setInstance(nullptr);
    }
    // The fake is started with refresh token R1 and authorization code C1, plus any arguments the
    // test adds. All three hosts then point at it.
    bool startFake(const QStringList &arguments = {})
    {
        if (!fake.start(QStringList{QStringLiteral("--refresh-token"), QStringLiteral("R1"), QStringLiteral("--code"),
                                    QStringLiteral("C1")} + arguments))
            return false;
        for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
            qputenv(name, fake.url().toLatin1());
        return true;
    }
    // refreshToken R1 is the one the fake accepts. Each test's browser gets its own temporary
    // folder under home.
    std::unique_ptr<fileServerkanbox> browser()
    {
        auto made = std::make_unique<fileServerkanbox>();
        made->refreshToken = QStringLiteral("R1");
        made->setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
        return made;
    }
    TempHome home;
    fileInfo catalog;
    FakeService fake{QStringLiteral("fake_kanbox.py")};
};

TEST_F(KanboxServiceTest, ListsWithOneRenewalWhileTheTokenLives)
{
    ASSERT_TRUE(startFake());
    fake.put(QStringLiteral("Photos/文.jpg"), "jpeg");
    fake.put(QStringLiteral("a&b.txt"), "text");
    auto kanbox = browser();
    ASSERT_EQ(kanbox->user_list(), 1);
    // The root listing has two groups: the Photos folder in the first and the a&b.txt document in
    // the second.
    ASSERT_EQ(kanbox->m_fileList.size(), 2); // Folder, Documents
    EXPECT_EQ(kanbox->m_fileList[0][0]->fullPath, QStringLiteral("/Photos"));
    EXPECT_EQ(kanbox->m_fileList[1][0]->fullName, QStringLiteral("a&b.txt"));
    // Appending "/Photos/" to m_folderList makes the next user_list list that folder.
    kanbox->m_folderList.append(QStringLiteral("/Photos/"));
    ASSERT_EQ(kanbox->user_list(), 1);
    ASSERT_EQ(kanbox->m_fileList.size(), 2); // "..", then the image
    EXPECT_EQ(kanbox->m_fileList[1][0]->fullPath, QStringLiteral("/Photos/文.jpg"));
    // Both listings ran on the access token from a single refresh.
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token grant_type=refresh_token")), 1);
}

TEST_F(KanboxServiceTest, AnExpiredTokenIsRenewedExactlyOnceBeforeEachRequest)
{
    // With --expires-in 0 every access token is already expired, so each user_list refreshes once:
    // after two listings the count is 2, and the fake logs no refused request.
    ASSERT_TRUE(startFake({QStringLiteral("--expires-in"), QStringLiteral("0")}));
    auto kanbox = browser();
    kanbox->user_list();
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token")), 1);
    kanbox->user_list();
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token")), 2);
    EXPECT_EQ(fake.count(QStringLiteral("REFUSED")), 0);
}

TEST_F(KanboxServiceTest, TransfersFoldersDeleteAndQuota)
{
    ASSERT_TRUE(startFake());
    fake.put(QStringLiteral("Docs/a&b.txt"), "hello kanbox");
    auto kanbox = browser();

    // Pasted into a local folder: the local list's queue downloads, "&" in the name.
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/Docs/a&b.txt"));
    const QString local = home.path() + QStringLiteral("/Documents/in");
    QDir().mkpath(local);
    StorageList downloads(local);
    // The kanbox browser is the source of the download; the StorageList queue runs it into local.
    downloads.queueEntry(kanbox.get(), fileListBase::kActDownload, remote, local);
    ASSERT_TRUE(runQueue(downloads));
    EXPECT_TRUE(downloads.errorFiles.isEmpty());
    // The kanbox browser holds no pending save action after the download.
    EXPECT_TRUE(kanbox->saveFileAct.isEmpty());
    QFile got(local + QStringLiteral("/a&b.txt"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("hello kanbox"));

    // Uploaded twice in one run: the second takes a free name.
    const QString source = home.writeFile(QStringLiteral("Documents/up.txt"), "uploaded");
    auto upload = std::make_shared<fileInfoCell>();
    upload->initWithPath(source);
    // Both uploads target /Docs/. The second finds up.txt taken and is stored as "up 1.txt".
    kanbox->queueEntry(&downloads, fileListBase::kActUpload, upload, QStringLiteral("/Docs/"));
    kanbox->queueEntry(&downloads, fileListBase::kActUpload, upload, QStringLiteral("/Docs/"));
    // Then a server-side copy and a delete.
    kanbox->queueEntry(kanbox.get(), fileListBase::kActServerCopy, remote, QStringLiteral("/"));
    kanbox->queueEntry(kanbox.get(), fileListBase::kActDelete, remote, QString());
    ASSERT_TRUE(runQueue(*kanbox));
    EXPECT_TRUE(QFile::exists(fake.root() + QStringLiteral("/Docs/up.txt")));
    EXPECT_TRUE(QFile::exists(fake.root() + QStringLiteral("/Docs/up 1.txt")));
    EXPECT_TRUE(QFile::exists(source)); // a plain upload keeps the local file
    EXPECT_TRUE(QFile::exists(fake.root() + QStringLiteral("/a&b.txt")));
    EXPECT_FALSE(QFile::exists(fake.root() + QStringLiteral("/Docs/a&b.txt")));
    EXPECT_TRUE(kanbox->errorFiles.isEmpty());
    // An executeCount of 0 after the run means the queue holds nothing unfinished.
    EXPECT_EQ(kanbox->executeCount, 0);

    // A folder, then the quota.
    kanbox->user_createFolder(QStringLiteral("新建"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(fake.root() + QStringLiteral("/新建")).isDir(); }));
    QSignalSpy size(kanbox.get(), &fileServerkanbox::sizeFinished);
    // sizeFinished signals the end of the quota request. The account name and both sizes come from
    // the fake: 1<<31 = 2147483648 bytes in all, of which 1<<30 = 1073741824 are used.
    kanbox->getSizeStart();
    ASSERT_TRUE(waitFor([&] { return size.count() == 1; }));
    EXPECT_EQ(kanbox->m_username, QStringLiteral("bob@kanbox.test"));
    EXPECT_EQ(kanbox->sizeCount, qint64(1) << 31);
    EXPECT_EQ(kanbox->sizeUsed, qint64(1) << 30);
}

TEST_F(KanboxServiceTest, ACopyRefusedInItsBodyIsDoneAndListed)
{
    // The fake answers each copy with the status error_space_full in its body.
    ASSERT_TRUE(startFake({QStringLiteral("--copy-status"), QStringLiteral("error_space_full")}));
    fake.put(QStringLiteral("a.txt"), "a");
    auto kanbox = browser();
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/a.txt"));
    auto other = std::make_shared<fileInfoCell>();
    other->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/a.txt"));
    kanbox->queueEntry(kanbox.get(), fileListBase::kActServerCopy, remote, QStringLiteral("/"));
    kanbox->queueEntry(kanbox.get(), fileListBase::kActServerCopy, other, QStringLiteral("/"));
    // Counted as done by its status, so the run goes on to the second copy and ends.
    ASSERT_TRUE(runQueue(*kanbox));
    // Both copies end up in errorFiles. The test waits for the second entry, then checks the raw
    // answer body stored on the first.
    ASSERT_TRUE(waitFor([&] { return kanbox->errorFiles.size() == 2; }));
    EXPECT_EQ(fake.count(QStringLiteral("COPY ")), 2);
    EXPECT_EQ(kanbox->errorFiles[0]->actResultString, QStringLiteral("{\"status\":\"error_space_full\"}"));
}

// A paste from one account into another: a download into the target's temporary folder, then
// its upload, for each item; the temporary copies go once sent, and a failed half is listed once.
TEST_F(KanboxServiceTest, APasteIntoDropboxRunsDownloadUploadPairsAndDropsTheCopies)
{
    ASSERT_TRUE(startFake());
    fake.put(QStringLiteral("Docs/one.txt"), "one");
    fake.put(QStringLiteral("Docs/two.txt"), "two two");
    FakeService dropboxFake{QStringLiteral("fake_dropbox.py")};
    // The Dropbox fake accepts token T1, which is also the target browser's m_password below.
    ASSERT_TRUE(dropboxFake.start({QStringLiteral("--token"), QStringLiteral("T1")}));
    qputenv("MARLOW_DROPBOX_API_HOST", dropboxFake.url().toLatin1());
    qputenv("MARLOW_DROPBOX_CONTENT_HOST", dropboxFake.url().toLatin1());
    auto kanbox = browser();
    fileServerdropbox dropbox;
    dropbox.m_password = QStringLiteral("T1");
    const QString temp = home.path() + QStringLiteral("/tmp/server_1/");
    dropbox.setDefaultPath(temp);

    // "gone.txt" is not on the account: its download fails and its upload half has nothing to send.
    for (const char *name : {"one.txt", "gone.txt", "two.txt"}) {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/Docs/") + QString::fromLatin1(name));
        // Each item is a download into temp with kanbox as the source, followed by a null-item
        // upload to "/" that sends the last download and deletes it: three pairs, so executeCount
        // is 6.
        dropbox.queueEntry(kanbox.get(), fileListBase::kActDownloadToWaitUpload, item, temp);
        dropbox.queueEntry(nullptr, fileListBase::kActUploadLastAndDelete, nullptr, QStringLiteral("/"));
    }
    EXPECT_EQ(dropbox.executeCount, 6);
    const bool ended = runQueue(dropbox);
    // The Dropbox host variables are unset before the ASSERT, so a failed run does not leave them
    // set; TearDown does not remove them.
    qunsetenv("MARLOW_DROPBOX_API_HOST");
    qunsetenv("MARLOW_DROPBOX_CONTENT_HOST");
    ASSERT_TRUE(ended);

    // gone.txt is listed once, on the target browser and not on kanbox. Its upload half, with
    // nothing to send, adds no second entry.
    ASSERT_EQ(dropbox.errorFiles.size(), 1);
    EXPECT_EQ(dropbox.errorFiles[0]->fullName, QStringLiteral("gone.txt"));
    EXPECT_FALSE(dropbox.errorFiles[0]->actResultString.isEmpty());
    EXPECT_TRUE(kanbox->errorFiles.isEmpty());
    EXPECT_EQ(dropbox.executeCount, 0);
    EXPECT_FALSE(QFile::exists(dropboxFake.root() + QStringLiteral("/gone.txt")));
    QFile one(dropboxFake.root() + QStringLiteral("/one.txt")), two(dropboxFake.root() + QStringLiteral("/two.txt"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), QByteArray("one"));
    EXPECT_EQ(two.readAll(), QByteArray("two two"));
    // Each temporary download is deleted once it has been sent, so temp ends empty and
    // lastDownload is cleared.
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(dropbox.lastDownload.isEmpty());
    EXPECT_TRUE(kanbox->saveFileAct.isEmpty() && dropbox.saveFileAct.isEmpty());
}

TEST_F(KanboxServiceTest, TheRedirectsCodeAddsTheAccount)
{
    ASSERT_TRUE(startFake());
    auto record = std::make_shared<serverInfoCell>();
    record->server = QStringLiteral("kanbox");
    auto kanbox = browser();
    // The OAuth page finishes the account through this record and the browser that con points at.
    record->con = kanbox.get();
    OAuthWebController page(record);
    // Other pages and a redirect without a code load normally, and nothing is stored.
    EXPECT_TRUE(page.shouldStartLoad(QUrl(fake.url() + QStringLiteral("/0/auth?x=1"))));
    EXPECT_TRUE(page.shouldStartLoad(QUrl(QStringLiteral("urn:ietf:wg:oauth:2.0:oob?error=denied"))));
    EXPECT_TRUE(record->authorizationCode.isEmpty());
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token")), 0);

    // false means the page takes over the redirect. The code is exchanged for tokens, then the
    // account name and quota are filled in. The browser and the record end up with the same
    // refresh token.
    EXPECT_FALSE(page.shouldStartLoad(QUrl(QStringLiteral("urn:ietf:wg:oauth:2.0:oob?code=C1"))));
    EXPECT_EQ(record->authorizationCode, QStringLiteral("C1"));
    EXPECT_EQ(record->username, QStringLiteral("bob@kanbox.test"));
    EXPECT_FALSE(record->refreshToken.isEmpty());
    EXPECT_EQ(kanbox->refreshToken, record->refreshToken);
    EXPECT_EQ(record->sizeCount, qint64(1) << 31);
    // Stored as a credential blob; after a restart the access token is renewed.
    QList<std::shared_ptr<serverInfoCell>> stored;
    // Exactly one account is in the catalog. Only the refresh token is stored, and the access
    // token is left empty.
    fileInfo::instance()->serverList(stored);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->refreshToken, record->refreshToken);
    EXPECT_TRUE(stored[0]->accessToken.isEmpty());
}
} // namespace
