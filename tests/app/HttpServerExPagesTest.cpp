// The application's pages over a real socket: the folder page, names that look like markup,
// icons, deletion and uploads.
#include "ServerFixture.h"

#include "platform/Localizer.h"
#include "platform/Settings.h"
#include "support/Pictures.h"

#include <QImage>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

namespace {

// Title of the quick-upload form; the page is searched for its translation through
// localizedString, not for this English text.
constexpr char kQuickUpload[] = "Quick Upload";

// Decodes a response body as UTF-8 so page checks can compare QStrings; checks that need exact
// bytes use the raw body instead.
QString text(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

} // namespace

// Uses ServerFixture's running server, client(), root folder, putFile and catalog as they are; it
// adds nothing of its own.
class HttpServerExPages : public ServerFixture
{
};

TEST_F(HttpServerExPages, EmptyRootListsUploadFormAndParentOnly)
{
    // With nothing in the root folder, the listing keeps only the Folder group with its parent
    // entry.
    const HttpAnswer answer = client().get("/");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.header("Content-Type").startsWith("text/html"));
    const QString page = text(answer.body);
    EXPECT_TRUE(page.contains("action=\"recvfile.html\"")) << "the quick-upload form";
    EXPECT_TRUE(page.contains(localizedString(kQuickUpload)));
    // Placeholders wrapped in '=' signs must all be substituted by the time the page is served.
    EXPECT_FALSE(page.contains("=Quick Upload=")) << "placeholders are replaced";
    EXPECT_FALSE(page.contains("===USER DATA===")) << "the marker is where the listing went";
    EXPECT_TRUE(page.contains("FireFox, IE6, IE7, IE8, Safari"));
    // Group titles are matched by their exact cell markup, CRLF line breaks included; the Folder
    // title appears even with no subfolders.
    EXPECT_TRUE(page.contains("rowTitle\" bgcolor=\"#E3E9FF\">\r\nFolder</td>"));
    // The parent link is present even at the root.
    EXPECT_TRUE(page.contains("href=\"../\"")) << "the parent entry";
    // A group with no entries gets no title row.
    for (const char *group : {"Image", "Text", "Video", "Audio", "Other"})
        EXPECT_FALSE(page.contains(QString("rowTitle\" bgcolor=\"#E3E9FF\">\r\n%1</td>").arg(group))) << group;
    // The fragment's byte-order mark stays out of the page.
    EXPECT_FALSE(answer.body.contains("\xEF\xBB\xBF"));
}

TEST_F(HttpServerExPages, EntriesGoToTheirGroupsAndHiddenOnesStayHidden)
{
    // One file of each visible kind, plus a cached thumbnail, config.dat and a half-finished
    // upload that the listing must leave out.
    putFile("photo.JPG");
    putFile("notes.txt");
    putFile("song.mp3");
    putFile("clip.mkv");
    putFile("archive.zip");
    putFile("cpcache/photo_90_90_JPG.jpg");
    putFile("config.dat");
    putFile(QString(kUploadTempPrefix) + "half.bin");
    // Created directly on disk so the Folder group has a real entry.
    QDir().mkpath(root + "holiday");
    const QString page = text(client().get("/").body);
    for (const char *group : {"Folder", "Image", "Text", "Video", "Audio", "Other"})
        EXPECT_TRUE(page.contains(QString("rowTitle\" bgcolor=\"#E3E9FF\">\r\n%1</td>").arg(group))) << group;
    // Group order on the page: folders, images, texts, videos, audios, others.
    const qsizetype folder = page.indexOf("holiday/");
    // indexOf gives -1 for a missing name, so a missing entry breaks the chain of comparisons
    // below as well as an entry listed out of order.
    const qsizetype image = page.indexOf("photo.JPG");
    const qsizetype textFile = page.indexOf("notes.txt");
    const qsizetype video = page.indexOf("clip.mkv");
    const qsizetype audio = page.indexOf("song.mp3");
    const qsizetype other = page.indexOf("archive.zip");
    EXPECT_GT(folder, 0);
    EXPECT_LT(folder, image);
    EXPECT_LT(image, textFile);
    EXPECT_LT(textFile, video);
    EXPECT_LT(video, audio);
    EXPECT_LT(audio, other);
    // Thumbnail cache, settings file and upload temporaries are never listed, even by part of
    // their name.
    EXPECT_FALSE(page.contains("cpcache"));
    EXPECT_FALSE(page.contains("config.dat"));
    EXPECT_FALSE(page.contains(kUploadTempPrefix));
}

