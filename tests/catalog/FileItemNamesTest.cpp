/*
 * Checks how a file item classifies and names files without drawing anything. It covers the kind
 * and MIME type taken from a name, and the name parts and facts set by initWithPath,
 * initWithServer and initWithServer_url_name. It also covers reserved-name cleaning and the search
 * for a free name in a folder. Most tests are tables run in a loop, with the input echoed on
 * failure. Tests that touch the disk use TempHomeTest's temporary home, and the name-probing tests
 * create their clashing files or folders before asking for a name.
 */
#include "catalog/fileInfoCell.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

struct KindCase {
    const char *name;
    const char *kind;
};

TEST(FileItemKindTest, ClassifierTable)
{
    // A name with a dot is judged by its last extension in any case, as v.MOV and music.mp3.txt
    // show. A name with no dot is matched whole and only in lower case, so mp3 is audio but MP3 is
    // other. A tar.gz ending and unlisted ones such as webm are other.
    const KindCase cases[] = {
        {"Report.PDF", "text"}, {"README", "other"}, {"mp3", "audio"}, {"MP3", "other"},
        {"", "other"}, {"a.", "other"}, {"photo.JPG", "image"}, {"x.jpeg", "image"},
        {"anim.gif", "image"}, {"b.bmp", "image"}, {"p.png", "image"}, {"fav.ico", "image"},
        {"a.doc", "text"}, {"a.xls", "text"}, {"a.ppt", "text"}, {"a.docx", "text"},
        {"a.xlsx", "text"}, {"a.pptx", "text"}, {"notes.txt", "text"}, {"x.h", "text"},
        {"x.c", "text"}, {"x.cpp", "text"}, {"x.m", "text"}, {"x.ini", "text"}, {"x.inf", "text"},
        {"x.htm", "text"}, {"x.html", "text"}, {"x.xml", "text"}, {"x.csv", "text"},
        {"x.chm", "text"}, {"x.rtf", "text"}, {"run.bat", "text"}, {"s.mp3", "audio"},
        {"s.wav", "audio"}, {"s.m4a", "audio"}, {"s.aac", "audio"}, {"s.caf", "audio"},
        {"s.mid", "audio"}, {"v.mp4", "video"}, {"v.avi", "video"}, {"v.rm", "video"},
        {"v.rmvb", "video"}, {"v.wmv", "video"}, {"v.mpv", "video"}, {"v.m4v", "video"},
        {"v.3gp", "video"}, {"v.MOV", "video"}, {"v.asf", "video"}, {"v.mkv", "video"},
        {"v.flv", "video"}, {"v.mpg", "video"}, {"v.mpeg", "video"}, {"v.swf", "video"},
        {"archive.tar.gz", "other"}, {"a.zip", "other"}, {"music.mp3.txt", "text"},
        {"txt", "text"}, {"jpg", "image"}, {"JPG", "other"}, {"x.webm", "other"},
    };
    for (const KindCase &c : cases)
        EXPECT_EQ(fileInfoCell::typeFromName(c.name), c.kind) << c.name;
}

struct MimeCase {
    const char *extension;
    const char *mime;
};

TEST(FileItemKindTest, MimeTable)
{
    // Extensions match in any case, as JPEG and PDF show; empty or unlisted ones, mp3 among them,
    // give application/octet-stream.
    const MimeCase cases[] = {
        {"csv", "text/csv"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"pps", "application/vnd.ms-powerpoint"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"rtf", "application/rtf"},
        {"sxw", "application/vnd.sun.xml.writer"},
        {"txt", "text/plain"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},
        {"png", "image/png"},
        {"bmp", "image/bmp"},
        {"gif", "image/gif"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"tsv", "text/tab-separated-values"},
        {"tab", "text/tab-separated-values"},
        {"PDF", "application/pdf"},
        {"", "application/octet-stream"},
        {"mp3", "application/octet-stream"},
        {"xyz", "application/octet-stream"},
    };
    for (const MimeCase &c : cases)
        EXPECT_EQ(fileInfoCell::miniTypeFromExternsion(c.extension), c.mime) << c.extension;
}

TEST(FileItemKindTest, KindFromMimeType)
{
    // Only the start of the MIME type counts and case matters, so imagery still reads as image
    // while Image/png is other.
    const KindCase cases[] = {
        {"image/png", "image"}, {"text/html", "text"}, {"audio/mpeg", "audio"},
        {"video/mp4", "video"}, {"application/pdf", "other"}, {"", "other"},
        {"Image/png", "other"}, {"imagery", "image"},
    };
    for (const KindCase &c : cases) {
        fileInfoCell item;
        // Preset to folder, so each case shows that typeFromMiniType overwrites the kind even when
        // it matches nothing.
        item.type = "folder";
        item.typeFromMiniType(c.name);
        EXPECT_EQ(item.type, c.kind) << c.name;
    }
}

