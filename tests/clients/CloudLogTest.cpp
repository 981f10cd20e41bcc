// Tokens, secrets and passwords never reach the log: each cloud kind logs in, lists, renews,
// transfers and fails once while the system log and Qt's messages are captured.
#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "clients/FakeService.h"
#include "remote/OAuthWebController.h"
#include "remote/fileServerdropbox.h"
#include "remote/fileServergdoc.h"
#include "remote/fileServerkanbox.h"
#include "remote/fileServerBaseDelegate.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
// Guards captured, because Qt may call the message handler from whichever thread logs.
QMutex capturedLock;
// Shared by every test in the process; SetUp clears it so that each check sees only its own test's
// messages.
QStringList captured;

// Keeps only the message text and ignores type and context. It does not forward to the previous
// handler, so Qt messages go only into captured while a test runs.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker locked(&capturedLock);
    captured << text;
}

// Counts login answers, success and failure alike, so a test can wait for the n-th answer before
// it starts the next login.
class LoginListener : public fileServerBaseDelegate
{
public:
    void fileServerLoginOk(fileServerBase *) override { ++answers; }
    void fileServerLoginError(fileServerBase *, const QString &) override { ++answers; }
    int answers = 0;
};

// The message handler, the catalog instance and the environment are process-wide, so SetUp and
// TearDown must bracket every test.
class CloudLog : public TempHomeTest
{
protected:
    void SetUp() override
    {
        logFile = home.path() + QStringLiteral("/system.log");
        // Set before anything logs, so the system log writes to a file in the temporary home that
        // logged() reads back.
        qputenv("MARLOW_LOG_FILE", QFile::encodeName(logFile));
        {
            QMutexLocker locked(&capturedLock);
            captured.clear();
        }
        // The earlier handler is kept so TearDown can restore it; otherwise later tests would keep
        // writing into captured.
        previous = qInstallMessageHandler(captureMessage);
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        // Clients reach the catalog through this instance. TearDown clears it before catalog, a
        // member, is destroyed.
        fileInfo::setInstance(&catalog);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_LOG_FILE");
        // Tests point the clients at their fake services and credentials through these variables,
        // so unsetting them keeps one test's values out of the next.
        for (const char *name :
             {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST", "MARLOW_KANBOX_CLIENT_ID",
              "MARLOW_KANBOX_CLIENT_SECRET", "MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST",
              "MARLOW_GDOCS_SPREADSHEETS_HOST", "MARLOW_DROPBOX_API_HOST", "MARLOW_DROPBOX_CONTENT_HOST"})
            qunsetenv(name);
    }
    // Everything logged so far: the system log's file and Qt's messages.
    QString logged() const
    {
        QFile file(logFile);
        // A missing or unreadable log file counts as empty text, and the Qt messages follow the
        // file's text directly.
        QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        QMutexLocker locked(&capturedLock);
        return text + captured.join(QLatin1Char('\n'));
    }
    // Fails for each secret found in the log, as written or percent-encoded.
    void expectNoSecrets(const QStringList &secrets) const
    {
        const QString text = logged();
        // A log that stayed empty would pass every secret check without proving anything.
        EXPECT_FALSE(text.isEmpty()) << "the failures logged something";
        for (const QString &secret : secrets) {
            // A short secret could match unrelated text by chance, so the test stops instead of
            // checking it.
            ASSERT_GE(secret.size(), 6) << "a secret long enough to be found only as itself";
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " in:\n" << text.toStdString();
            // This covers secrets that reached the log inside a URL or a form body. For example,
            // p&ss=w0rd-7c1 encodes as p%26ss%3Dw0rd-7c1, which a search for the raw form would
            // miss.
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
            EXPECT_FALSE(text.contains(encoded)) << encoded.toStdString();
        }
    }
    std::shared_ptr<fileInfoCell> localFile(const QString &name, const QByteArray &content) const
    {
        auto item = std::make_shared<fileInfoCell>();
        // writeFile creates Documents/name in the temporary home, and its path becomes a local
        // item to upload.
        item->initWithPath(home.writeFile(QStringLiteral("Documents/") + name, content));
        return item;
    }
    std::shared_ptr<fileInfoCell> remoteFile(const QString &server, const QString &path) const
    {
        auto item = std::make_shared<fileInfoCell>();
        // An item naming a path on the given server kind, used as the source of a download.
        item->initWithServer(server, path);
        return item;
    }
    QString logFile;
    QtMessageHandler previous = nullptr;
    fileInfo catalog;
};

