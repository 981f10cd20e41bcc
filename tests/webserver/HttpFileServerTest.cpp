/*
 * Checks the file server over real HTTP exchanges against files written under the fixture's root.
 * It covers headers and bodies for stored files, the 404 page, large files, download
 * notifications, how folder pages, icons and bundled resources are routed, how query pairs and the
 * decoded path reach the hooks, deleting with a redirect, folder passwords and escaping in
 * listings. Tests write files and set server fields before start(). They call stop() before
 * reading server->calls or the order of messages, so the handler thread has finished. The ItemCell
 * tests call addItemCell on an HtmlPage directly, with no connection.
 */
#include "WebServerFixture.h"

#include "webserver/HtmlPage.h"
#include "webserver/MsgClass.h"

#include <algorithm>

#include <QFileInfo>

#include <gtest/gtest.h>

using FileServing = WebServerFixture;

TEST_F(FileServing, GetServesFileWithTypeAndLength)
{
    // The space in the name is requested as %20, so the path is percent-decoded before the file is
    // looked up.
    write("a b.txt", "hello there");
    // Binary bytes including a zero: the body has to be sent by length, not as C text.
    write("docs/pic.JPG", std::string("\xFF\xD8\x00\x01", 4));
    start();
    const HttpResponse text = get("/a%20b.txt");
    EXPECT_EQ(text.statusLine, "HTTP/1.0 200 OK");
    // A stored file is never sniffed nor run as a page of this site.
    EXPECT_EQ(text.head, "HTTP/1.0 200 OK\r\nContent-Type:text/plain;\r\nX-Content-Type-Options: nosniff\r\n"
                         "Content-Security-Policy: sandbox\r\nContent-Length:11\r\n\r\n");
    // Content-Length:11 is the length of "hello there".
    EXPECT_EQ(text.body, "hello there");
    const HttpResponse picture = get("/docs/pic.JPG");
    // The upper-case .JPG still maps to image/jpeg, so the extension match ignores case.
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg;");
    EXPECT_EQ(picture.body, std::string("\xFF\xD8\x00\x01", 4));
}

TEST_F(FileServing, MissingFileIs404AndClosed)
{
    start();
    const HttpResponse response = get("/nothing.txt");
    EXPECT_EQ(response.statusLine, "HTTP/1.0 404 Not_Found");
    EXPECT_EQ(response.header("Content-Type"), "text/html;charset=utf-8");
    EXPECT_EQ(response.header("X-Frame-Options"), "DENY");
    // An empty paragraph follows the heading, so no detail about the path is echoed back.
    EXPECT_EQ(response.body, "<h1>404 Not Found</h1>\r\n<p></p>\r\n");
}

TEST_F(FileServing, LargeFileArrivesWhole)
{
    // The pattern changes with position and every thousand bytes, so a dropped, repeated or
    // reordered chunk makes the comparison fail.
    std::string content(3500000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 1000);
    write("big.bin", content);
    start();
    const HttpResponse response = get("/big.bin");
    EXPECT_EQ(response.header("Content-Length"), "3500000");
    EXPECT_TRUE(response.body == content);
}

TEST_F(FileServing, DownloadNotifiesStartProgressAndDoneTwice)
{
    // Turns notifications on; the fixture's recorder collects them.
    server->notify = 1;
    write("d.bin", std::string(2500000, 'd'));
    start();
    EXPECT_EQ(get("/d.bin").body.size(), 2500000u);
    // The last download-done message comes when the handler finishes, so the server is stopped
    // before the messages are read.
    stop();
    const auto entries = messages.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().msg, kMsgDownloadStart);
    EXPECT_EQ(entries.front().text, "d.bin");
    // The start message counts the file alone: 2,500,000 bytes, with no header.
    EXPECT_EQ(entries.front().sendTotal, 2500000);
    int progress = 0;
    std::vector<int> done;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].msg == kMsgDownloadProgress)
            ++progress;
        if (entries[i].msg == kMsgDownloadDone)
            done.push_back(int(i));
    }
    EXPECT_GE(progress, 1);
    // Reached with the header counted (a snapshot and one without), and again when the handler
    // finished, when the record is already gone (one without).
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(entries[done[0]].hasBuffer);
    EXPECT_EQ(entries[done[0]].text, "d.bin");
    EXPECT_FALSE(entries[done[1]].hasBuffer);
    EXPECT_FALSE(entries[done[2]].hasBuffer);
    // The two messages sent with the header counted come back to back, and the one sent at the
    // handler's end is the very last message.
    EXPECT_EQ(done[1], done[0] + 1);
    EXPECT_EQ(done[2], int(entries.size()) - 1);
}