using FileItemFieldsTest = TempHomeTest;

TEST_F(FileItemFieldsTest, LocalFileGetsNamePartsSizeDateKindAndMime)
{
    const QString file = home.writeFile("Documents/Work/Report.PDF", "12345");
    fileInfoCell item;
    item.initWithPath(file);
    // The extension is lower-cased to pdf while fullName and filename keep their case; path keeps
    // its trailing slash, and folder is the last directory name in it.
    EXPECT_EQ(item.fullPath, file);
    EXPECT_EQ(item.fullName, "Report.PDF");
    EXPECT_EQ(item.filename, "Report");
    EXPECT_EQ(item.externsion, "pdf");
    EXPECT_EQ(item.path, home.documents() + "/Work/");
    EXPECT_EQ(item.folder, "Work");
    // size is the byte count, five here, and lastModify is in seconds since the epoch, with one
    // second of slack allowed.
    EXPECT_EQ(item.size, 5);
    EXPECT_NEAR(item.lastModify, QFileInfo(file).lastModified().toSecsSinceEpoch(), 1.0);
    EXPECT_EQ(item.type, "text");
    EXPECT_EQ(item.miniType, "application/pdf");
    EXPECT_EQ(item.server, "");
}

TEST_F(FileItemFieldsTest, FolderPathWithTrailingSlash)
{
    QDir().mkpath(home.documents() + "/Pics.old");
    fileInfoCell item;
    // The trailing slash is dropped from fullPath, path ends at the parent with its slash, and the
    // dotted name still counts as a folder.
    item.initWithPath(home.documents() + "/Pics.old/");
    EXPECT_EQ(item.fullPath, home.documents() + "/Pics.old");
    EXPECT_EQ(item.fullName, "Pics.old");
    EXPECT_EQ(item.path, home.documents() + "/");
    EXPECT_TRUE(item.path.endsWith('/'));
    EXPECT_EQ(item.folder, "Documents");
    EXPECT_EQ(item.type, "folder");
}

TEST_F(FileItemFieldsTest, MissingPathKeepsKindFromName)
{
    fileInfoCell item;
    // Nothing exists at this path, so size and lastModify stay 0 while the kind and extension
    // still come from the name.
    item.initWithPath(home.documents() + "/gone/clip.mkv");
    EXPECT_EQ(item.size, 0);
    EXPECT_EQ(item.lastModify, 0);
    EXPECT_EQ(item.type, "video");
    EXPECT_EQ(item.externsion, "mkv");
}

TEST_F(FileItemFieldsTest, FileAtTheRootHasRootFolder)
{
    fileInfoCell item;
    item.initWithPath("/nothing-here.txt");
    EXPECT_EQ(item.path, "/");
    EXPECT_EQ(item.fullName, "nothing-here.txt");
}

TEST(FileItemRemoteTest, ServerPathItems)
{
    fileInfoCell folder;
    // Server paths are not looked up: a trailing slash alone makes a folder, size is -1, and
    // lastModify is 0.
    folder.initWithServer("webdav", "/dav/Photos/");
    EXPECT_EQ(folder.fullPath, "/dav/Photos");
    EXPECT_EQ(folder.type, "folder");
    EXPECT_EQ(folder.fullName, "Photos");
    EXPECT_EQ(folder.path, "/dav/");
    EXPECT_EQ(folder.folder, "dav");
    EXPECT_EQ(folder.size, -1);
    EXPECT_EQ(folder.lastModify, 0);
    EXPECT_EQ(folder.server, "webdav");

    fileInfoCell file;
    // mp3 gives audio as the kind but the generic MIME type, matching the MIME table.
    file.initWithServer("kanbox", "/a/Song.MP3");
    EXPECT_EQ(file.fullPath, "/a/Song.MP3");
    EXPECT_EQ(file.type, "audio");
    EXPECT_EQ(file.externsion, "mp3");
    EXPECT_EQ(file.filename, "Song");
    EXPECT_EQ(file.miniType, "application/octet-stream");
    EXPECT_EQ(file.size, -1);
}

