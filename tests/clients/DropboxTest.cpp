// The Dropbox browser over our client library stand-in, against the version-2 fake.
#include "catalog/fileInfoCell.h"
#include "clients/DropboxClient.h"
#include "clients/FakeService.h"
#include "clients/fileServerdropbox.h"
#include "remote/fileServerBaseDelegate.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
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
    QSignalSpy done(dropbox.get(), &fileServerCloud::transferFinished);
    auto first = std::make_shared<fileInfoCell>();
    first->initWithPath(home.writeFile(QStringLiteral("Documents/one/a.txt"), "first"));
    auto second = std::make_shared<fileInfoCell>();
    second->initWithPath(home.writeFile(QStringLiteral("Documents/two/a.txt"), "second"));
    dropbox->user_upload(first, QStringLiteral("/"), QString());
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    dropbox->user_upload(second, QStringLiteral("/"), QString());
    ASSERT_TRUE(waitFor([&] { return done.count() == 2; }));
    EXPECT_TRUE(done[1][1].toBool());
    QFile a(fake.root() + QStringLiteral("/a.txt")), a1(fake.root() + QStringLiteral("/a 1.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && a1.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("first"));
    EXPECT_EQ(a1.readAll(), QByteArray("second"));

    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("dropbox"), QStringLiteral("/a 1.txt"));
    const QString local = home.path() + QStringLiteral("/Documents/back");
    dropbox->user_download(remote, local, QStringLiteral("download"));
    ASSERT_TRUE(waitFor([&] { return done.count() == 3; }));
    QFile back(local + QStringLiteral("/a 1.txt"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("second"));

    dropbox->user_delete(remote);
    ASSERT_TRUE(waitFor([&] { return done.count() == 4; }));
    EXPECT_TRUE(done[3][1].toBool());
    dropbox->user_delete(remote); // gone: listed in the errors
    ASSERT_TRUE(waitFor([&] { return done.count() == 5; }));
    EXPECT_FALSE(done[4][1].toBool());
    EXPECT_EQ(dropbox->cloudErrors.size(), 1);
}

TEST_F(DropboxServiceTest, A200MegabyteFileGoesUpThroughAnUploadSession)
{
    ASSERT_TRUE(startFake());
    const QString big = home.path() + QStringLiteral("/Documents/big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(200) * 1024 * 1024)); // sparse
        file.seek(file.size() - 4);
        file.write("tail");
    }
    auto dropbox = browser();
    QSignalSpy done(dropbox.get(), &fileServerCloud::transferFinished);
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(big);
    dropbox->user_upload(local, QStringLiteral("/"), QString());
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }, 120000));
    EXPECT_TRUE(done[0][1].toBool());
    EXPECT_EQ(QFileInfo(fake.root() + QStringLiteral("/big.bin")).size(), qint64(200) * 1024 * 1024);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/start")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/append_v2")), 7);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload_session/finish")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("POST /2/files/upload\n")) + fake.count(QStringLiteral("POST /2/files/upload ")), 0);
    QFile stored(fake.root() + QStringLiteral("/big.bin"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    stored.seek(stored.size() - 4);
    EXPECT_EQ(stored.read(4), QByteArray("tail"));
}
} // namespace