TEST_F(HttpServerExPages, TenPicturesFillARowOfNineAndAPaddedSecondRow)
{
    // Ten pictures: nine fill the first row, and the tenth starts a second row padded with eight
    // empty cells.
    for (int i = 0; i < 10; ++i)
        putFile(QString("p%1.jpg").arg(i));
    const QString page = text(client().get("/").body);
    // The Image group starts at its title cell.
    const qsizetype start = page.indexOf("\r\nImage</td>");
    ASSERT_GT(start, 0);
    QString group = page.mid(start);
    // The group runs up to the Text title; with only pictures there is no Text group, so it runs
    // to the end of the page.
    group = group.left(group.indexOf("Text</td>") < 0 ? group.size() : group.indexOf("Text</td>"));
    // Each entry's own little table goes; the rows of the group's table stay.
    group.remove(QRegularExpression("<table [^>]*>\\r\\n<tr>\\r\\n<td width=\"110\" height=\"110\".*?</table>\\r\\n",
                                    QRegularExpression::DotMatchesEverythingOption));
    // Cell that holds one entry; empty padding cells use the plain white cell below.
    const QString entryCell = "<td width=\"110\" height=\"142\" align=\"center\" bgcolor=\"#FFFFFF\">";
    const QString emptyCell = "<td bgcolor=\"#FFFFFF\">\r\n</td>";
    // Once the inner tables are gone, each piece ends at one row of the group's table.
    const QStringList rows = group.split("</tr>");
    ASSERT_GE(rows.size(), 4); // title row, content row opening, two rows of entries
    // First row that holds entries; the rows before it are the title and the content row's
    // opening.
    qsizetype first = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].contains(entryCell)) {
            first = i;
            break;
        }
    }
    ASSERT_GE(first, 0);
    ASSERT_LT(first + 1, rows.size());
    // Full row: 9 entries and no padding.
    EXPECT_EQ(rows[first].count(entryCell), 9);
    EXPECT_EQ(rows[first].count(emptyCell), 0);
    // Second row: 1 entry + 8 empty cells = 9 cells, the same width as a full row.
    EXPECT_EQ(rows[first + 1].count(entryCell), 1);
    EXPECT_EQ(rows[first + 1].count(emptyCell), 8);
}

TEST_F(HttpServerExPages, NameThatIsMarkupShowsAsTextAndItsLinksWork)
{
    // A file name that is also an HTML tag with an event handler; it is a valid name on the test's
    // file system.
    const QString name = "<img src=x onerror=alert(1)>.txt";
    putFile(name, "harmless");
    const HttpAnswer listing = client().get("/");
    const QString page = text(listing.body);
    EXPECT_FALSE(page.contains("<img src=x")) << "the name is never markup";
    EXPECT_FALSE(page.contains("onerror=alert(1)>")) << "not even inside an attribute";
    // The expected link is the client's own percent-encoding of the name, so '<', '>' and spaces
    // never appear raw in the href.
    const QString encoded = TestHttpClient::encodePath(name);
    EXPECT_TRUE(page.contains("href=\"" + encoded + "\"")) << qPrintable(encoded);
    // As the browser reads the attribute: character references resolved.
    const QString onclick = "onDelete('" + encoded + "?act=delete');";
    // The quote inside onclick may be sent raw or as &#39;; either reads the same once the browser
    // resolves the attribute.
    EXPECT_TRUE(page.contains("onclick=\"" + onclick + "\"") ||
                page.contains("onclick=\"" + QString(onclick).replace("'", "&#39;") + "\""));

    // Download, icon and deletion are all requested through the encoded link, as a browser would
    // follow it.
    const HttpAnswer file = client().get("/" + encoded);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, QByteArray("harmless"));
    const HttpAnswer icon = client().get("/" + encoded + "?act=getico");
    // The server's Content-Type, trailing semicolon included; a name ending in .txt gets a JPEG
    // icon.
    EXPECT_EQ(icon.header("Content-Type"), QByteArray("image/jpeg;"));

    // Deletion answers with a redirect, and the file is gone from disk.
    const HttpAnswer gone = client().get("/" + encoded + "?act=delete");
    EXPECT_EQ(gone.status, 302);
    EXPECT_FALSE(QFileInfo::exists(root + name));
}

