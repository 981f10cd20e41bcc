// The Google Docs client: ClientLogin, the feeds by folder, exports, upload, delete, folders.
#include "browser/StorageList.h"
#include "catalog/fileInfoCell.h"
#include "clients/FakeService.h"
#include "clients/GDocumentsService.h"
#include "remote/fileServergdoc.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// authFromAnswer takes the value of the Auth= line from the three-line answer and returns a null
// string when there is none, as in an Error= answer. loginBody percent-encodes "+", "@", "&" and
// "=" inside the values, so "p&ss=w" cannot split into extra fields; only the first 71 bytes are
// compared, which ends the check at "&ser" before the service value.
TEST(GDataLogin, TheTokenOfTheThreeLineAnswer)
{
    EXPECT_EQ(GDataBaseClass::authFromAnswer("SID=s\nLSID=l\nAuth=xyz\n"), QStringLiteral("xyz"));
    EXPECT_TRUE(GDataBaseClass::authFromAnswer("Error=BadAuthentication\n").isNull());
    EXPECT_EQ(GDataBaseClass::loginBody(QStringLiteral("a+b@x.test"), QStringLiteral("p&ss=w"), QStringLiteral("writely"))
                  .left(71),
              QByteArray("accountType=HOSTED_OR_GOOGLE&Email=a%2Bb%40x.test&Passwd=p%26ss%3Dw&ser"));
    // parseUpdated gives the same value with or without the ".123" fraction of a second, and -1
    // for text that is not a timestamp.
    EXPECT_EQ(GFeed::parseUpdated(QStringLiteral("2012-05-01T10:20:30Z")), GFeed::parseUpdated(QStringLiteral("2012-05-01T10:20:30.123Z")));
    EXPECT_EQ(GFeed::parseUpdated(QStringLiteral("yesterday")), -1);
}

class GDocsServiceTest : public ::testing::Test
{
protected:
    // Unsets the three host variables after each test, so no later test sends requests to this
    // test's fake.
    void TearDown() override
    {
        for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
            qunsetenv(name);
    }
    // Seeds the fake with one folder and four items. Budget is the only one with a parent, so it
    // is listed inside Work and not at the root. The host variables are set only after the fake
    // starts, so a false return leaves the environment untouched.
    bool startFake()
    {
        QFile seed(fake.dir() + QStringLiteral("/seed.json"));
        seed.open(QIODevice::WriteOnly);
        seed.write(R"([{"id":"f1","type":"folder","title":"Work"},
                       {"id":"0Abc","type":"spreadsheet","title":"Budget","parent":"f1","content":"sheet bytes"},
                       {"id":"d1","type":"document","title":"Notes","content":"doc bytes"},
                       {"id":"s1","type":"presentation","title":"Talk","content":"slide bytes"},
                       {"id":"p1","type":"file","title":"photo.jpg","media":"image/jpeg","content":"jpeg"}])");
        seed.close();
        if (!fake.start({QStringLiteral("--password"), QStringLiteral("p&ss=w"), QStringLiteral("--seed"), seed.fileName()}))
            return false;
        for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
            qputenv(name, fake.url().toLatin1());
        return true;
    }
    // The password matches the fake's --password, so user_login succeeds unless a test changes it.
    std::unique_ptr<fileServergdoc> browser()
    {
        auto made = std::make_unique<fileServergdoc>();
        made->m_username = QStringLiteral("bob@gmail.test");
        made->m_password = QStringLiteral("p&ss=w");
        return made;
    }
    // Flattens the grouped listing in group order, which is the order the tests compare against.
    static QStringList names(const fileServergdoc &gdoc)
    {
        QStringList out;
        for (const auto &group : gdoc.m_fileList)
            for (const auto &item : group)
                out << item->fullName;
        return out;
    }
    // home is declared before fake, so it is destroyed after it.
    TempHome home;
    FakeService fake{QStringLiteral("fake_gdocs.py")};
};

