/*
 * Tests the catalog's account store and its helpers: saving, reading back, updating and deleting
 * server accounts, the password cipher, marker cutting, concurrent saves and reading a catalog in
 * the older table layout. The CatalogTest cases compare the raw rows, read through the fixture's
 * column and count helpers, with what serverList returns, so a mismatch shows whether the fault is
 * in the write or the read. The plain TEST cases need no catalog, and the cipher case makes its
 * own TempHome for the environment setting it changes. Accounts written through
 * serverInfoCell::save land in whichever catalog is the shared instance at the time.
 */
#include "CatalogFixture.h"

#include "catalog/serverInfoCell.h"
#include "platform/Paths.h"

#include <barrier>
#include <thread>

TEST_F(CatalogTest, PlainAccountStoresOnlyTheEncipheredPassword)
{
    serverInfoCell record;
    record.server = "webdav";
    record.username = "bob";
    record.password = "hunter2";
    record.path = "http://127.0.0.1/dav/";
    record.save();
    // The password column holds the enciphered form, never the text as typed; serverList deciphers
    // it when reading.
    const QString stored = column("SELECT password FROM server WHERE username=?", "bob");
    EXPECT_EQ(stored, catalog.cipher().encrypt("hunter2"));
    EXPECT_NE(stored, "hunter2");

    QList<std::shared_ptr<serverInfoCell>> list;
    catalog.serverList(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->password, "hunter2");
    EXPECT_EQ(list[0]->path, "http://127.0.0.1/dav/");
    // An account saved without a size reads back as -1.
    EXPECT_EQ(list[0]->sizeCount, -1);

    record.password = "changed";
    record.save(); // same kind and user: updated, not added
    EXPECT_EQ(count("SELECT count(*) FROM server"), 1);
    record.deleteThis();
    EXPECT_EQ(count("SELECT count(*) FROM server"), 0);
}

TEST_F(CatalogTest, TokenAccountStoresTheBlobAndDropsTheAccessToken)
{
    serverInfoCell record;
    record.server = "kanbox";
    record.username = "carol@example.org";
    record.password = "pw";
    record.refreshToken = "refresh-123";
    record.accessToken = "access-456";
    // 5368709120 is 5 GiB, too large for 32 bits, so this also checks that the size is stored and
    // read back in full.
    record.sizeCount = 5368709120LL;
    record.sizeUsed = 1024;
    record.save();
    const QString stored = column("SELECT password FROM server WHERE server=?", "kanbox");
    // A token account keeps its fields in a single marked-up string in the password column.
    EXPECT_TRUE(stored.startsWith("#<USERNAME_START>carol@example.org#<USERNAME_END>#<PASSWORD_START>"));
    EXPECT_TRUE(stored.contains("#<SIZECOUNT_START>5368709120#<SIZECOUNT_END>#<SIZEUSED_START>1024#<SIZEUSED_END>"));

    QList<std::shared_ptr<serverInfoCell>> list;
    catalog.serverList(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->refreshToken, "refresh-123");
    // The access token is not stored, so it reads back empty while the refresh token survives.
    EXPECT_EQ(list[0]->accessToken, "");
    EXPECT_EQ(list[0]->password, "pw");
    EXPECT_EQ(list[0]->sizeCount, 5368709120LL);
    EXPECT_EQ(list[0]->sizeUsed, 1024);
}

TEST_F(CatalogTest, AccountsComeOldestUseFirst)
{
    for (int i = 0; i < 3; ++i) {
        serverInfoCell r;
        r.server = "webdav";
        r.username = QString("u%1").arg(i);
        r.lastuse = 100 + i;
        catalog.serverAdd(r);
    }
    QList<std::shared_ptr<serverInfoCell>> list;
    // serverList orders accounts by lastuse, smallest first.
    catalog.serverList(list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->username, "u0");
    // used() moves u0's lastuse to now, so it goes to the end and the order becomes u1, u2, u0.
    list[0]->used();
    catalog.serverList(list);
    EXPECT_EQ(list[0]->username, "u1");
    EXPECT_EQ(list[2]->username, "u0");
    // list[1] is now u2, whose lastsync becomes a current time; 1000000 is only a lower bound that
    // rules out 0.
    list[1]->synced();
    EXPECT_GT(count("SELECT lastsync FROM server WHERE username=?", "u2"), 1000000);
}

