// Folder passwords over a real socket: the password guards everything below the folder, the
// right password hands out a cookie, and guessing is slowed down.
#include "ServerFixture.h"

#include "platform/Localizer.h"
#include "platform/Settings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fstream>
#include <unistd.h>

namespace {

// The password SetUp gives safe/; tests compare against it and restore it after changing it.
constexpr char kPassword[] = "open sesame";
// The tests expect five wrong guesses from one address to be answered with the error; from the
// next try on that address only gets the wait message.
constexpr int kGuessesBeforeDelay = 5;

// Decodes the body as UTF-8 so localized texts can be searched in it.
QString text(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

// The password page is told apart by status 200 together with the form's textfield input; a
// refusal with another status or a listing does not count.
bool isPasswordPage(const HttpAnswer &answer)
{
    return answer.status == 200 && text(answer.body).contains("name=\"textfield\"");
}

} // namespace

class HttpServerExLock : public ServerFixture
{
protected:
    // Every test starts with safe/ locked, a file directly in it and one in a subfolder, and
    // open.txt at the root left unlocked.
    void SetUp() override
    {
        ServerFixture::SetUp();
        lockFolder("safe/", kPassword);
        putFile("safe/secret.txt", "top secret");
        putFile("safe/inner/deep.txt", "deeper");
        putFile("open.txt", "public");
    }

    // Posts the password as the form's textfield part with an empty file name, as the password
    // page itself does.
    HttpAnswer unlock(const QString &folderPage, const QByteArray &password)
    {
        return client().post(folderPage, {{"textfield", "", password}});
    }

    // The Cookie line for the unlock the answer handed out.
    static QByteArray cookieFrom(const HttpAnswer &answer)
    {
        // Keeps the cookie's name and value and drops its attributes: "k=v; HttpOnly; Path=/"
        // becomes "Cookie: k=v".
        const QByteArray setCookie = answer.header("Set-Cookie");
        return "Cookie: " + setCookie.left(setCookie.indexOf(';'));
    }
};

TEST_F(HttpServerExLock, WrongPasswordShowsTheLocalizedError)
{
    const HttpAnswer answer = unlock("/safe/index.html", "guess");
    EXPECT_TRUE(isPasswordPage(answer));
    EXPECT_TRUE(text(answer.body).contains(localizedString("Password error!")));
    EXPECT_TRUE(answer.header("Set-Cookie").isEmpty());
}

TEST_F(HttpServerExLock, PagesSpeakTheLanguageOfTheLocalization)
{
    // The language is set and reset around the requests, before any check, so later tests run in
    // the default language whatever these checks find.
    qputenv("MARLOW_LANGUAGE", "zh-Hans");
    Settings::reload();
    const QString folderPage = text(client().get("/").body);
    const QString wrong = text(unlock("/safe/index.html", "guess").body);
    qunsetenv("MARLOW_LANGUAGE");
    Settings::reload();
    EXPECT_TRUE(folderPage.contains(QString::fromUtf8("快速上传")));
    EXPECT_TRUE(wrong.contains(QString::fromUtf8("密码错误！")));
    EXPECT_TRUE(wrong.contains(QString::fromUtf8("请输入密码")));
}

TEST_F(HttpServerExLock, RightPasswordListsTheFolderAndSetsAnHttpOnlyCookie)
{
    const HttpAnswer answer = unlock("/safe/index.html", kPassword);
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(text(answer.body).contains("secret.txt"));
    const QByteArray setCookie = answer.header("Set-Cookie");
    // The cookie carries the server's unlock name, is HttpOnly and covers the whole site.
    EXPECT_TRUE(setCookie.startsWith(QByteArray(kUnlockCookie) + "="));
    EXPECT_TRUE(setCookie.contains("HttpOnly"));
    EXPECT_TRUE(setCookie.contains("Path=/"));
    // The value must be 32 lowercase hex digits ending at the first attribute separator.
    EXPECT_TRUE(QRegularExpression("=[0-9a-f]{32};").match(QString::fromLatin1(setCookie)).hasMatch());
}

TEST_F(HttpServerExLock, EverythingBelowTheFolderNeedsTheCookie)
{
    // Each spelling that leads into safe/ must end at the password page: a query action, the
    // subfolder and its file, a "./" step, a doubled slash, the folder without its slash and the
    // upload page.
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt?act=getico")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/inner/")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/inner/deep.txt")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/./secret.txt")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe//secret.txt")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe")));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/mulUpload.html")));

    // The refused delete must leave the file in place.
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt?act=delete")));
    EXPECT_TRUE(QFileInfo::exists(root + "safe/secret.txt"));

    // An upload without the cookie must not create the file.
    client().post("/safe/recvfile.html", {{"file1", "dropped.txt", "payload"}});
    EXPECT_FALSE(QFileInfo::exists(root + "safe/dropped.txt"));

    // Outside the folder nothing changes.
    EXPECT_EQ(client().get("/open.txt").body, QByteArray("public"));
    // Pictures under MAINRES/ are served even while safe/ is locked.
    EXPECT_EQ(client().get("/MAINRES/folder.jpg").status, 200);
}

