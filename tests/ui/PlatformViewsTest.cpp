/*
 * Checks the platform widgets built on Qt: a window sized by device idiom that turns, navigation
 * stacks with bars and toolbars, modal sheets and popovers, a table fed by a data source and
 * delegate, a slider, a segmented control, a tab bar and a paging scroll view. Each test builds
 * its widgets in UiTest's window, shows it and drives them with taps or mouse events. It then
 * checks geometry and the callbacks or signals that fire. The last test checks that a window
 * stores its geometry in Settings under a key and restores it.
 */
#include "UiTest.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarControllerDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Button.h"
#include "platform/Settings.h"

#include <QPointer>

using namespace platform;

class PlatformViewsTest : public UiTest
{
};

// A device idiom and the window size it gives upright.
struct IdiomCase
{
    int idiom;
    QSize size;
};

void PrintTo(const IdiomCase &c, std::ostream *os)
{
    *os << "idiom " << c.idiom;
}

class WindowIdiomTest : public PlatformViewsTest, public ::testing::WithParamInterface<IdiomCase>
{
};

TEST_P(WindowIdiomTest, WindowTakesTheDeviceSizeAndSwapsItWhenTurned)
{
    useIdiom(GetParam().idiom);
    EXPECT_EQ(window->size(), GetParam().size);
    // Turning to either landscape side swaps width and height; rotateTo returns true when the root
    // allows it.
    EXPECT_TRUE(window->rotateTo(ViewController::LandscapeRight));
    EXPECT_EQ(window->size(), GetParam().size.transposed());
    EXPECT_TRUE(window->rotateTo(ViewController::LandscapeLeft));
    EXPECT_EQ(window->size(), GetParam().size.transposed());
}

INSTANTIATE_TEST_SUITE_P(Idioms, WindowIdiomTest,
                         ::testing::Values(IdiomCase{Idiom::kPhone, QSize(320, 480)},
                                           IdiomCase{Idiom::kTablet, QSize(768, 1024)}));

TEST_F(PlatformViewsTest, ScreenRefusingToTurnKeepsTheWindow)
{
    window->setRootViewController(new ViewController);
    // A plain ViewController refuses to turn, so rotateTo returns false and the size stays.
    EXPECT_FALSE(window->rotateTo(ViewController::LandscapeLeft));
    EXPECT_EQ(window->size(), QSize(320, 480));
}

TEST_F(PlatformViewsTest, PoppedScreenWithoutOwnerGoesAndOwnedOneReturns)
{
    auto *root = new ViewController;
    root->setTitle("Root");
    auto *nav = new NavigationController(root);
    window->setRootViewController(nav);
    showWindow();

    QPointer<ViewController> loose = new ViewController;
    nav->pushViewController(loose, false);
    // A controller without a title leaves the bar title empty, while the back button carries the
    // root's title.
    EXPECT_EQ(nav->navigationBar()->titleText(), "");
    tap(nav->navigationBar()->leftWidget()); // back, titled "Root"
    // A pushed controller with no parent widget is deleted once popped; flushDeletes runs that
    // deletion.
    flushDeletes();
    EXPECT_TRUE(loose.isNull());

    QWidget owner;
    // A controller with a parent widget survives the pop and goes back under that parent.
    QPointer<ViewController> kept = new ViewController(&owner);
    nav->pushViewController(kept, false);
    EXPECT_EQ(kept->navigationController(), nav);
    nav->popViewControllerAnimated(false);
    flushDeletes();
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->parentWidget(), &owner);
    EXPECT_EQ(nav->viewControllers(), QList<ViewController *>{root});
    // The root is never popped: popping a stack of one returns null.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
}

