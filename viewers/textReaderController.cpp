/*
 * Shows a plain-text file one page at a time in a textRender view, with a top bar holding a
 * progress slider, a bottom toolbar of colour and zoom buttons, and a screen-lock button. loadText
 * decodes the whole file into m_content and opens at the character offset saved in the file's
 * catalog record. TextPager, asking pager()'s callback whether a slice fits the renderer, computes
 * each next, previous or last page range. A page turn by tap, key or slider sets the range, then
 * showPage draws it and saveInfo stores its first character. Showing or hiding the bars changes
 * the page's insets, and each resize lays the page out again from its first character, or from the
 * end when m_atSavedEnd is set.
 */
#include "viewers/textReaderController.h"

#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/TextDecoding.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeObj.h"
#include "viewers/ViewerScreen.h"
#include "viewers/textRender.h"

#include <QShortcut>

#include <algorithm>
#include <cmath>

using platform::BarButtonItem;

const QString textReaderController::kNibPhone = QStringLiteral("textReaderController");
const QString textReaderController::kNibTablet = QStringLiteral("textReaderControlleriPad");
const QString textReaderController::kToolBar = QStringLiteral("toolBar");
const QString textReaderController::kToolBarTop = QStringLiteral("toolBarTop");
const QString textReaderController::kSlider = QStringLiteral("slider");
const QString textReaderController::kScreenLock = QStringLiteral("screenLock");
const QString textReaderController::kSliderLabel = QStringLiteral("StandardSlider");
// A printf format: a slider value of 37.6 gives the title "38%".
const QString textReaderController::kPercentTitle = QStringLiteral("%.0f%%");
// Also used by the web viewer when a text file is too large for it.
const QString textReaderController::kTooLarge = QStringLiteral("This file is too large to open as text.");

namespace {
// Matches the long values saveInfo writes: a page starting at character 2500 is stored as "2500".
const char kLongFormat[] = "%ld";
const QString kColor1Picture = QStringLiteral("c1.png");
const QString kColor2Picture = QStringLiteral("c2.png");
const QString kColor3Picture = QStringLiteral("c3.png");
const QString kColor4Picture = QStringLiteral("c4.png");
const QString kZoomPlusPicture = QStringLiteral("toBig.png");
const QString kZoomLessPicture = QStringLiteral("toSmall.png");
const QString kInvertedPicture = QStringLiteral("inverted.png");
const QString kLockedPicture = QStringLiteral("screenLock.png");
const QString kUnlockedPicture = QStringLiteral("screenUnlock.png");
// The top bar is black at 60% opacity over the page.
constexpr double kTopBarAlpha = 0.6;
constexpr double kSliderMargin = 10;
constexpr int kToolButtonWidth = 36;

// The four schemes: text colour on background.
const QColor kScheme1Text(0, 0, 0), kScheme1Back(251, 243, 215);
const QColor kScheme2Text(224, 224, 224), kScheme2Back(0, 0, 0);
const QColor kScheme3Text(35, 62, 34), kScheme3Back(171, 222, 190);
const QColor kScheme4Text(84, 25, 93), kScheme4Back(253, 206, 243);
} // namespace

textReaderController::textReaderController(QWidget *parent) : CustomizeViewController(parent) {}

void textReaderController::loadView()
{
    // The renderer is both the view and m_customizeView, so the base controller's item methods act
    // on the text view, and its delegate calls (touches, buttons, resizes) come to this
    // controller.
    m_textRander = new textRender(this);
    setView(m_textRander);
    m_customizeView = m_textRander;
    m_textRander->delegate = this;
    // A page is fitted to the room it has: the full screen with the bars hidden, the room
    // between them while they are shown. It keeps its first line either way.
    connect(m_textRander, &textRender::resized, this, &textReaderController::relayoutFromLocation);
}

