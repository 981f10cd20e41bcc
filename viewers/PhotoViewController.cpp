/*
 * Shows a list of pictures as horizontally paged screens with a file name and position title, a
 * screen-lock button and an open-in menu. A paging scroll view holds one slot per picture.
 * tilePages runs on every scroll, keeps page views only for the slots in view and recycles the
 * rest, then updates the title and starts decoding the neighbours through the shared
 * PictureLoader. An event filter on the viewport turns clicks, drags, the wheel and pinches into
 * taps, pans, zooms and page turns. Resizes save the scroll position as a page index and fraction
 * first, then restore it after the new geometry is applied.
 */
#include "viewers/PhotoViewController.h"

#include "platform/OpenIn.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "viewers/ImageScrollView.h"
#include "viewers/PictureLoader.h"
#include "viewers/ViewerScreen.h"

#include <QFileInfo>
#include <QGestureEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

using platform::Idiom;

const QString PhotoViewController::kNibPhone = QStringLiteral("CustomizeViewController");
const QString PhotoViewController::kNibTablet = QStringLiteral("CustomizeViewControlleriPad");
const QString PhotoViewController::kScr = QStringLiteral("scr");
const QString PhotoViewController::kTitle = QStringLiteral("title");
const QString PhotoViewController::kNote = QStringLiteral("note");
const QString PhotoViewController::kOpen = QStringLiteral("open");
const QString PhotoViewController::kOpenAs = QStringLiteral("openAs");
const QString PhotoViewController::kCancel = QStringLiteral("cancel");
const QString PhotoViewController::kScreenLock = QStringLiteral("screenLock");
// Filled by asprintf with the 1-based page and the count, e.g. the third of twelve pictures shows
// 3/12.
const QString PhotoViewController::kNoteFormat = QStringLiteral("%d/%d");

namespace {
const QString kOpenAsTitle = QStringLiteral("Open As...");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kNoApplication = QStringLiteral("No other application available to open this file.");
const QString kLockedPicture = QStringLiteral("screenLock.png");
const QString kUnlockedPicture = QStringLiteral("screenUnlock.png");
const QString kInteractionLog = QStringLiteral("%1");
const QString kSentLog = QStringLiteral("%1 to %2");
constexpr QSize kTitleViewTablet(680, 40);
constexpr QSize kTitleViewPhone(280, 40);
constexpr int kTitleFontSize = 14;
constexpr int kBarSideRoom = 90; // a bar button and its margins
constexpr int kNoteFontSize = 12;
// Both speeds are handed to the lock button's frame animation: the hide value when the bars go
// away, the show value when they return.
constexpr double kHideSpeed = 0.3;
constexpr double kShowSpeed = 0.5;
// A press that moves less than this is a tap.
constexpr int kTapSlop = 6;
// One wheel notch in Qt's angleDelta units, which are eighths of a degree.
constexpr int kWheelNotch = 120;
// Compounds per notch: two notches up give 1.25 squared = 1.5625, and one notch down gives 1 /
// 1.25 = 0.8.
constexpr double kZoomPerNotch = 1.25;
// How far a plain wheel notch pans a zoomed picture.
constexpr double kWheelPanStep = 60;
} // namespace

PhotoViewController::PhotoViewController(QWidget *parent) : CustomizeViewController(parent)
{
    identifier = QStringLiteral("PhotoViewController");
    m_loader = new PictureLoader(this);
    // A single tap waits out kTapDelay, so that a double-click arriving in that time can stop it
    // before the bars toggle.
    m_singleTapTimer = new QTimer(this);
    m_singleTapTimer->setSingleShot(true);
    m_singleTapTimer->setInterval(platform::ViewAnimation::milliseconds(kTapDelay));
    connect(m_singleTapTimer, &QTimer::timeout, this, &PhotoViewController::singleTap);
    // The double tap is delayed by the same interval, so its zoom starts only after the
    // double-click's own release has been handled.
    m_doubleTapTimer = new QTimer(this);
    m_doubleTapTimer->setSingleShot(true);
    m_doubleTapTimer->setInterval(platform::ViewAnimation::milliseconds(kTapDelay));
    connect(m_doubleTapTimer, &QTimer::timeout, this, &PhotoViewController::doubleTap);
}

