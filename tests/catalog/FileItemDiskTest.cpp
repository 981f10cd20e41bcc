/*
 * Checks fileInfoCell's disk operations (rename, move, copy and delete) and how each one keeps the
 * process-wide catalog's records in step, plus the one-time import of a folder's legacy
 * "config.inf" settings. moveTo returns true even when it refuses or fails, so those tests look at
 * the disk, fullPath and the records instead; copyTo does return false. The cross-file-system
 * tests need "/dev/shm" on a different device from the temporary home. The last test runs with no
 * catalog set and shows that the item still works on disk.
 */
#include "CatalogFixture.h"

#include "platform/Images.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // "<missing>" differs from any content the tests write, including an empty file, so a missing
    // file never passes a content check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names in a folder, hidden ones included: a failed copy must not leave even a hidden part.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

dev_t deviceOf(const QString &path)
{
    struct stat st {};
    // A failed stat gives dev_t(-1); if both stats fail, the two values are equal and the "two
    // file systems" assertion stops the test.
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

using FileItemDiskTest = CatalogTest;

TEST_F(FileItemDiskTest, MovingAFolderReKeysItAndEverythingBelow)
{
    const QString from = home.documents() + "/a";
    const QString file = makeFile("Documents/a/f.txt", "text");
    // "ab.txt" shares its first letter with "a", so it shows that the re-keying stays inside "a/".
    makeFile("Documents/ab.txt");
    addRecord(from, "pw");
    addRecord(file);
    addRecord(home.documents() + "/ab.txt");

    fileInfoCell item;
    item.initWithPath(from);
    // renameTo takes a bare name and keeps the folder in its current parent, here Documents.
    EXPECT_TRUE(item.renameTo("b"));
    const QString to = home.documents() + "/b";
    EXPECT_EQ(item.fullPath, to);
    EXPECT_EQ(item.fullName, "b");
    EXPECT_EQ(readAll(to + "/f.txt"), "text");
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(catalog.testFile(to), 1);
    EXPECT_EQ(catalog.testFile(to + "/f.txt"), 1);
    EXPECT_EQ(catalog.testFile(file), 0);
    EXPECT_EQ(catalog.testFile(home.documents() + "/ab.txt"), 1);

    // A target written as a folder address keys the records the same way.
    EXPECT_TRUE(item.moveTo(home.documents() + "//c/"));
    // "//c/" is folded, so fullPath ends in "/c" with no doubled or trailing slash.
    EXPECT_EQ(item.fullPath, home.documents() + "/c");
    EXPECT_EQ(catalog.testFile(home.documents() + "/c"), 1);
    EXPECT_EQ(catalog.testFile(home.documents() + "/c/f.txt"), 1);
}

TEST_F(FileItemDiskTest, MovingAFileUpdatesItsFields)
{
    const QString file = makeFile("Documents/pic.txt", "x");
    QDir().mkpath(home.documents() + "/sub");
    addRecord(file);
    fileInfoCell item;
    item.initWithPath(file);
    // The new name alone decides the kind: the content is the text "x", but the ".png" extension
    // makes the type "image" and the miniType "image/png".
    EXPECT_TRUE(item.moveTo(home.documents() + "/sub/pic.png"));
    EXPECT_EQ(item.fullPath, home.documents() + "/sub/pic.png");
    // folder holds the name of the parent folder, not its full path.
    EXPECT_EQ(item.folder, "sub");
    EXPECT_EQ(item.type, "image");
    EXPECT_EQ(item.miniType, "image/png");
    EXPECT_EQ(catalog.testFile(home.documents() + "/sub/pic.png"), 1);
}

TEST_F(FileItemDiskTest, FailedMoveReportsSuccessAndChangesNothing)
{
    const QString file = makeFile("Documents/keep.txt", "mine");
    const QString other = makeFile("Documents/other.txt", "theirs");
    addRecord(file);
    addRecord(other);
    fileInfoCell item;
    item.initWithPath(file);

    // Onto an existing file: never replaced.
    EXPECT_TRUE(item.moveTo(other));
    // The target's content is untouched and so is the source, so nothing was replaced or moved.
    EXPECT_EQ(readAll(other), "theirs");
    EXPECT_EQ(readAll(file), "mine");
    EXPECT_EQ(item.fullPath, file);
    EXPECT_EQ(catalog.testFile(file), 1);

    // Into a folder that does not exist.
    EXPECT_TRUE(item.moveTo(home.documents() + "/none/keep.txt"));
    EXPECT_EQ(item.fullPath, file);
    EXPECT_EQ(catalog.testFile(file), 1);
    EXPECT_EQ(catalog.testFile(home.documents() + "/none/keep.txt"), 0);
}

TEST_F(FileItemDiskTest, FolderCannotMoveIntoItself)
{
    QDir().mkpath(home.documents() + "/box/inner");
    addRecord(home.documents() + "/box");
    fileInfoCell item;
    item.initWithPath(home.documents() + "/box");
    // The target lies inside the folder being moved; the move is refused and the disk, fullPath
    // and record are unchanged.
    EXPECT_TRUE(item.moveTo(home.documents() + "/box/inner/box"));
    EXPECT_TRUE(QFileInfo(home.documents() + "/box/inner").isDir());
    EXPECT_EQ(item.fullPath, home.documents() + "/box");
    EXPECT_EQ(catalog.testFile(home.documents() + "/box"), 1);
}

TEST_F(FileItemDiskTest, MoveAcrossFileSystemsCopiesThenDeletes)
{
    QTemporaryDir other("/dev/shm/marlow-item-XXXXXX");
    ASSERT_TRUE(other.isValid());
    ASSERT_NE(deviceOf(other.path()), deviceOf(home.documents())) << "needs two file systems";

    const QString file = makeFile("Documents/movie.txt", QByteArray(300000, 'm'));
    const QString folder = home.documents() + "/trip";
    makeFile("Documents/trip/day1/a.txt", "a");
    makeFile("Documents/trip/b.txt", "b");
    // The link is relative, so after the move it should resolve next to the moved b.txt, not back
    // in the old folder.
    ASSERT_EQ(symlink("b.txt", QFile::encodeName(folder + "/link").constData()), 0);
    {
        QFile b(folder + "/b.txt");
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        // The time is set while the file can still be opened for writing; it is made read-only
        // only after that.
        ASSERT_TRUE(b.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    }
    QFile::setPermissions(folder + "/b.txt", QFileDevice::ReadOwner);
    const QFileInfo before(folder + "/b.txt");
    const auto permissionsBefore = before.permissions();
    const qint64 modifiedBefore = before.lastModified().toSecsSinceEpoch();
    addRecord(file);
    addRecord(folder, "pw");
    addRecord(folder + "/day1/a.txt");

    fileInfoCell fileItem;
    fileItem.initWithPath(file);
    EXPECT_TRUE(fileItem.moveTo(other.path() + "/movie.txt"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAll(other.path() + "/movie.txt"), QByteArray(300000, 'm'));
    EXPECT_EQ(fileItem.fullPath, other.path() + "/movie.txt");
    EXPECT_EQ(catalog.testFile(other.path() + "/movie.txt"), 1);

    fileInfoCell folderItem;
    folderItem.initWithPath(folder);
    EXPECT_TRUE(folderItem.moveTo(other.path() + "/trip"));
    const QString moved = other.path() + "/trip";
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readAll(moved + "/day1/a.txt"), "a");
    EXPECT_EQ(readAll(moved + "/b.txt"), "b");
    EXPECT_EQ(QFileInfo(moved + "/link").symLinkTarget(), moved + "/b.txt");
    EXPECT_EQ(QFileInfo(moved + "/b.txt").permissions(), permissionsBefore);
    // Confirms the time was really set, so the next check compares against a known value.
    EXPECT_EQ(modifiedBefore, 1000000000);
    EXPECT_EQ(QFileInfo(moved + "/b.txt").lastModified().toSecsSinceEpoch(), modifiedBefore);
    EXPECT_EQ(catalog.testFile(moved), 1);
    EXPECT_EQ(catalog.testFile(moved + "/day1/a.txt"), 1);
    EXPECT_EQ(catalog.testFile(folder + "/day1/a.txt"), 0);
    // Only the two moved names are present, so no temporary or half-copied entries remain, hidden
    // ones included.
    EXPECT_EQ(entries(other.path()), QStringList({"movie.txt", "trip"}));
}

TEST_F(FileItemDiskTest, FailedCopyAcrossFileSystemsLeavesNothingBehind)
{
    QTemporaryDir other("/dev/shm/marlow-item-XXXXXX");
    ASSERT_TRUE(other.isValid());
    ASSERT_NE(deviceOf(other.path()), deviceOf(home.documents())) << "needs two file systems";

    // A pipe cannot be copied, so the copy fails half way through the folder.
    const QString folder = home.documents() + "/odd";
    makeFile("Documents/odd/a.txt", "a");
    makeFile("Documents/odd/z.txt", "z");
    // A named pipe is among the entries to copy, and its copy fails partway through the folder.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    addRecord(folder);

    fileInfoCell item;
    item.initWithPath(folder);
    // The move reports true, but the checks that follow show it was rolled back: the target holds
    // nothing and the source and its record are unchanged.
    EXPECT_TRUE(item.moveTo(other.path() + "/odd"));
    EXPECT_TRUE(entries(other.path()).isEmpty()) << entries(other.path()).join(",").toStdString();
    EXPECT_EQ(readAll(folder + "/a.txt"), "a");
    EXPECT_EQ(readAll(folder + "/z.txt"), "z");
    EXPECT_EQ(item.fullPath, folder);
    EXPECT_EQ(catalog.testFile(folder), 1);
}

TEST_F(FileItemDiskTest, CopyFileAndFolder)
{
    const QString file = makeFile("Documents/a.txt", "alpha");
    makeFile("Documents/dir/x/y.txt", "y");
    fileInfoCell fileItem;
    fileItem.initWithPath(file);
    EXPECT_TRUE(fileItem.copyTo(home.documents() + "/a copy.txt"));
    EXPECT_EQ(readAll(home.documents() + "/a copy.txt"), "alpha");
    EXPECT_EQ(readAll(file), "alpha");
    // A copy leaves the item pointing at the original path.
    EXPECT_EQ(fileItem.fullPath, file);

    fileInfoCell folderItem;
    folderItem.initWithPath(home.documents() + "/dir");
    // A trailing slash on the target still gives a folder named "dir2", with the whole tree copied
    // inside it.
    EXPECT_TRUE(folderItem.copyTo(home.documents() + "/dir2/"));
    EXPECT_EQ(readAll(home.documents() + "/dir2/x/y.txt"), "y");
    EXPECT_EQ(readAll(home.documents() + "/dir/x/y.txt"), "y");
}

TEST_F(FileItemDiskTest, CopyRefusesWhatWouldReplaceOrRecurse)
{
    const QString file = makeFile("Documents/a.txt", "alpha");
    const QString taken = makeFile("Documents/b.txt", "beta");
    makeFile("Documents/dir/y.txt", "y");
    fileInfoCell fileItem;
    fileItem.initWithPath(file);
    // copyTo refuses an existing target and leaves its content as it was.
    EXPECT_FALSE(fileItem.copyTo(taken));
    EXPECT_EQ(readAll(taken), "beta");
    // copyTo also refuses a target whose parent folder does not exist.
    EXPECT_FALSE(fileItem.copyTo(home.documents() + "/missing/a.txt"));

    fileInfoCell folderItem;
    folderItem.initWithPath(home.documents() + "/dir");
    // A folder cannot be copied into itself; nothing is created inside it.
    EXPECT_FALSE(folderItem.copyTo(home.documents() + "/dir/inside"));
    EXPECT_EQ(entries(home.documents() + "/dir"), QStringList({"y.txt"}));

    fileInfoCell missing;
    missing.initWithPath(home.documents() + "/nothing");
    // A source that does not exist on disk cannot be copied.
    EXPECT_FALSE(missing.copyTo(home.documents() + "/nothing2"));
}

TEST_F(FileItemDiskTest, FailedCopyLeavesNoPartialTarget)
{
    const QString folder = home.documents() + "/odd";
    makeFile("Documents/odd/a.txt", "a");
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    fileInfoCell item;
    item.initWithPath(folder);
    const QStringList before = entries(home.documents());
    // The same-device copy fails on the pipe, and the Documents listing matches the one taken
    // before, so no partial "odd2" is left.
    EXPECT_FALSE(item.copyTo(home.documents() + "/odd2"));
    EXPECT_EQ(entries(home.documents()), before);
}

TEST_F(FileItemDiskTest, DeleteRemovesDiskAndRecords)
{
    const QString folder = home.documents() + "/del";
    makeFile("Documents/del/a.txt");
    makeFile("Documents/del/sub/b.txt");
    makeFile("Documents/delta.txt");
    // "delta.txt" shares the "del" prefix with the folder but is not below it, so its record must
    // survive.
    for (const QString &p : {folder, folder + "/a.txt", folder + "/sub/b.txt", home.documents() + "/delta.txt"})
        addRecord(p);
    fileInfoCell item;
    item.initWithPath(folder);
    // deleteThis removes the folder tree on disk and the records of the folder and everything
    // below it.
    item.deleteThis();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(catalog.testFile(folder), 0);
    EXPECT_EQ(catalog.testFile(folder + "/a.txt"), 0);
    EXPECT_EQ(catalog.testFile(folder + "/sub/b.txt"), 0);
    EXPECT_EQ(catalog.testFile(home.documents() + "/delta.txt"), 1);
}

TEST_F(FileItemDiskTest, DeleteDropsTheRecordEvenWhenNothingIsOnDisk)
{
    const QString gone = home.documents() + "/gone.txt";
    addRecord(gone);
    fileInfoCell item;
    // The file was never written, so only the record exists, and deleteThis still drops it.
    item.initWithPath(gone);
    item.deleteThis();
    EXPECT_EQ(catalog.testFile(gone), 0);
}

TEST_F(FileItemDiskTest, DeletingALinkLeavesItsTarget)
{
    const QString target = home.path() + "/outside";
    makeFile("outside/precious.txt", "keep");
    const QString link = home.documents() + "/link";
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    fileInfoCell item;
    item.initWithPath(link);
    // The type follows the link to its target, so a link to a folder is typed "folder".
    ASSERT_EQ(item.type, "folder");
    item.deleteThis();
    // isSymLink is used because exists() follows the link; the link itself is gone while its
    // target's content survives.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target + "/precious.txt"), "keep");
}

TEST_F(FileItemDiskTest, LockedSubfolderOnlyForFolders)
{
    QDir().mkpath(home.documents() + "/top/locked");
    const QString file = makeFile("Documents/top.txt");
    addRecord(home.documents() + "/top/locked", "pw");
    fileInfoCell top;
    top.initWithPath(home.documents() + "/top");
    // A top folder with a password-protected folder below it reports 1.
    EXPECT_EQ(top.haveLockedSubfolder(), 1);
    fileInfoCell locked;
    locked.initWithPath(home.documents() + "/top/locked");
    // The locked folder has nothing locked below it, and the folder itself does not count.
    EXPECT_EQ(locked.haveLockedSubfolder(), 0);
    fileInfoCell plain;
    plain.initWithPath(file);
    // A file never reports a locked subfolder.
    EXPECT_EQ(plain.haveLockedSubfolder(), 0);
}

TEST_F(FileItemDiskTest, ForwardingReachesTheCatalogRecord)
{
    const QString file = makeFile("Documents/book.txt", "words");
    fileInfoCell item;
    item.initWithPath(file);
    item.contentLen = "500";
    item.contentPos = "42";
    // No record exists for the file yet, so savePos adds one that holds contentPos and contentLen.
    item.savePos();
    EXPECT_EQ(column("SELECT contentpos FROM datas WHERE path=?", file), "42");

    fileInfoCell again;
    again.initWithPath(file);
    again.loadPos();
    EXPECT_EQ(again.contentPos, "42");
    // used stores the password and a use time; a lastUse above 10 shows a real clock time was
    // written, and contentLen "500" shows the earlier fields were kept.
    again.used("secret");
    fileInfoCell loaded;
    loaded.initWithPath(file);
    loaded.load();
    EXPECT_EQ(loaded.password, "secret");
    EXPECT_GT(loaded.lastUse, 10);
    EXPECT_EQ(loaded.contentLen, "500");

    loaded.password = "other";
    // save overwrites the existing record's password, and a fresh load reads the new one back.
    loaded.save();
    fileInfoCell reread;
    reread.initWithPath(file);
    reread.load();
    EXPECT_EQ(reread.password, "other");
}

TEST_F(FileItemDiskTest, LegacyFolderSettingsMoveIntoTheCatalog)
{
    const QString folder = home.documents() + "/old";
    QDir().mkpath(folder);
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf",
                                              {{"password", "1234"}, {"ico", "folderLock.png"}}));
    fileInfoCell item;
    item.initWithPath(folder);
    // The legacy file's password is taken into the item, and the file is then removed from the
    // folder.
    EXPECT_EQ(item.password, "1234");
    EXPECT_FALSE(QFileInfo::exists(folder + "/config.inf"));

    // The next opening finds the password in the folder's record, and its icon.
    fileInfoCell next;
    next.initWithPath(folder);
    next.load();
    EXPECT_EQ(next.password, "1234");
    // The icon named in the legacy file is stored as the folder's thumbnail in the catalog.
    EXPECT_FALSE(catalog.loadImage(folder).isNull());
    // The imported password makes the folder a locked ancestor of anything inside it.
    EXPECT_EQ(catalog.testFileInLockedFolder(folder + "/inner.txt"), 1);
}