struct CutCase {
    const char *text, *start, *end, *expected;
};

TEST(CutString, MarkerTable)
{
    // Start markers must match exactly, while end markers match in any case. An empty start cuts
    // from the beginning, an empty end takes the rest, and two empty markers give "".
    const CutCase cases[] = {
        {"#<A>x#<a_END>", "#<A>", "#<A_END>", "x"},     // end marker ignores case
        {"pre#<B>mid#<E>post#<E>", "#<B>", "#<E>", "mid"},
        {"#<b>mid#<E>", "#<B>", "#<E>", ""},           // start marker is exact
        {"#<B>no end", "#<B>", "#<E>", ""},
        {"head#<e>tail", "", "#<E>", "head"},
        {"head", "", "#<E>", ""},
        {"#<B>rest of it", "#<B>", "", "rest of it"},
        {"no start", "#<B>", "", ""},
        {"anything", "", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileInfo::cutString(c.text, c.start, c.end), c.expected) << c.text;
}

TEST(Cipher, MapsTheAlphabetAndKeepsEverythingElse)
{
    EncryptionClass cipher;
    const QString text = QString::fromUtf8("Pass word_123 中文!");
    const QString enc = cipher.encrypt(text);
    EXPECT_NE(enc, text);
    EXPECT_EQ(cipher.decrypt(enc), text);
    // Only characters in the cipher's alphabet change: the space at index 4 and the trailing "
    // 中文!" come out unchanged, and the empty string stays empty.
    EXPECT_EQ(enc.mid(4, 1), " ");
    EXPECT_TRUE(enc.endsWith(QString::fromUtf8(" 中文!")));
    EXPECT_EQ(cipher.encrypt(""), "");
    EXPECT_TRUE(EncryptionClass::isPermutation(EncryptionClass::kDefaultCipherAlphabet));
}

TEST(Cipher, AlphabetComesFromTheSettingAndBadOnesFallBack)
{
    TempHome home;
    QString rev;
    for (QChar c : QString(EncryptionClass::kPlainAlphabet))
        rev.prepend(c);
    qputenv("MARLOW_CIPHER_ALPHABET", rev.toLatin1());
    // The setting is read when an EncryptionClass is made, so each check builds a new one; the
    // expected text follows from the reversed alphabet.
    EXPECT_EQ(EncryptionClass().encrypt("0az"), "zP0");
    qputenv("MARLOW_CIPHER_ALPHABET", "abc");
    // "abc" is not a permutation of the plain alphabet, so the default is used.
    EXPECT_EQ(EncryptionClass().dest, EncryptionClass::kDefaultCipherAlphabet);
    // Unset so the tests after this one see the default alphabet.
    qunsetenv("MARLOW_CIPHER_ALPHABET");
}

// Login threads saving the same new account at once leave one row, account after account.
TEST_F(CatalogTest, ThreadsSavingOneNewAccountLeaveOneRow)
{
    constexpr int kAccounts = 200;
    constexpr int kThreads = 8;
    // Every round, all eight threads wait at the barrier and then save the same new account
    // together, which tests the insert-or-update under contention 200 times.
    std::barrier start(kThreads);
    auto saver = [&start] {
        for (int i = 0; i < kAccounts; ++i) {
            serverInfoCell record;
            record.server = "webdav";
            record.username = QStringLiteral("user%1").arg(i);
            record.password = "pw";
            start.arrive_and_wait();
            record.save();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(saver);
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(count("SELECT count(*) FROM server"), kAccounts);
    // Both the row count and the number of distinct (server, username) pairs equal 200, so no
    // account was saved twice.
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT username FROM server GROUP BY server, username)"), kAccounts);
}

// An account is its kind, user name and server URL: the same name on four servers is four
// accounts, each updated and removed alone. A catalog written before (its NULL paths, a name
// stored in the blob as typed) reads as it did.
TEST_F(CatalogTest, TheSameUserOnFourServersIsFourAccountsAndAnOldCatalogStillReads)
{
    const QString old = Paths::catalogFolder() + QStringLiteral("/old.fdd");
    {
        QDir().mkpath(Paths::catalogFolder());
        SqliteConnection file;
        ASSERT_EQ(file.open(old), SQLITE_OK);
        // The tables as the first version made them, and rows as it wrote them.
        for (const char *sql :
             {"CREATE TABLE server (path TEXT, server TEXT, username TEXT, password TEXT, lastuse REAL, lastsync REAL,"
              " autosync INTEGER, type INTEGER)",
              "CREATE TABLE datas (path TEXT, contentlen TEXT, contentpos TEXT, lastuse REAL, server TEXT,"
              " username TEXT, password TEXT, owner TEXT, rank INTEGER, image BLOB, cleared INTEGER, other BLOB)",
              "CREATE TABLE config (key TEXT, value TEXT)"})
            ASSERT_EQ(sqlite3_exec(file.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        // The webdav row has a URL and an enciphered password; the kanbox row has a NULL path and
        // keeps its fields in the marked-up blob.
        SqliteStatement webdav(file.get(), "INSERT INTO server VALUES ('https://a.example/dav/','webdav','alice',?,1,0,0,0)");
        webdav.bind(1, catalog.cipher().encrypt(QStringLiteral("pa")));
        ASSERT_EQ(webdav.step(), SQLITE_DONE);
        SqliteStatement kanbox(file.get(), "INSERT INTO server VALUES (NULL,'kanbox','carol@example.org',"
                                           "'#<USERNAME_START>carol@example.org#<USERNAME_END>#<PASSWORD_START>#<PASSWORD_END>"
                                           "#<REFRESHTOKEN_START>r1#<REFRESHTOKEN_END>',2,0,0,0)");
        ASSERT_EQ(kanbox.step(), SQLITE_DONE);
    }
    fileInfo older;
    ASSERT_TRUE(older.open(QStringLiteral("old.fdd")));
    // Installed as the shared instance, so the saves below go to the old file, as the five rows
    // read back show.
    fileInfo::setInstance(&older);
    QList<std::shared_ptr<serverInfoCell>> list;
    older.serverList(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->username, QStringLiteral("alice"));
    EXPECT_EQ(list[0]->password, QStringLiteral("pa"));
    EXPECT_EQ(list[0]->nameToSend(), QStringLiteral("alice"));
    EXPECT_EQ(list[1]->username, QStringLiteral("carol@example.org"));
    EXPECT_EQ(list[1]->refreshToken, QStringLiteral("r1"));
    list[1]->refreshToken = QStringLiteral("r2");
    list[1]->save(); // the row with no URL is found again, not doubled
    double use = 10;
    for (const char *url : {"https://b.example/dav/", "https://c.example/", "http://d.example:8080/webdav/"}) {
        serverInfoCell record;
        record.lastuse = use++;
        record.server = QStringLiteral("webdav");
        record.username = QStringLiteral("alice");
        record.loginName = QStringLiteral("Alice");
        record.password = QString::fromLatin1(url).section(QLatin1Char('.'), 0, 0);
        record.path = QString::fromLatin1(url);
        record.save();
    }
    older.serverList(list);
    ASSERT_EQ(list.size(), 5);
    QStringList urls;
    for (const auto &record : std::as_const(list))
        if (record->server == QLatin1String("webdav"))
            urls << record->path;
    EXPECT_EQ(urls, (QStringList{"https://a.example/dav/", "https://b.example/dav/", "https://c.example/",
                                 "http://d.example:8080/webdav/"}));
    // The key stays in lower case; the name as typed comes back for the login.
    EXPECT_EQ(list[3]->username, QStringLiteral("alice"));
    EXPECT_EQ(list[3]->nameToSend(), QStringLiteral("Alice"));
    EXPECT_EQ(list[3]->password, QStringLiteral("https://c"));
    EXPECT_EQ(list[1]->refreshToken, QStringLiteral("r2"));
    // list[2] is the b.example account; deleting it leaves the other alice rows, and c.example
    // moves up to index 2.
    list[2]->deleteThis();
    older.serverList(list);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[2]->path, QStringLiteral("https://c.example/"));
    // The fixture's catalog is put back before older goes out of scope.
    fileInfo::setInstance(&catalog);
}