PhotoViewController::~PhotoViewController() = default;

// ---------------------------------------------------------------- building

void PhotoViewController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    m_customizeView->setBackgroundColor(Qt::black);
    buildTitleView();
    CVCsetRightSystemButton(kOpen, platform::BarButtonItem::Action);

    // The paging view is wider than the screen by kPadding on each side, which leaves a gap
    // between neighbouring pages.
    auto *paging = new platform::ScrollView();
    paging->setPagingEnabled(true);
    paging->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paging->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paging->setStyleSheet(QStringLiteral("background: black;"));
    pagingScrollView = paging;
    m_customizeView->addOtherView(kScr, frameForPagingScrollView(), paging);
    paging->setContentSize(contentSizeForPagingScrollView());
    connect(paging, &platform::ScrollView::didScroll, this, &PhotoViewController::tilePages);
    // Taps, drags, the wheel and zoom gestures on the pages are intercepted here before the scroll
    // view sees them.
    paging->viewport()->installEventFilter(this);
    // Without grabbing the gesture, the viewport gets no Gesture events for the pinch branch of
    // eventFilter.
    paging->viewport()->grabGesture(Qt::PinchGesture);

    recycledPages.clear();
    visiblePages.clear();
    // Pages made before the screen has its size would decode their pictures for another size:
    // tiling starts when the screen is about to be shown.
    m_customizeView->addImageButton2(kScreenLock, lockFrame(true), kUnlockedPicture);
    m_customizeView->layoutItems();

    const struct
    {
        QKeySequence key;
        std::function<void()> act;
    } keys[] = {
        {Qt::Key_Left, [this] { turnPage(-1); }},
        {Qt::Key_PageUp, [this] { turnPage(-1); }},
        {Qt::Key_Right, [this] { turnPage(1); }},
        {Qt::Key_PageDown, [this] { turnPage(1); }},
        {Qt::Key_Home, [this] { showPage(0, true); }},
        {Qt::Key_End, [this] { showPage(int(m_list.size()) - 1, true); }},
        {Qt::Key_Escape, [this] { leave(); }},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        // The keys act only while this screen or a child has focus, which is why viewDidAppear
        // calls setFocus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.act);
    }
}

void PhotoViewController::buildTitleView()
{
    // The title view shares the bar with the back and action buttons: on a narrow window it
    // takes only the room between them, so that the name is cut in the middle, not at its end.
    QSize size = Idiom::isTablet() ? kTitleViewTablet : kTitleViewPhone;
    // Example: the phone width of 280 on a 400-pixel screen becomes min(280, 400 - 180) = 220.
    size.setWidth(std::min(size.width(), Idiom::screenSize().width() - 2 * kBarSideRoom));
    auto *titleView = new CustomizeView();
    titleView->resize(size);
    titleView->setBackgroundColor(Qt::transparent);
    auto label = [titleView](const QString &id, const QRectF &rect, int fontSize, bool bold) {
        CustomizeObj *obj = titleView->addLabel(id, rect, QStringLiteral(""));
        auto *widget = qobject_cast<platform::Label *>(obj->obj.data());
        QFont font;
        font.setPixelSize(fontSize);
        font.setBold(bold);
        widget->setFont(font);
        widget->setTextColor(Qt::white);
        widget->setTextAlignment(Qt::AlignCenter);
        widget->setLineBreakMode(Qt::ElideMiddle);
        return widget;
    };
    // With a height of 40, the title takes 0 to 22 and the note 20 to 38, so the two lines overlap
    // by 2 pixels.
    const double half = size.height() / 2.0;
    m_title = label(kTitle, QRectF(0, 0, size.width(), half + 2), kTitleFontSize, true);
    m_note = label(kNote, QRectF(0, half, size.width(), half - 2), kNoteFontSize, false);
    navigationItem()->setTitleView(titleView);
}