void textReaderController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    // Comes before loadText because pages are measured through m_textRander->fits, so the
    // renderer's stored settings, which the colour and zoom code writes with saveInfo, must be in
    // place first.
    m_textRander->loadInfo();
    loadText();

    // A child customize view across the top, kBarHeight high, that holds the slider.
    auto *top = m_textRander->addCustomizeView(kToolBarTop, QRectF(0, 0, m_textRander->width(), kBarHeight));
    toolbarTop = top->customizeView();
    QColor topColor(Qt::black);
    topColor.setAlphaF(kTopBarAlpha);
    toolbarTop->setBackgroundColor(topColor);
    m_slider = new platform::Slider();
    m_slider->setMinimumValue(0);
    // The slider runs from 0 to kSliderMax; progressSliderUp and showBars convert between that
    // range and a character offset.
    m_slider->setMaximumValue(kSliderMax);
    m_slider->setAccessibleName(localizedString(kSliderLabel));
    toolbarTop->addOtherView(kSlider, QRectF(0, 0, m_textRander->width(), kBarHeight), m_slider);
    connect(m_slider, &platform::Slider::valueChanged, this, &textReaderController::progressSliderMoved);
    // Only the release moves the page; valueChanged only shows the percentage in the title while
    // dragging.
    connect(m_slider, &platform::Slider::touchUp, this, [this] { progressSliderUp(m_slider->value()); });
    connect(m_slider, &platform::Slider::touchDown, this, [this] { progressSliderDown(m_slider->value()); });

    auto *bar = new platform::Toolbar();
    bar->setBarStyle(platform::NavigationBar::BlackTranslucent);
    // Builds a plain image button that calls the given member on this controller, named after its
    // picture.
    auto image = [bar](const QString &picture, void (textReaderController::*action)(), textReaderController *self) {
        BarButtonItem *item = BarButtonItem::withImage(CustomizeContainer::loadPicture(picture), BarButtonItem::Plain,
                                                       [self, action](BarButtonItem *) { (self->*action)(); }, bar);
        item->setWidth(kToolButtonWidth); // seven buttons fit the phone's width
        item->setObjectName(picture);
        return item;
    };
    auto fixed = [bar] {
        // A fixed gap of kFixedSpace between buttons; the flexible space in the list pushes the
        // zoom group to the right edge.
        BarButtonItem *space = BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, {}, bar);
        space->setWidth(kFixedSpace);
        return space;
    };
    bar->setItems({image(kColor1Picture, &textReaderController::onColor1, this), fixed(),
                   image(kColor2Picture, &textReaderController::onColor2, this), fixed(),
                   image(kColor3Picture, &textReaderController::onColor3, this), fixed(),
                   image(kColor4Picture, &textReaderController::onColor4, this),
                   BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}, bar),
                   image(kZoomPlusPicture, &textReaderController::onZoomPlus, this), fixed(),
                   image(kZoomLessPicture, &textReaderController::onZoomLess, this), fixed(),
                   image(kInvertedPicture, &textReaderController::onInverted, this)});
    toolbar = bar;
    // The toolbar and lock button start at their shown places; viewDidAppear slides them away with
    // hideBars.
    m_textRander->addOtherView(kToolBar, toolbarFrame(true), bar);
    m_textRander->addImageButton2(kScreenLock, lockFrame(true), kUnlockedPicture);
    m_textRander->layoutItems();

    // Pages turn by keys as by taps on the page's sides. The reader is the screen in front when
    // it gets them, so Space turns a page rather than pressing a tab behind it.
    const struct
    {
        QKeySequence key;
        bool forward;
    } keys[] = {{Qt::Key_Right, true}, {Qt::Key_Down, true}, {Qt::Key_PageDown, true}, {Qt::Key_Space, true},
                {Qt::Key_Left, false}, {Qt::Key_Up, false}, {Qt::Key_PageUp, false},
                {QKeySequence(Qt::SHIFT | Qt::Key_Space), false}};
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        const bool forward = k.forward;
        connect(shortcut, &QShortcut::activated, this, [this, forward] {
            if (forward)
                nextPage();
            else
                backPage();
            // Each key turns, draws and saves in the same order as a tap on the page's side.
            showPage();
            saveInfo();
        });
    }
}

