#include "DavRecorder.h"
#include "catalog/fileInfoCell.h"
#include "clients/WebDAV.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
// Wraps the responses in a multistatus root that binds both D and lp1 to "DAV:", so both prefixes
// name the same namespace.
QByteArray multistatus(const QByteArray &responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" "
           "xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">"
           + responses + "</D:multistatus>";
}

// Builds one response with a 200 propstat. props defaults to empty, giving an item with no length
// or date.
QByteArray response(const QByteArray &href, const QByteArray &props = QByteArray())
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props
           + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

class PropfindList : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // Results are read against the template's folder, a temporary default path and the root as
        // curPath; tests that list another folder set curPath themselves.
        client.kURLTemplate = QStringLiteral("https://example.org/dav/");
        client.setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/webdavtemp"));
        client.curPath = QStringLiteral("/");
    }
    QList<WebDAV::Item> list(const QByteArray &body)
    {
        QList<WebDAV::Item> items;
        // getList must accept every body passed through here; a test that expects rejection calls
        // getList directly.
        EXPECT_TRUE(client.getList(body, items));
        return items;
    }

    WebDAV client{QStringLiteral("bob"), QStringLiteral("secret")};
};

TEST_F(PropfindList, TheListedFolderItselfIsSkippedAndAFolderKeepsItsName)
{
    // The first href is the listed folder itself and is dropped. The trailing slash marks the
    // other entry as a folder, and %20 becomes a space in its name.
    const auto items = list(multistatus(response("/bob/") + response("/bob/Notes%20Old/")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->fullName, QStringLiteral("Notes Old"));
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/Notes Old"));
    EXPECT_EQ(items[0]->type, QString(fileInfoCell::kTypeFolder));
    EXPECT_EQ(items[0]->server, QStringLiteral("webdev"));
}

TEST_F(PropfindList, HrefsUnderTheTemplatesFolderAndAbsoluteOnesGiveTheSameNames)
{
    // The folder appears once as a path and once as an absolute URL, and both copies are skipped;
    // four responses give two items.
    const auto items = list(multistatus(response("/dav/bob/") + response("/dav/bob/a%20b.txt")
                                        + response("https://example.org/dav/bob/c.txt")
                                        + response("https://example.org/dav/bob/")));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/a b.txt"));
    EXPECT_EQ(items[1]->fullPath, QStringLiteral("/c.txt"));
}

TEST_F(PropfindList, NamesInAccentsAndChineseAreDecodedAsUtf8)
{
    client.curPath = QStringLiteral("/Fotos/");
    // Lowercase escapes decode like uppercase ones, and each fullPath starts with curPath
    // "/Fotos/".
    const auto items = list(multistatus(response("/dav/bob/Fotos/") + response("/dav/bob/Fotos/%C3%A9t%C3%A9.jpg")
                                        + response("/dav/bob/Fotos/%e4%b8%ad%e6%96%87/")));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/Fotos/été.jpg"));
    EXPECT_EQ(items[0]->type, QString(fileInfoCell::kTypeImage));
    EXPECT_EQ(items[1]->fullPath, QStringLiteral("/Fotos/中文"));
}

// Names that would leave the folder, or that no file system takes, are not listed.
TEST_F(PropfindList, HostileNamesAreSkipped)
{
    // Of the nine hrefs, only ok.txt is kept. The others are dropped: "..", an encoded slash, a
    // nested path, a control or NUL byte, a byte that is not UTF-8, or a path outside the template
    // folder.
    const auto items = list(multistatus(response("/dav/bob/..") + response("/dav/bob/../") + response("/dav/bob/a%2Fb")
                                        + response("/dav/bob/x/y.txt") + response("/dav/bob/bell%07.txt")
                                        + response("/dav/bob/nul%00.txt") + response("/dav/bob/bad%FF.txt")
                                        + response("/elsewhere/z.txt") + response("/dav/bob/ok.txt")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/ok.txt"));
}

struct SizeCase {
    const char *props;
    long size;
};

class PropfindSizes : public PropfindList, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(PropfindSizes, SizeComesFromEitherLengthProperty)
{
    const auto items = list(multistatus(response("/dav/bob/f.bin", GetParam().props)));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->size, GetParam().size);
}

// Both prefixes name DAV:, so both spell the length property. A response without any length gives
// -1. 5368709120 is 5 × 2^30, above 2^32 = 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PropfindSizes,
    ::testing::Values(SizeCase{"<D:getcontentlength>77</D:getcontentlength>", 77},
                      SizeCase{"<lp1:getcontentlength>1024</lp1:getcontentlength>", 1024},
                      SizeCase{"", -1},
                      // Beyond 32 bits: a 5 GB video keeps its size.
                      SizeCase{"<lp1:getcontentlength>5368709120</lp1:getcontentlength>", 5368709120L}));

TEST_F(PropfindList, AnOtherwiseNamedDavPrefixStillGivesSizesAndTimes)
{
    // The prefix is "a" here, yet it is bound to "DAV:", so the properties are still read.
    const QByteArray body = "<?xml version=\"1.0\"?><a:multistatus xmlns:a=\"DAV:\"><a:response>"
                            "<a:href>/dav/bob/n.txt</a:href><a:propstat><a:prop>"
                            "<a:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</a:getlastmodified>"
                            "<a:getcontentlength>12</a:getcontentlength></a:prop></a:propstat></a:response>"
                            "</a:multistatus>";
    const auto items = list(body);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->size, 12);
    // 784111777 is 1994-11-06 08:49:37 UTC in seconds since 1970.
    EXPECT_EQ(items[0]->lastModify, 784111777.0);
}