TEST_F(FileItemDiskTest, LegacyFolderIconFallsBackToTheFolderIcon)
{
    const QString folder = home.documents() + "/plainold";
    QDir().mkpath(folder);
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf", {{"ico", "no-such-icon.png"}}));
    fileInfoCell item;
    item.initWithPath(folder);
    EXPECT_FALSE(QFileInfo::exists(folder + "/config.inf"));
    EXPECT_EQ(item.password, "");
    const QImage stored = catalog.loadImage(folder);
    // The expected icon goes through the same JPEG round trip as stored thumbnails, so the pixels
    // compare after the same lossy encoding.
    const QImage folderIcon = Images::fromData(Images::jpegData(Images::resourceImage("folder.png")));
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), folderIcon.size());
    EXPECT_EQ(stored.pixelColor(45, 45), folderIcon.pixelColor(45, 45));
}

TEST_F(FileItemDiskTest, BrokenLegacySettingsStayInPlace)
{
    const QString folder = home.documents() + "/broken";
    makeFile("Documents/broken/config.inf", "not a property list");
    fileInfoCell item;
    item.initWithPath(folder);
    // A file that cannot be read as a property list is kept, and no record is created for the
    // folder.
    EXPECT_TRUE(QFileInfo::exists(folder + "/config.inf"));
    EXPECT_EQ(catalog.testFile(folder), 0);
}