void PhotoViewController::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    ViewerScreen::showBars(navigationController(), animated);
}

void PhotoViewController::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    platform::ViewAnimation::finish(this);
    // Until this flag is set tilePages does nothing, so no page is built at a size the screen is
    // about to leave.
    if (!m_laidOut) {
        // The stack gives the screen its size only after telling it that it will appear.
        m_laidOut = true;
        m_customizeView->layoutItems();
    }
    setFocus();
    // The screen opens with its bars hidden; a single tap brings them back.
    showBars(false);
}

// ---------------------------------------------------------------- geometry

QRect PhotoViewController::frameForPagingScrollView() const
{
    const QRect bounds = m_customizeView ? m_customizeView->rect() : rect();
    // Widening the screen by 2 * kPadding lets each page slot be one padding wider on both sides
    // than the visible picture.
    return QRect(bounds.x() - kPadding, bounds.y(), bounds.width() + 2 * kPadding, bounds.height());
}

QRect PhotoViewController::frameForPageAtIndex(int index) const
{
    const QRect bounds = pagingScrollView ? pagingScrollView->viewport()->rect() : frameForPagingScrollView();
    // Page i sits at i * W + kPadding with width W - 2 * kPadding. With an assumed W of 420 and
    // padding of 10, page 2 starts at 850 and is 400 wide, as wide as the screen.
    return QRect(bounds.width() * index + kPadding, 0, bounds.width() - 2 * kPadding, bounds.height());
}

QSize PhotoViewController::contentSizeForPagingScrollView() const
{
    const QRect bounds = pagingScrollView ? pagingScrollView->viewport()->rect() : frameForPagingScrollView();
    // One viewport-wide slot per picture, plus kContentExtra.
    return QSize(bounds.width() * int(m_list.size()) + kContentExtra, bounds.height());
}

int PhotoViewController::getCurIndex() const
{
    if (!pagingScrollView || m_list.isEmpty())
        return -1;
    const int width = std::max(1, pagingScrollView->viewport()->width());
    // The page whose slot holds the viewport's centre. With width 400, offset 650 gives floor(850
    // / 400) = 2 and offset 550 gives 1. The clamp keeps overscroll at either end on the first or
    // last page.
    const int c = int(std::floor((pagingScrollView->contentOffset().x() + width / 2.0) / width));
    return std::clamp(c, 0, int(m_list.size()) - 1);
}

// ---------------------------------------------------------------- tiling