TEST_F(PlatformViewsTest, ToolbarSharesRoomAmongFlexibleSpaces)
{
    auto *root = new ViewController;
    auto *nav = new NavigationController(root);
    window->setRootViewController(nav);
    showWindow();
    QStringList taps;
    auto *a = BarButtonItem::withTitle("A", BarButtonItem::Bordered, [&](BarButtonItem *) { taps << "A"; });
    auto *b = BarButtonItem::withSystemItem(BarButtonItem::Trash, [&](BarButtonItem *) { taps << "trash"; });
    a->setWidth(50);
    b->setWidth(50);
    // A flexible space has no widget of its own. It takes the room between a and b, pushing a to
    // the left and b to the right of the 320 wide bar.
    auto *flexible = BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, nullptr);
    root->setToolbarItems({a, flexible, b});
    nav->setToolbarHidden(false);
    QWidget *left = nav->toolbar()->widgetForItem(a);
    QWidget *right = nav->toolbar()->widgetForItem(b);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(nav->toolbar()->widgetForItem(flexible), nullptr);
    EXPECT_LT(left->geometry().right(), 100);
    EXPECT_GT(right->geometry().left(), 220);
    tap(right);
    tap(left);
    EXPECT_EQ(taps, (QStringList{"trash", "A"}));
    // Showing the toolbar takes its height from the root's area, as the navigation bar does.
    EXPECT_EQ(root->geometry().height(), 480 - NavigationBar::kHeight - Toolbar::kHeight);
}

class NumbersSource : public TableViewDataSource, public TableViewDelegate
{
public:
    QList<QStringList> sections{{"a", "b"}, {"c"}};
    QStringList calls;
    bool refuse = false;

    int numberOfSectionsInTableView(TableView *) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView *, int s) override { return int(sections[s].size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &p) override
    {
        auto *cell = new TableViewCell(TableViewCell::Subtitle);
        cell->textLabel()->setText(sections[p.section][p.row]);
        cell->detailTextLabel()->setText("note");
        cell->setAccessoryType(TableViewCell::DetailDisclosureButton);
        return cell;
    }
    QString titleForHeaderInSection(TableView *, int s) override { return s == 0 ? "Letters" : ""; }
    // Section 1 rows are 60 high; -1 leaves section 0 at the table's default, which the insertion
    // below shows to be 44.
    double heightForRowAtIndexPath(TableView *, const IndexPath &p) override { return p.section == 1 ? 60 : -1; }
    // An empty IndexPath refuses the selection while refuse is set.
    IndexPath willSelectRowAtIndexPath(TableView *, const IndexPath &p) override { return refuse ? IndexPath{} : p; }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &p) override
    {
        calls << QString("select:%1:%2").arg(p.section).arg(p.row);
    }
    void accessoryButtonTappedForRowWithIndexPath(TableView *, const IndexPath &p) override
    {
        calls << QString("detail:%1:%2").arg(p.section).arg(p.row);
    }
};

TEST_F(PlatformViewsTest, TableSelectsRowsReportsDetailButtonsAndMovesRows)
{
    NumbersSource source;
    auto *table = new TableView(TableView::Grouped, window.get());
    table->setGeometry(0, 0, 320, 480);
    table->setDataSource(&source);
    table->setDelegate(&source);
    table->reloadData();
    showWindow();
    EXPECT_EQ(table->headerTitle(0), "Letters");
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 60);
    // A grouped table insets its rows 10 points from the left.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).left(), 10);

    tap(table->cellForRowAtIndexPath({0, 1}), QPoint(20, 10));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    tap(table->cellForRowAtIndexPath({1, 0})->detailButton());
    source.refuse = true;
    tap(table->cellForRowAtIndexPath({0, 0}), QPoint(20, 10));
    // The refused tap adds no select call, and the earlier selection of 0,1 stays.
    EXPECT_EQ(source.calls, (QStringList{"select:0:1", "detail:1:0"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));

    QPointer<TableViewCell> old = table->cellForRowAtIndexPath({0, 0});
    const int cTop = table->rectForRowAtIndexPath({1, 0}).top();
    // The data source is changed before the table is told, because the table asks it again for
    // counts and cells.
    source.sections[0].insert(0, "new");
    table->insertRowsAtIndexPaths({{0, 0}}, TableView::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // One default row of 44 pushes section 1 down by that much.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).top(), cTop + 44);
    flushDeletes();
    EXPECT_TRUE(old.isNull()); // the data source made new cells; the old ones went

    source.sections[0].removeAt(0);
    // Section 0 held new, a and b; removing the first two leaves b.
    source.sections[0].removeAt(0);
    table->deleteRowsAtIndexPaths({{0, 0}, {0, 1}}, TableView::NoAnimation);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "b");
}