TEST_F(GDocsServiceTest, LogsInListsByFolderAndExportsASpreadsheetAfterTheSecondLogin)
{
    ASSERT_TRUE(startFake());
    auto gdoc = browser();
    // A null string means the login succeeded; a failed login returns the user-facing message
    // checked below.
    EXPECT_TRUE(gdoc->user_login().isNull());
    gdoc->m_password = QStringLiteral("wrong");
    EXPECT_EQ(gdoc->user_login(), QStringLiteral("Login failed! User name or password error."));
    gdoc->m_password = QStringLiteral("p&ss=w");

    ASSERT_EQ(gdoc->user_list(), 1);
    // Budget is missing because it lives in Work. Notes and Talk make up the last group, while
    // Work is in the first group.
    EXPECT_EQ(names(*gdoc), (QStringList{"Work", "photo.jpg", "Notes", "Talk"}));
    EXPECT_EQ(fileServergdoc::makeICO(gdoc->m_fileList.last()[0]), QStringLiteral("doc.png"));
    const auto document = gdoc->m_fileList.last()[0];
    const auto talk = gdoc->m_fileList.last()[1];
    const auto folder = gdoc->m_fileList[0][0];
    // Opening a folder changes the next user_list; its listing then starts with the ".." entry.
    gdoc->user_openFolder(folder);
    ASSERT_EQ(gdoc->user_list(), 1);
    EXPECT_EQ(names(*gdoc), (QStringList{"..", "Budget"}));
    const auto sheet = gdoc->m_fileList.last()[0];
    EXPECT_EQ(fileServergdoc::makeICO(sheet), QStringLiteral("xsl.png"));

    const QString local = home.path() + QStringLiteral("/Documents");
    QDir().mkpath(local);
    StorageList downloads(local);
    // The local StorageList runs the downloads with gdoc as the source, as a paste into a local
    // folder would.
    downloads.queueEntry(gdoc.get(), fileListBase::kActDownload, sheet, local);
    downloads.queueEntry(gdoc.get(), fileListBase::kActDownload, document, local);
    downloads.queueEntry(gdoc.get(), fileListBase::kActDownload, talk, local);
    ASSERT_TRUE(runQueue(downloads));
    EXPECT_TRUE(downloads.errorFiles.isEmpty());
    // Each file is what its extension says: the service was asked for that format.
    const struct {
        const char *name;
        const char *bytes;
    } saved[] = {{"Budget.xls", "sheet bytes as xls"}, {"Notes.doc", "doc bytes as doc"}, {"Talk.ppt", "slide bytes as ppt"}};
    for (const auto &expected : saved) {
        QFile got(local + QLatin1Char('/') + QLatin1String(expected.name));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << expected.name;
        EXPECT_EQ(got.readAll(), QByteArray(expected.bytes)) << expected.name;
    }
    // No export in the run asked for PDF; each one asked for the format its extension names.
    for (const QString &line : fake.requests())
        EXPECT_FALSE(line.contains(QStringLiteral("exportFormat=pdf"))) << line.toStdString();
    // The spreadsheet export needs its own login to the "wise" service, and that login happens
    // exactly once in this run.
    EXPECT_EQ(fake.count(QStringLiteral("POST /accounts/ClientLogin service=wise")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("REFUSED")), 0);
}

TEST_F(GDocsServiceTest, UploadsWithSlugDeletesWithIfMatchAndMakesFolders)
{
    ASSERT_TRUE(startFake());
    auto gdoc = browser();
    ASSERT_EQ(gdoc->user_list(), 1);
    gdoc->user_openFolder(gdoc->m_fileList[0][0]);
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(home.writeFile(QStringLiteral("Documents/report.txt"), "report"));
    // Both uploads go into Work, which getCurPath names because that folder is open.
    gdoc->queueEntry(nullptr, fileListBase::kActUpload, local, gdoc->getCurPath());
    gdoc->queueEntry(nullptr, fileListBase::kActUpload, local, gdoc->getCurPath());
    ASSERT_TRUE(runQueue(*gdoc));
    EXPECT_TRUE(gdoc->errorFiles.isEmpty());
    ASSERT_EQ(gdoc->user_list(), 1);
    // The same name twice: the service keeps both, each with its extension.
    EXPECT_EQ(names(*gdoc), (QStringList{"..", "Budget", "report.txt", "report.txt"}));
    EXPECT_EQ(fake.count(QStringLiteral("CREATED file report.txt")), 2);

    const auto sheet = gdoc->m_fileList.last()[0];
    gdoc->queueEntry(gdoc.get(), fileListBase::kActDelete, sheet, QString());
    ASSERT_TRUE(runQueue(*gdoc));
    EXPECT_TRUE(gdoc->errorFiles.isEmpty());
    // The delete sends If-Match=*. The second check requires that every DELETE the fake logged
    // went under the feeds path.
    EXPECT_EQ(fake.count(QStringLiteral("DELETE /feeds/default/private/full/spreadsheet:0Abc If-Match=*")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("DELETE")), fake.count(QStringLiteral("DELETE /feeds/default/private/full/")));

    // The spy counts folderCreated signals, so the wait below ends only after the folder request
    // has finished.
    QSignalSpy made(gdoc.get(), &fileServergdoc::folderCreated);
    gdoc->view();
    gdoc->user_createFolder(QStringLiteral("<Plans & more>"));
    ASSERT_TRUE(waitFor([&] { return made.count() == 1; }));
    // The title must arrive XML-escaped. Either escaping form counts, but exactly one creation
    // must be logged.
    EXPECT_EQ(fake.count(QStringLiteral("CREATED folder <Plans &amp; more>")) +
                  fake.count(QStringLiteral("CREATED folder &lt;Plans &amp; more&gt;")),
              1);
}
} // namespace