TEST_F(HttpServerExLock, TheCookieOpensFilesIconsSubfoldersDeletesAndUploads)
{
    const QByteArray cookie = cookieFrom(unlock("/safe/index.html", kPassword));
    ASSERT_FALSE(cookie.isEmpty());
    EXPECT_EQ(client().get("/safe/secret.txt", {cookie}).body, QByteArray("top secret"));
    // The icon's content type is compared with the trailing semicolon the server sends.
    EXPECT_EQ(client().get("/safe/secret.txt?act=getico", {cookie}).header("Content-Type"), QByteArray("image/jpeg;"));
    EXPECT_TRUE(text(client().get("/safe/inner/", {cookie}).body).contains("deep.txt"));
    // The folder's own page lists at once, as after a delete's redirect.
    const HttpAnswer page = client().get("/safe/", {cookie});
    EXPECT_FALSE(isPasswordPage(page));
    EXPECT_TRUE(text(page.body).contains("secret.txt"));

    // With the cookie the upload lands in the folder, and the delete answers with a 302 redirect
    // and removes the file.
    client().post("/safe/recvfile.html", {{"file1", "dropped.txt", "payload"}}, {cookie});
    EXPECT_TRUE(QFileInfo::exists(root + "safe/dropped.txt"));
    EXPECT_EQ(client().get("/safe/dropped.txt?act=delete", {cookie}).status, 302);
    EXPECT_FALSE(QFileInfo::exists(root + "safe/dropped.txt"));
}

TEST_F(HttpServerExLock, PasswordFormShownDeeperUnlocksTheLockedFolder)
{
    // The password page of a file below the folder posts to that file's folder.
    const HttpAnswer answer = unlock("/safe/inner/index.html", kPassword);
    // The unlock is posted to the subfolder's page, yet the cookie it hands out must open files
    // below the locked folder.
    EXPECT_TRUE(text(answer.body).contains("deep.txt"));
    const QByteArray cookie = cookieFrom(answer);
    EXPECT_EQ(client().get("/safe/inner/deep.txt", {cookie}).body, QByteArray("deeper"));
}

TEST_F(HttpServerExLock, ForgedStaleAndForeignCookiesDoNotOpen)
{
    // A value of the right shape the server never issued must not open anything.
    const QByteArray forged = QByteArray("Cookie: ") + kUnlockCookie + "=0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt", {forged})));

    const QByteArray cookie = cookieFrom(unlock("/safe/index.html", kPassword));
    // A cookie for one folder does not open another locked folder.
    lockFolder("other/", "another");
    putFile("other/x.txt", "x");
    EXPECT_TRUE(isPasswordPage(client().get("/other/x.txt", {cookie})));

    // A changed password locks the folder again.
    lockFolder("safe/", "new password");
    // folderPassword fills a C string buffer of kTextSize bytes.
    char now[kTextSize];
    server->folderPassword("safe/", now);
    ASSERT_STREQ(now, "new password");
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt", {cookie})));
    // Setting the old password back makes the same cookie open safe/ again, so the check follows
    // the folder's current password.
    lockFolder("safe/", kPassword);
    EXPECT_EQ(client().get("/safe/secret.txt", {cookie}).body, QByteArray("top secret"));

    // Unlocks last while the server runs: its stop forgets them.
    restartServer();
    const HttpAnswer after = client().get("/safe/secret.txt", {cookie});
    EXPECT_TRUE(isPasswordPage(after)) << after.status << " " << after.body.left(200).constData();
}