void textReaderController::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    ViewerScreen::showBars(navigationController(), animated);
}

void textReaderController::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    // The stack tells of the appearance while its slide still runs; the slide ends here so
    // that the frame the hidden bars give is not overwritten by the slide's last step.
    platform::ViewAnimation::finish(this);
    // Hiding the bars also resets the insets to 0, which lays the page out again for the full
    // screen.
    hideBars();
    // m_tooLarge is set by loadText; the message waits until the screen is visible and is shown
    // once.
    if (m_tooLarge) {
        m_tooLarge = false; // said once
        CVCShowMsg(QString(), localizedString(kTooLarge));
    }
}

// ---------------------------------------------------------------- pages

TextPager textReaderController::pager() const
{
    // TextPager asks whether characters [location, location + length) fit one page: location 100
    // and length 50 test m_content.mid(100, 50).
    return TextPager(m_content, [this](qsizetype location, qsizetype length) {
        return m_textRander->fits(m_content.mid(location, length));
    });
}

void textReaderController::loadText()
{
    m_content.clear();
    // Refused before it is read: held whole it could take all the memory there is.
    m_tooLarge = TextDecoding::tooLargeToRead(m_pathAndFile);
    // On either failure the content is empty, m_contentLen becomes 0, and the page shows nothing.
    if (m_tooLarge || !TextDecoding::detectingRead(m_pathAndFile, &m_content))
        m_content.clear();
    m_contentLen = m_content.size();
    // A zero-length range at an offset makes nextPage give the page that starts there, as
    // relayoutFromLocation also uses.
    m_curPageRange = {0, 0};
    fileInfoCell record;
    record.initWithPath(m_pathAndFile);
    record.load();
    if (!record.contentPos.isEmpty() && !record.contentLen.isEmpty()) {
        // A negative or unreadable stored offset becomes 0, since toLong returns 0 for text that
        // is not a number.
        const long saved = std::max(0L, record.contentPos.toLong());
        // Example: saved 5000 with a file now 4000 characters long opens at its last page, and
        // m_atSavedEnd keeps it there on relayout.
        if (m_contentLen > 0 && saved >= m_contentLen) {
            // The file became shorter than the saved place: open at its last page.
            m_atSavedEnd = true;
            m_curPageRange = pager().lastPage();
            showPage();
            return;
        }
        m_curPageRange.location = quint32(saved);
    }
    nextPage();
    showPage();
}

void textReaderController::nextPage()
{
    // A turn by the user clears the end flag, so later relayouts keep the first line instead of
    // jumping to the last page.
    m_atSavedEnd = false;
    m_curPageRange = pager().nextPage(m_curPageRange);
}

void textReaderController::backPage()
{
    m_atSavedEnd = false;
    m_curPageRange = pager().backPage(m_curPageRange);
}

void textReaderController::showPage()
{
    m_textRander->str = m_content.mid(m_curPageRange.location, m_curPageRange.length);
    // Progress is how far the page's end has got: location 1000 and length 500 of 3000 give 0.5;
    // an empty file gives 0.
    m_textRander->Progress =
        m_contentLen > 0 ? double(m_curPageRange.location + m_curPageRange.length) / m_contentLen : 0;
    m_textRander->update();
}

void textReaderController::relayoutFromLocation()
{
    // Resizes before the view is loaded, or while it is no taller than the strip, are ignored: no
    // page could be measured.
    if (!isViewLoaded() || m_textRander->height() <= textRender::kStripHeight)
        return;
    if (m_atSavedEnd) {
        m_curPageRange = pager().lastPage();
    } else {
        // Length 0 then nextPage refits the page from the same first character to the new size.
        m_curPageRange.length = 0;
        nextPage();
    }
    showPage();
}

