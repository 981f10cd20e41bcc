/*
 * Checks how the catalog stores single records: insert-only add, update-only save, the combined
 * savePos, enciphered credentials, JPEG thumbnails, deletion, the used change flag and safety
 * under threads. Results are read either through the catalog's own load methods or straight from
 * the datas table over the fixture's raw connection, so a test can tell what the catalog returns
 * apart from what it actually wrote.
 */
#include "CatalogFixture.h"

#include <thread>
#include <vector>

// add inserts only when the path has no record yet: the second add, with contentPos "99", is
// ignored and the stored value stays "12".
TEST_F(CatalogTest, AddTwiceKeepsTheFirstRecord)
{
    fileInfoCell item;
    item.fullPath = "/d/a.txt";
    item.contentPos = "12";
    catalog.add(item);
    item.contentPos = "99";
    catalog.add(item);
    EXPECT_EQ(count("SELECT count(*) FROM datas WHERE path=?", "/d/a.txt"), 1);
    EXPECT_EQ(column("SELECT contentpos FROM datas WHERE path=?", "/d/a.txt"), "12");
    // A freshly added row has no thumbnail and its cleared flag is 0.
    EXPECT_EQ(count("SELECT count(*) FROM datas WHERE path=? AND image IS NULL AND cleared=0", "/d/a.txt"), 1);
}

// used is the catalog's change flag; it is reset to 0 before each add to see whether that add
// changed it.
TEST_F(CatalogTest, AddSetsTheChangeFlagOnlyWhenItAddsARecord)
{
    fileInfoCell item;
    item.fullPath = "/d/a.txt";
    catalog.used = 0;
    catalog.add(item);
    EXPECT_EQ(catalog.used, 1);

    catalog.used = 0;
    catalog.add(item); // the path has its record already
    EXPECT_EQ(catalog.used, 0);
    EXPECT_EQ(count("SELECT count(*) FROM datas WHERE path=?", "/d/a.txt"), 1);

    item.fullPath = "/d/b.txt";
    catalog.add(item);
    EXPECT_EQ(catalog.used, 1);
}

// save updates an existing row but never inserts one, so the table stays empty.
TEST_F(CatalogTest, SaveWithoutRecordAddsNothing)
{
    fileInfoCell item;
    item.fullPath = "/d/none.txt";
    catalog.save(item);
    EXPECT_EQ(count("SELECT count(*) FROM datas"), 0);
}

TEST_F(CatalogTest, CredentialsAreStoredEncipheredAndLoadBack)
{
    fileInfoCell item;
    item.fullPath = "/d/locked";
    item.username = "alice";
    item.password = "s3cret!";
    item.contentLen = "100";
    item.lastUse = 1234.5;
    catalog.add(item);
    const QString stored = column("SELECT password FROM datas WHERE path=?", "/d/locked");
    EXPECT_NE(stored, "s3cret!");
    // The stored text differs from "s3cret!" but still ends in '!', so the cipher changes only
    // characters in its alphabet and passes the rest through.
    EXPECT_TRUE(stored.endsWith('!')); // characters outside the alphabet stay
    EXPECT_NE(column("SELECT username FROM datas WHERE path=?", "/d/locked"), "alice");

    fileInfoCell back;
    back.fullPath = "/d/locked";
    catalog.load(back);
    EXPECT_EQ(back.username, "alice");
    EXPECT_EQ(back.password, "s3cret!");
    EXPECT_EQ(back.contentLen, "100");
    EXPECT_DOUBLE_EQ(back.lastUse, 1234.5);

    fileInfoCell missing;
    missing.fullPath = "/d/other";
    missing.contentPos = "keep";
    // load on a path with no record leaves the item's fields untouched, so "keep" survives.
    catalog.load(missing);
    EXPECT_EQ(missing.contentPos, "keep");
}

TEST_F(CatalogTest, SavePosAddsTheRecordWhenMissing)
{
    fileInfoCell item;
    item.fullPath = "/d/movie.mp4";
    item.contentPos = "61.500000";
    item.contentLen = "120.000000";
    // The first savePos inserts the row because none exists; the second one updates that same row,
    // which leaves one row in the table.
    catalog.savePos(item);
    fileInfoCell back;
    back.fullPath = "/d/movie.mp4";
    catalog.loadPos(back);
    EXPECT_EQ(back.contentPos, "61.500000");
    item.contentPos = "70.000000";
    catalog.savePos(item);
    catalog.loadPos(back);
    EXPECT_EQ(back.contentPos, "70.000000");
    EXPECT_EQ(count("SELECT count(*) FROM datas"), 1);
}

TEST_F(CatalogTest, ThumbnailIsStoredAsJpegAndBadDataReadsAsNone)
{
    fileInfoCell item;
    item.fullPath = "/d/p.png";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    catalog.saveIco(item, image);
    const QImage back = catalog.loadImage("/d/p.png");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(40, 30));
    // FFD8 is the JPEG start-of-image marker, so the thumbnail is stored re-encoded as JPEG, not
    // as the PNG suggested by the path.
    EXPECT_TRUE(column("SELECT hex(substr(image,1,2)) FROM datas WHERE path=?", "/d/p.png") == "FFD8");

    SqliteStatement junk(raw.get(), "UPDATE datas SET image=x'00112233' WHERE path='/d/p.png'");
    junk.step();
    // A blob that cannot be decoded reads back as a null image, as does a path with no record.
    EXPECT_TRUE(catalog.loadImage("/d/p.png").isNull());
    EXPECT_TRUE(catalog.loadImage("/d/none").isNull());
}

TEST_F(CatalogTest, DeleteSetsTheChangeFlag)
{
    addRecord("/d/a");
    catalog.used = 0;
    catalog.deleteByPath("/d/a");
    EXPECT_EQ(catalog.used, 1);
    EXPECT_EQ(catalog.testFile("/d/a"), 0);
}

// Eight threads each add the same 50 paths; 400 calls must leave exactly one row per path, so the
// existence check and the insert in add do not race.
TEST_F(CatalogTest, ConcurrentAddsOfOnePathLeaveOneRow)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i)
                addRecord(QString("/d/f%1").arg(i));
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(count("SELECT count(*) FROM datas"), 50);
    EXPECT_EQ(count("SELECT count(DISTINCT path) FROM datas"), 50);
}

TEST_F(CatalogTest, ImageBusyFlagIsHeldByOneThreadAtATime)
{
    // inside counts the threads holding the lock at that moment; any entry that finds it non-zero
    // counts as an overlap.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                CatalogImageLock lock(&catalog);
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                inside.fetch_sub(1);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    // Once every scoped lock has been released, the busy flag use_t reads false again.
    EXPECT_FALSE(catalog.use_t);
}