TEST_F(HttpServerExLock, AfterFiveWrongGuessesEvenTheRightPasswordWaits)
{
    // The delay is set to its maximum so it cannot run out while a test is running.
    server->passwordDelayMs = kMaxPasswordDelayMs; // nothing in this test outlasts it
    for (int i = 0; i < kGuessesBeforeDelay; ++i)
        EXPECT_TRUE(text(unlock("/safe/index.html", "guess").body).contains(localizedString("Password error!")));
    // The right password after five wrong ones still gets the password page and no cookie.
    const HttpAnswer answer = unlock("/safe/index.html", kPassword);
    EXPECT_TRUE(isPasswordPage(answer));
    EXPECT_TRUE(answer.header("Set-Cookie").isEmpty());
    EXPECT_TRUE(text(answer.body).contains(
        localizedString("Too many wrong passwords. Please wait a moment and try again.")));
}

TEST_F(HttpServerExLock, TheDelayHoldsTheGuessingAddressNotTheOwner)
{
    server->passwordDelayMs = kMaxPasswordDelayMs;
    lockFolder("other/", "other pass");
    putFile("other/o.txt", "o");
    for (int i = 0; i < kGuessesBeforeDelay; ++i)
        unlock("/safe/index.html", "guess");
    // The guessing address waits, even with the right password...
    EXPECT_TRUE(text(unlock("/safe/index.html", kPassword).body)
                    .contains(localizedString("Too many wrong passwords. Please wait a moment and try again.")));
    // A second loopback address acts as a different client of the same server.
    TestHttpClient neighbour(port);
    neighbour.setSourceAddress("127.0.0.2");
    // ...the guessed folder opens at once for another address...
    const HttpAnswer safe = neighbour.post("/safe/index.html", {{"textfield", "", kPassword}});
    EXPECT_FALSE(safe.header("Set-Cookie").isEmpty());
    EXPECT_TRUE(text(safe.body).contains("secret.txt"));
    // ...and so does another folder, but not for the guessing one.
    const HttpAnswer other = neighbour.post("/other/index.html", {{"textfield", "", "other pass"}});
    EXPECT_FALSE(other.header("Set-Cookie").isEmpty());
    EXPECT_TRUE(text(other.body).contains("o.txt"));
    // The guessing address waits at every folder, not only the one it guessed.
    EXPECT_TRUE(unlock("/other/index.html", "other pass").header("Set-Cookie").isEmpty());
}