// The listing, its index.html and recvfile.html give the same folder page, whose cells link icons
// through ?act=getico. favicon.ico and the upload page and script are served at any depth. Paths
// under /MAINRES/ come from the bundled resources, not the root.
TEST_F(FileServing, RoutesFolderPagesIconsAndBundleResources)
{
    write("docs/a.txt", "a");
    write("MAINRES/folder.jpg", "user file, not the bundle picture");
    start();
    struct Case
    {
        const char *target;
        int status;
        const char *bodyHas; // "" = any
    };
    const Case cases[] = {
        {"/docs/", 200, "a.txt?act=getico"},
        {"/docs/index.html", 200, "a.txt?act=getico"},
        {"/docs/recvfile.html", 200, "a.txt?act=getico"},
        {"/docs/a.txt?act=getico", 200, "ICON"},
        {"/x/favicon.ico", 200, ""},
        {"/deep/er/MulUpload.html", 200, "<"},
        {"/y/FancyUpload2.js", 200, ""},
        {"/MAINRES/no-such-picture.png", 404, ""},
    };
    for (const Case &c : cases) {
        const HttpResponse response = get(c.target);
        EXPECT_EQ(response.status, c.status) << c.target;
        // find("") returns 0, so an empty bodyHas passes for any body.
        EXPECT_NE(response.body.find(c.bodyHas), std::string::npos) << c.target;
    }
    // A user file at the same path is shadowed: the bundled picture is served instead.
    const HttpResponse picture = get("/MAINRES/folder.jpg");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.find("user file"), std::string::npos);
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg;");
}

TEST_F(FileServing, QueryPairsAndSplitPathReachTheHooks)
{
    start();
    // Eighteen pairs in all, more than the sixteen kept, so this request also passes through the
    // cut.
    std::string target = "/docs/?act=none&x=1";
    for (int i = 2; i < 18; ++i)
        target += "&k" + std::to_string(i) + "=" + std::to_string(i);
    get(target);
    get("/some%3Fname%26x.txt?act=none");
    stop();
    std::vector<ProbeServer::Call> gets;
    for (const auto &call : server->calls)
        if (call.what == "get")
            gets.push_back(call);
    // Each request reaches the get hook once.
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].folder, "docs/");
    // A folder target gives the folder with an empty name and extension.
    EXPECT_EQ(gets[0].name, "");
    EXPECT_EQ(gets[0].ext, "");
    // The encoded ? and & belong to the name, because only an unencoded ? starts the query. The
    // name is decoded after the path is split from the query.
    EXPECT_EQ(gets[1].name, "some?name&x");
    EXPECT_EQ(gets[1].ext, ".txt");
}

// act plus k1 to k16 make seventeen pairs. Only the first sixteen are kept, so index 15 is k15 and
// k16 is dropped.
TEST_F(FileServing, SixteenQueryPairsAreKeptTheSeventeenthDropped)
{
    start();
    std::string target = "/?act=none";
    for (int i = 1; i < 17; ++i)
        target += "&k" + std::to_string(i) + "=" + std::to_string(i);
    get(target);
    stop();
    ASSERT_EQ(server->lastQuery.size(), 16u);
    EXPECT_EQ(server->lastQuery[0], std::make_pair(std::string("act"), std::string("none")));
    EXPECT_EQ(server->lastQuery[15].first, "k15");
}

TEST_F(FileServing, DeleteRemovesFileThumbnailsAndRedirectsToFolder)
{
    server->notify = 1;
    write("docs/a.txt", "a");
    write("docs/p.jpg", "p");
    write("docs/cpcache/p_90_90_jpg.jpg", "t");
    write("docs/cpcache/p_80_80_jpg.jpg", "t");
    start();
    // A raw HTTP/1.1 request with a Host header; the status line answers with the client's
    // version.
    const HttpResponse response = exchange(port(), "GET /docs/a.txt?act=delete HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n");
    EXPECT_EQ(response.statusLine, "HTTP/1.1 302 Object moved");
    EXPECT_EQ(response.header("Location"), "/docs/"); // a path: never a host the client named
    EXPECT_EQ(response.header("Content-Type"), "text/html;charset=utf-8");
    // The redirect's small HTML body is sent with its exact length.
    EXPECT_EQ(std::to_string(response.body.size()), response.header("Content-Length"));
    EXPECT_FALSE(exists("docs/a.txt"));
    get("/docs/p.jpg?act=delete");
    EXPECT_FALSE(exists("docs/p.jpg"));
    EXPECT_FALSE(exists("docs/cpcache/p_90_90_jpg.jpg"));
    EXPECT_FALSE(exists("docs/cpcache/p_80_80_jpg.jpg"));
    stop();
    // One message per deleted file; the first carries the name without its folder.
    EXPECT_EQ(messages.count(kMsgFileDeleted), 2);
    EXPECT_EQ(messages.entries().front().text, "a.txt");
}