void PhotoViewController::tilePages()
{
    if (!pagingScrollView || !m_laidOut)
        return;
    // A zero-width viewport would divide by zero below; tiling waits for a real size.
    const int width = pagingScrollView->viewport()->width();
    if (width <= 0)
        return;
    const int count = int(m_list.size());
    const double minX = pagingScrollView->contentOffset().x();
    const double maxX = minX + width;
    // Width 400 and offset 650 give first 1 and last floor(1049 / 400) = 2, so two pages show.
    // Offset 800 gives first and last 2. With an empty list, last is -1 and no page is built.
    const int first = std::max(0, int(std::floor(minX / width)));
    const int last = std::min(count - 1, int(std::floor((maxX - 1) / width)));

    // Pages that left the visible range are hidden and kept for reuse instead of being destroyed.
    for (auto it = visiblePages.begin(); it != visiblePages.end();) {
        ImageScrollView *page = *it;
        if (int(page->index) < first || int(page->index) > last) {
            recycledPages.append(page);
            page->hide();
            it = visiblePages.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        if (isDisplayingPageForIndex(index))
            continue;
        // A recycled page is reused before a new one is made; configurePage gives it its new
        // index, frame and picture.
        ImageScrollView *page = dequeueRecycledPage();
        if (!page)
            page = new ImageScrollView(m_loader, pagingScrollView->contentView());
        configurePage(page, index);
        page->show();
        visiblePages.append(page);
    }

    const int c = getCurIndex();
    if (c >= 0 && c < count) {
        m_title->setText(QFileInfo(m_list[c]).fileName());
        m_note->setText(QString::asprintf(kNoteFormat.toLatin1().constData(), c + 1, count));
        // The title changes on every scroll, but the neighbours are decoded again only when the
        // current page changes.
        if (c != m_lastCurrent) {
            m_lastCurrent = c;
            decodeAhead(c);
        }
    }
}

ImageScrollView *PhotoViewController::dequeueRecycledPage()
{
    if (recycledPages.isEmpty())
        return nullptr;
    return recycledPages.takeFirst();
}

void PhotoViewController::configurePage(ImageScrollView *page, int index)
{
    page->index = unsigned(index);
    page->setGeometry(frameForPageAtIndex(index));
    page->displayTiledImagePath(m_list[index]);
}

bool PhotoViewController::isDisplayingPageForIndex(int index) const
{
    return visiblePage(index) != nullptr;
}

ImageScrollView *PhotoViewController::visiblePage(int index) const
{
    for (ImageScrollView *page : visiblePages)
        if (int(page->index) == index)
            return page;
    return nullptr;
}

// The pages beside the current one, and the second one in the direction of paging, are decoded
// on the workers while the user looks at this one; the pictures of pages further away are
// dropped.
void PhotoViewController::decodeAhead(int current)
{
    const QSize bounds = frameForPageAtIndex(0).size();
    const qreal ratio = devicePixelRatioF();
    // The direction comes from the previous current page, and staying on the same page counts as
    // forward. After page 4, current 5 asks for 6, then 4, then 7.
    const int step = current >= m_previousCurrent ? 1 : -1;
    m_previousCurrent = current;
    const int ahead[] = {current + step, current - step, current + 2 * step};
    QStringList keep;
    // The loader keeps pictures within two pages of the current one, plus whatever visible pages
    // still show, such as a page half-slid into view.
    for (int i = current - 2; i <= current + 2; ++i)
        if (i >= 0 && i < m_list.size())
            keep << m_list[i];
    for (ImageScrollView *page : visiblePages)
        keep << page->imagePath();
    m_loader->keepOnly(keep);
    // Requests for pages the user has moved away from are cancelled before the new ones are
    // queued.
    m_loader->cancelRequests();
    for (int i : ahead) {
        if (i < 0 || i >= m_list.size())
            continue;
        const QSize image = m_loader->shownSize(m_list[i]);
        // A picture whose size is not known yet cannot be sized for its page and is skipped.
        if (image.isEmpty())
            continue;
        // The request asks for the picture at the scale that fits it into a page box at this pixel
        // ratio, the size the page shows first.
        m_loader->request(m_list[i], ImageScrollView::pictureBox(image, ImageScrollView::fitScale(image, bounds, ratio),
                                                                 ratio));
    }
}

void PhotoViewController::turnPage(int step)
{
    if (!pagingScrollView)
        return;
    // From the page the slide is heading to: presses faster than the slide add up.
    const int width = std::max(1, pagingScrollView->viewport()->width());
    // Integer division rounds the slide's target to the nearest slot: width 400 and target 800
    // give page 2, so a press while the view is still at 500 turns to page 3.
    const int heading = (pagingScrollView->targetContentOffset().x() + width / 2) / width;
    showPage(heading + step, true);
}

void PhotoViewController::showPage(int index, bool animated)
{
    if (!pagingScrollView || m_list.isEmpty())
        return;
    // Out-of-range requests stop at the first or last page; the offset is always a whole number of
    // viewport widths.
    index = std::clamp(index, 0, int(m_list.size()) - 1);
    pagingScrollView->setContentOffset(QPoint(pagingScrollView->viewport()->width() * index, 0), animated);
}

// ---------------------------------------------------------------- taps and bars

void PhotoViewController::handleSimpleTap()
{
    // Restarting the timer means only the last of quick single taps counts.
    m_singleTapTimer->start();
}

void PhotoViewController::handleDoubleTap()
{
    // A double tap cancels the single tap still waiting, so the bars do not toggle as well.
    m_singleTapTimer->stop();
    m_doubleTapTimer->start();
}

void PhotoViewController::singleTap()
{
    showBars(bar_show == 0);
}

void PhotoViewController::doubleTap()
{
    if (!pagingScrollView)
        return;
    const int width = std::max(1, pagingScrollView->viewport()->width());
    const double minX = pagingScrollView->contentOffset().x();
    // Only pages overlapping the viewport toggle, the same range tilePages computes.
    const int first = std::max(0, int(std::floor(minX / width)));
    const int last = std::min(int(m_list.size()) - 1, int(std::floor((minX + width - 1) / width)));
    for (ImageScrollView *page : visiblePages) {
        if (int(page->index) < first || int(page->index) > last)
            continue;
        // Toggles between the two ends: a picture at fit zooms to maximum, and any other zoom
        // returns to fit.
        if (page->isZoomedToMinimum())
            page->setZoomScale(page->maximumZoomScale(), true);
        else
            page->setZoomScale(page->minimumZoomScale(), true);
    }
}

QRectF PhotoViewController::lockFrame(bool shown) const
{
    const double w = m_customizeView->width(), h = m_customizeView->height();
    // Shown, the button is centred at kLockShownAt of the width and in the middle of the height;
    // hidden, its x equals the width, which puts it just past the right edge.
    const double x = shown ? w * kLockShownAt - kLockSize / 2.0 : w;
    return QRectF(x, (h - kLockSize) / 2, kLockSize, kLockSize);
}

void PhotoViewController::showBars(bool show)
{
    // bar_show is read by singleTap and by CustomizeViewOnResize, so the lock keeps its place
    // across resizes.
    bar_show = show ? 1 : 0;
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(!show, true);
    m_customizeView->frameToRectByIdentifier(kScreenLock, lockFrame(show), show ? kShowSpeed : kHideSpeed);
}

// ---------------------------------------------------------------- toolkit callbacks

void PhotoViewController::CVCuser_onButton(const QString &id)
{
    if (id != kOpen)
        return;
    // Pressing the button again while its menu is open closes the menu instead of opening a second
    // one.
    if (m_actionSheet && m_actionSheet->isVisible()) {
        m_actionSheet->close();
        m_actionSheet = nullptr;
        return;
    }
    CVCMenuReset();
    CVCMenuAdd(kOpenAs, localizedString(kOpenAsTitle), QVariant());
    CVCMenuAdd(kCancel, localizedString(kCancelTitle), QVariant());
    // On a tablet the menu is anchored to the bar button that opened it.
    if (Idiom::isTablet())
        CVCMenuShowFromBarButtonItem(navigationItem()->rightBarButtonItem(), QString(), -1);
    else
        CVCMenuShow(QString(), -1);
}

void PhotoViewController::CVCuser_onMenu(const QString &id, const QVariant &)
{
    if (id != kOpenAs)
        return;
    // The menu works on the page currently in view; with no pictures there is nothing to open.
    const int c = getCurIndex();
    if (c < 0 || c >= m_list.size())
        return;
    systemLog(kInteractionLog.arg(QStringLiteral("documentInteractionControllerWillPresentOpenInMenu")));
    // When no other application takes the file, the user gets a message and no sent entry is
    // logged.
    if (!OpenIn::open(m_list[c])) {
        CVCShowMsg(QString(), localizedString(kNoApplication));
        return;
    }
    systemLog(kSentLog.arg(QFileInfo(m_list[c]).fileName(), QStringLiteral("xdg-open")));
}

void PhotoViewController::CustomizeViewOnButton(CustomizeView *, CustomizeObj *obj)
{
    if (!obj || obj->identifier != kScreenLock)
        return;
    // screenLock flips between 0 and 1; shouldAutorotateToInterfaceOrientation reads it through
    // ViewerScreen.
    screenLock = screenLock ? 0 : 1;
    m_customizeView->setContentByIdentifier(kScreenLock, screenLock ? kLockedPicture : kUnlockedPicture);
}

int PhotoViewController::CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &)
{
    if (view != m_customizeView || !obj)
        return 0;
    // Resizing the paging view is wrapped in willRotate and didRotate, so the same page and
    // fraction stay in view at the new width. Items it places itself return 1; others return 0.
    if (obj->identifier == kScr) {
        willRotate();
        obj->frameToRect(frameForPagingScrollView(), 0);
        didRotate();
        return 1;
    }
    if (obj->identifier == kScreenLock) {
        obj->frameToRect(lockFrame(bar_show == 1), 0);
        return 1;
    }
    return 0;
}