TEST_F(HttpServerExLock, AStrangerGuessingWithoutPauseNeverKeepsTheOwnerOut)
{
    server->passwordDelayMs = kMaxPasswordDelayMs;
    TestHttpClient stranger(port);
    stranger.setSourceAddress("127.0.0.2");
    TestHttpClient owner(port);
    owner.setSourceAddress("127.0.0.1");
    int ownerIn = 0;
    int strangerTold = 0;
    // Fifteen rounds alternate a wrong guess from one address with the right password from
    // another.
    for (int i = 0; i < 15; ++i) {
        const HttpAnswer guess = stranger.post("/safe/index.html", {{"textfield", "", "guess"}});
        strangerTold += text(guess.body).contains(localizedString("Password error!")) ? 1 : 0;
        const HttpAnswer right = owner.post("/safe/index.html", {{"textfield", "", kPassword}});
        ownerIn += right.header("Set-Cookie").isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(ownerIn, 15);
    // Only the stranger's first five guesses get the error page.
    EXPECT_EQ(strangerTold, kGuessesBeforeDelay); // every later guess only waits
    EXPECT_TRUE(stranger.post("/safe/index.html", {{"textfield", "", kPassword}}).header("Set-Cookie").isEmpty());
}

TEST_F(HttpServerExLock, RotatingAddressesDoesNotFlushTheBrake)
{
    // More addresses than the per-address table holds, each guessing once.
    server->passwordDelayMs = kMaxPasswordDelayMs;
    int answered = 0;
    // Each address guesses once, and there are six more addresses than kFailureSlots.
    for (int i = 0; i < kFailureSlots + 6; ++i) {
        const QByteArray address = "127.0.1." + QByteArray::number(i + 1);
        TestHttpClient guesser(port);
        guesser.setSourceAddress(address.constData());
        if (text(guesser.post("/safe/index.html", {{"textfield", "", "guess"}}).body)
                .contains(localizedString("Password error!")))
            ++answered;
    }
    // Only five guesses get an answer in all, though no address guessed twice.
    EXPECT_EQ(answered, kGuessesBeforeDelay); // checked; every later guess only waits
    TestHttpClient fresh(port);
    fresh.setSourceAddress("127.0.2.1");
    // Even an address that never guessed waits, right password or not.
    EXPECT_TRUE(fresh.post("/safe/index.html", {{"textfield", "", kPassword}}).header("Set-Cookie").isEmpty());
}

TEST_F(HttpServerExLock, AMountingClientGivesThePasswordAsBasicAndGuessingWaitsAsOnThePage)
{
    server->passwordDelayMs = kMaxPasswordDelayMs;
    // Each listing is a raw PROPFIND of depth one from the given source, with the password in a
    // Basic header for the user mac.
    const auto listing = [&](const char *source, const QByteArray &password) {
        TestHttpClient client(port);
        client.setSourceAddress(source);
        const QByteArray basic = "Authorization: Basic " + ("mac:" + password).toBase64();
        return client.raw("PROPFIND /safe/ HTTP/1.1\r\nHost: 127.0.0.1\r\nDepth: 1\r\n" + basic +
                          "\r\nContent-Length: 0\r\n\r\n");
    };
    const HttpAnswer open = listing("127.0.0.1", kPassword);
    // 207 is the listing, holding files and subfolders by their full paths; 401 is the refusal,
    // for a wrong password and for the waiting address alike.
    EXPECT_EQ(open.status, 207);
    EXPECT_TRUE(text(open.body).contains("/safe/secret.txt"));
    EXPECT_TRUE(text(open.body).contains("/safe/inner/"));
    for (int i = 0; i < kGuessesBeforeDelay; ++i)
        EXPECT_EQ(listing("127.0.0.1", "guess").status, 401);
    // The guessing address waits, even with the right password; another does not.
    EXPECT_EQ(listing("127.0.0.1", kPassword).status, 401);
    EXPECT_EQ(listing("127.0.0.2", kPassword).status, 207);
    // The page's own requests are as they were: the password page, not a challenge.
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt")));
}

TEST_F(HttpServerExLock, FourWrongGuessesCostNothing)
{
    server->passwordDelayMs = kMaxPasswordDelayMs;
    // One guess fewer than the limit, then the right password must be let in at once.
    for (int i = 0; i < kGuessesBeforeDelay - 1; ++i)
        unlock("/safe/index.html", "guess");
    EXPECT_FALSE(unlock("/safe/index.html", kPassword).header("Set-Cookie").isEmpty());
}

TEST_F(HttpServerExLock, AfterTheDelayTheRightPasswordWorksAtOnce)
{
    // A 1 ms delay keeps the wait short enough for this test.
    server->passwordDelayMs = 1;
    for (int i = 0; i < kGuessesBeforeDelay + 2; ++i)
        unlock("/safe/index.html", "guess");
    // The longest delay after seven failures here is 4 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const HttpAnswer answer = unlock("/safe/index.html", kPassword);
    EXPECT_FALSE(answer.header("Set-Cookie").isEmpty());
    EXPECT_TRUE(text(answer.body).contains("secret.txt"));
}

TEST_F(HttpServerExLock, AFolderHoldingALockedFolderIsNotDeletedInAnySpelling)
{
    // Only the innermost folder is locked; its ancestors are open.
    lockFolder("docs/deep/private/", "inner pass");
    putFile("docs/deep/private/p.txt", "private");
    putFile("docs/d.txt", "d");
    // Every spelling of docs/ or docs/deep/, with or without a slash, with a "." step or a
    // percent-encoded letter, must be refused with 403.
    for (const char *target : {"/docs?act=delete", "/docs/?act=delete", "/docs/./?act=delete",
                               "/docs/deep?act=delete", "/%64ocs/deep/.?act=delete"}) {
        const HttpAnswer answer = client().get(target);
        EXPECT_EQ(answer.status, 403) << target;
        EXPECT_TRUE(text(answer.body).contains("A locked folder lies inside")) << target;
    }
    EXPECT_TRUE(QFileInfo::exists(root + "docs/deep/private/p.txt"));
    // A plain file beside the deeper folder can still be deleted.
    EXPECT_EQ(client().get("/docs/d.txt?act=delete").status, 302); // a file beside it still goes
}

TEST_F(HttpServerExLock, UnlockedFolderAddressStillTakesItsActions)
{
    const QByteArray cookie = cookieFrom(unlock("/safe/index.html", kPassword));
    // Actions on the unlocked folder's own address still work: the icon comes back, and the delete
    // removes the whole folder.
    const HttpAnswer icon = client().get("/safe/?act=getico", {cookie});
    EXPECT_EQ(icon.header("Content-Type"), QByteArray("image/jpeg;"));
    EXPECT_EQ(client().get("/safe/?act=delete", {cookie}).status, 302);
    EXPECT_FALSE(QFileInfo::exists(root + "safe"));
}

TEST_F(HttpServerExLock, TheUnlockTokenIsAlwaysOursAndFresh)
{
    // A value planted in the browser beforehand never becomes the key.
    const QByteArray planted = "0123456789abcdef0123456789abcdef";
    // A cookie already holding a value of the right shape is sent with the right password; the
    // server must issue a value of its own instead.
    const HttpAnswer first = client().post("/safe/index.html", {{"textfield", "", kPassword}},
                                           {QByteArray("Cookie: ") + kUnlockCookie + "=" + planted});
    const QByteArray issued = cookieFrom(first);
    ASSERT_FALSE(issued.isEmpty());
    EXPECT_FALSE(issued.contains(planted));
    // The planted value does not open the folder afterwards.
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt", {QByteArray("Cookie: ") + kUnlockCookie + "=" + planted})));
    // A second unlock hands out a new token that opens both folders; the old one opens nothing.
    lockFolder("other/", "other pass");
    putFile("other/o.txt", "o");
    // Unlocking a second folder with the first cookie issues a new value covering both folders,
    // and the old value stops working.
    const QByteArray renewed = cookieFrom(client().post("/other/index.html", {{"textfield", "", "other pass"}}, {issued}));
    ASSERT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, issued);
    EXPECT_EQ(client().get("/safe/secret.txt", {renewed}).body, QByteArray("top secret"));
    EXPECT_EQ(client().get("/other/o.txt", {renewed}).body, QByteArray("o"));
    EXPECT_TRUE(isPasswordPage(client().get("/safe/secret.txt", {issued})));
}