void textReaderController::saveInfo()
{
    fileInfoCell record;
    record.initWithPath(m_pathAndFile);
    record.load();
    // Both are stored so loadText can restore the offset; it is the page's first character, not
    // the slider value.
    record.contentLen = QString::asprintf(kLongFormat, m_contentLen);
    record.contentPos = QString::asprintf(kLongFormat, long(m_curPageRange.location));
    record.savePos();
}

// ---------------------------------------------------------------- colours and zoom

void textReaderController::setColors(QColor text, QColor back)
{
    m_textRander->textColor = text;
    m_textRander->setBackgroundColor(back);
    m_textRander->update();
    // The renderer stores its own colours and size, which loadInfo reads back on the next opening.
    m_textRander->saveInfo();
}

void textReaderController::onColor1() { setColors(kScheme1Text, kScheme1Back); }
void textReaderController::onColor2() { setColors(kScheme2Text, kScheme2Back); }
void textReaderController::onColor3() { setColors(kScheme3Text, kScheme3Back); }
void textReaderController::onColor4() { setColors(kScheme4Text, kScheme4Back); }

void textReaderController::onInverted()
{
    // Swaps text and background, so a second press restores the scheme.
    setColors(m_textRander->backgroundColor(), m_textRander->textColor);
}

void textReaderController::onZoomPlus()
{
    zoomTo(m_textRander->fontSize + kZoomStep);
}

void textReaderController::onZoomLess()
{
    zoomTo(m_textRander->fontSize - kZoomStep);
}

void textReaderController::zoomTo(double size)
{
    // The size stops at its ends: one press too many must not jump to the other end.
    size = std::clamp(size, kZoomMin, kZoomMax);
    if (size == m_textRander->fontSize)
        return;
    m_textRander->fontSize = size;
    // setTextFont takes whole points, so a fractional size is truncated for the font but kept in
    // fontSize.
    m_textRander->setTextFont(int(m_textRander->fontSize));
    // The page refits from its first character at the new size before the size is stored.
    relayoutFromLocation();
    m_textRander->saveInfo();
}

// ---------------------------------------------------------------- slider

void textReaderController::progressSliderMoved(float value)
{
    navigationItem()->setTitle(QString::asprintf(kPercentTitle.toLatin1().constData(), double(value)));
}

void textReaderController::progressSliderUp(float value)
{
    // On release the title goes back to m_title and the page jumps.
    navigationItem()->setTitle(m_title);
    if (m_contentLen <= 0)
        return;
    // Example: 10000 characters at half of kSliderMax gives 5000; the clamp keeps the slider's end
    // at the last character, 9999.
    long location = long(std::floor(double(m_contentLen) * value / kSliderMax));
    location = std::clamp(location, 0L, m_contentLen - 1);
    m_curPageRange = pager().pageFrom(location);
    // At the end, a new page size (the bars going) keeps the end in view.
    m_atSavedEnd = m_curPageRange.location + m_curPageRange.length >= quint32(m_contentLen);
    showPage();
    saveInfo();
}

// ---------------------------------------------------------------- bars and taps

QRectF textReaderController::toolbarFrame(bool shown) const
{
    const double w = m_textRander->width(), h = m_textRander->height();
    // Hidden, the toolbar sits at y = h, just below the bottom edge; shown, its bottom edge meets
    // the view's.
    return QRectF(0, shown ? h - kBarHeight : h, w, kBarHeight);
}

QRectF textReaderController::lockFrame(bool shown) const
{
    const double w = m_textRander->width(), h = m_textRander->height();
    const double x = shown ? w * kLockShownAt - kLockSize / 2.0 : w;
    return QRectF(x, (h - kLockSize) / 2, kLockSize, kLockSize);
}

void textReaderController::setPageInsets(double inset)
{
    // No change, no relayout: hideBars on a screen whose insets are already 0 keeps the page as it
    // is.
    if (m_textRander->topInset == inset && m_textRander->bottomInset == inset)
        return;
    m_textRander->topInset = inset;
    m_textRander->bottomInset = inset;
    relayoutFromLocation();
}

