/*
 * Tests that the file server refuses what it must not serve: targets that leave the root through
 * dots, escapes, backslashes, doubled slashes or symbolic links; malformed or oversized heads and
 * unsupported methods; deletes, folder creation, uploads and password posts from another origin;
 * deleting the root; and an access hook that answers locked targets itself. Each test sets up
 * files under root, and some under home outside it, before start(). It then checks both the answer
 * and that nothing outside changed or leaked. The last test reads ProbeServer's recorded calls
 * after stop().
 */
#include "WebServerFixture.h"

#include <QFile>

#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using Refusals = WebServerFixture;

namespace {

// Each header line must end with "\r\n"; the extra "\r\n" ends the head. No Content-Length is
// added, so callers that need one pass it in headers.
std::string rawPost(const std::string &target, const std::string &headers, const std::string &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

} // namespace

TEST_F(Refusals, NoTargetLeavesTheRoot)
{
    const std::string outside = home.path().toStdString() + "/outside";
    QDir().mkpath(QString::fromStdString(outside));
    // Secret files sit both directly in home and in home/outside, so a target that climbed or
    // followed a link would reach one of them.
    home.writeFile("outside/secret.txt", "secret");
    home.writeFile("secret.txt", "secret");
    write("docs/inside.txt", "inside");
    // One link to a folder and one to a file, both inside root and pointing outside it.
    ASSERT_EQ(symlink(outside.c_str(), (root + "link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (root + "filelink.txt").c_str()), 0);
    start();
    struct Case
    {
        const char *target;
    };
    // These include delete and getico through the links, so the refusal must come before any
    // action is taken.
    const Case cases[] = {
        {"/../secret.txt"}, {"/docs/../../secret.txt"}, {"/%2e%2e/secret.txt"}, {"/%2E%2E%2Fsecret.txt"},
        {"/..%2fsecret.txt"}, {"/docs/%2e%2e/%2e%2e/secret.txt"}, {"/..\\secret.txt"},
        {"/docs%5c..%5c..%5csecret.txt"}, {"//etc/passwd"}, {"/%2fetc/passwd"},
        {"/link/secret.txt"}, {"/link/"}, {"/filelink.txt"}, {"/link/secret.txt?act=delete"},
        {"/filelink.txt?act=getico"}, {"/link/new.txt?act=delete"}, {"/../?act=delete"},
        {"/../../../../../../secret.txt"},
    };
    for (const Case &c : cases) {
        const HttpResponse response = get(c.target);
        // Each answer must be the 403 status line, and its body must never contain the word
        // secret.
        EXPECT_EQ(response.statusLine, "HTTP/1.0 403 Forbidden") << c.target;
        EXPECT_EQ(response.body.find("secret"), std::string::npos) << c.target;
    }
    const HttpResponse upload = exchange(port(), postRequest("/link/", {{"f", "dropped.txt", "x"}}));
    EXPECT_EQ(upload.status, 403);
    // A file field named ".." is refused just as a target that climbs is.
    const HttpResponse climbing = exchange(port(), postRequest("/", {{"f", "..", "x"}}));
    EXPECT_EQ(climbing.status, 403);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(outside + "/secret.txt")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(outside + "/dropped.txt")));
    EXPECT_EQ(get("/docs/inside.txt").body, "inside");
    // A "./" that stays inside root is still served.
    EXPECT_EQ(get("/docs/./inside.txt").body, "inside");
    stop();
    // No icon was ever sent, which confirms that the getico through filelink.txt stopped before
    // sendIcon.
    for (const auto &call : server->calls)
        EXPECT_NE(call.what, "icon");
}

// Six levels up are answered 403 in NoTargetLeavesTheRoot; seven are expected to close the
// connection with no answer, for GET and POST alike.
TEST_F(Refusals, SevenLevelsUpIsClosedUnanswered)
{
    start();
    TestClient client(port());
    client.send(getRequest("/../../../../../../../etc/passwd"));
    EXPECT_TRUE(client.closedWithoutAnswer());
    TestClient poster(port());
    poster.send(postRequest("/../../../../../../../tmp/", {{"f", "x.txt", "x"}}));
    EXPECT_TRUE(poster.closedWithoutAnswer());
}

TEST_F(Refusals, MalformedRequestsAreAnsweredAndClosed)
{
    std::string manyLines = "GET / HTTP/1.1\r\n";
    // 170 filler lines plus the request line, expected to be refused with 431.
    for (int i = 0; i < 170; ++i)
        manyLines += "X-Filler-" + std::to_string(i) + ": y\r\n";
    manyLines += "\r\n";
    const std::string multipart = std::string("Content-Type: multipart/form-data; boundary=") + kTestBoundary + "\r\n";
    struct Case
    {
        const char *name;
        std::string request;
        const char *statusLine;
    };
    const Case cases[] = {
        {"garbage line", "GARBAGE\r\n\r\n", "HTTP/1.0 400 Bad_Request"},
        {"no version", "GET /\r\n\r\n", "HTTP/1.0 400 Bad_Request"},
        {"target not a path", "GET index.html HTTP/1.1\r\n\r\n", "HTTP/1.0 400 Bad_Request"},
        {"too many header lines", manyLines, "HTTP/1.0 431 Request_Header_Fields_Too_Large"},
        {"header line too long", "GET / HTTP/1.1\r\nX-Long: " + std::string(1200, 'l') + "\r\n\r\n",
         "HTTP/1.0 431 Request_Header_Fields_Too_Large"},
        {"request line too long", "GET /" + std::string(1100, 'a') + " HTTP/1.1\r\n\r\n",
         "HTTP/1.0 431 Request_Header_Fields_Too_Large"},
        {"post without boundary", rawPost("/", "Content-Type: multipart/form-data\r\nContent-Length: 10\r\n", "0123456789"),
         "HTTP/1.0 400 Bad_Request"},
        {"post without length", rawPost("/", multipart, ""), "HTTP/1.0 400 Bad_Request"},
        {"post with bad length", rawPost("/", multipart + "Content-Length: ten\r\n", ""), "HTTP/1.0 400 Bad_Request"},
        // A path is its bytes: one that is not UTF-8 names no file here, and climbs nowhere.
        {"overlong utf-8", getRequest("/%C0%AF.txt"), "HTTP/1.0 404 Not_Found"},
        {"stray byte", getRequest("/%FF.txt"), "HTTP/1.0 404 Not_Found"},
        {"nul byte", getRequest("/a.txt%00.jpg"), "HTTP/1.0 400 Bad_Request"},
        {"broken escape", getRequest("/a%zz.txt"), "HTTP/1.0 400 Bad_Request"},
        {"put", "PUT /x.txt HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "HTTP/1.0 501 Not_Implemented"},
        {"delete method", "DELETE /x.txt HTTP/1.1\r\n\r\n", "HTTP/1.0 501 Not_Implemented"},
        {"lone blank lines", "\r\n\r\n\r\n\r\n\r\n\r\n", "HTTP/1.0 400 Bad_Request"},
    };
    write("x.txt", "x");
    start();
    for (const Case &c : cases) {
        TestClient client(port());
        client.send(c.request);
        // readAll reads until the peer closes, so each case also checks that the connection ends
        // after the answer.
        const std::string answer = client.readAll(); // answered, then closed
        EXPECT_EQ(parseResponse(answer).statusLine, c.statusLine) << c.name;
    }
    // None of the requests, including PUT and DELETE on x.txt, changed it, and the server still
    // serves afterwards.
    EXPECT_EQ(read("x.txt"), "x");
    EXPECT_EQ(get("/x.txt").body, "x");
}

TEST_F(Refusals, CrossSiteDeletesAndUploadsAreForbidden)
{
    write("docs/keep.txt", "keep");
    start();
    struct Case
    {
        const char *site;
        int status;
    };
    // Another port of the same host is the same site to a browser, and refused all the same.
    const Case deletes[] = {{"cross-site", 403}, {"same-site", 403}, {"same-origin", 302}, {"none", 302}};
    EXPECT_EQ(get("/docs/keep.txt?act=delete", "Sec-Fetch-Site: cross-site\r\n").status, 403);
    EXPECT_EQ(read("docs/keep.txt"), "keep");
    const HttpResponse upload = exchange(
        port(), postRequest("/docs/", {{"f", "planted.txt", "x"}}, "Sec-Fetch-Site: cross-site\r\n"));
    EXPECT_EQ(upload.statusLine, "HTTP/1.0 403 Forbidden");
    EXPECT_FALSE(exists("docs/planted.txt"));
    // Pages, same-origin requests and clients that send no such header keep working.
    EXPECT_EQ(get("/docs/keep.txt", "Sec-Fetch-Site: cross-site\r\n").body, "keep");
    EXPECT_EQ(exchange(port(), postRequest("/docs/", {{"f", "mine.txt", "m"}}, "Sec-Fetch-Site: same-origin\r\n")).status, 200);
    EXPECT_EQ(read("docs/mine.txt"), "m");
    // With no fetch header at all, the delete goes through.
    EXPECT_EQ(get("/docs/mine.txt?act=delete").status, 302);
    EXPECT_FALSE(exists("docs/mine.txt"));
    for (const Case &c : deletes) {
        // Rewritten each round, since an allowed delete removes it.
        write("docs/d.txt", "d");
        EXPECT_EQ(get("/docs/d.txt?act=delete", std::string("Sec-Fetch-Site: ") + c.site + "\r\n").status, c.status) << c.site;
    }
}

TEST_F(Refusals, WritesFromAnotherOriginChangeNothing)
{
    write("docs/keep.txt", "keep");
    server->passwords["safe/"] = "pw";
    QDir().mkpath(QString::fromStdString(root + "safe"));
    start();
    const std::string own = "http://127.0.0.1:" + std::to_string(port());
    // A different port of the same host.
    const std::string otherPort = "http://127.0.0.1:" + std::to_string(port() + 1);
    const std::string script = "X-Marlow-Upload: 1\r\n";
    const std::string putBody = "p";
    // Raw put with the page mark and the own Host; the extra headers go just before
    // Content-Length.
    const auto put = [&](const std::string &headers) {
        return "POST /docs/?act=put&name=put.txt HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) +
               "\r\n" + script + headers + "Content-Length: 1\r\n\r\n" + putBody;
    };
    const auto host = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
    struct Write
    {
        const char *name;
        std::function<std::string(const std::string &)> request; // given extra header lines
    };
    const Write writes[] = {
        {"delete", [&](const std::string &h) { return "GET /docs/keep.txt?act=delete HTTP/1.1\r\n" + host + h + "\r\n"; }},
        {"mkdir", [&](const std::string &h) { return "GET /docs/?act=mkdir&name=made HTTP/1.1\r\n" + host + h + "\r\n"; }},
        {"upload", [&](const std::string &h) {
             std::string r = postRequest("/docs/", {{"f", "planted.txt", "x"}}, h);
             return r.replace(r.find("Host: 127.0.0.1"), strlen("Host: 127.0.0.1"), host.substr(0, host.size() - 2));
         }},
        {"raw put", put},
        {"password form", [&](const std::string &h) {
             // The field textfield carries pw, the password set for safe/. An empty Set-Cookie
             // below shows no login happened.
             std::string r = postRequest("/safe/index.html", {{"textfield", "", "pw"}}, h);
             return r.replace(r.find("Host: 127.0.0.1"), strlen("Host: 127.0.0.1"), host.substr(0, host.size() - 2));
         }},
    };
    // Another port, with and without same-site, an opaque null origin, a Referer from another
    // port, same-site alone, a host name that differs from the Host value, and the own Origin
    // marked cross-site.
    const std::string foreign[] = {
        "Origin: " + otherPort + "\r\n",
        "Origin: " + otherPort + "\r\nSec-Fetch-Site: same-site\r\n",
        "Origin: null\r\n",
        "Referer: " + otherPort + "/attack.html\r\n",
        "Sec-Fetch-Site: same-site\r\n",
        "Origin: http://localhost:" + std::to_string(port()) + "\r\n",
        "Origin: " + own + "\r\nSec-Fetch-Site: cross-site\r\n",
    };
    // Five writes times seven header sets make 35 requests, each expected to get 403 with no
    // cookie.
    for (const Write &w : writes) {
        for (const std::string &headers : foreign) {
            const HttpResponse answer = exchange(port(), w.request(headers));
            EXPECT_EQ(answer.status, 403) << w.name << " with " << headers;
            EXPECT_EQ(answer.header("Set-Cookie"), "") << w.name << " with " << headers;
        }
    }
    EXPECT_EQ(read("docs/keep.txt"), "keep");
    // Neither made, planted.txt nor put.txt was created.
    EXPECT_EQ(entries("docs"), QStringList({"keep.txt"}));
    // The same writes from our own pages (Origin, or Referer alone) and from curl go through.
    EXPECT_EQ(exchange(port(), writes[3].request("Origin: " + own + "\r\n")).status, 200);
    EXPECT_EQ(exchange(port(), writes[2].request("Referer: " + own + "/docs/\r\n")).status, 200);
    EXPECT_EQ(exchange(port(), writes[1].request("")).status, 302);
    EXPECT_EQ(exchange(port(), writes[0].request("Referer: " + own + "/docs/\r\nSec-Fetch-Site: same-origin\r\n")).status, 302);
    // keep.txt is missing here because the last accepted write deleted it.
    EXPECT_EQ(entries("docs"), QStringList({"made", "planted.txt", "put.txt"}));
}

TEST_F(Refusals, RootItselfIsNeverDeleted)
{
    write("a.txt", "a");
    start();
    // The target is the root folder itself.
    EXPECT_EQ(get("/?act=delete").status, 403);
    EXPECT_EQ(read("a.txt"), "a");
}

TEST_F(Refusals, AccessHookSeesEveryTargetAndCanAnswer)
{
    write("locked/a.txt", "a");
    write("open/b.txt", "b");
    server->accessRule = [this](ProbeServer &s, int socket, const std::string &fullPath) {
        // rfind with position 0 tests for a prefix, so only paths under root + "locked/" are
        // answered by the rule.
        if (fullPath.rfind(root + "locked/", 0) != 0)
            return kAccessAllow;
        s.addResponseHeader("Set-Cookie: token=abc; HttpOnly");
        s.sendStatus(socket, 401, "Locked");
        s.handleEvent(socket, kEventClose);
        return kAccessHandled;
    };
    start();
    // getico, delete and a target that does not exist all reach the hook as well.
    const std::string targets[] = {"/locked/a.txt", "/locked/", "/locked/a.txt?act=getico",
                                   "/locked/a.txt?act=delete", "/locked/sub/x.txt"};
    for (const std::string &target : targets) {
        const HttpResponse response = get(target, "Cookie: a=1; b=2\r\n");
        EXPECT_EQ(response.statusLine, "HTTP/1.0 401 Locked") << target;
        EXPECT_EQ(response.header("Set-Cookie"), "token=abc; HttpOnly") << target;
    }
    EXPECT_EQ(exchange(port(), postRequest("/locked/", {{"f", "up.txt", "u"}})).status, 401);
    EXPECT_EQ(read("locked/a.txt"), "a");
    EXPECT_FALSE(exists("locked/up.txt"));
    EXPECT_EQ(get("/open/b.txt").body, "b");
    // The added header went out with its own response only.
    EXPECT_EQ(get("/open/b.txt").header("Set-Cookie"), "");
    stop();
    // Only the locked GETs sent a Cookie; the later requests without one left it unchanged.
    EXPECT_EQ(server->lastCookie, "a=1; b=2");
    std::vector<std::string> seen;
    for (const auto &call : server->calls)
        if (call.what == "access")
            seen.push_back(call.detail);
    // Five locked GETs, one POST and two GETs of open/b.txt make 8 checks, with the POST at index
    // 5.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0], "GET " + root + "locked/a.txt");
    EXPECT_EQ(seen[5], "POST " + root + "locked/");
    // The hook's answer stops getico before any icon or thumbnail work.
    for (const auto &call : server->calls) {
        EXPECT_NE(call.what, "icon");
        EXPECT_NE(call.what, "thumb");
    }
}
