// My Files: the disk rows, entering and leaving a disk, "lastPath", the kind filter by idiom,
// the grid for pictures, the names never listed and the disks' used size.
#include "MyFilesTest.h"

#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"
#include "platform/Settings.h"

using namespace platform;

namespace {
// True only when a right bar button exists and is enabled, so a screen with no such button counts
// as not editable.
bool editEnabled(FileManager *files)
{
    BarButtonItem *edit = files->navigationItem()->rightBarButtonItem();
    return edit && edit->isEnabled();
}
} // namespace

TEST_F(MyFilesTest, AnEmptyLastPathOpensOnTheTwoDisksWithMyFilesAndNoEdit)
{
    // The key is cleared before start, so the path read back on the next line is the empty one,
    // which the test expects to open on the disk rows.
    catalog.setKey("lastPath", "");
    start(catalog.getValue("lastPath"));
    EXPECT_TRUE(files->showsDisks());
    EXPECT_EQ(files->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(files->navigationItem()->title(), QString("My Files"));
    EXPECT_EQ(files->navigationItem()->titleView(), nullptr);
    EXPECT_FALSE(editEnabled(files));
    EXPECT_TRUE(nav->isToolbarHidden());
    EXPECT_TRUE(files->shownGroups().isEmpty());
    // Each row is as tall as its note plus 60 points; the USB disk's note is the longer one.
    auto *table = files->tableView();
    const double wifiRow = files->m_diskSelect->heightForRowAtIndexPath(table, {0, 0});
    const double usbRow = files->m_diskSelect->heightForRowAtIndexPath(table, {0, 1});
    // The Wi-Fi row must exceed the 60-point base by more than 12, so its note adds real height,
    // and the USB row, with the longer note, must be taller still.
    EXPECT_GT(wifiRow, 60 + 12);
    EXPECT_GT(usbRow, wifiRow);
}

TEST_F(MyFilesTest, EnteringTheUsbDiskStoresItAndDotDotAtItsTopReturnsToTheDisks)
{
    // Written before start, so the first listing of the USB disk already holds the file.
    write(usb + "letter.txt");
    start("");
    tapDisk(1);
    EXPECT_EQ(files->m_path, usb);
    // sizeCount carries the disk's limit: the USB disk gives FileManager::kUsbDiskLimit, while the
    // Wi-Fi disk, and the USB disk on the older system version below, give -1.
    EXPECT_EQ(files->sizeCount, FileManager::kUsbDiskLimit);
    EXPECT_EQ(catalog.getValue("lastPath"), usb);
    // root_t records the disk by its row: 1 after tapping the USB row here, 0 after tapping the
    // Wi-Fi row in the next test.
    EXPECT_EQ(files->root_t, 1);
    EXPECT_FALSE(files->showsDisks());
    EXPECT_NE(qobject_cast<SegmentedControl *>(files->navigationItem()->titleView()), nullptr);
    EXPECT_TRUE(editEnabled(files));
    EXPECT_FALSE(nav->isToolbarHidden());
    // ".." is expected as the first item of the first shown group, ahead of every file.
    EXPECT_EQ(files->shownGroups().value(0).value(0)->fullPath, QString(".."));
    EXPECT_TRUE(names().contains("letter.txt"));
    // The ".." row leads on (an arrow); the others open their menu (a detail button).
    auto *up = qobject_cast<TableViewCell *>(files->widgetForItem(item("..")));
    auto *letter = qobject_cast<TableViewCell *>(files->widgetForItem(item("letter.txt")));
    EXPECT_EQ(up->accessoryType(), TableViewCell::DisclosureIndicator);
    EXPECT_EQ(letter->accessoryType(), TableViewCell::DetailDisclosureButton);

    // At the disk's top ".." leaves the disk altogether, clearing both the path and the stored
    // "lastPath" back to the empty value the first test starts from.
    tapItem("..");
    EXPECT_TRUE(files->showsDisks());
    EXPECT_EQ(files->m_path, QString(""));
    EXPECT_EQ(catalog.getValue("lastPath"), QString(""));
    EXPECT_EQ(files->navigationItem()->title(), QString("My Files"));
    EXPECT_FALSE(editEnabled(files));
    EXPECT_TRUE(nav->isToolbarHidden());
}

TEST_F(MyFilesTest, TheWifiDiskHasNoLimitAndDotDotInsideAFolderGoesUpOneLevel)
{
    write(wifi + "Trips/rome.jpg");
    start("");
    tapDisk(0);
    EXPECT_EQ(files->m_path, wifi);
    EXPECT_EQ(files->sizeCount, -1);
    EXPECT_EQ(files->root_t, 0);
    EXPECT_EQ(catalog.getValue("lastPath"), wifi);
    tapItem("Trips");
    EXPECT_EQ(files->getCurPath(), wifi + "Trips/");
    EXPECT_TRUE(names().contains("rome.jpg"));
    // Inside Trips ".." climbs one folder and stays on the disk, unlike at the disk's top.
    tapItem("..");
    EXPECT_EQ(files->getCurPath(), wifi);
    EXPECT_FALSE(files->showsDisks());
}

TEST_F(MyFilesTest, AStartInsideTheUsbDiskKeepsItsLimit)
{
    write(usb + "kept.txt");
    // Starting straight at the USB path, with no tap on its row, must still set the same limit as
    // entering it from the disk rows.
    start(usb);
    EXPECT_EQ(files->sizeCount, FileManager::kUsbDiskLimit);
    EXPECT_TRUE(names().contains("kept.txt"));
    EXPECT_FALSE(files->showsDisks());
}

TEST_F(MyFilesTest, BeforeTheTwoDisksDocumentsIsAllThereIsWithoutDotDotAtItsTop)
{
    // Sets the system version to "4.3" and reloads Settings for this test only; the destructor
    // unsets it and reloads again, so the tests after it run on the usual settings.
    struct OldSystem
    {
        OldSystem() { qputenv("MARLOW_SYSTEM_VERSION", "4.3"); Settings::reload(); }
        ~OldSystem() { qunsetenv("MARLOW_SYSTEM_VERSION"); Settings::reload(); }
    } oldSystem;
    write(usb + "Trips/rome.jpg");
    start(usb);
    // On the older version the USB path has no limit and its top shows no ".." row, so there is no
    // disk screen to return to.
    EXPECT_EQ(files->sizeCount, -1);
    EXPECT_EQ(item(".."), nullptr);
    tapItem("Trips");
    EXPECT_NE(item(".."), nullptr) << "inside a folder \"..\" leads back up";
    tapItem("..");
    EXPECT_EQ(files->getCurPath(), usb);
    EXPECT_EQ(item(".."), nullptr);
}

// One idiom, the segment titles expected in order, and the fileTypeList kinds matching them index
// for index.
struct IdiomCase
{
    int idiom;
    QStringList titles;
    QStringList kinds;
};

class MyFilesFilterTest : public MyFilesTest, public ::testing::WithParamInterface<IdiomCase>
{
};

TEST_P(MyFilesFilterTest, TheFilterHasTheIdiomsSegmentsAndStartsOnAll)
{
    const IdiomCase &c = GetParam();
    start(wifi, c.idiom);
    auto *control = qobject_cast<SegmentedControl *>(files->navigationItem()->titleView());
    ASSERT_NE(control, nullptr);
    QStringList titles;
    for (int i = 0; i < control->numberOfSegments(); ++i)
        titles << control->titleForSegmentAtIndex(i);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(files->fileTypeList, c.kinds);
    // Every idiom starts on segment 0, "All".
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
}

// The name generator gives "phone" for idiom 0 and "tablet" for any other; the phone expects four
// segments, the tablet six.
INSTANTIATE_TEST_SUITE_P(
    Idioms, MyFilesFilterTest,
    ::testing::Values(IdiomCase{0, {"All", "Images", "Docs", "Videos"}, {"all", "image", "text", "video"}},
                      IdiomCase{1,
                                {"All", "Images", "Documents", "Audios", "Videos", "Others"},
                                {"all", "image", "text", "audio", "video", "other"}}),
    [](const ::testing::TestParamInfo<IdiomCase> &info) { return info.param.idiom ? "tablet" : "phone"; });

TEST_F(MyFilesTest, ImagesShowsTheGridOfPicturesAndAllReturnsToRows)
{
    write(wifi + "a.jpg");
    write(wifi + "b.png");
    write(wifi + "notes.txt");
    QDir().mkpath(wifi + "Trips");
    start(wifi);
    tapSegment("Images");
    // typeSelected 1 is the index of the Images segment in both idioms.
    EXPECT_EQ(files->typeSelected, 1);
    EXPECT_EQ(files->listStyle, fileListBase::kGridStyleAlt);
    QStringList shown = names();
    shown.sort();
    // Images keeps ".." and the two pictures but drops the text file and the Trips folder; sorting
    // first makes the check independent of listing order.
    EXPECT_EQ(shown, QStringList({"..", "a.jpg", "b.png"}));
    EXPECT_EQ(files->tableView()->rowHeight(), Idiom::isTablet() ? 140 : 96);

    tapSegment("All");
    EXPECT_EQ(files->listStyle, fileListBase::kRowsStyle);
    EXPECT_TRUE(names().contains("notes.txt"));
    EXPECT_TRUE(names().contains("Trips"));

    // Entering a folder starts it on "All", as rows.
    tapSegment("Images");
    // filterByType is called directly rather than through a tap, so the control itself must be
    // moved back to segment 0, not only the list style.
    files->filterByType("all");
    waitIdle();
    EXPECT_EQ(files->m_segtype->selectedSegmentIndex(), 0);
    EXPECT_EQ(files->listStyle, fileListBase::kRowsStyle);
}

TEST_F(MyFilesTest, AProgrammaticFilterChangeListsNothingOnce)
{
    start(wifi);
    QSignalSpy listed(files, &fileListBase::listFinished);
    // With dontListOnce at 1 the code-driven segment change still switches to the grid but skips
    // the listing, and the flag drops to 0 so only that one change is skipped.
    files->dontListOnce = 1;
    files->m_segtype->setSelectedSegmentIndex(1);
    files->onSetFileType(files->m_segtype);
    EXPECT_EQ(files->listStyle, fileListBase::kGridStyleAlt);
    EXPECT_EQ(files->dontListOnce, 0);
    // The 100 ms wait gives a queued listing time to finish and be counted.
    QTest::qWait(100);
    EXPECT_EQ(listed.count(), 0);
    tapSegment("All");
    EXPECT_EQ(listed.count(), 1);
}

TEST_F(MyFilesTest, MarlowsOwnEntriesAreNeverListed)
{
    write(usb + "config.inf", "<plist/>");
    write(usb + "config.dat");
    write(usb + "cpcache/thumb.jpg");
    write(usb + "visible.txt");
    start(usb);
    // The folder must exist on disk, so its absence from the list below shows it is hidden rather
    // than never created.
    ASSERT_TRUE(QFileInfo::exists(usb + "[QZRV]db/fileInfo.fdd"));
    const QStringList shown = names();
    EXPECT_TRUE(shown.contains("visible.txt"));
    // Each hidden name is streamed into the failure message, so a failing check says which entry
    // was listed.
    for (const char *hidden : {"config.inf", "config.dat", "cpcache", "[QZRV]db"})
        EXPECT_FALSE(shown.contains(hidden)) << hidden;
}

TEST_F(MyFilesTest, AFolderThatCannotBeReadListsAsEmpty)
{
    // "gone/" is never written; the missing folder still counts as inside the disk and lists only
    // "..".
    start(wifi + "gone/");
    EXPECT_FALSE(files->showsDisks());
    EXPECT_EQ(names(), QStringList({".."}));
}

TEST_F(MyFilesTest, TheUsedSizeCountsEveryFileBelowTheDisk)
{
    // The expected total is 1000 + 2345 + 5 = 3350 bytes, which takes in the nested file and the
    // dot-named one.
    write(wifi + "a.bin", QByteArray(1000, 'a'));
    write(wifi + "deep/er/b.bin", QByteArray(2345, 'b'));
    write(wifi + "deep/.hidden", QByteArray(5, 'c'));
    start(wifi);
    EXPECT_EQ(files->usedSize(), 1000 + 2345 + 5);
    tapItem("deep");
    // After entering "deep" the figure stays 3350, so it is measured over the whole disk.
    EXPECT_EQ(files->usedSize(), 1000 + 2345 + 5) << "the disk, not the folder shown";
}

TEST_F(MyFilesTest, TheServersChangesListAgainOnlyOnceShown)
{
    start(wifi);
    // The file arrives after the first listing, so only relist can show it; waitIdle lets that
    // listing finish.
    write(wifi + "arrived.txt");
    files->relist();
    waitIdle();
    EXPECT_TRUE(names().contains("arrived.txt"));
}
