/*
 * Tests the path, name and text helpers the web server uses, plus two static helpers of
 * HttpServer, mostly as tables of input and expected output. Each table row names its input in the
 * failure message, so a failing row can be told apart from the others. The unique-name test runs
 * in a fresh home folder from TempHomeTest and creates files there to force the numbering. The
 * bundle test depends on a resource named folder.jpg being present.
 */
#include "webserver/WebPaths.h"

#include "platform/Utf8.h"

#include "support/TempHome.h"
#include "webserver/HttpServer.h"

#include <QDir>
#include <QFile>

#include <string>

#include <gtest/gtest.h>

TEST(WebPaths, SplitPathTable)
{
    // The empty strings in each row are the exact output expected, not placeholders: splitPath
    // must write all three buffers even when a part is absent.
    struct Case
    {
        const char *path, *folder, *name, *ext;
    };
    // The split is at the last slash or backslash, and the extension starts at the last dot after
    // it: "x.tar.gz" gives name "x.tar" and ext ".gz", "a.b/c" has no extension, and ".hidden" is
    // all extension with an empty name.
    const Case cases[] = {
        {"a/b/c.txt", "a/b/", "c", ".txt"},
        {"a/b/", "a/b/", "", ""},
        {"x.tar.gz", "", "x.tar", ".gz"},
        {"", "", "", ""},
        {"a.b/c", "a.b/", "c", ""},
        {"C:\\photos\\photo.jpg", "C:\\photos\\", "photo", ".jpg"},
        {".hidden", "", "", ".hidden"},
        {"docs/index.html", "docs/", "index", ".html"},
    };
    for (const Case &c : cases) {
        // The buffers are kTextSize long, the same bound the helpers are expected to respect for
        // their outputs.
        char folder[kTextSize], name[kTextSize], ext[kTextSize];
        splitPath(c.path, folder, name, ext);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(WebPaths, CutToCharsTable)
{
    struct Case
    {
        const char *in;
        int count;
        const char *out;
    };
    // The count includes the three dots: "Quarterly report.pdf" cut to 8 keeps 5 characters and
    // adds "...", which gives "Quart...". "memo.txt" is exactly 8 and stays whole. With a count of
    // 3 only the dots remain. The non-ASCII rows check that the cut is made by characters and not
    // by bytes, and that malformed byte input is handled too.
    const Case cases[] = {
        {"Quarterly report.pdf", 8, "Quart..."},
        {"memo.txt", 8, "memo.txt"},
        {"notes.txt", 8, "notes..."},
        {"abcd", 3, "..."},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D.txt", 8,
         "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D..."},
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80", 8, "\x80\x80\x80\x80\x80..."},
        {"ab\xE4\xB8", 8, "ab\xE4\xB8"},
    };
    for (const Case &c : cases) {
        char text[kTextSize];
        // cutToChars edits the text in place, so each literal is first copied into a writable
        // buffer.
        snprintf(text, sizeof text, "%s", c.in);
        cutToChars(text, c.count);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(WebPaths, FileKindTable)
{
    struct Case
    {
        const char *name, *kind;
    };
    // Case matters only for the bare name: "jpg" counts as image but "JPG" does not, while
    // "IMG.JPG" does. A trailing slash means a folder, and a trailing dot or no dot means other.
    const Case cases[] = {
        {"IMG.JPG", "image"}, {"a/b/photo.png", "image"}, {"jpg", "image"}, {"JPG", "other"},
        {"report.PDF", "text"}, {"song.mp3", "audio"}, {"clip.mkv", "video"},
        {"x.tar.gz", "other"}, {"", "other"}, {"docs/", "folder"}, {"noext", "other"},
        {"numbers.numbers", "text"}, {"file.", "other"},
        // The page knows these, the lists do not (and the other way round for .log).
        {"talk.key", "text"}, {"app.log", "other"},
    };
    for (const Case &c : cases) {
        // Sixteen bytes are enough for the longest kind in the table, "folder", plus its
        // terminator.
        char kind[16];
        fileKind(c.name, kind);
        EXPECT_STREQ(kind, c.kind) << c.name;
    }
}

TEST(WebPaths, ThumbPathTable)
{
    char out[kTextSize];
    // The thumbnail goes in a cpcache folder beside the file. Its name is the base name, the width
    // and the height, then the original extension after an underscore, and it always ends in
    // ".jpg": 90 by 90 for "photo.jpg" gives "photo_90_90_jpg.jpg".
    thumbPath("a/photo.jpg", 90, 90, out);
    EXPECT_STREQ(out, "a/cpcache/photo_90_90_jpg.jpg");
    thumbPath("/r/x.tar.gz", 80, 80, out);
    EXPECT_STREQ(out, "/r/cpcache/x.tar_80_80_gz.jpg");
}

TEST(WebPaths, Utf8ValidityTable)
{
    struct Case
    {
        const char *text;
        int valid;
    };
    const Case cases[] = {
        {"plain", 1}, {"\xE4\xB8\xAD", 1}, {"\xF0\x9F\x98\x80", 1}, {"\xC0\xAF", 0},
        {"\xFF", 0}, {"\xE4\xB8", 0}, {"\xED\xA0\x80", 0}, {"\x80", 0}, {"\xF4\x90\x80\x80", 0},
    };
    // isValidUtf8 returns an int (1 or 0), so rows are compared with EXPECT_EQ rather than as
    // booleans.
    for (const Case &c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

class UniqueNameTest : public TempHomeTest
{
};

TEST_F(UniqueNameTest, NumbersBeforeTheExtension)
{
    // The folder keeps its trailing slash, so each expected path is built by plain concatenation.
    const std::string folder = home.path().toStdString() + "/";
    char path[kTextSize];
    snprintf(path, sizeof path, "%sphoto.jpg", folder.c_str());
    // A path that does not exist yet is left unchanged.
    uniqueName(path);
    EXPECT_EQ(std::string(path), folder + "photo.jpg");
    home.writeFile("photo.jpg", "1");
    home.writeFile("photo 1.jpg", "2");
    // The number goes before the extension, and the first free one is used: with "photo.jpg" and
    // "photo 1.jpg" taken, the path becomes "photo 2.jpg". A name without an extension gets " 1"
    // at its end.
    uniqueName(path);
    EXPECT_EQ(std::string(path), folder + "photo 2.jpg");
    snprintf(path, sizeof path, "%sREADME", folder.c_str());
    home.writeFile("README", "r");
    uniqueName(path);
    EXPECT_EQ(std::string(path), folder + "README 1");
}

TEST(WebPaths, BundlePathFindsResourcesOnly)
{
    char out[kTextSize];
    // Only a resource that exists gives 1, and only then is out checked to name a real file. Names
    // that are ".." or contain a ".." step give 0, even when they would lead back to a real
    // resource.
    EXPECT_EQ(bundlePath("folder.jpg", out), 1);
    EXPECT_TRUE(QFile::exists(QString::fromUtf8(out)));
    EXPECT_EQ(bundlePath("no-such-resource.bin", out), 0);
    EXPECT_EQ(bundlePath("..", out), 0);
    EXPECT_EQ(bundlePath("en.lproj/../folder.jpg", out), 0);
}

TEST(HttpServerHelpers, ContentTypeTable)
{
    struct Case
    {
        const char *path, *type;
    };
    // The extension is matched without regard to case. ".xsl" is served as text/html, and no
    // extension or an unknown one (such as ".mp3") gives application/octet-stream.
    const Case cases[] = {
        {"a.HTML", "text/html"}, {"a.htm", "text/html"}, {"x/y.xml", "text/xml"}, {"s.xsl", "text/html"},
        {"a.cpp", "text/plain"}, {"a.bat", "text/plain"}, {"p.JPG", "image/jpeg"}, {"p.png", "image/png"},
        {"p.gif", "image/gif"}, {"noext", "application/octet-stream"}, {"song.mp3", "application/octet-stream"},
        // The lists' and the page's types are one table: these went out as octet-stream once.
        {"p.jpeg", "image/jpeg"}, {"r.PDF", "application/pdf"}, {"w.docx",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}, {"a.log", "text/plain"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(HttpServer::contentType(c.path), c.type) << c.path;
}

TEST(HttpServerHelpers, UrlDecodeTable)
{
    struct Case
    {
        const char *in, *out;
        int ok;
    };
    // Escapes take hex digits in either case, and "+" is left as it is. A bad escape ("%zz", or a
    // "%" at the end) is copied literally and returns 0. An escaped NUL is dropped from the output
    // and also returns 0. Output is written even when decoding fails.
    const Case cases[] = {
        {"/a%20b.txt", "/a b.txt", 1}, {"/a+b", "/a+b", 1}, {"%e4%B8%ad", "\xE4\xB8\xAD", 1},
        {"%zz", "%zz", 0}, {"a%00b", "ab", 0}, {"50%", "50%", 0},
    };
    for (const Case &c : cases) {
        char out[kTextSize];
        EXPECT_EQ(HttpServer::urlDecode(out, c.in), c.ok) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}