TEST_F(PlatformViewsTest, SliderReportsTouchDownMovesAndTouchUp)
{
    auto *slider = new Slider(window.get());
    slider->setGeometry(10, 10, 222, 23);
    slider->setMaximumValue(100);
    showWindow();
    QStringList events;
    QObject::connect(slider, &Slider::touchDown, [&] { events << "down"; });
    QObject::connect(slider, &Slider::valueChanged, [&](float v) { events << QString::number(qRound(v)); });
    QObject::connect(slider, &Slider::touchUp, [&] { events << "up"; });
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));
    QTest::mouseMove(slider, QPoint(111, 11));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(211, 11));
    // Order is press, 50 for the move to x 111, 100 for the release at x 211, then release; the
    // press at x 11 adds no value event.
    EXPECT_EQ(events, (QStringList{"down", "50", "100", "up"}));
    slider->setValue(300);
    // Values above the maximum are clamped.
    EXPECT_EQ(slider->value(), 100);
}

TEST_F(PlatformViewsTest, SegmentedControlReportsTheTappedSegment)
{
    auto *segments = new SegmentedControl({"One", "Two", "Three"}, window.get());
    segments->setGeometry(10, 10, 300, 30);
    showWindow();
    int reported = -1;
    QObject::connect(segments, &SegmentedControl::valueChanged, [&](int i) { reported = i; });
    tap(segments->segmentAt(2));
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
}

class TabWatcher : public TabBarControllerDelegate
{
public:
    QList<ViewController *> selected;
    ViewController *forbidden = nullptr;
    // Refuses only the forbidden controller, so didSelect records only choices that went through.
    bool shouldSelectViewController(TabBarController *, ViewController *c) override { return c != forbidden; }
    void didSelectViewController(TabBarController *, ViewController *c) override { selected << c; }
};

TEST_F(PlatformViewsTest, TabBarTellsItsDelegateOfTheUsersChoice)
{
    auto *tabs = new TabBarController;
    auto *home = new ViewController;
    home->setTitle("Home");
    auto *files = new ViewController;
    files->tabBarItem()->setTitle("My Files");
    auto *more = new ViewController;
    tabs->setViewControllers({home, files, more});
    TabWatcher watcher;
    watcher.forbidden = more;
    tabs->setDelegate(&watcher);
    window->setRootViewController(tabs);
    showWindow();
    EXPECT_EQ(tabs->tabButton(0)->title(), "Home");
    tap(tabs->tabButton(1));
    // The tap on the forbidden tab is refused, so files stays selected, is the only one reported
    // and the other controllers are not shown.
    tap(tabs->tabButton(2));
    EXPECT_EQ(tabs->selectedViewController(), files);
    EXPECT_EQ(watcher.selected, QList<ViewController *>{files});
    EXPECT_TRUE(files->isShown());
    EXPECT_FALSE(home->isShown());
}

TEST_F(PlatformViewsTest, PopoverClosesOnATapBesideIt)
{
    useIdiom(Idiom::kTablet);
    auto *root = new ViewController;
    window->setRootViewController(root);
    showWindow();
    auto *content = new ViewController;
    content->setContentSizeForViewInPopover(QSize(320, 320));
    auto *popover = new Popover(content, root);
    int dismissed = 0;
    QObject::connect(popover, &Popover::didDismiss, [&] { ++dismissed; });
    popover->presentPopoverFromRect(QRect(100, 100, 40, 40), root);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(content->isShown());
    EXPECT_EQ(content->size(), QSize(320, 320));
    // A tap outside the content closes the popover and emits didDismiss once; the popover can then
    // be presented again.
    tap(popover, QPoint(700, 900));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(dismissed, 1);
    popover->presentPopoverFromRect(QRect(100, 100, 40, 40), root);
    EXPECT_TRUE(popover->isPopoverVisible());
}

