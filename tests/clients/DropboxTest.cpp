// The Dropbox browser over our client library stand-in, against the version-2 fake.
#include "browser/StorageList.h"
#include "catalog/fileInfoCell.h"
#include "clients/DropboxClient.h"
#include "clients/FakeService.h"
#include "remote/fileServerdropbox.h"
#include "remote/fileServerBaseDelegate.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Records a login outcome: ok on success, the error text on failure. Neither is reset between
// attempts.
class LoginListener : public fileServerBaseDelegate
{
public:
    void fileServerLoginOk(fileServerBase *) override { ok = true; }
    void fileServerLoginError(fileServerBase *, const QString &text) override { error = text; }
    bool ok = false;
    QString error;
};

TEST(DropboxLibrary, HeaderArgumentsAreAscii)
{
    EXPECT_EQ(DropboxRestClient::headerJson({{QStringLiteral("path"), QStringLiteral("/文.txt")}}),
              QByteArray("{\"path\":\"/\\u6587.txt\"}"));
    EXPECT_EQ(DropboxRestClient::apiPath(QStringLiteral("/")), QStringLiteral(""));
    EXPECT_EQ(DropboxRestClient::apiPath(QStringLiteral("/a/")), QStringLiteral("/a"));
    DropboxError refused;
    refused.detail = QVariantMap{{QStringLiteral(".tag"), QStringLiteral("invalid_access_token")}};
    // loginErrorText returns a refusal's ".tag" detail, a fixed connection message when network is
    // set, and a generic message for a default error.
    EXPECT_EQ(fileServerdropbox::loginErrorText(refused), QStringLiteral("invalid_access_token"));
    DropboxError network;
    network.network = true;
    EXPECT_EQ(fileServerdropbox::loginErrorText(network), QStringLiteral("There was an error connecting to Dropbox."));
    EXPECT_EQ(fileServerdropbox::loginErrorText(DropboxError()), QStringLiteral("An unknown error has occurred."));
}

class DropboxServiceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qunsetenv("MARLOW_DROPBOX_API_HOST");
        qunsetenv("MARLOW_DROPBOX_CONTENT_HOST");
    }
    bool startFake(const QStringList &arguments = {})
    {
        // The token T1 always goes first and any extra arguments follow it. Both Dropbox hosts
        // point at the one fake once its port is known, and TearDown clears them.
        if (!fake.start(QStringList{QStringLiteral("--token"), QStringLiteral("T1")} + arguments))
            return false;
        qputenv("MARLOW_DROPBOX_API_HOST", fake.url().toLatin1());
        qputenv("MARLOW_DROPBOX_CONTENT_HOST", fake.url().toLatin1());
        return true;
    }
    std::unique_ptr<fileServerdropbox> browser()
    {
        auto made = std::make_unique<fileServerdropbox>();
        made->m_username = QStringLiteral("bob@dropbox.test");
        // The token travels as m_password and matches the fake's T1.
        made->m_password = QStringLiteral("T1");
        made->setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
        return made;
    }
    TempHome home;
    FakeService fake{QStringLiteral("fake_dropbox.py")};
};

TEST_F(DropboxServiceTest, TheTokenIsCheckedAndARefusalIsShownAsItsText)
{
    ASSERT_TRUE(startFake());
    auto dropbox = browser();
    LoginListener listener;
    dropbox->addDelegate(&listener);
    // The wrong token fails with the refusal's tag, then T1 succeeds. Each attempt is one account
    // request, so the fake counts 2.
    dropbox->loginStart(QStringLiteral("bob@dropbox.test"), QStringLiteral("nope"));
    ASSERT_TRUE(waitFor([&] { return !listener.error.isEmpty(); }));
    EXPECT_EQ(listener.error, QStringLiteral("invalid_access_token"));
    dropbox->loginStart(QStringLiteral("bob@dropbox.test"), QStringLiteral("T1"));
    ASSERT_TRUE(waitFor([&] { return listener.ok; }));
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/users/get_current_account")), 2);
    dropbox->removeDelegate(&listener);
}

TEST_F(DropboxServiceTest, AListingOfThreePagesFollowsTheCursorTwice)
{
    // With page size 2, five entries (four files and one folder) take three pages: one list_folder
    // request and then two continue requests that carry the cursor.
    ASSERT_TRUE(startFake({QStringLiteral("--page-size"), QStringLiteral("2")}));
    for (const char *name : {"a.txt", "b.jpg", "c.mp3", "d.txt"})
        fake.put(QString::fromUtf8(name), "x");
    QDir().mkpath(fake.root() + QStringLiteral("/Folder"));
    auto dropbox = browser();
    QSignalSpy listed(dropbox.get(), &fileListBase::listFinished);
    dropbox->view(); // loads and lists
    ASSERT_TRUE(waitFor([&] { return listed.count() >= 1; }));
    EXPECT_EQ(dropbox->fileCount, 5);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/list_folder/continue")), 2);
    ASSERT_FALSE(dropbox->shownGroups().isEmpty());
    EXPECT_EQ(dropbox->shownGroups()[0][0]->fullName, QStringLiteral("Folder"));
    EXPECT_EQ(dropbox->shownGroups()[0][0]->type, QString(fileInfoCell::kTypeFolder));
}

