/*
 * Sends folder uploads in each way the page has: act=put bodies, multipart forms, act=resume with
 * act=chunk, and act=mkdir. The folder travels percent-encoded in the header treeHeader adds to
 * the upload mark. Each test starts the fixture's server, sends its requests, then calls stop()
 * before reading the disk, so the file checks see everything the server did. The hostile-path test
 * expects each bad folder header to be answered 400, 403 or 409 and to write nothing. The last
 * test checks that requests without the header, and the password form, are unaffected.
 */
#include "WebServerFixture.h"

#include <QFile>

#include <unistd.h>

#include <gtest/gtest.h>

// A folder dropped or picked on the multiple-file page: its top made at a free name, every file
// sent with its folder in the tree (X-Marlow-Folder), the folders made below the page's folder
// and nowhere else.
using UploadTrees = WebServerFixture;

namespace {

std::string treeHeader(const std::string &encodedPath)
{
    // encodedPath goes out as given: "Trip%201%2Fday%201" stands for Trip 1/day 1.
    return std::string(kScriptHeader) + "X-Marlow-Folder: " + encodedPath + "\r\n";
}

} // namespace

TEST_F(UploadTrees, ATreeArrivesWholeBelowItsTopAtAFreeName)
{
    QDir().mkpath(QString::fromStdString(root + "docs/Trip"));
    write("docs/Trip/old.txt", "already here");
    start();
    // The top: a folder of that name is there, so the tree gets the next free name.
    const HttpResponse top = get("/docs/recvfile.html?act=mkdir&name=Trip", kScriptHeader);
    ASSERT_EQ(top.status, 200) << top.body;
    EXPECT_EQ(top.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(jsonValue(top.body, "name"), "Trip 1");

    // Every way the page sends a file: the body itself, a form, and resumable pieces.
    const std::string deep = treeHeader("Trip%201%2Fday%201%2Fmorning");
    // The tree path starts with the top's returned name; day 1/morning does not exist yet and is
    // expected to be made.
    HttpResponse answer = exchange(port(), putRequest("/docs/recvfile.html?act=put&name=a.txt", "raw", deep));
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, "{\"name\":\"a.txt\",\"size\":3}");
    answer = exchange(port(), putRequest("/docs/recvfile.html?act=put&name=a.txt", "again", deep));
    EXPECT_EQ(jsonValue(answer.body, "name"), "a 1.txt") << "a taken name in the tree gets its free name";
    answer = exchange(port(), postRequest("/docs/recvfile.html", {{"Filedata", "b.txt", "form"}},
                                          treeHeader("Trip%201%2Fday%201")));
    EXPECT_EQ(answer.status, 200) << answer.body;
    const HttpResponse resume =
        get("/docs/recvfile.html?act=resume&name=c.bin&size=5&mtime=7", treeHeader("Trip%201%2F%C3%BCber"));
    ASSERT_EQ(resume.status, 200) << resume.body;
    const std::string set = resume.header("Set-Cookie");
    // The cookie's name=value, everything before the first ';', goes back with the chunk alongside
    // the resume token.
    const std::string cookie = "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
    // One chunk at offset 0 carrying all 5 declared bytes completes the file, so done is true.
    answer = exchange(port(), postRequest("/docs/recvfile.html?act=chunk&token=" + jsonValue(resume.body, "token") +
                                              "&offset=0&size=5",
                                          {{"Filedata", "c.bin", "12345"}}, treeHeader("Trip%201%2F%C3%BCber") + cookie));
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(jsonValue(answer.body, "done"), "true") << answer.body;
    // An empty folder of the tree.
    answer = exchange(port(), getRequest("/docs/?act=mkdir&name=empty", treeHeader("Trip%201%2Fday%202")));
    EXPECT_EQ(jsonValue(answer.body, "name"), "empty") << answer.body;
    stop();

    EXPECT_EQ(read("docs/Trip/old.txt"), "already here");
    EXPECT_EQ(entries("docs/Trip"), QStringList({"old.txt"})) << "the folder that was there is left alone";
    EXPECT_EQ(entries("docs"), QStringList({"Trip", "Trip 1"}));
    EXPECT_EQ(entries("docs/Trip 1"), QStringList({"day 1", "day 2", "über"}));
    EXPECT_EQ(read("docs/Trip 1/day 1/morning/a.txt"), "raw");
    EXPECT_EQ(read("docs/Trip 1/day 1/morning/a 1.txt"), "again");
    EXPECT_EQ(read("docs/Trip 1/day 1/b.txt"), "form");
    EXPECT_EQ(read("docs/Trip 1/über/c.bin"), "12345");
    EXPECT_EQ(entries("docs/Trip 1/day 2"), QStringList({"empty"}));
    EXPECT_EQ(entries("docs/Trip 1/day 2/empty"), QStringList());
}