namespace {
// The queue names the folder of each upload; the folder shown when the upload starts does not
// matter: a paste made in Work goes to Work after the user went back to the root, and one made
// at the root stays there while Work is shown.
TEST_F(GDocsServiceTest, UploadsGoToTheFolderTheQueueNames)
{
    ASSERT_TRUE(startFake());
    auto gdoc = browser();
    ASSERT_EQ(gdoc->user_list(), 1);
    const auto work = gdoc->m_fileList[0][0];
    auto intoWork = std::make_shared<fileInfoCell>();
    intoWork->initWithPath(home.writeFile(QStringLiteral("Documents/minutes.txt"), "minutes"));
    auto intoRoot = std::make_shared<fileInfoCell>();
    intoRoot->initWithPath(home.writeFile(QStringLiteral("Documents/agenda.txt"), "agenda"));

    gdoc->user_openFolder(work);
    ASSERT_EQ(gdoc->user_list(), 1);
    gdoc->queueEntry(nullptr, fileListBase::kActUpload, intoWork, gdoc->getCurPath());
    gdoc->user_parentFolder(nullptr);
    ASSERT_EQ(gdoc->user_list(), 1);
    gdoc->queueEntry(nullptr, fileListBase::kActUpload, intoRoot, gdoc->getCurPath());
    gdoc->user_openFolder(work); // shown while the queue runs
    ASSERT_TRUE(runQueue(*gdoc));
    EXPECT_TRUE(gdoc->errorFiles.isEmpty());
    // Both uploads match the POST prefix on the next line; only one of them matches the folder:f1
    // contents path.
    EXPECT_EQ(fake.count(QStringLiteral("POST /feeds/default/private/full/folder:f1/contents")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("POST /feeds/default/private/full")), 2);

    ASSERT_EQ(gdoc->user_list(), 1);
    // After the run the client is still showing Work, so this listing is Work's.
    EXPECT_EQ(names(*gdoc), (QStringList{"..", "Budget", "minutes.txt"}));
    gdoc->user_parentFolder(nullptr);
    ASSERT_EQ(gdoc->user_list(), 1);
    EXPECT_TRUE(names(*gdoc).contains(QStringLiteral("agenda.txt")));
    EXPECT_FALSE(names(*gdoc).contains(QStringLiteral("minutes.txt")));

    // A folder the account no longer lists is not replaced by another.
    auto lost = std::make_shared<fileInfoCell>();
    lost->initWithPath(home.writeFile(QStringLiteral("Documents/lost.txt"), "lost"));
    // The target names a folder id the fake does not know. The upload must fail, and the file must
    // not be created anywhere.
    gdoc->queueEntry(nullptr, fileListBase::kActUpload, lost, fake.url() + QStringLiteral("/feeds/default/private/full/folder%3Agone/"));
    ASSERT_TRUE(runQueue(*gdoc));
    ASSERT_EQ(gdoc->errorFiles.size(), 1);
    // Compares shared pointers, so the failed entry must be the very cell that was queued.
    EXPECT_EQ(gdoc->errorFiles[0], lost);
    EXPECT_EQ(fake.count(QStringLiteral("CREATED file lost")), 0);
}
} // namespace