TEST_F(HttpServerExPages, PlaceholderInFileNameIsListedUnderItsOwnName)
{
    // A name that is itself a page placeholder must not be substituted.
    putFile("=TITLE=.txt");
    const QString page = text(client().get("/").body);
    EXPECT_TRUE(page.contains(TestHttpClient::encodePath("=TITLE=.txt") + "?act=delete"));
    // The shortened display name "=TITL..." is cut from the file's own name, not from a
    // substituted title.
    EXPECT_TRUE(page.contains(">\r\n=TITL...</td>")) << "the shortened name keeps its own text";
}

TEST_F(HttpServerExPages, IconOfAPictureIsAJpegOfIt)
{
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // QImage picks PNG from the file extension.
    ASSERT_TRUE(picture.save(root + "red.png"));
    const HttpAnswer answer = client().get("/red.png?act=getico");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), QByteArray("image/jpeg;"));
    // Content-Length must match the body that was actually sent.
    EXPECT_EQ(answer.header("Content-Length").toLongLong(), answer.body.size());
    const QImage icon = QImage::fromData(answer.body, "JPEG");
    ASSERT_FALSE(icon.isNull());
    // JPEG is lossy, so the centre colour is checked against thresholds rather than exact red.
    const QColor centre = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

TEST_F(HttpServerExPages, IconOfAFileKindIsDrawnOnWhite)
{
    putFile("notes.txt", "words");
    // A text file's icon is the picture for its kind, sent as JPEG.
    const QImage icon = QImage::fromData(client().get("/notes.txt?act=getico").body, "JPEG");
    ASSERT_FALSE(icon.isNull());
    // The kind icon's clear corner: white, not the black of dropped transparency.
    EXPECT_GT(qGray(icon.pixel(1, 1)), 230);
}

TEST_F(HttpServerExPages, DeleteRemovesTheFileAndReturnsToItsFolder)
{
    putFile("docs/a.txt");
    const HttpAnswer answer = client().get("/docs/a.txt?act=delete");
    EXPECT_EQ(answer.status, 302);
    // The redirect goes to the file's folder with a trailing slash.
    EXPECT_EQ(answer.header("Location"), QByteArray("/docs/"));
    EXPECT_FALSE(QFileInfo::exists(root + "docs/a.txt"));
    // Only the file goes; its folder stays.
    EXPECT_TRUE(QFileInfo::exists(root + "docs"));
}