TEST_F(CloudLog, KanboxKeepsItsCodeTokensAndClientSecretOutOfTheLog)
{
    const QString clientId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString clientSecret = QStringLiteral("fedcba9876543210fedcba9876543210");
    qputenv("MARLOW_KANBOX_CLIENT_ID", clientId.toLatin1());
    qputenv("MARLOW_KANBOX_CLIENT_SECRET", clientSecret.toLatin1());
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    // Every token lives for no time, so each request renews.
    ASSERT_TRUE(fake.start({QStringLiteral("--code"), QStringLiteral("code-4f1e9a7c"), QStringLiteral("--expires-in"),
                            QStringLiteral("0")}));
    // The hosts can be set only after start, once the fake service has its URL.
    for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
        qputenv(name, fake.url().toLatin1());
    fake.put(QStringLiteral("a.txt"), "a");

    // Login: the redirect's code for tokens.
    auto record = std::make_shared<serverInfoCell>();
    record->server = QStringLiteral("kanbox");
    fileServerkanbox kanbox;
    kanbox.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
    record->con = &kanbox;
    OAuthWebController page(record);
    // The page must not load the out-of-band redirect and must take its code instead; the tokens
    // exchanged for that code land on kanbox and record.
    ASSERT_FALSE(page.shouldStartLoad(QUrl(QStringLiteral("urn:ietf:wg:oauth:2.0:oob?code=code-4f1e9a7c"))));
    ASSERT_FALSE(kanbox.refreshToken.isEmpty());
    QStringList secrets{clientSecret, QStringLiteral("code-4f1e9a7c"), kanbox.refreshToken, record->accessToken};

    // Listing and transfers, each after a renewal; then a download that fails.
    ASSERT_EQ(kanbox.user_list(), 1);
    // Because tokens expire at once, each step renews and leaves a new access token, so each token
    // is added after the step that got it.
    secrets << kanbox.accessToken;
    kanbox.queueEntry(nullptr, fileListBase::kActUpload, localFile(QStringLiteral("up.txt"), "up"), QStringLiteral("/"));
    ASSERT_TRUE(runQueue(kanbox));
    secrets << kanbox.accessToken;
    const QString local = home.path() + QStringLiteral("/Documents/in");
    QDir().mkpath(local);
    StorageList downloads(local);
    downloads.queueEntry(&kanbox, fileListBase::kActDownload, remoteFile(QStringLiteral("kanbox"), QStringLiteral("/a.txt")), local);
    // gone.txt is never put on the fake service, so it is the one download expected in errorFiles.
    downloads.queueEntry(&kanbox, fileListBase::kActDownload, remoteFile(QStringLiteral("kanbox"), QStringLiteral("/gone.txt")), local);
    ASSERT_TRUE(runQueue(downloads));
    ASSERT_EQ(downloads.errorFiles.size(), 1);
    secrets << kanbox.accessToken;
    // A refresh token the service forgot: the renewal fails and says so.
    kanbox.refreshToken = QStringLiteral("forgotten-refresh-9d2c");
    // With the access token cleared, the next listing has to renew with the forgotten refresh
    // token, and that renewal fails.
    kanbox.accessToken.clear();
    kanbox.user_list();
    secrets << kanbox.refreshToken;
    // This proves renewals really ran during the steps above, so a log free of tokens cannot be
    // explained by their absence.
    EXPECT_GE(fake.count(QStringLiteral("POST /0/token grant_type=refresh_token")), 4);
    expectNoSecrets(secrets);
}