TEST_F(HttpServerExLock, AnUploadedConfigFileLocksNothing)
{
    putFile("docs/d.txt", "d");
    // A settings file named config.inf, in either case, may not be uploaded into a folder or the
    // root: 403 each time.
    for (const char *name : {"config.inf", "CONFIG.inf"}) {
        for (const char *target : {"/docs/recvfile.html", "/recvfile.html"}) {
            const HttpAnswer answer = client().post(
                target, {{"file1", name, "<plist><dict><key>password</key><string>x</string></dict></plist>"}});
            EXPECT_EQ(answer.status, 403) << name << target;
        }
    }
    char password[kTextSize];
    server->folderPassword("docs/", password);
    EXPECT_STREQ(password, "");
    // The empty path is the root, which must stay without a password too.
    server->folderPassword("", password);
    EXPECT_STREQ(password, "");
    EXPECT_TRUE(text(client().get("/docs/").body).contains("d.txt"));
}

TEST_F(HttpServerExLock, ALockSetOrLiftedRightAfterARequestHoldsForTheNextOne)
{
    // The server keeps the folder passwords it read; a change in the catalog is seen at once.
    putFile("docs/d.txt", "d");
    EXPECT_EQ(client().get("/docs/d.txt").body, QByteArray("d"));
    lockFolder("docs/", "fresh");
    EXPECT_TRUE(isPasswordPage(client().get("/docs/")));
    EXPECT_TRUE(isPasswordPage(client().get("/docs/d.txt")));
    // Setting an empty password lifts the lock.
    lockFolder("docs/", "");
    EXPECT_EQ(client().get("/docs/d.txt").body, QByteArray("d"));
    // A password on the empty path locks the root and so every file, open.txt included.
    lockFolder("", "whole disk");
    EXPECT_TRUE(isPasswordPage(client().get("/open.txt")));
}

