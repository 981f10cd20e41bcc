// The catalog's lock and the thumbnail flag are always taken in one order, and the legacy
// "config.inf" import decides a folder's password.
#include "CatalogFixture.h"

#include "platform/PropertyList.h"

#include <QDir>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {
constexpr auto kDeadline = std::chrono::seconds(10);
}

using CatalogLockOrderTest = CatalogTest;

// One thread marks a folder used that has a "config.inf" and no record yet (its import stores
// an icon under the thumbnail flag); the other holds the thumbnail flag and then writes a
// thumbnail (which takes the catalog's lock). Taken in opposite orders, the two wait forever.
TEST_F(CatalogLockOrderTest, MarkingALegacyFolderUsedWhileAThumbnailIsWrittenFinishes)
{
    const QString folder = home.documents() + "/old";
    QDir().mkpath(folder);
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf", {{"password", "1234"}}));
    const QString picture = makeFile("Documents/a.jpg");

    catalog.lockImage(); // the thumbnail writer's first step
    auto marking = std::async(std::launch::async, [&] { catalog.used_password(folder, ""); });
    // Let the marking thread reach the catalog first, as it did when the two met.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto writing = std::async(std::launch::async, [&] {
        fileInfoCell item;
        item.fullPath = picture;
        catalog.saveIco(item, QImage(8, 8, QImage::Format_RGB32));
        catalog.unlockImage();
    });
    const bool finished = writing.wait_for(kDeadline) == std::future_status::ready
                          && marking.wait_for(kDeadline) == std::future_status::ready;
    if (!finished) {
        // The two threads cannot be joined: report and leave at once.
        std::fprintf(stderr, "deadlock between the catalog lock and the thumbnail flag\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    EXPECT_EQ(catalog.testFile(folder), 1);
    EXPECT_EQ(catalog.testFile(picture), 1);
    EXPECT_FALSE(catalog.loadImage(picture).isNull());
}

TEST_F(CatalogLockOrderTest, AConfigInfWithoutPasswordUnlocksAFolderThatHadOne)
{
    const QString folder = home.documents() + "/was-locked";
    QDir().mkpath(folder);
    addRecord(folder, "old-secret");
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf", {{"ico", "folder.png"}}));
    fileInfoCell item;
    item.initWithPath(folder);
    EXPECT_EQ(item.password, "") << "the file has no password entry";
    fileInfoCell reread;
    reread.fullPath = folder;
    reread.load();
    EXPECT_EQ(reread.password, "");
    EXPECT_EQ(catalog.testFileInLockedFolder(folder + "/inner.txt"), 0);
}

TEST_F(CatalogLockOrderTest, AConfigInfPasswordReplacesTheRecordsOne)
{
    const QString folder = home.documents() + "/relocked";
    QDir().mkpath(folder);
    addRecord(folder, "old-secret");
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf", {{"password", "New"}}));
    fileInfoCell item;
    item.initWithPath(folder);
    EXPECT_EQ(item.password, "New");
    fileInfoCell reread;
    reread.fullPath = folder;
    reread.load();
    EXPECT_EQ(reread.password, "New");
}