TEST_F(PropfindList, ACollectionWithoutTrailingSlashIsAFolder)
{
    // A collection resourcetype makes a folder even without the trailing slash.
    const auto items = list(multistatus(
        response("/dav/bob/music", "<D:resourcetype><D:collection/></D:resourcetype>")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->type, QString(fileInfoCell::kTypeFolder));
    EXPECT_EQ(items[0]->fullPath, QStringLiteral("/music"));
}

TEST_F(PropfindList, AnEmptyFolderIsAnEmptyListAndRubbishIsNone)
{
    // A body holding only the listed folder succeeds with no items, while a body that is not
    // multistatus makes getList return false.
    EXPECT_TRUE(list(multistatus(response("/dav/bob/"))).isEmpty());
    QList<WebDAV::Item> items;
    EXPECT_FALSE(client.getList("<html><body>Not found", items));
}

struct DateCase {
    const char *text;
    double seconds;
};

class HttpDates : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(HttpDates, EveryUsualFormParses)
{
    EXPECT_EQ(WebDAV::parseHttpDate(QString::fromLatin1(GetParam().text)), GetParam().seconds);
}

// The three date forms HTTP allows all give 784111777. The leap day 2016-02-29 23:59:59 UTC gives
// 1456790399, one second before 2016-03-01. An impossible day, a zone other than GMT, or free text
// gives 0.
INSTANTIATE_TEST_SUITE_P(Forms, HttpDates,
                         ::testing::Values(DateCase{"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
                                           DateCase{"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
                                           DateCase{"Sun Nov  6 08:49:37 1994", 784111777},
                                           DateCase{"Mon, 29 Feb 2016 23:59:59 GMT", 1456790399},
                                           DateCase{"Wed, 31 Feb 2016 08:49:37 GMT", 0},
                                           DateCase{"Sun, 06 Nov 1994 08:49:37 CET", 0},
                                           DateCase{"yesterday", 0}));

TEST(ModificationDate, ZuluIsUtcAndAPlainTimeIsLocal)
{
    // A trailing Z means UTC. Without it the time is read as local, so the expected value comes
    // from a local QDateTime; text that is no date gives 0.
    EXPECT_EQ(WebDAV::parseModificationDate(QStringLiteral("1994-11-06T08:49:37Z")), 784111777.0);
    const QDateTime local = QDateTime::fromString(QStringLiteral("1994-11-06 08:49:37"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(WebDAV::parseModificationDate(QStringLiteral("1994-11-06T08:49:37")), double(local.toSecsSinceEpoch()));
    EXPECT_EQ(WebDAV::parseModificationDate(QStringLiteral("soon")), 0.0);
}

TEST(WebDavArguments, ListingRefusesAPathWithoutItsSlashAtOnce)
{
    WebDAV client(QStringLiteral("bob"), QStringLiteral("pw"));
    DavRecorder recorder;
    client.delegate = &recorder;
    client.kURLTemplate = QStringLiteral("http://127.0.0.1:9/");
    // Both calls fail at once. The recorder holds the last error, so "/Music" is tried again to
    // see its own message, and count() stays 0 since no request began.
    client.listDir(QStringLiteral("/Music"));
    client.listDir(QStringLiteral(""));
    EXPECT_EQ(recorder.events, (QStringList{"listDirFailed", "listDirFailed"}));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Path length is zero"));
    client.listDir(QStringLiteral("/Music"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("Path must end with a /"));
    EXPECT_EQ(client.count(), 0);
}

TEST(WebDavArguments, UploadsOfNothingFailBeforeAnyRequest)
{
    TempHome home;
    WebDAV client(QStringLiteral("bob"), QStringLiteral("pw"));
    DavRecorder recorder;
    client.delegate = &recorder;
    client.kURLTemplate = QStringLiteral("http://127.0.0.1:9/");
    auto item = std::make_shared<fileInfoCell>();
    item->initWithPath(home.path() + QStringLiteral("/missing.txt"));
    // An empty destination is refused before the local file is checked. With a destination given,
    // the missing file is reported, and count() stays 0.
    client.uploadFile(item, QStringLiteral(""));
    EXPECT_EQ(recorder.lastError, QStringLiteral("The destination path is missing"));
    client.uploadFile(item, QStringLiteral("/missing.txt"));
    EXPECT_EQ(recorder.lastError, QStringLiteral("That file does not exist"));
    EXPECT_EQ(client.count(), 0);
}

TEST(WebDavUrl, EscapesWhatAUrlCannotHoldAndKeepsSlashesAndColons)
{
    // The space, "#" and "%" are escaped, and 中 becomes its UTF-8 bytes %E4%B8%AD, while the
    // slashes and the port's colon stay as they are. An empty string or text without a scheme
    // gives an invalid URL.
    const QUrl url = WebDAV::makeURL(QStringLiteral("http://h:8080/dav/bob/a b#1%/中.txt"));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.toEncoded(), QByteArray("http://h:8080/dav/bob/a%20b%231%25/%E4%B8%AD.txt"));
    EXPECT_FALSE(WebDAV::makeURL(QStringLiteral("")).isValid());
    EXPECT_FALSE(WebDAV::makeURL(QStringLiteral("no scheme here")).isValid());
}
} // namespace
