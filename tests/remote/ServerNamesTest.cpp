// The texts and names of the remote screens: sizes, the login URL, names sent to a server.
#include "remote/ServerKinds.h"
#include "remote/fileServerBase.h"
#include "remote/fileServerLogin.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
// One row: a byte count and the exact text formatSize must return for it.
struct SizeCase {
    qint64 bytes;
    const char *text;
};

class SizeText : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeText, TruncatesInBinaryUnits)
{
    // The rows pin the rule: a unit is used only once the count is strictly above it, and the
    // quotient is truncated. So 1024 stays "1024 bytes" and 1025 is "1 KB"; 1 << 30 is "1024 MB",
    // and 1.5 GiB (1610612736) is "1 GB".
    EXPECT_EQ(ServerKinds::formatSize(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeText,
                         ::testing::Values(SizeCase{qint64(1) << 30, "1024 MB"}, SizeCase{qint64(1) << 31, "2 GB"},
                                           SizeCase{(qint64(3) << 30) / 2, "1 GB"}, SizeCase{1024, "1024 bytes"},
                                           SizeCase{1025, "1 KB"}, SizeCase{0, "0 bytes"},
                                           SizeCase{(qint64(1) << 20) + 1, "1 MB"}));

struct UrlCase {
    const char *typed;
    const char *stored;
};

class LoginUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(LoginUrl, GetsASchemeAndATrailingSlash)
{
    EXPECT_EQ(fileServerLogin::normalizeUrl(QString::fromLatin1(GetParam().typed)),
              QString::fromLatin1(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Urls, LoginUrl,
                         ::testing::Values(UrlCase{"host/dav", "https://host/dav/"},
                                           UrlCase{"http://host/dav/", "http://host/dav/"},
                                           UrlCase{"https://host", "https://host/"},
                                           UrlCase{"http://", "https://http://"},
                                           UrlCase{"HTTP://host", "https://HTTP://host/"}));

class ServerNames : public TempHomeTest
{
protected:
    // Each test gets a fresh browser, so its taken names start from whatever the test puts there.
    fileServerBase browser;
};

struct NameCase {
    const char *wanted;
    QStringList taken;
    const char *given;
};

class ServerNameRules : public ServerNames, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(ServerNameRules, CleansReservesAndNumbers)
{
    // lastUpload holds the names already taken, against which the wanted name is checked.
    browser.lastUpload = GetParam().taken;
    EXPECT_EQ(browser.user_getFilename(QString::fromUtf8(GetParam().wanted)), QString::fromUtf8(GetParam().given));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ServerNameRules,
    ::testing::Values(NameCase{"/d/a:b?.txt", {"/d/a_B_.TXT"}, "/d/a_b_ 1.txt"},
                      NameCase{"/d/Thumbs.db", {}, "/d/_Thumbs.db"}, NameCase{"/d/con", {}, "/d/_con"},
                      NameCase{"/d/con.txt", {}, "/d/con.txt"},
                      NameCase{"/notes", {"/NOTES", "/notes 1"}, "/notes 2"},
                      NameCase{"/d/été.JPG", {"/d/été.jpg"}, "/d/été 1.jpg"}));

TEST_F(ServerNames, WhenEveryNumberIsTakenTheLastOneIsUsedAnyway)
{
    browser.lastUpload << QStringLiteral("/x.txt");
    for (int i = 1; i < 1000; ++i)
        browser.lastUpload << QStringLiteral("/x %1.txt").arg(i);
    // With "/x.txt" through "/x 999.txt" all taken, the search stops at 999 and returns that name
    // even though it is taken.
    EXPECT_EQ(browser.user_getFilename(QStringLiteral("/x.txt")), QStringLiteral("/x 999.txt"));
}

TEST_F(ServerNames, TheTakenNamesAreForgottenWhenCleared)
{
    browser.saveUpload(QStringLiteral("/a.txt"));
    // testFile finds the saved name regardless of case; it returns 1 here, and 0 once
    // saveUploadsClear has emptied the list.
    EXPECT_EQ(browser.testFile(QStringLiteral("/A.TXT")), 1);
    browser.saveUploadsClear();
    EXPECT_EQ(browser.testFile(QStringLiteral("/a.txt")), 0);
}
} // namespace