TEST_F(HttpServerExLock, AnOldSettingsFileCopiedInLaterLocksAtOnce)
{
    putFile("old/o.txt", "o");
    EXPECT_EQ(client().get("/old/o.txt").body, QByteArray("o"));
    // This config.inf is written straight to disk, not uploaded; the next request must honour its
    // password.
    putFile("old/config.inf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>password</key>"
            "<string>legacy</string></dict></plist>\n");
    EXPECT_TRUE(isPasswordPage(client().get("/old/o.txt")));
    char password[kTextSize];
    server->folderPassword("old/", password);
    EXPECT_STREQ(password, "legacy");
}

TEST_F(HttpServerExLock, AFolderNamedLikeTheResourcesIsLockedAsAnyOther)
{
    // A folder named MAINRES/ in the storage is locked like any other: the delete and the upload
    // are refused.
    lockFolder("MAINRES/", "res pass");
    putFile("MAINRES/kept.txt", "kept");
    EXPECT_TRUE(isPasswordPage(client().get("/MAINRES/kept.txt?act=delete")));
    client().post("/MAINRES/recvfile.html", {{"file1", "dropped.txt", "dropped"}});
    EXPECT_TRUE(QFileInfo::exists(root + "MAINRES/kept.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "MAINRES/dropped.txt"));
    // The product's own pictures still come from the bundle.
    EXPECT_EQ(client().get("/MAINRES/folder.jpg").status, 200);
}

TEST_F(HttpServerExLock, AnOldSettingsFileNobodyReadYetKeepsItsParentFromBeingDeleted)
{
    putFile("outer/inner/i.txt", "i");
    // The settings file is deeper and no request has opened it yet, yet deleting the outer folder
    // must still be refused.
    putFile("outer/inner/config.inf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>password</key>"
            "<string>legacy</string></dict></plist>\n");
    EXPECT_EQ(client().get("/outer?act=delete").status, 403);
    EXPECT_TRUE(QFileInfo::exists(root + "outer/inner/i.txt"));
}

TEST_F(HttpServerExLock, ANewFolderIsOneEntryOfTheFolderShownAndNothingElse)
{
    // The place beside the storage root that a name climbing out would reach.
    const QString outside = QFileInfo(root).dir().absolutePath() + "/x";
    // The same answer whether or not the folder behind the separator exists.
    const char *names[] = {"..%2F..%2F..%2Fx", "..%2Fsafe%2Fx", "..%2Fnowhere%2Fx", "vault%2F..%2Fconfig.inf",
                           "a%5Cb", "%2E%2E", "config.inf", "line%0Abreak"};
    for (const char *name : names)
        EXPECT_EQ(client().get(QString("/?act=mkdir&name=") + name).status, 400) << name;
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(root + "safe/x"));
    EXPECT_FALSE(QFileInfo::exists(root + "config.inf"));
    // No folder besides safe/ may have appeared at the root.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"safe"});
    // A plain name with an encoded space is made and answered with a 302.
    EXPECT_EQ(client().get("/?act=mkdir&name=Photos%202026").status, 302);
    EXPECT_TRUE(QFileInfo(root + "Photos 2026").isDir());
}

TEST_F(HttpServerExLock, AZipFollowsNoLinkOutOfItsFolderOrIntoALockedOne)
{
    putFile("open/kept.txt", "kept");
    putFile("open/sub/below.txt", "below");
    // Three links: one into the locked folder, one out of open/, one to a file inside open/.
    ASSERT_EQ(symlink((root + "safe/secret.txt").toUtf8().constData(), (root + "open/alias.txt").toUtf8().constData()), 0);
    ASSERT_EQ(symlink("../open.txt", (root + "open/up.txt").toUtf8().constData()), 0);
    ASSERT_EQ(symlink("sub/below.txt", (root + "open/near.txt").toUtf8().constData()), 0);
    // A name the owner gave that is not UTF-8 goes in readably, and does not end the server.
    std::ofstream(root.toStdString() + "open/caf\xe9.txt") << "latin";
    const HttpAnswer answer = client().get("/open/?act=zip");
    ASSERT_EQ(answer.status, 200);
    QTemporaryDir scratch;
    QFile zip(scratch.filePath("open.zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(answer.body);
    zip.close();
    QProcess python;
    // testzip prints None when every entry reads back intact; the names then print in sorted
    // order.
    python.start("python3", {"-c", "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                   "print(z.testzip())\nfor n in sorted(z.namelist()): print(n)\n",
                             zip.fileName()});
    ASSERT_TRUE(python.waitForFinished(20000));
    // The expected list holds near.txt but neither alias.txt nor up.txt, and the non-UTF-8 name in
    // its UTF-8 spelling.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QString::fromUtf8("None\ncaf\xc3\xa9.txt\nkept.txt\nnear.txt\nsub/\nsub/below.txt\n"));
    // The server still answers after building the zip.
    EXPECT_EQ(client().get("/open.txt").body, QByteArray("public")) << "the server lives on";
}

TEST_F(HttpServerExLock, AFolderOfADroppedTreeNeverGoesThroughALockedFolder)
{
    // From the root, whose page is open, into the locked folder by the tree's path: the file,
    // the new folder and the resume are refused, and nothing is made inside.
    const QList<QByteArray> through = {"X-Marlow-Upload: 1", "X-Marlow-Folder: safe%2Fdropped"};
    const QByteArray body = "dropped";
    // A raw upload of the seven body bytes through the tree path, which leads into safe/.
    const QByteArray put = "POST /recvfile.html?act=put&name=in.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "X-Marlow-Upload: 1\r\nX-Marlow-Folder: safe%2Fdropped\r\n"
                           "Content-Type: application/octet-stream\r\nContent-Length: 7\r\n\r\n" + body;
    EXPECT_EQ(client().raw(put).status, 403);
    EXPECT_EQ(client().post("/recvfile.html", {{"Filedata", "in.txt", body}}, through).status, 403);
    EXPECT_EQ(client().get("/?act=mkdir&name=top", through).status, 403);
    EXPECT_EQ(client().get("/?act=resume&name=in.txt&size=7&mtime=1", through).status, 403);
    // Naming the locked folder itself as the tree's folder is refused as well.
    EXPECT_EQ(client().get("/?act=mkdir&name=top", {"X-Marlow-Upload: 1", "X-Marlow-Folder: safe"}).status, 403);
    // Nothing new was made inside safe/.
    EXPECT_EQ(QDir(root + "safe").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"inner", "secret.txt"}));

    // Unlocked by this browser, the same tree goes in.
    const HttpAnswer unlocked = unlock("/safe/index.html", kPassword);
    QList<QByteArray> withKey = through;
    withKey << cookieFrom(unlocked);
    // With this browser's cookie added, the same tree request goes through.
    const HttpAnswer made = client().get("/?act=mkdir&name=top", withKey);
    EXPECT_EQ(made.status, 200) << made.body.constData();
    // In tree mode the new folder comes back as a JSON body with status 200, not a redirect, and
    // is made below the tree path.
    EXPECT_EQ(made.body, "{\"name\":\"top\"}");
    EXPECT_TRUE(QFileInfo(root + "safe/dropped/top").isDir());
}