TEST_F(UploadTrees, TheSameFileInTwoFoldersOfATreeResumesAsTwoFiles)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    const std::string query = "/docs/recvfile.html?act=resume&name=x.bin&size=9&mtime=1";
    const HttpResponse first = get(query, treeHeader("t%2Fa"));
    const std::string set = first.header("Set-Cookie");
    const std::string cookie = "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
    // The same name, size and mtime under another tree folder, and with no tree at all, must each
    // get their own token.
    const HttpResponse second = get(query, treeHeader("t%2Fb") + cookie);
    const HttpResponse plain = get(query, std::string(kScriptHeader) + cookie);
    ASSERT_EQ(first.status, 200);
    EXPECT_NE(jsonValue(first.body, "token"), jsonValue(second.body, "token"));
    EXPECT_NE(jsonValue(first.body, "token"), jsonValue(plain.body, "token"));
    stop();
    EXPECT_EQ(entries("docs"), QStringList()) << "asking where to resume makes nothing";
}

TEST_F(UploadTrees, HostileTreePathsAreRefusedOrCleanedAndNothingLandsOutside)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    const std::string outside = home.path().toStdString() + "/outside";
    QDir().mkpath(QString::fromStdString(outside));
    write("docs/file.txt", "a file");
    // docs/away links to a folder outside the root, so any write through it would show up in
    // outside.
    ASSERT_EQ(symlink(outside.c_str(), (root + "docs/away").c_str()), 0);
    start();
    struct Case
    {
        const char *header; // X-Marlow-Folder, as sent
        int status;
        const char *landed; // where the file is then, below docs/; "" when refused
    };
    // 400 for climbing out, absolute paths, backslash traversal, NUL, bad UTF-8, bad escapes and
    // dot-only or empty paths. 403 for the server's own names at any depth, whatever their case.
    // 409 where a link or file is in the way. 200 where the path is cleaned: a backslash becomes a
    // separator, a line break becomes _, dot and empty segments drop out, and an own name gets a
    // leading _.
    const Case cases[] = {
        {"..%2Fx", 400, ""},
        {"a%2F..%2F..%2Fx", 400, ""},
        {"a%2F..%2Fb", 400, ""},
        {"%2Fetc", 400, ""},
        {"%2F%2Fetc", 400, ""},
        {"a%5C..%5C..%5Cx", 400, ""},
        {"%5Cetc", 400, ""},
        {"a%00b", 400, ""},
        {"bad%FFutf8", 400, ""},
        {"%zz", 400, ""},
        {".", 400, ""},
        {"%2F", 400, ""},
        {"cpcache%2Fx", 403, ""},
        {"x%2FCONFIG.INF", 403, ""},
        {"%5BQZRV%5Ddb", 403, ""},
        {"x%2F.marlow-upload-part-1", 403, ""},
        {"away", 409, ""},            // a link, even one that stays inside the disk
        {"away%2Finner", 409, ""},
        {"file.txt%2Finner", 409, ""}, // a file is in the way
        {"back%5Cslash", 200, "back/slash/"},
        {"back%5Ccpcache", 200, "back/_cpcache/"}, // an own name behind a backslash: cleaned
        {"line%0Abreak", 200, "line_break/"},
        {".%2Fdot%2F.%2F%2Fparts%2F", 200, "dot/parts/"},
    };
    for (const Case &c : cases) {
        const HttpResponse answer =
            exchange(port(), putRequest("/docs/recvfile.html?act=put&name=f.txt", "payload", treeHeader(c.header)));
        EXPECT_EQ(answer.status, c.status) << c.header << " " << answer.body;
        // Refused cases have an empty landed, so only their status is checked here; the listings
        // after stop show they wrote nothing.
        if (c.landed[0]) {
            EXPECT_EQ(read(std::string("docs/") + c.landed + "f.txt"), "payload") << c.header;
        }
    }
    stop();
    // Only the pre-made entries and the three cleaned folders. The link's target, the root beside
    // docs and home/x stay empty.
    EXPECT_EQ(entries("docs"), QStringList({"away", "back", "dot", "file.txt", "line_break"}));
    EXPECT_EQ(QDir(QString::fromStdString(outside)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(entries(""), QStringList({"docs"})) << "nothing beside the page's folder";
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/x"));
}

TEST_F(UploadTrees, AnUploadWithoutATreeAndThePasswordFormStayAsTheyWere)
{
    QDir().mkpath(QString::fromStdString(root + "docs"));
    start();
    // No tree header, so the file lands in docs itself with the usual JSON.
    HttpResponse answer = exchange(port(), putRequest("/docs/?act=put&name=plain.txt", "plain"));
    EXPECT_EQ(answer.body, "{\"name\":\"plain.txt\",\"size\":5}");
    // The folder page's mkdir link still answers with the page it came from.
    answer = get("/docs/?act=mkdir&name=linked");
    EXPECT_EQ(answer.status, 302);
    // The password form never goes into a tree.
    answer = exchange(port(), postRequest("/docs/index.html", {{"textfield", "", "pw"}}, treeHeader("made")));
    EXPECT_EQ(answer.status, 200);
    stop();
    // made was never created, and linked comes from the mkdir link.
    EXPECT_EQ(entries("docs"), QStringList({"linked", "plain.txt"}));
}