bool PhotoViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return ViewerScreen::allowsOrientation(screenLock, screenLockV, orientation);
}

// ---------------------------------------------------------------- rotation

void PhotoViewController::willRotate()
{
    if (!pagingScrollView)
        return;
    const double x = pagingScrollView->contentOffset().x();
    const double w = pagingScrollView->viewport()->width();
    if (w <= 0)
        return;
    // Width 400 and offset 650 give page 1 and 0.625. An overscroll before the first page keeps
    // page 0 with a negative fraction.
    if (x >= 0) {
        firstVisiblePageIndexBeforeRotation = int(std::floor(x / w));
        percentScrolledIntoFirstVisiblePage = float((x - firstVisiblePageIndexBeforeRotation * w) / w);
    } else {
        firstVisiblePageIndexBeforeRotation = 0;
        percentScrolledIntoFirstVisiblePage = float(x / w);
    }
}

void PhotoViewController::didRotate()
{
    if (!pagingScrollView)
        return;
    // The scroll view takes its new viewport size only in its own layout pass.
    pagingScrollView->resize(frameForPagingScrollView().size());
    // Changing the content size and offset would call tilePages while pages still have old frames;
    // signals stay blocked until everything is placed, and tiling then runs once.
    QSignalBlocker quiet(pagingScrollView);
    pagingScrollView->setContentSize(contentSizeForPagingScrollView());
    for (ImageScrollView *page : visiblePages) {
        // Each page's centre and scale are read before its frame changes, then restored within the
        // new zoom limits.
        const QPointF centre = page->pointToCenterAfterRotation();
        const float scale = page->scaleToRestoreAfterRotation();
        page->setGeometry(frameForPageAtIndex(int(page->index)));
        page->setMaxMinZoomScalesForCurrentBounds();
        page->restoreCenterPoint(centre, scale);
    }
    const double w = pagingScrollView->viewport()->width();
    // The saved page and fraction are applied to the new width: page 1 at 0.625 with a new width
    // of 600 gives 600 + 375 = 975.
    pagingScrollView->setContentOffset(
        QPoint(int(std::lround(w * firstVisiblePageIndexBeforeRotation + w * percentScrolledIntoFirstVisiblePage)), 0));
    quiet.unblock();
    tilePages();
}