TEST_F(FileServing, FolderPasswordGuardsPageAndChecksPostedPassword)
{
    // Passwords are keyed by folder path with its trailing slash.
    server->passwords["safe/"] = "s3cret";
    write("safe/x.txt", "x");
    start();
    // Both the folder and its index.html show the password page until the right password is
    // posted.
    EXPECT_EQ(get("/safe/").body, "<html>password page</html>");
    EXPECT_EQ(get("/safe/index.html").body, "<html>password page</html>");
    const HttpResponse wrong =
        exchange(port(), postRequest("/safe/index.html", {{"textfield", "", "nope"}}));
    EXPECT_NE(wrong.body.find("Password error!"), std::string::npos);
    const HttpResponse right =
        exchange(port(), postRequest("/safe/index.html", {{"textfield", "", "s3cret"}}));
    EXPECT_NE(right.body.find("x.txt?act=getico"), std::string::npos);
    stop();
    int fields = 0;
    for (const auto &call : server->calls)
        fields += call.what == "field" ? 1 : 0;
    // Each of the two posts reports its form field to the hook once.
    EXPECT_EQ(fields, 2);
}

TEST_F(FileServing, ListingEscapesNamesAndItsLinksWork)
{
    const std::string evil = "<img src=x onerror=alert(1)>.txt";
    const std::string odd = "it's \"odd\" & #1?.txt";
    write(evil, "evil content");
    write(odd, "odd content");
    start();
    const HttpResponse page = get("/");
    // The raw tag never appears in the listing. The shown name is cut to its first five characters
    // plus "..." and then escaped.
    EXPECT_EQ(page.body.find("<img src=x"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;img ..."), std::string::npos);
    const std::string link = "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.txt";
    EXPECT_NE(page.body.find("<a href=\"" + link + "\">"), std::string::npos);
    // The link is percent-encoded first. The quotes around it in the onclick handler are then
    // written as &#39;, so the name cannot end the attribute or the script string.
    EXPECT_NE(page.body.find("onclick=\"onDelete(&#39;" + link + "?act=delete&#39;);\""), std::string::npos);
    // Both encoded links fetch their files, so the encoding matches what the server decodes.
    EXPECT_EQ(get("/" + link).body, "evil content");
    EXPECT_EQ(get("/it%27s%20%22odd%22%20%26%20%231%3F.txt").body, "odd content");
}

TEST_F(FileServing, TenThousandEntriesAreListedWhole)
{
    // Opening a QFile for writing creates an empty file, and the temporary closes it at once.
    for (int i = 0; i < 10000; ++i)
        QFile(QString::fromStdString(root + "f" + std::to_string(i) + ".txt")).open(QIODevice::WriteOnly);
    start();
    const HttpResponse page = get("/");
    // Even a very large listing is sent with its exact length and ends in </html>.
    EXPECT_EQ(std::to_string(page.body.size()), page.header("Content-Length"));
    int cells = 0;
    for (size_t at = page.body.find("?act=getico"); at != std::string::npos; at = page.body.find("?act=getico", at + 1))
        ++cells;
    EXPECT_EQ(cells, 10000);
    EXPECT_NE(page.body.find("f9999.txt?act=getico"), std::string::npos);
    EXPECT_NE(page.body.find("</html>"), std::string::npos);
}

// Each entry is a 110 by 142 cell holding a nested table of three rows: the icon at 110 by 110,
// the name, and an action row. The action is a ZIP link for a folder and a Delete button for a
// file. A folder's icon is the bundled folder picture linking to the folder with a slash added. A
// file's icon is fetched from its own ?act=getico link. All links use the percent-encoded name.
TEST(ItemCell, FileAndFolderCellsAreWrittenExactly)
{
    HttpFileServer server;
    HtmlPage table("", 1000);
    table.beginTable(0, -1, -1, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, nullptr, nullptr);
    server.addItemCell(table, "sub", 1);
    server.addItemCell(table, "a&b's report.txt", 0);
    table.endTable();
    const std::string expected =
        "<table  border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bordercolor=\"#FFFFFF\" bgcolor=\"#FFFFFF\">\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"142\" align=\"center\" bgcolor=\"#FFFFFF\">\r\n"
        "<table  border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bordercolor=\"#FFFFFF\" bgcolor=\"#FFFFFF\">\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"110\" align=\"center\" valign=\"buttom\" bgcolor=\"#FFFFFF\">\r\n"
        "<a href=\"sub/\"><img src=\"/MAINRES/folder.jpg\" width=\"90\" height=\"90\"  border=\"0\"></a></td>\r\n"
        "</tr>\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"16\" align=\"center\" valign=\"top\" bgcolor=\"#FFFFFF\">\r\n"
        "sub</td>\r\n"
        "</tr>\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"16\" align=\"center\" valign=\"top\" bgcolor=\"#FFFFFF\">\r\n"
        "<a class=\"zip\" href=\"sub/?act=zip\">Download as ZIP</a></td>\r\n"
        "</tr>\r\n"
        "</table>\r\n"
        "</td>\r\n"
        "<td width=\"110\" height=\"142\" align=\"center\" bgcolor=\"#FFFFFF\">\r\n"
        "<table  border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bordercolor=\"#FFFFFF\" bgcolor=\"#FFFFFF\">\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"110\" align=\"center\" valign=\"buttom\" bgcolor=\"#FFFFFF\">\r\n"
        "<a href=\"a%26b%27s%20report.txt\"><img src=\"a%26b%27s%20report.txt?act=getico\" width=\"90\" height=\"90\"  border=\"0\"></a></td>\r\n"
        "</tr>\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"16\" align=\"center\" valign=\"top\" bgcolor=\"#FFFFFF\">\r\n"
        "a&amp;b&#39;s...</td>\r\n"
        "</tr>\r\n"
        "<tr>\r\n"
        "<td width=\"110\" height=\"16\" valign=\"top\" bgcolor=\"#FFFFFF\">\r\n"
        "<div align=\"center\"><p class=\"font1\"><button onclick=\"onDelete(&#39;a%26b%27s%20report.txt?act=delete&#39;);\" value=\"\">Delete</button></p></div></td>\r\n"
        "</tr>\r\n"
        "</table>\r\n"
        "</td>\r\n"
        "</tr>\r\n"
        "</table>\r\n";
    // "a&b's report.txt" shows as its first five characters "a&b's" plus "...", escaped after the
    // cut.
    EXPECT_EQ(std::string(table.body), expected);

    // The way up is a folder without an archive of its own.
    HtmlPage parent("", 1000);
    // ".." links up with "../" and gets no ZIP link.
    server.addItemCell(parent, "..", 1);
    EXPECT_NE(std::string(parent.body).find("href=\"../\""), std::string::npos);
    EXPECT_EQ(std::string(parent.body).find("act=zip"), std::string::npos);
}

TEST(ItemCell, TenEntriesMakeARowOfNineAndARowOfOneWithEightEmptyCells)
{
    HttpFileServer server;
    HtmlPage first("", 1000);
    server.addItemCell(first, "before.jpg", 0);
    // The first cell was written with the default sizes. The cells after it must show the new icon
    // width at once: 80 wide, still 90 high.
    server.iconWidth = 80; // sizes changed after a first cell are taken up at once
    HtmlPage table("", 1000);
    table.beginTable(0, -1, -1, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, nullptr, nullptr);
    for (int i = 0; i < 10; ++i)
        server.addItemCell(table, ("p" + std::to_string(i) + ".jpg").c_str(), 0);
    table.endTable();
    const std::string body = table.body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\x01'), 0);
    size_t rows = 0;
    // Counts outer entry cells, one per entry: ten.
    for (size_t at = body.find("<td width=\"110\" height=\"142\""); at != std::string::npos; at = body.find("<td width=\"110\" height=\"142\"", at + 1))
        ++rows;
    EXPECT_EQ(rows, 10u);
    const std::string empty = "<td bgcolor=\"#FFFFFF\">\r\n</td>\r\n";
    size_t empties = 0;
    for (size_t at = body.find(empty); at != std::string::npos; at = body.find(empty, at + 1))
        ++empties;
    // Ten entries wrap at nine into rows of 9 and 1, so the short row gets 9 - 1 = 8 empty cells.
    EXPECT_EQ(empties, 8u);
    EXPECT_NE(body.find("<img src=\"p9.jpg?act=getico\" width=\"80\" height=\"90\""), std::string::npos);
    EXPECT_EQ(body.find("width=\"90\" height=\"90\""), std::string::npos);
}
