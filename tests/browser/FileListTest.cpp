// The folder list: groups and titles, the kind filter, the list-again rule, the selection rules
// and bar, the row and grid forms and the duration texts, through real widgets and clicks.
#include "browser/ClickSound.h"
#include "browser/FileGridCell.h"
#include "browser/FileRowCell.h"
#include "platform/ui/ImageView.h"
#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace platform;

namespace {
// Shows a StorageList as the root of a navigation stack in a real window, with a temporary home,
// an open catalog and an empty root folder under it. Tests write files, call show() to wait out
// the first listing, and start listings through listStart and the listFinished signal. They then
// check the shown groups, titles, table rows or toolbar items, often after mouse clicks at the
// centre of a row or bar button. Two subclasses replace the user_list hook: one holds a listing
// and counts its runs, the other makes it fail. kWaitMs bounds every wait, in milliseconds.
constexpr int kWaitMs = 10000;

// Collects the full names and sorts them, so expectations don't depend on the order the list shows
// rows in; items c and a give {a, c}.
QStringList names(const QList<fileListBase::Item> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item->fullName;
    out.sort();
    return out;
}

// A list whose listing waits until the test lets it go, counting its runs.
class GatedList : public StorageList
{
public:
    // relistAtViewWillAppear is cleared at construction, before show() puts the list on screen.
    GatedList(const QString &root, QWidget *parent) : StorageList(root, parent) { relistAtViewWillAppear = 0; }
    // Counts the run and wakes waitEntered under the mutex, then blocks until release sets
    // released. The wait gives up the mutex while blocked. Once released the flag stays true, so
    // any later run passes straight on to the base listing.
    int user_list() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++runs;
        entered.notify_all();
        open.wait(lock, [this] { return released; });
        return StorageList::user_list();
    }
    // Blocks the test thread until a listing has entered user_list, so the test's second listStart
    // lands while the first listing is held.
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered.wait(lock, [this] { return runs > 0; });
    }
    // The flag is set under the mutex before notifying, so a listing that checks the predicate
    // between the two cannot miss the wake-up.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        open.notify_all();
    }
    std::mutex mutex;
    std::condition_variable entered;
    std::condition_variable open;
    bool released = false;
    // Atomic so the test can read it without the mutex; it is only incremented under the mutex
    // inside user_list.
    std::atomic<int> runs{0};
};
// A list whose listing hook fails, with two queue failures waiting to be announced.
class FailingList : public StorageList
{
public:
    FailingList(const QString &root, QWidget *parent) : StorageList(root, parent) { relistAtViewWillAppear = 0; }
    // Returns 0 without listing while fail is true; the test turns fail off so the next listStart
    // lists for real.
    int user_list() override { return fail ? 0 : StorageList::user_list(); }
    bool fail = true;
};
} // namespace

