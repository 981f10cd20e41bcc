/*
 * Checks the catalog's key/value settings in the config table, and how open behaves when a shipped
 * database is present, missing, or replaced by something that is not a database file.
 */
#include "CatalogFixture.h"

TEST_F(CatalogTest, UnsetKeyReadsAsEmptyNeverNull)
{
    // An unset key gives an empty but non-null string, so callers can compare it with "" without a
    // null check.
    const QString v = catalog.getValue("never-set");
    EXPECT_TRUE(v.isEmpty());
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(catalog.testKey("never-set"), 0);
}

TEST_F(CatalogTest, SetKeyKeepsOneRowPerKey)
{
    // A second setKey for the same key replaces the value instead of adding a row.
    catalog.setKey("wifistatus", "on");
    catalog.setKey("wifistatus", "off");
    EXPECT_EQ(count("SELECT count(*) FROM config WHERE key=?", "wifistatus"), 1);
    EXPECT_EQ(catalog.getValue("wifistatus"), "off");
    EXPECT_EQ(catalog.testKey("wifistatus"), 1);
}

TEST_F(CatalogTest, ValuesAreBoundNotSplicedIntoSql)
{
    // Quotes and SQL in keys and values are plain text to the catalog.
    const QString key = R"(a"b' OR 1=1 --)";
    catalog.setKey(key, R"(v"; DROP TABLE config; --)");
    EXPECT_EQ(catalog.getValue(key), R"(v"; DROP TABLE config; --)");
    // A key built to look like an injected condition matches no row and reads as "".
    EXPECT_EQ(catalog.getValue(R"(a" OR "1"="1)"), "");
    // One row remains after the DROP-like value, so that text was stored as data and never run as
    // SQL.
    EXPECT_EQ(count("SELECT count(*) FROM config"), 1);
}

TEST_F(CatalogTest, CatalogIsCopiedFromTheShippedDatabase)
{
    EXPECT_TRUE(QFile::exists(home.documents() + "/[QZRV]db/fileInfo.fdd"));
    // The shipped database brings three tables, including datas and config.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='table'"), 3);
}

TEST(CatalogOpen, TablesAreMadeWhenNoDatabaseShips)
{
    TempHome home;
    QTemporaryDir emptyResources;
    const QByteArray built = qgetenv("MARLOW_RESOURCES");
    // With the resource folder pointing at an empty directory, there is no database to copy, so
    // open has to create the tables itself.
    qputenv("MARLOW_RESOURCES", QFile::encodeName(emptyResources.path()));
    {
        fileInfo catalog;
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        catalog.setKey("runcount", "3");
        EXPECT_EQ(catalog.getValue("runcount"), "3");
    }
    qputenv("MARLOW_RESOURCES", built);
}

TEST(CatalogOpen, OpenFailsWhenTheFileCannotBeOpened)
{
    TempHome home;
    // A folder where the database file should be cannot be opened as a database.
    QDir().mkpath(home.documents() + "/[QZRV]db/fileInfo.fdd");
    fileInfo catalog;
    EXPECT_FALSE(catalog.open("fileInfo.fdd"));
    // After a failed open, getValue still answers "" instead of failing.
    EXPECT_EQ(catalog.getValue("x"), "");
}