TEST_F(DropboxServiceTest, TwoSameNamesGoUpAsAAndA1AndComeBack)
{
    ASSERT_TRUE(startFake());
    auto dropbox = browser();
    // Two a.txt pasted into the root: one run of the queue uploads both.
    auto first = std::make_shared<fileInfoCell>();
    first->initWithPath(home.writeFile(QStringLiteral("Documents/one/a.txt"), "first"));
    auto second = std::make_shared<fileInfoCell>();
    second->initWithPath(home.writeFile(QStringLiteral("Documents/two/a.txt"), "second"));
    dropbox->queueEntry(nullptr, fileListBase::kActUpload, first, QStringLiteral("/"));
    dropbox->queueEntry(nullptr, fileListBase::kActUpload, second, QStringLiteral("/"));
    ASSERT_TRUE(runQueue(*dropbox));
    EXPECT_TRUE(dropbox->errorFiles.isEmpty());
    EXPECT_EQ(dropbox->executeCount, 0);
    QFile a(fake.root() + QStringLiteral("/a.txt")), a1(fake.root() + QStringLiteral("/a 1.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && a1.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("first"));
    EXPECT_EQ(a1.readAll(), QByteArray("second"));

    // Back into a local folder through that list's queue.
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("dropbox"), QStringLiteral("/a 1.txt"));
    const QString local = home.path() + QStringLiteral("/Documents/back");
    QDir().mkpath(local);
    // The download is queued on a local StorageList with the Dropbox browser as its source, so the
    // local list's queue runs it.
    StorageList downloads(local);
    downloads.queueEntry(dropbox.get(), fileListBase::kActDownload, remote, local);
    ASSERT_TRUE(runQueue(downloads));
    EXPECT_TRUE(downloads.errorFiles.isEmpty());
    QFile back(local + QStringLiteral("/a 1.txt"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("second"));

    // Deleted twice in one run: the second is gone and lands in the errors list.
    auto again = std::make_shared<fileInfoCell>(*remote);
    dropbox->queueEntry(dropbox.get(), fileListBase::kActDelete, remote, QString());
    dropbox->queueEntry(dropbox.get(), fileListBase::kActDelete, again, QString());
    ASSERT_TRUE(runQueue(*dropbox));
    EXPECT_FALSE(QFile::exists(fake.root() + QStringLiteral("/a 1.txt")));
    ASSERT_EQ(dropbox->errorFiles.size(), 1);
    EXPECT_EQ(dropbox->errorFiles[0], again);
    EXPECT_FALSE(again->actResultString.isEmpty());
}

TEST_F(DropboxServiceTest, ARefusedDownloadNameFailsInTheWaitingListsRun)
{
    ASSERT_TRUE(startFake());
    auto dropbox = browser();
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("dropbox"), QStringLiteral("/a.txt"));
    // The name "../a.txt" is refused for download. The failure lands in the local list's errors
    // rather than the Dropbox browser's, nothing waits in saveFileAct, and nothing is written to
    // the parent of the target folder.
    remote->fullName = QStringLiteral("../a.txt");
    const QString local = home.path() + QStringLiteral("/Documents/in");
    QDir().mkpath(local);
    StorageList downloads(local);
    downloads.queueEntry(dropbox.get(), fileListBase::kActDownload, remote, local);
    ASSERT_TRUE(runQueue(downloads));
    ASSERT_EQ(downloads.errorFiles.size(), 1);
    EXPECT_TRUE(dropbox->errorFiles.isEmpty());
    EXPECT_TRUE(dropbox->saveFileAct.isEmpty());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/Documents/a.txt")));
}

TEST_F(DropboxServiceTest, A200MegabyteFileGoesUpThroughAnUploadSession)
{
    ASSERT_TRUE(startFake());
    const QString big = home.path() + QStringLiteral("/Documents/big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is 200 MiB, sparse except for the last four bytes "tail".
        ASSERT_TRUE(file.resize(qint64(200) * 1024 * 1024)); // sparse
        file.seek(file.size() - 4);
        file.write("tail");
    }
    auto dropbox = browser();
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(big);
    dropbox->queueEntry(nullptr, fileListBase::kActUpload, local, QStringLiteral("/"));
    ASSERT_TRUE(runQueue(*dropbox, 120000));
    EXPECT_TRUE(dropbox->errorFiles.isEmpty());
    EXPECT_EQ(QFileInfo(fake.root() + QStringLiteral("/big.bin")).size(), qint64(200) * 1024 * 1024);
    // The upload goes through one session: one start, seven appends and one finish.
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/start")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/append_v2")), 7);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/finish")), 1);
    // The prefix ends in a newline or a space, so upload_session lines, which share "POST
    // /2/files/upload", are not counted as plain uploads.
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload\n")) + fake.count(QStringLiteral("POST /2/files/upload ")), 0);
    QFile stored(fake.root() + QStringLiteral("/big.bin"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Reading the last four bytes checks that the end of the final chunk was stored.
    stored.seek(stored.size() - 4);
    EXPECT_EQ(stored.read(4), QByteArray("tail"));
}
} // namespace