void textReaderController::hideBars()
{
    bar_show = 0; // first: the page grows to the full screen with the bars gone
    // The page is refitted with insets 0 before the bars move, so it fills the full screen.
    setPageInsets(0);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, true);
    m_textRander->frameToRectByIdentifier(kToolBar, toolbarFrame(false), kHideSpeed);
    m_textRander->alphaToHideByIdentifier(kToolBarTop, kHideSpeed);
    m_textRander->frameToRectByIdentifier(kScreenLock, lockFrame(false), kHideSpeed);
    bar_show = 0;
    m_textRander->bar_show = 0;
    m_textRander->update();
}

void textReaderController::showBars()
{
    bar_show = 1;
    // The top bar and the toolbar lie over the view: the page shrinks between them, so they
    // never cover its first line.
    setPageInsets(kBarHeight);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, true);
    m_textRander->frameToRectByIdentifier(kToolBar, toolbarFrame(true), kShowSpeed);
    m_textRander->alphaToShowByIdentifier(kToolBarTop, kShowSpeed);
    m_textRander->frameToRectByIdentifier(kScreenLock, lockFrame(true), kShowSpeed);
    bar_show = 1;
    m_textRander->bar_show = 1;
    m_textRander->update();
    if (m_slider && m_contentLen > 0)
        m_slider->setValue(float(double(m_curPageRange.location) / m_contentLen * kSliderMax));
}

void textReaderController::CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y)
{
    Q_UNUSED(group);
    Q_UNUSED(y);
    // Only taps on the page itself count, not those on the bars' views.
    if (view != m_textRander)
        return;
    const double w = m_textRander->width();
    // With the bars shown, any tap on the page hides them and turns nothing.
    if (bar_show == 1) {
        hideBars();
        return;
    }
    // With the bars hidden, the middle third shows them; in a 300 wide view that is 100 < x < 200,
    // so x up to 100 turns back and 200 or more turns forward.
    if (x > w / 3 && x < 2 * w / 3) {
        showBars();
        return;
    }
    if (x < w / 2)
        backPage();
    else
        nextPage();
    showPage();
    saveInfo();
}

void textReaderController::CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj)
{
    Q_UNUSED(view);
    if (!obj || obj->identifier != kScreenLock)
        return;
    screenLock = screenLock ? 0 : 1;
    m_textRander->removeItemWithIdentifier(kScreenLock);
    // The lock button is rebuilt with the other picture, in the place the current bar state gives
    // it.
    m_textRander->addImageButton2(kScreenLock, lockFrame(bar_show == 1),
                                  screenLock ? kLockedPicture : kUnlockedPicture);
}

int textReaderController::CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect)
{
    Q_UNUSED(mainRect);
    if (!obj)
        return 0;
    // The slider is inset 10 on each side of the top bar: at 320 wide it is placed at x 10, 300
    // wide.
    if (view == toolbarTop && obj->identifier == kSlider) {
        obj->frameToRect(QRectF(kSliderMargin, 0, toolbarTop->width() - 2 * kSliderMargin, kBarHeight), 0);
        return 1;
    }
    // The remaining items are placed only for the page view, each by the current bar state.
    if (view != m_textRander)
        return 0;
    const bool shown = bar_show == 1;
    if (obj->identifier == kToolBarTop) {
        obj->frameToRect(QRectF(0, 0, m_textRander->width(), kBarHeight), 0);
        return 1;
    }
    if (obj->identifier == kToolBar) {
        obj->frameToRect(toolbarFrame(shown), 0);
        return 1;
    }
    if (obj->identifier == kScreenLock) {
        obj->frameToRect(lockFrame(shown), 0);
        return 1;
    }
    return 0;
}

bool textReaderController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // Same lock rule as the web viewer, kept in this screen's own screenLock and screenLockV.
    return ViewerScreen::allowsOrientation(screenLock, screenLockV, orientation);
}