// ---------------------------------------------------------------- mouse, wheel, pinch

ImageScrollView *PhotoViewController::pageAt(const QPoint &viewportPoint) const
{
    // Pages are placed in content coordinates, so the viewport point is shifted by the scroll
    // offset before testing.
    const QPoint inContent = viewportPoint + pagingScrollView->contentOffset();
    for (ImageScrollView *page : visiblePages)
        if (page->geometry().contains(inContent))
            return page;
    return nullptr;
}

void PhotoViewController::zoomPage(ImageScrollView *page, double factor, const QPoint &viewportPoint)
{
    if (!page)
        return;
    // The anchor is the pointer position inside the page, so the zoom stays centred under the
    // pointer.
    const QPoint anchor = viewportPoint + pagingScrollView->contentOffset() - page->pos();
    page->setZoomScale(float(page->zoomScale() * factor), false, anchor);
}

bool PhotoViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the paging viewport's events are handled here; everything else goes to the base class.
    if (!pagingScrollView || watched != pagingScrollView->viewport())
        return CustomizeViewController::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // The press is remembered for tap detection, and its page for panning; pageAt can return
        // null over a gap.
        m_pressAt = m_lastMove = e->position().toPoint();
        m_moved = false;
        m_doubleClicked = false;
        m_pressPage = pageAt(m_pressAt);
        break; // the paging view starts its drag too
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!(e->buttons() & Qt::LeftButton))
            break;
        const QPoint at = e->position().toPoint();
        // Once the pointer strays more than kTapSlop from the press, the release no longer counts
        // as a tap.
        if ((at - m_pressAt).manhattanLength() > kTapSlop)
            m_moved = true;
        const QPoint delta = at - m_lastMove;
        m_lastMove = at;
        // A zoomed picture pans under the drag; a picture at fit lets the page turn.
        if (m_pressPage && m_pressPage->canPan()) {
            m_pressPage->panBy(-QPointF(delta));
            // Consuming the move keeps the paging view from turning the page while a zoomed
            // picture pans.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The release that ends a double-click is no tap of its own.
        if (e->button() == Qt::LeftButton && !m_moved && !m_doubleClicked)
            handleSimpleTap();
        m_doubleClicked = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        m_doubleClicked = true;
        // Consumed, so the paging view never treats the double-click as a drag start.
        handleDoubleTap();
        return true;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const QPoint at = e->position().toPoint();
        ImageScrollView *page = pageAt(at);
        if (e->modifiers() & Qt::ControlModifier) {
            // The zoom factor compounds per notch, e.g. an angleDelta of 240 gives 1.5625 and -120
            // gives 0.8.
            zoomPage(page, std::pow(kZoomPerNotch, e->angleDelta().y() / double(kWheelNotch)), at);
            return true;
        }
        if (page && page->canPan()) {
            // One notch of 120 moves the picture by kWheelPanStep, 60 pixels, on each axis.
            page->panBy(-QPointF(e->angleDelta()) / kWheelNotch * kWheelPanStep);
            return true;
        }
        // A picture at fit: a whole notch of the wheel turns one page.
        m_wheelAccumulated += e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        if (std::abs(m_wheelAccumulated) >= kWheelNotch) {
            // A negative total, the wheel turned toward the user, goes to the next page; the total
            // resets after each turn.
            showPage(getCurIndex() + (m_wheelAccumulated < 0 ? 1 : -1), true);
            m_wheelAccumulated = 0;
        }
        // Every wheel event is consumed, so the paging view never scrolls by part of a page on its
        // own.
        return true;
    }
    case QEvent::NativeGesture: {
        auto *e = static_cast<QNativeGestureEvent *>(event);
        if (e->gestureType() == Qt::ZoomNativeGesture) {
            const QPoint at = pagingScrollView->viewport()->mapFromGlobal(e->globalPosition().toPoint());
            // The native zoom value is a change relative to 1, so 0.1 zooms by 1.1.
            zoomPage(pageAt(at), 1.0 + e->value(), at);
            return true;
        }
        break;
    }
    case QEvent::Gesture: {
        auto *e = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(e->gesture(Qt::PinchGesture))) {
            const QPoint at = pagingScrollView->viewport()->mapFromGlobal(pinch->centerPoint().toPoint());
            // The pinch's scale factor is applied to the page under its centre point.
            zoomPage(pageAt(at), pinch->scaleFactor(), at);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CustomizeViewController::eventFilter(watched, event);
}

void PhotoViewController::leave()
{
    // Escape pops this screen off the navigation stack with an animation.
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}