TEST_F(CloudLog, GoogleDocsKeepsThePasswordAndAuthTokensOutOfTheLog)
{
    // & and = change under percent-encoding, so the encoded check in expectNoSecrets searches for
    // a different string than the raw one.
    const QString password = QStringLiteral("p&ss=w0rd-7c1");
    FakeService fake{QStringLiteral("fake_gdocs.py")};
    QFile seed(fake.dir() + QStringLiteral("/seed.json"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // The single seeded spreadsheet is the item that the listing leaves last and that the download
    // below takes.
    seed.write(R"([{"id":"0Abc","type":"spreadsheet","title":"Budget","content":"sheet"}])");
    seed.close();
    ASSERT_TRUE(fake.start({QStringLiteral("--password"), password, QStringLiteral("--seed"), seed.fileName()}));
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
        qputenv(name, fake.url().toLatin1());
    fileServergdoc gdoc;
    gdoc.m_documents->debug_t = 1; // requests logged too
    gdoc.m_username = QStringLiteral("bob@gmail.test");
    gdoc.m_password = password;

    // Login, listing (logs in again), a spreadsheet export (the second login), an upload.
    ASSERT_TRUE(gdoc.user_login().isNull());
    // authString is read again after each later step, since a new login may leave a different one.
    QStringList secrets{password, gdoc.m_documents->authString};
    ASSERT_EQ(gdoc.user_list(), 1);
    const auto sheet = gdoc.m_fileList.last()[0];
    const QString local = home.path() + QStringLiteral("/Documents/in");
    QDir().mkpath(local);
    StorageList downloads(local);
    downloads.queueEntry(&gdoc, fileListBase::kActDownload, sheet, local);
    ASSERT_TRUE(runQueue(downloads));
    EXPECT_TRUE(downloads.errorFiles.isEmpty());
    secrets << gdoc.m_documents->authString;
    gdoc.queueEntry(nullptr, fileListBase::kActUpload, localFile(QStringLiteral("up.txt"), "up"), QStringLiteral("/"));
    ASSERT_TRUE(runQueue(gdoc));
    EXPECT_TRUE(gdoc.errorFiles.isEmpty());
    secrets << gdoc.m_documents->authString;
    // A wrong password is refused and logged as refused.
    gdoc.m_password = QStringLiteral("wrong-pass&word-55");
    EXPECT_FALSE(gdoc.user_login().isNull());
    secrets << gdoc.m_password;
    // Exactly one login for this service parameter, so the export's own login ran and its log was
    // checked too.
    EXPECT_EQ(fake.count(QStringLiteral("POST /accounts/ClientLogin service=wise")), 1);
    expectNoSecrets(secrets);
}

TEST_F(CloudLog, DropboxKeepsItsAccessTokensOutOfTheLog)
{
    const QString token = QStringLiteral("sl.Bq7-access-token-for-tests-0b9e");
    const QString refused = QStringLiteral("sl.revoked-token-for-tests-41aa");
    FakeService fake{QStringLiteral("fake_dropbox.py")};
    ASSERT_TRUE(fake.start({QStringLiteral("--token"), token}));
    qputenv("MARLOW_DROPBOX_API_HOST", fake.url().toLatin1());
    qputenv("MARLOW_DROPBOX_CONTENT_HOST", fake.url().toLatin1());
    fake.put(QStringLiteral("a.txt"), "a");
    fileServerdropbox dropbox;
    dropbox.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
    LoginListener listener;
    dropbox.addDelegate(&listener);

    // A refused token, then the right one; a listing, an upload, a download that fails.
    dropbox.loginStart(QStringLiteral("bob@dropbox.test"), refused);
    // Waiting for the first answer, the refusal, keeps the two logins in order; the second wait
    // sees the accepted token.
    ASSERT_TRUE(waitFor([&] { return listener.answers == 1; }));
    dropbox.loginStart(QStringLiteral("bob@dropbox.test"), token);
    ASSERT_TRUE(waitFor([&] { return listener.answers == 2; }));
    // The listener lives on the stack, so it is removed before further requests can report to it.
    dropbox.removeDelegate(&listener);
    dropbox.listStart();
    // A finished listing shows as list_t back at 0 with a non-empty file list.
    ASSERT_TRUE(waitFor([&] { return dropbox.list_t == 0 && !dropbox.m_fileList.isEmpty(); }));
    dropbox.queueEntry(nullptr, fileListBase::kActUpload, localFile(QStringLiteral("up.txt"), "up"), QStringLiteral("/"));
    ASSERT_TRUE(runQueue(dropbox));
    EXPECT_TRUE(dropbox.errorFiles.isEmpty());
    const QString local = home.path() + QStringLiteral("/Documents/in");
    QDir().mkpath(local);
    StorageList downloads(local);
    downloads.queueEntry(&dropbox, fileListBase::kActDownload, remoteFile(QStringLiteral("dropbox"), QStringLiteral("/a.txt")), local);
    downloads.queueEntry(&dropbox, fileListBase::kActDownload, remoteFile(QStringLiteral("dropbox"), QStringLiteral("/gone.txt")), local);
    ASSERT_TRUE(runQueue(downloads));
    ASSERT_EQ(downloads.errorFiles.size(), 1);
    // Only the accepted and refused tokens count as secrets; the account name may appear.
    expectNoSecrets({token, refused});
}
} // namespace