TEST(FileItemRemoteTest, UrlItemsTakeTheGivenName)
{
    fileInfoCell named;
    // A given name supplies fullName and the name parts while fullPath stays the URL; path is the
    // URL up to its last slash, and folder is the segment before that slash.
    named.initWithServer_url_name("gdocs", "https://docs.example.com/feeds/id/abc123", "Budget.xlsx");
    EXPECT_EQ(named.fullPath, "https://docs.example.com/feeds/id/abc123");
    EXPECT_EQ(named.fullName, "Budget.xlsx");
    EXPECT_EQ(named.filename, "Budget");
    EXPECT_EQ(named.externsion, "xlsx");
    EXPECT_EQ(named.type, "text");
    EXPECT_EQ(named.miniType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(named.path, "https://docs.example.com/feeds/id/");
    EXPECT_EQ(named.folder, "id");

    fileInfoCell unnamed;
    // With a null name the last URL segment is used instead; a URL ending in a slash is a folder
    // named by the segment before it.
    unnamed.initWithServer_url_name("webdav", "http://h/dav/pic.png", QString());
    EXPECT_EQ(unnamed.fullName, "pic.png");
    EXPECT_EQ(unnamed.type, "image");
    EXPECT_EQ(unnamed.miniType, "image/png");

    fileInfoCell folder;
    folder.initWithServer_url_name("webdav", "http://h/dav/Music/", QString());
    EXPECT_EQ(folder.type, "folder");
    EXPECT_EQ(folder.fullName, "Music");
}

struct CleanCase {
    const char *name;
    const char *extension;
    const char *cleaned;
};

TEST(FileItemNameTest, CleaningTable)
{
    // Each of the nine reserved characters becomes an underscore. Reserved device names get a
    // leading underscore in any case but only with no extension, so con.txt stays. thumbs is
    // reserved only together with db, and com10 falls outside the reserved set.
    const CleanCase cases[] = {
        {"con", "", "_con"},
        {"CON", "", "_CON"},
        {"thumbs", "db", "_thumbs"},
        {"con", "txt", "con"},
        {"a:b?", "txt", "a_b_"},
        {"/:*?\"<>|\\", "", "_________"},
        {"lpt9", "", "_lpt9"},
        {"clock$", "", "_clock$"},
        {"com10", "", "com10"},
        {"nul", "", "_nul"},
        {"plain", "txt", "plain"},
        {"", "", ""},
    };
    for (const CleanCase &c : cases)
        EXPECT_EQ(fileInfoCell::cleanName(c.name, c.extension), c.cleaned) << c.name << "." << c.extension;
}

using FileItemFreeNameTest = TempHomeTest;

struct FreeNameCase {
    const char *title;
    std::initializer_list<const char *> present;
    const char *wanted;
    const char *expected;
};

TEST_F(FileItemFreeNameTest, ProbingTable)
{
    // getFilename returns the full path of a free name. A taken name gets " N" before its last
    // dot, counting up from 1 past the numbers already present. The extension is lower-cased, a
    // trailing dot is dropped, the name is cleaned as cleanName does, and a folder of the same
    // name counts as taken.
    const FreeNameCase cases[] = {
        {"free", {}, "a.txt", "a.txt"},
        {"numbered after two", {"a.txt", "a 1.txt"}, "a.txt", "a 2.txt"},
        {"no extension", {"notes"}, "notes", "notes 1"},
        {"trailing dot dropped", {}, "notes.", "notes"},
        {"reserved name", {}, "con", "_con"},
        {"reserved with extension", {}, "thumbs.db", "_thumbs.db"},
        {"reserved free with extension", {}, "con.txt", "con.txt"},
        {"reserved characters", {}, "a:b?.txt", "a_b_.txt"},
        {"extension lower-cased", {}, "Photo.JPG", "Photo.jpg"},
        {"number before last dot", {"x.tar.gz"}, "x.tar.gz", "x.tar 1.gz"},
        {"a folder takes the name", {"dir/"}, "dir", "dir 1"},
    };
    // Each case gets its own folder so that files from earlier cases cannot clash.
    int round = 0;
    for (const FreeNameCase &c : cases) {
        const QString folder = home.documents() + QStringLiteral("/case%1/").arg(round++);
        QDir().mkpath(folder);
        for (const char *p : c.present) {
            const QString name = QString::fromUtf8(p);
            if (name.endsWith('/'))
                QDir().mkpath(folder + name);
            else
                home.writeFile(folder.mid(home.path().size() + 1) + name, "x");
        }
        fileInfoCell item;
        EXPECT_EQ(item.getFilename(folder + c.wanted), folder + c.expected) << c.title;
    }
}

TEST_F(FileItemFreeNameTest, DanglingLinkAndUnreadableFileCountAsTaken)
{
    const QString folder = home.documents() + "/";
    // The link's target does not exist and the second file has every permission removed, yet both
    // names must still count as taken.
    ASSERT_EQ(symlink("/nowhere/at/all", QFile::encodeName(folder + "a.txt").constData()), 0);
    const QString locked = home.writeFile("Documents/b.txt", "mine");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    fileInfoCell item;
    EXPECT_EQ(item.getFilename(folder + "a.txt"), folder + "a 1.txt");
    EXPECT_EQ(item.getFilename(folder + "b.txt"), folder + "b 1.txt");
}

TEST_F(FileItemFreeNameTest, CandidatesStayWithin999Bytes)
{
    // Deep folders so that folder and name together pass the old buffer's size.
    QString folder = home.documents();
    // Appends 100-character folder names until the path passes 900 UTF-8 bytes.
    while (folder.toUtf8().size() < 900)
        folder += '/' + QString(100, u'd');
    QDir().mkpath(folder);
    folder += '/';
    const QString longName = QString(150, u'n') + ".txt";
    // Creates a file whose whole path is exactly 999 bytes: the folder, then n characters up to
    // 999 minus 4 bytes, then .txt.
    QFile(folder + QString(999 - folder.toUtf8().size() - 4, u'n') + ".txt").open(QIODevice::WriteOnly);

    fileInfoCell item;
    const QString first = item.getFilename(folder + longName);
    EXPECT_LE(first.toUtf8().size(), 999);
    EXPECT_TRUE(first.endsWith(" 1.txt")) << first.toStdString();
    EXPECT_TRUE(first.startsWith(folder));
    // Taking the first answer makes the next call move on to 2.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = item.getFilename(folder + longName);
    EXPECT_LE(second.toUtf8().size(), 999);
    EXPECT_TRUE(second.endsWith(" 2.txt")) << second.toStdString();
}

TEST_F(FileItemFreeNameTest, NewNameForAFolderKeepsItsExtension)
{
    QDir().mkpath(home.documents() + "/album.2019");
    QDir().mkpath(home.documents() + "/trip.2019");
    QDir().mkpath(home.documents() + "/plain");
    fileInfoCell item;
    // getFilenameOnly gives a bare name in the item's folder and carries the item's extension
    // 2019. trip clashes with trip.2019, so it gets " 1" before the extension, and the slash in
    // a/b becomes an underscore.
    item.initWithPath(home.documents() + "/album.2019");
    EXPECT_EQ(item.getFilenameOnly("holiday"), "holiday.2019");
    EXPECT_EQ(item.getFilenameOnly("trip"), "trip 1.2019");
    EXPECT_EQ(item.getFilenameOnly("a/b"), "a_b.2019");

    fileInfoCell plain;
    plain.initWithPath(home.documents() + "/plain");
    // An item without an extension finds its own name taken; a percent sign passes through as
    // plain text.
    EXPECT_EQ(plain.getFilenameOnly("plain"), "plain 1");
    EXPECT_EQ(plain.getFilenameOnly("con"), "_con");
    EXPECT_EQ(plain.getFilenameOnly("50%2 off"), "50%2 off");
}

TEST_F(FileItemFreeNameTest, NewNameGivesUpAtNumber999)
{
    const QString docs = home.documents() + "/";
    QDir dir(docs);
    dir.mkdir("box");
    // box and box 1 to box 999 all exist, so numbering stops at 999 and returns that name although
    // it is taken; once box 500 is removed, it is the first free number found.
    for (int i = 1; i <= 999; ++i)
        dir.mkdir(QStringLiteral("box %1").arg(i));
    fileInfoCell item;
    item.initWithPath(docs + "box");
    EXPECT_EQ(item.getFilenameOnly("box"), "box 999");
    QDir(docs + "box 500").removeRecursively();
    EXPECT_EQ(item.getFilenameOnly("box"), "box 500");
}

namespace {

// Every text of an item but the queue's error text, which is absent until an action fails.
std::vector<std::pair<const char *, QString>> texts(const fileInfoCell &item)
{
    // Each field is paired with its name so that a failure shows which one was null.
    return {{"fullPath", item.fullPath}, {"server", item.server}, {"username", item.username},
            {"password", item.password}, {"owner", item.owner}, {"contentLen", item.contentLen},
            {"contentPos", item.contentPos}, {"path", item.path}, {"fullName", item.fullName},
            {"filename", item.filename}, {"externsion", item.externsion}, {"folder", item.folder},
            {"type", item.type}, {"miniType", item.miniType}};
}

} // namespace

TEST(FileItemTextsTest, NoTextIsNull)
{
    fileInfoCell plain;
    fileInfoCell local;
    local.initWithPath("/no/such/README");
    fileInfoCell nullPath;
    nullPath.initWithPath(QString());
    fileInfoCell remote;
    remote.initWithServer(QString(), "/a/b");
    fileInfoCell url;
    url.initWithServer_url_name(QString(), "http://h/x", QString());
    // Default items and items set up from null server, path or name strings must all hold empty,
    // not null, texts; only actResultString stays null.
    for (const fileInfoCell *item : {&plain, &local, &nullPath, &remote, &url}) {
        for (const auto &[name, text] : texts(*item))
            EXPECT_FALSE(text.isNull()) << name << " of " << item->fullPath.toStdString();
        EXPECT_TRUE(item->actResultString.isNull());
    }
}