TEST_F(HttpServerExPages, DeleteOnTheRootsOwnAddressLeavesTheDiskAlone)
{
    putFile("keep.txt");
    // The answer is not checked; only the disk state matters here.
    client().get("/?act=delete");
    EXPECT_TRUE(QFileInfo::exists(root + "keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(root));
}

TEST_F(HttpServerExPages, UploadLandsInThePostingFolderUnderAFreeName)
{
    // Taking the name a.bin in docs forces the upload to a free name.
    putFile("docs/a.bin", "old");
    // Upload content with CRLF, a line that looks like a multipart boundary, a NUL and a 0xFF
    // byte; sizeof - 1 drops only the literal's implicit terminator, so the explicit NUL stays in
    // the data.
    static const char kRaw[] = "new bytes\r\n--not a boundary\0\xff";
    const QByteArray bytes(kRaw, sizeof kRaw - 1);
    const HttpAnswer answer = client().post("/docs/recvfile.html", {{"file1", "a.bin", bytes}});
    EXPECT_EQ(answer.status, 200);
    // The free name adds " 1" before the extension (a.bin taken → a 1.bin), and the response is
    // the posting folder's listing.
    EXPECT_TRUE(text(answer.body).contains("a 1.bin")) << "the folder page comes back";
    QFile stored(root + "docs/a 1.bin");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
}

TEST_F(HttpServerExPages, UploadedTextIsStoredByteForByte)
{
    // Latin-1 and GBK texts: a transfer keeps what was sent; the reader converts on opening.
    const QByteArray texts[] = {QByteArray("plain"), QByteArray("caf\xe9 cr\xe8me"),
                                QByteArray("\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7")};
    // Gives each sample its own name, note0.txt to note2.txt, so no upload collides with an
    // earlier one.
    int n = 0;
    for (const QByteArray &bytes : texts) {
        const QString name = QString("note%1.txt").arg(n++);
        // The answer is ignored; the stored file and its download are what get checked.
        client().post("/recvfile.html", {{"file1", name.toUtf8(), bytes}});
        QFile stored(root + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(stored.readAll(), bytes) << name.toStdString();
        // Downloading returns the same bytes, with no conversion on the way out.
        EXPECT_EQ(client().get("/" + name).body, bytes) << name.toStdString();
    }
}

TEST_F(HttpServerExPages, UploadedPictureGetsItsThumbnailInTheCatalog)
{
    client().post("/recvfile.html", {{"file1", "blue.png", encodedPicture(64, 48, Qt::blue, "PNG")}});
    ASSERT_TRUE(QFileInfo::exists(root + "blue.png"));
    // Receiving a picture leaves it with a thumbnail that the catalog can load.
    const QImage thumbnail = catalog.loadImage(root + "blue.png");
    EXPECT_FALSE(thumbnail.isNull());
}

TEST_F(HttpServerExPages, PasswordPageIsLocalizedAndPostsToIndex)
{
    // Protects the folder safe/ with a password, so opening it shows the password page.
    lockFolder("safe/", "pw");
    const HttpAnswer answer = client().get("/safe/");
    ASSERT_EQ(answer.status, 200);
    const QString page = text(answer.body);
    // The prompt posts to index.html with its field named textfield.
    EXPECT_TRUE(page.contains("action=\"index.html\""));
    EXPECT_TRUE(page.contains("name=\"textfield\""));
    EXPECT_TRUE(page.contains(localizedString("Please enter password")));
    // A first visit shows the prompt but no error message.
    EXPECT_FALSE(page.contains(localizedString("Password error!")));
    EXPECT_FALSE(page.contains("=Ok=") || page.contains("=Back=") || page.contains("=TITLE="));
}

// Only a temporary home, no running server: each test builds the server objects it inspects.
class HttpServerExRoot : public TempHomeTest
{
};

TEST_F(HttpServerExRoot, FromSystemFiveTheRootIsTheWifiDisk)
{
    // MARLOW_SYSTEM_VERSION is read through Settings, so reload is needed before each construction
    // for it to take effect.
    qputenv("MARLOW_SYSTEM_VERSION", "6.0");
    Settings::reload();
    httpServerEx modern;
    // rootPath holds encoded bytes: from 6.0 it is the Wi-Fi disk under Library/Caches, with
    // notify set to 1.
    EXPECT_EQ(QFile::decodeName(modern.rootPath), home.path() + "/Library/Caches/MarlowData/");
    EXPECT_EQ(modern.notify, 1);
    qputenv("MARLOW_SYSTEM_VERSION", "4.3");
    Settings::reload();
    httpServerEx old;
    // At 4.3 the root is the Documents folder.
    EXPECT_EQ(QFile::decodeName(old.rootPath), home.documents() + "/");
    // Clears the override so later tests see the default version.
    qunsetenv("MARLOW_SYSTEM_VERSION");
    Settings::reload();
}

TEST_F(HttpServerExPages, NamesThatAreNotUtf8AreListedDownloadedAndDeleted)
{
    // Copied in by other means: the bytes are the name.
    const QByteArray rawName = QFile::encodeName(root) + "gr\xFC\xDF.txt";
    {
        // fopen with the raw bytes, bypassing QString, so the stored name stays the non-UTF-8
        // bytes.
        FILE *file = fopen(rawName.constData(), "wb");
        ASSERT_NE(file, nullptr);
        fputs("latin-1 name", file);
        fclose(file);
    }
    const HttpAnswer page = client().get("/");
    // The listing percent-encodes each raw byte of the name, one %XX per byte.
    EXPECT_TRUE(page.body.contains("gr%FC%DF.txt"));
    // Raw requests, so the client cannot re-encode the path.
    EXPECT_EQ(client().raw("GET /gr%FC%DF.txt HTTP/1.0\r\n\r\n").body, QByteArray("latin-1 name"));
    EXPECT_EQ(client().raw("GET /gr%FC%DF.txt?act=getico HTTP/1.0\r\n\r\n").status, 200);
    EXPECT_EQ(client().raw("GET /gr%FC%DF.txt?act=delete HTTP/1.0\r\n\r\n").status, 302);
    // access returns nonzero once the file no longer exists.
    EXPECT_NE(access(rawName.constData(), F_OK), 0);
}