using FileItemWithoutCatalogTest = TempHomeTest;

TEST_F(FileItemWithoutCatalogTest, WorksOnDiskAndKeepsLegacyPasswordFile)
{
    // No catalog has been published for this test, so every call that forwards to the catalog has
    // no record to reach.
    ASSERT_EQ(fileInfo::instance(), nullptr);
    const QString file = home.writeFile("Documents/a.txt", "a");
    fileInfoCell item;
    item.initWithPath(file);
    item.save();
    item.savePos();
    // With no catalog, save, savePos and used do nothing and do not get in the way of the move
    // that follows.
    item.used("");
    EXPECT_TRUE(item.moveTo(home.documents() + "/b.txt"));
    EXPECT_EQ(item.fullPath, home.documents() + "/b.txt");
    EXPECT_EQ(item.fullName, "b.txt");
    EXPECT_TRUE(QFileInfo::exists(home.documents() + "/b.txt"));

    // With nowhere to keep the password, the old settings file is the only copy of it.
    const QString folder = home.documents() + "/old";
    QDir().mkpath(folder);
    ASSERT_TRUE(PropertyList::writeDictionary(folder + "/config.inf", {{"password", "1234"}}));
    fileInfoCell folderItem;
    folderItem.initWithPath(folder);
    EXPECT_TRUE(QFileInfo::exists(folder + "/config.inf"));
    // With no catalog there are no records to search, so the lookup gives 0.
    EXPECT_EQ(folderItem.haveLockedSubfolder(), 0);
}