TEST_F(PlatformViewsTest, PagingScrollViewEndsADragOnTheNearestPageAndZooms)
{
    auto *scroll = new ScrollView(window.get());
    scroll->setGeometry(0, 0, 300, 200);
    scroll->setPagingEnabled(true);
    scroll->setContentSize(QSize(900, 200));
    auto *picture = new QWidget(scroll->contentView());
    picture->resize(100, 50);
    scroll->setZoomView(picture);
    scroll->setMaximumZoomScale(4);
    showWindow();
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(250, 100));
    QTest::mouseMove(handle, QPoint(180, 100));
    QTest::mouseMove(handle, QPoint(70, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(70, 100));
    EXPECT_EQ(scroll->contentOffset().x(), 180);
    EXPECT_EQ(scroll->currentPage(), 1);

    scroll->setZoomScale(2);
    // Scale 2 doubles the 100 by 50 picture.
    EXPECT_EQ(picture->size(), QSize(200, 100));
    scroll->setZoomScale(10);
    // Scales past the maximum are clamped to 4, and the content size follows the zoomed picture:
    // 100*4 by 50*4.
    EXPECT_EQ(scroll->zoomScale(), 4.0f);
    EXPECT_EQ(scroll->contentSize(), QSize(400, 200));
}

TEST_F(PlatformViewsTest, NavigationBarShowsTitleViewAndHides)
{
    auto *root = new ViewController;
    root->setTitle("Wi-Fi");
    auto *nav = new NavigationController(root);
    window->setRootViewController(nav);
    showWindow();
    EXPECT_EQ(nav->navigationBar()->titleText(), "Wi-Fi");
    auto *address = new Label;
    address->setText("Http://192.168.1.20:8080");
    address->resize(200, 30);
    // The title view replaces the text title: it is reparented into the bar and centred at
    // (320-200)/2 = 60.
    root->navigationItem()->setTitleView(address);
    EXPECT_EQ(address->parentWidget(), nav->navigationBar());
    EXPECT_TRUE(address->isVisible());
    EXPECT_EQ(address->geometry().left(), 60);
    root->navigationItem()->setTitleView(nullptr);
    // Removing it brings the text title back.
    EXPECT_EQ(nav->navigationBar()->titleText(), "Wi-Fi");

    nav->setNavigationBarHidden(true);
    EXPECT_FALSE(nav->navigationBar()->isVisible());
    // With the bar hidden the root takes the whole window.
    EXPECT_EQ(root->geometry(), QRect(0, 0, 320, 480));
}

TEST_F(PlatformViewsTest, TabletFormSheetSitsInTheMiddleAndPhoneCoversTheWindow)
{
    for (int idiom : {Idiom::kPhone, Idiom::kTablet}) {
        useIdiom(idiom);
        auto *root = new ViewController;
        window->setRootViewController(root);
        showWindow();
        auto *sheet = new ViewController;
        sheet->setModalPresentationStyle(ViewController::FormSheet);
        root->presentModalViewController(sheet, false);
        EXPECT_EQ(root->isShown(), idiom == Idiom::kTablet) << idiom; // a full cover hides the screen below
        // On a tablet the sheet is 540 by 620 and centred: (768-540)/2 = 114 and (1024-620)/2 =
        // 202.
        EXPECT_EQ(sheet->geometry(), idiom == Idiom::kPhone ? QRect(0, 0, 320, 480) : QRect(114, 202, 540, 620));
        sheet->dismissModalViewControllerAnimated(false);
        // Dismissing shows the root again and clears its modal controller.
        EXPECT_TRUE(root->isShown());
        EXPECT_EQ(root->modalViewController(), nullptr);
    }
}

// The application's window comes back at the size and place it was left, and is never made
// smaller than the phone's width.
TEST_F(UiTest, AKeptWindowComesBackAtItsSizeAndPlaceAndHasAMinimum)
{
    const QString key = QStringLiteral("windowGeometry");
    // keepGeometry restores any geometry stored under the key and stores later changes there.
    window->keepGeometry(key);
    showWindow();
    window->resize(100, 100);
    // A smaller size is raised to the minimum.
    EXPECT_EQ(window->size(), platform::Window::kMinimumSize);
    window->setGeometry(QRect(QPoint(40, 50), QSize(500, 600)));
    // The geometry does not reach Settings at once, so the test waits for a stored value and then
    // for a probe window to read back the new size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Settings::value(key).isEmpty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        platform::Window probe;
        probe.keepGeometry(key);
        return probe.size() == QSize(500, 600);
    }, 5000));
    // With the first window gone, a new window with the same key comes back at the stored size and
    // place.
    window.reset();
    platform::Window again;
    again.keepGeometry(key);
    EXPECT_EQ(again.size(), QSize(500, 600));
    EXPECT_EQ(again.geometry().topLeft(), QPoint(40, 50));
}