// Each test gets a temporary home from TempHomeTest, a catalog registered as the fileInfo
// instance, and an empty root folder; window owns everything show() builds.
class FileListTest : public TempHomeTest
{
protected:
    // ASSERT_TRUE here stops the test if the catalog cannot be opened, before any list is built.
    void SetUp() override
    {
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        root = home.documents() + "/root";
        QDir().mkpath(root);
    }
    void TearDown() override
    {
        // The window goes first and queued deferred deletes are flushed while the catalog instance
        // is still set; only after that is the instance cleared.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }

    // Writes under Documents/root of the temporary home; the default content is the single byte x.
    void file(const QString &relative, const QByteArray &content = "x") { home.writeFile("Documents/root/" + relative, content); }
    void folder(const QString &relative) { QDir().mkpath(root + '/' + relative); }
    // Stores a catalog record with a password for the folder, which the selection tests see as
    // locked; add and then save store it.
    void lock(const QString &relative)
    {
        fileInfoCell item;
        item.initWithPath(root + '/' + relative);
        item.password = QStringLiteral("secret");
        catalog.add(item);
        catalog.save(item);
    }

    // Each call builds a fresh window, replacing any earlier one; the list and stack are children
    // of the window, so window.reset() deletes them. EXPECT is used rather than ASSERT because
    // ASSERT only works in functions returning void. It returns once list_t is back to 0.
    template <typename List = StorageList>
    List *show()
    {
        window = std::make_unique<Window>();
        auto *list = new List(root, window.get());
        auto *stack = new NavigationController(list, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The list lists itself when first shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0; }, kWaitMs));
        return list;
    }
    // The spy exists before listStart, so a listFinished emitted during the call is still caught;
    // the wait fails after kWaitMs.
    static void listAndWait(fileListBase *list)
    {
        QSignalSpy finished(list, &fileListBase::listFinished);
        list->listStart();
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    // The click goes to the top-level window's handle at the widget's centre, mapped into window
    // coordinates, so Qt's normal hit-testing picks the receiver. A null or hidden widget fails
    // first.
    static void tap(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Returns the widget of the item whose objectName equals the command identifier, or nullptr,
    // which tap then rejects.
    static QWidget *barButton(Toolbar *bar, const QString &identifier)
    {
        for (BarButtonItem *item : bar->items())
            if (item->objectName() == identifier)
                return bar->widgetForItem(item);
        return nullptr;
    }
    // Keeps bar order and skips items with no objectName, so only named commands are compared.
    static QStringList barCommands(Toolbar *bar)
    {
        QStringList out;
        for (BarButtonItem *item : bar->items())
            if (!item->objectName().isEmpty())
                out << item->objectName();
        return out;
    }
    // The right widget of the navigation bar toggles edit mode; edit_t is checked straight after
    // the click, with no wait.
    void toEditModeByTap(fileListBase *list)
    {
        tap(list->navigationController()->navigationBar()->rightWidget());
        ASSERT_EQ(list->edit_t, 1);
    }

    fileInfo catalog;
    QString root;
    std::unique_ptr<Window> window;
};

TEST_F(FileListTest, GroupsComeInTheirFixedOrderWithCountsInTheHeaders)
{
    folder("Trips");
    file("b.txt");
    file("a.jpg");
    file("c.mp4");
    file("d.mp3");
    file("e.bin");
    file("f.png");
    StorageList *list = show();
    listAndWait(list);
    // Seven entries fall into six groups, and the titles keep a fixed order whatever order the
    // files were written in. Group 1, Images, holds a.jpg and f.png, and its header carries the
    // count, Images 2. fileCount counts the folder too: 1 + 6 = 7.
    EXPECT_EQ(list->shownTitles(), QStringList({"Folders", "Images", "Documents", "Videos", "Audios", "Others"}));
    EXPECT_EQ(names(list->shownGroups()[1]), QStringList({"a.jpg", "f.png"}));
    EXPECT_EQ(list->tableView()->headerTitle(1), QString("Images 2"));
    EXPECT_EQ(list->fileCount, 7);
}

TEST_F(FileListTest, OnlyTextFilesListOneDocumentsGroup)
{
    file("one.txt");
    file("two.txt");
    StorageList *list = show();
    listAndWait(list);
    // Kinds with no entries get no group, so two text files give just Documents.
    EXPECT_EQ(list->shownTitles(), QStringList({"Documents"}));
}

TEST_F(FileListTest, AnEmptyFolderShowsOneEmptySection)
{
    StorageList *list = show();
    listAndWait(list);
    EXPECT_TRUE(list->shownGroups().isEmpty());
    // With no groups the table still reports one section, holding zero rows.
    EXPECT_EQ(list->tableView()->numberOfSections(), 1);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(FileListTest, TheKindFilterKeepsOneKind)
{
    folder("Trips");
    file("a.jpg");
    file("b.txt");
    StorageList *list = show();
    QSignalSpy finished(list, &fileListBase::listFinished);
    // filterByType starts a listing of its own; the spy waits for it. Kind image keeps only Images
    // and sets typeSelected to 2.
    list->filterByType("image");
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(list->shownTitles(), QStringList({"Images"}));
    EXPECT_EQ(list->typeSelected, 2);
}

TEST_F(FileListTest, TappingAFolderEntersItAndDotDotComesBack)
{
    folder("Trips");
    file("Trips/inside.txt");
    StorageList *list = show();
    listAndWait(list);
    QSignalSpy finished(list, &fileListBase::listFinished);
    // Group 0, row 0 is Trips. Each tap starts a listing, and the spy's count of 1 and then 2
    // tells the two listings apart.
    tap(list->widgetForItem(list->shownGroups()[0][0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
    EXPECT_EQ(list->getCurPath(), root + "/Trips/");
    EXPECT_EQ(list->shownTitles(), QStringList({"Folders", "Documents"}));
    // Inside a subfolder the first Folders row is the way back, whose fullPath is literally two
    // dots.
    EXPECT_EQ(list->shownGroups()[0][0]->fullPath, QString(".."));
    tap(list->widgetForItem(list->shownGroups()[0][0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, kWaitMs));
    // Back at the top the path is root with no trailing slash, while the subfolder path had one.
    EXPECT_EQ(list->getCurPath(), root);
}

TEST_F(FileListTest, AListingAskedForTwiceRunsTwiceOnOneThreadAndReportsOnce)
{
    file("a.txt");
    auto *list = show<GatedList>();
    QSignalSpy finished(list, &fileListBase::listFinished);
    // Sets list_t to 1; its listing is then held in user_list until release.
    list->listStart();
    list->waitEntered();
    EXPECT_EQ(list->list_t.load(), 1);
    list->listStart(); // while the first runs: only noted
    // The request made while list_t was busy is noted in list_t1 as 1.
    EXPECT_EQ(list->list_t1.load(), 1);
    list->release();
    ASSERT_TRUE(finished.wait(kWaitMs));
    // The noted request ran after the held one, making 2 runs, yet listFinished fired once for
    // both.
    EXPECT_EQ(list->runs.load(), 2);
    QTest::qWait(0); // anything queued behind the report runs now
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(list->list_t.load(), 0);
}

TEST_F(FileListTest, SelectAllSkipsLockedFoldersAndClicksOnce)
{
    folder("Locked");
    folder("Holder/Inner");
    folder("Open");
    file("a.jpg");
    file("b.jpg");
    // Locked is locked itself; Holder is not, but its subfolder Inner is.
    lock("Locked");
    lock("Holder/Inner");
    StorageList *list = show();
    listAndWait(list);
    toEditModeByTap(list);
    const int clicks = ClickSound::playedCount();
    tap(barButton(list->selectToolBar(), fileListBase::kSelectAll));
    // Select all leaves out Locked and also Holder, whose inner folder is locked. Open and the two
    // pictures stay, and the whole command plays one click.
    EXPECT_EQ(names(list->getSelectedFiles()), QStringList({"Open", "a.jpg", "b.jpg"}));
    EXPECT_EQ(ClickSound::playedCount(), clicks + 1);

    // A tap on the locked folder is refused with the click; the selection stays.
    tap(list->widgetForItem(list->shownGroups()[0][std::max<qsizetype>(0, names(list->shownGroups()[0]).indexOf("Locked"))]));
    EXPECT_EQ(ClickSound::playedCount(), clicks + 2);
    EXPECT_EQ(list->getSelectedFiles().size(), 3);
}

TEST_F(FileListTest, TheSelectionBarOffersWhatTheSelectionShares)
{
    file("trip-1.jpg");
    file("trip-2.jpg");
    file("notes.txt");
    StorageList *list = show();
    listAndWait(list);
    toEditModeByTap(list);
    Toolbar *bar = list->selectToolBar();
    // With nothing selected, select all is the only command offered.
    EXPECT_EQ(barCommands(bar), QStringList({fileListBase::kSelectAll}));

    const auto images = list->shownGroups()[0];
    tap(list->widgetForItem(images[0]));
    // With one picture selected, the bar offers clear and inverse.
    EXPECT_EQ(barCommands(bar), QStringList({fileListBase::kClear, fileListBase::kInverse}));
    tap(list->widgetForItem(images[1]));
    // Two selected pictures share a kind and a name start, so select by type and select by name
    // join the bar.
    EXPECT_EQ(barCommands(bar), QStringList({fileListBase::kClear, fileListBase::kInverse, fileListBase::kSelectByType,
                                             fileListBase::kSelectByName}));
    // The titles show what those commands would take: All Images, and the pattern trip-*.* built
    // from the shared start trip-.
    bool allImages = false, prefix = false;
    for (BarButtonItem *item : bar->items()) {
        allImages = allImages || item->title() == "All Images";
        prefix = prefix || item->title() == "trip-*.*";
    }
    EXPECT_TRUE(allImages);
    EXPECT_TRUE(prefix);

    // Inverse over three files with two selected leaves only notes.txt.
    tap(barButton(bar, fileListBase::kInverse));
    EXPECT_EQ(names(list->getSelectedFiles()), QStringList({"notes.txt"}));
    tap(barButton(bar, fileListBase::kClear));
    EXPECT_TRUE(list->getSelectedFiles().isEmpty());
}

TEST_F(FileListTest, SelectByTypeAndByNameSelectExactlyTheMatches)
{
    file("trip-1.jpg");
    file("trip-2.jpg");
    file("home.jpg");
    file("trip-notes.txt");
    StorageList *list = show();
    listAndWait(list);
    const auto byName = [&](const QString &name) {
        for (const auto &group : list->shownGroups())
            for (const auto &item : group)
                if (item->fullName == name)
                    return item;
        return fileListBase::Item();
    };
    // selectAFile with 1 selects directly, with no edit mode and no taps.
    list->selectAFile(byName("trip-1.jpg"), 1);
    list->selectAFile(byName("trip-2.jpg"), 1);
    // By type widens the selection to every picture, including home.jpg, which shares no name
    // start with the others.
    list->selectCommand(fileListBase::kSelectByType);
    EXPECT_EQ(names(list->getSelectedFiles()), QStringList({"home.jpg", "trip-1.jpg", "trip-2.jpg"}));
    list->selectCommand(fileListBase::kClear);
    list->selectAFile(byName("trip-1.jpg"), 1);
    list->selectAFile(byName("trip-notes.txt"), 1);
    // With trip-1.jpg and trip-notes.txt selected, by name takes every name starting trip-
    // whatever its extension. So trip-2.jpg joins and home.jpg stays out.
    list->selectCommand(fileListBase::kSelectByName);
    EXPECT_EQ(names(list->getSelectedFiles()), QStringList({"trip-1.jpg", "trip-2.jpg", "trip-notes.txt"}));
}

TEST_F(FileListTest, EditModeButtonsFollowTheSelection)
{
    folder("Trips");
    file("a.jpg");
    StorageList *list = show();
    listAndWait(list);
    EXPECT_FALSE(list->m_pasteItem->isEnabled()) << "nothing on the clipboard";
    toEditModeByTap(list);
    EXPECT_FALSE(list->m_deleteItem->isEnabled());
    // Group 0 holds Trips here, so group 1 is Images; one selected picture enables delete and the
    // action item.
    tap(list->widgetForItem(list->shownGroups()[1][0]));
    EXPECT_TRUE(list->m_deleteItem->isEnabled());
    EXPECT_TRUE(list->m_actItem->isEnabled()) << "phone: Send and Zip through the menu";
    // The second tap adds the folder to the picture already selected.
    tap(list->widgetForItem(list->shownGroups()[0][0]));
    EXPECT_TRUE(list->m_copyItem->isEnabled());
    EXPECT_FALSE(list->m_actItem->isEnabled()) << "a folder cannot be sent or zipped";
}

TEST_F(FileListTest, TheGridShowsFourPerRowAndATapSelectsInEditMode)
{
    for (int i = 0; i < 6; ++i)
        file(QString("p%1.jpg").arg(i));
    StorageList *list = show();
    // The style is set before listing, so the listing lays out grid rows.
    list->setListStyle(fileListBase::kGridStyle);
    listAndWait(list);
    // Six pictures at four per row give two rows; the second holds 6 - 4 = 2 cells.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    auto *second = qobject_cast<FileGridCell *>(list->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->count(), 2);
    toEditModeByTap(list);
    const fileListBase::Item sixth = list->shownGroups()[0][5];
    // widgetForItem finds the sixth picture inside the second grid row, and the tap selects that
    // item alone.
    tap(list->widgetForItem(sixth));
    ASSERT_EQ(list->getSelectedFiles().size(), 1);
    EXPECT_EQ(list->getSelectedFiles()[0], sixth);
}

TEST_F(FileListTest, RowsShowSizeAndNeverOpenedStatus)
{
    file("big.bin", QByteArray(1500, 'b'));
    StorageList *list = show();
    listAndWait(list);
    auto *cell = qobject_cast<FileRowCell *>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), QString("big.bin"));
    // Above 1000 bytes, sizes are shown in rounded kilobytes of 1000: 1500 gives 1.5, which shows
    // as 2 KB.
    EXPECT_EQ(cell->sizeLabel()->text(), QString("2 KB"));
    EXPECT_FALSE(cell->statusView()->image().isNull()) << "never opened";

    // Opened once, with no reading position: no status picture any more.
    list->shownGroups()[0][0]->used(QStringLiteral(""));
    listAndWait(list);
    cell = qobject_cast<FileRowCell *>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->statusView()->image().isNull());
}

TEST(FileListTexts, DurationsSizesAndImageLists)
{
    // Below an hour the text is m:ss, and from an hour on it is h:mm:ss. For example, 3725 s = 1 h
    // 2 min 5 s gives 1:02:05. Seconds are always two digits; minutes are only padded once there
    // are hours.
    const QList<QPair<double, QString>> durations = {
        {75, "1:15"}, {65, "1:05"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {59, "0:59"}, {0, "0:00"}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(fileListBase::formatTime(seconds), text) << seconds;
    // Up to 1000 bytes the count is shown as it is; 2500000 gives 3 MB, and a negative size gives
    // an empty text.
    const QList<QPair<qint64, QString>> sizes = {
        {999, "999 bytes"}, {1000, "1000 bytes"}, {1500, "2 KB"}, {2500000, "3 MB"}, {-1, ""}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(fileListBase::sizeText(bytes), text) << bytes;
}

TEST_F(FileListTest, TheImageListStartsWithTheTappedPicture)
{
    file("a.jpg");
    file("b.png");
    file("c.txt");
    // A list with no window; user_getAllImages is called directly, with no listing.
    StorageList list(root);
    // Only pictures count, so a.jpg and b.png but not c.txt; the tapped picture comes first and
    // the rest follow.
    const QStringList images = list.user_getAllImages(root, root + "/b.png");
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0], root + "/b.png");
    EXPECT_EQ(images[1], root + "/a.jpg");
    // Under the home's tmp folder the list holds only the tapped picture, even with another
    // picture beside it.
    home.writeFile("tmp/x.jpg", "x");
    home.writeFile("tmp/y.jpg", "y");
    EXPECT_EQ(list.user_getAllImages(home.path() + "/tmp", home.path() + "/tmp/x.jpg").size(), 1)
        << "below tmp only the tapped picture";
}

TEST_F(FileListTest, AFailedListingSaysSoAndQueueFailuresShowInTheBanner)
{
    file("a.txt");
    auto *list = show<FailingList>();
    // The failed listing puts a message box first among the window's overlays and leaves no
    // groups.
    listAndWait(list);
    auto *box = qobject_cast<MessageBox *>(Overlay::overlaysOf(window.get()).value(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("Unable to connect."));
    EXPECT_TRUE(list->shownGroups().isEmpty());
    box->dismissWithClickedButtonIndex(0);

    // With listing working again, two entries queued in errorFiles should show in the error banner
    // after the next listing.
    list->fail = false;
    for (const char *name : {"one.txt", "two.txt"}) {
        auto failed = std::make_shared<fileInfoCell>();
        failed->initWithPath(root + '/' + name);
        list->errorFiles.append(failed);
    }
    listAndWait(list);
    auto *banner = list->findChild<Button *>(fileListBase::kErrorBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    auto *bannerText = banner->findChild<Label *>(fileListBase::kErrorTitle);
    ASSERT_NE(bannerText, nullptr);
    // The banner text counts the entries of errorFiles, here 2.
    EXPECT_EQ(bannerText->text(), QString("2 files upload/delete failed."));
    // A tap on the banner hides it.
    tap(banner);
    EXPECT_FALSE(banner->isVisible());
}
