/*
 * Exercises the catalog's folder-wide operations: re-keying records when a folder is renamed or
 * moved, clearing the records below a folder, and the two locked-folder lookups. Each test fills
 * the process-wide catalog through the fixture's addRecord and reads results back with testFile,
 * which these checks expect to give 1 when the path has a record and 0 when it does not.
 */
#include "CatalogFixture.h"

TEST_F(CatalogTest, RenamingAFolderReKeysOnlyWhatIsBelowIt)
{
    // "/x/ab.txt", "/x/ab/h.txt" and "/y/a/f.txt" share text with "/x/a" but are not below it, so
    // they show the match goes by whole path segments.
    for (const char *p : {"/x/a", "/x/a/f.txt", "/x/a/sub/g.txt", "/x/ab.txt", "/x/ab/h.txt", "/y/a/f.txt"})
        addRecord(p);
    // Cleared first, so the check after it proves that updateSubfolder itself raised the change
    // flag.
    catalog.used = 0;
    catalog.updateSubfolder("/x/a", "/x/b");
    EXPECT_EQ(catalog.used, 1);
    // The folder's own record stays keyed "/x/a"; only the records below it move.
    for (const char *p : {"/x/a", "/x/b/f.txt", "/x/b/sub/g.txt", "/x/ab.txt", "/x/ab/h.txt", "/y/a/f.txt"})
        EXPECT_EQ(catalog.testFile(p), 1) << p;
    for (const char *p : {"/x/a/f.txt", "/x/a/sub/g.txt", "/x/b"})
        EXPECT_EQ(catalog.testFile(p), 0) << p;
}

TEST_F(CatalogTest, ReKeyFoldsDoubledSlashesAndTreatsEmptyAsRoot)
{
    addRecord("/m/n.txt");
    // "/m/" and "/q//" fold to "/m" and "/q", so "/m/n.txt" becomes "/q/n.txt".
    catalog.updateSubfolder("/m/", "/q//");
    EXPECT_EQ(catalog.testFile("/q/n.txt"), 1);
    // An empty old folder acts as the root and matches every path, so "/q/n.txt" gains the "/r"
    // prefix.
    catalog.updateSubfolder("", "/r");
    EXPECT_EQ(catalog.testFile("/r/q/n.txt"), 1);
}

TEST_F(CatalogTest, UpdatePathMovesAFolderRecordAndEverythingBelow)
{
    const QString from = home.documents() + "/old";
    QDir().mkpath(from);
    addRecord(from, "pw");
    addRecord(from + "/in.txt");
    fileInfoCell item;
    item.initWithPath(from);
    ASSERT_EQ(item.type, "folder");
    const QString to = home.documents() + "/new";
    ASSERT_TRUE(QDir().rename(from, to));
    // The target has a doubled and a trailing slash; after folding, fullPath equals to and
    // fullName is "new".
    catalog.updatePath(item, home.documents() + "//new/");
    EXPECT_EQ(item.fullPath, to);
    EXPECT_EQ(item.fullName, "new");
    EXPECT_EQ(catalog.testFile(to), 1);
    EXPECT_EQ(catalog.testFile(to + "/in.txt"), 1);
    EXPECT_EQ(catalog.testFile(from + "/in.txt"), 0);
}

TEST_F(CatalogTest, ClearBelowAFolderCountsWhatItDeleted)
{
    for (const char *p : {"/c", "/c/1", "/c/2/3", "/cd/4"})
        addRecord(p);
    // Two records lie below "/c": "/c/1" and "/c/2/3". The record for "/c" itself and the one for
    // "/cd/4" are kept.
    EXPECT_EQ(catalog.clearBySubfolder("/c"), 2);
    EXPECT_EQ(catalog.testFile("/c"), 1);
    EXPECT_EQ(catalog.testFile("/cd/4"), 1);
    EXPECT_EQ(catalog.clearBySubfolder("/c"), 0);
}

TEST_F(CatalogTest, LockedSubfolderMustBeAFolderOnDisk)
{
    const QString top = home.documents() + "/top";
    QDir().mkpath(top + "/locked");
    makeFile("Documents/top/file.txt");
    addRecord(top + "/file.txt", "pw"); // a file opened from a locked folder
    // The only password record is for a file, and only folders on disk count, so the result is 0.
    EXPECT_EQ(catalog.testSubfolderPassword(top), 0);
    addRecord(top + "/locked", "pw");
    EXPECT_EQ(catalog.testSubfolderPassword(top), 1);
    EXPECT_EQ(catalog.testSubfolderPassword(top + "/locked"), 0); // the folder itself is not below
}

TEST_F(CatalogTest, LockedAncestorIsFoundButNotThePathItself)
{
    const QString locked = home.documents() + "/vault";
    addRecord(locked, "pw");
    EXPECT_EQ(catalog.testFileInLockedFolder(locked + "/deep/er/file.txt"), 1);
    EXPECT_EQ(catalog.testFileInLockedFolder(locked), 0);
    EXPECT_EQ(catalog.testFileInLockedFolder(home.documents() + "/open/file.txt"), 0);
    // An empty path has no ancestors, so it reports 0.
    EXPECT_EQ(catalog.testFileInLockedFolder(""), 0);
    // Ancestors at or above the home folder are never asked.
    addRecord(home.path(), "pw");
    EXPECT_EQ(catalog.testFileInLockedFolder(home.path() + "/x.txt"), 0);
}
