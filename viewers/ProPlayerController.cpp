/*
 * Runs a video player over a ProPlayerView engine, with a top bar in the title holding the elapsed
 * and remaining time and a seek slider, a fading panel with play, skip and volume, side buttons
 * for orientation lock and a thumbnail index, keyboard shortcuts and a cursor that hides after
 * idling. loadView creates the engine and the PlayerTransport, viewDidLoad builds the items, and
 * viewDidAppear loads the file once and starts playing; the engine's time commands then drive the
 * labels. On pause, end and Done the position, the length and a square thumbnail go into the
 * file's record. closePlayer shuts down once and hands dismissal to the engine, whose handle the
 * destructor joins.
 */
#include "viewers/ProPlayerController.h"

#include "catalog/fileInfoCell.h"
#include "platform/DurationText.h"
#include "platform/Localizer.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "viewers/PlayerTransport.h"
#include "viewers/ProPlayerView.h"
#include "viewers/ViewerScreen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

const QString ProPlayerController::kDone = QStringLiteral("done");
const QString ProPlayerController::kSizeA = QStringLiteral("sizeA");
const QString ProPlayerController::kSizeB = QStringLiteral("sizeB");
const QString ProPlayerController::kLeftText = QStringLiteral("leftText");
const QString ProPlayerController::kRightText = QStringLiteral("rightText");
const QString ProPlayerController::kSlider = QStringLiteral("slider");
const QString ProPlayerController::kPlayCon = QStringLiteral("playCon");
const QString ProPlayerController::kPlay = QStringLiteral("play");
const QString ProPlayerController::kBack = QStringLiteral("back");
const QString ProPlayerController::kNext = QStringLiteral("next");
const QString ProPlayerController::kVolume = QStringLiteral("volume");
const QString ProPlayerController::kScreenLock = QStringLiteral("screenLock");
const QString ProPlayerController::kScreenIndex = QStringLiteral("screenIndex");
const QString ProPlayerController::kIndex = QStringLiteral("index");
const QString ProPlayerController::kIndexButton = QStringLiteral("index%1");
const QString ProPlayerController::kIndexClose = QStringLiteral("indexClose");
const QString ProPlayerController::kIndexNext = QStringLiteral("indexNext");

namespace {

const QString kZeroTime = QStringLiteral("00:00");
const QString kRemainingPrefix = QStringLiteral("-");
const QString kPositionFormat = QStringLiteral("%1");
const QString kSaveLog = QStringLiteral("保存进度: %1");
const QString kJumpLog = QStringLiteral("准备跳转: %1");
const QString kSizeAPicture = QStringLiteral("sizeButtonA.png");
const QString kSizeBPicture = QStringLiteral("sizeButtonB.png");
const QString kPanelPicture = QStringLiteral("playConBack.png");
const QString kBackPicture = QStringLiteral("快退.png");
const QString kNextPicture = QStringLiteral("快进.png");
const QString kUnlockPicture = QStringLiteral("screenUnlock.png");
const QString kLockPicture = QStringLiteral("screenLock.png");
const QString kIndexPicture = QStringLiteral("screenIndex.png");
const QString kIndexMarkPicture = QStringLiteral("screenIndexMark.png");
const QString kIndexButtonBackground = QStringLiteral("playerx黑色按钮.png");
const QString kIndexNextPicture = QStringLiteral("快进Index.png");
const QString kBackTitle = QStringLiteral("Back");
const QString kAllTitle = QStringLiteral("All");
const QString kEmptyTitle = QStringLiteral("");
const QString kCannotPlay = QStringLiteral("This video cannot be played.");

constexpr int kTabletIdiom = 1;
constexpr double kFadeSpeed = 0.5;
constexpr double kSlideSpeed = 0.3;
constexpr double kSliderMax = PlayerTransport::kSliderMax;
constexpr double kVolumeStep = 10.0;
constexpr double kMinimumLength = 1.0;
constexpr int kIconSide = 76;
// Top bar: both texts 50 x 18 at the ends, the slider between, 100 narrower than the bar.
constexpr double kTimeWidth = 50;
constexpr double kTimeHeight = 18;
constexpr double kSliderInset = 100;
constexpr double kTopBarHeight = 30;
constexpr double kTopBarSideRoom = 120; // the bar's own buttons at both sides
// Panel and side buttons.
constexpr double kPanelWidth = 300;
constexpr double kPanelHeight = 96;
constexpr double kPanelBottom = 20;
constexpr double kPanelButton = 44;
constexpr double kPanelButtonGap = 70;
constexpr double kVolumeWidth = 220;
constexpr double kSideButton = 44;
constexpr double kSideMargin = 10;
// The index.
constexpr double kIndexSide = 130;
constexpr double kIndexButtonWTablet = 130;
constexpr double kIndexButtonHTablet = 40;
constexpr double kIndexButtonWPhone = 90;
constexpr double kIndexButtonHPhone = 28;
constexpr double kTallLimitTablet = 800;
constexpr double kTallLimitPhone = 350;
// Column and row centres as shares of the index view: the tall layout spreads across 0.2/0.5/0.8,
// the wide one keeps to 0.2–0.6 so the buttons at 0.88 on the right stay clear.
constexpr double kTallColumns[] = {0.2, 0.5, 0.8};
constexpr double kTallRows[] = {0.3, 0.5, 0.7};
constexpr double kWideColumns[] = {0.2, 0.4, 0.6};
constexpr double kWideRows[] = {0.2, 0.5, 0.8};
constexpr double kTallCloseX = 0.3, kTallNextX = 0.7, kTallButtonsY = 0.1;
constexpr double kWideButtonsX = 0.88;
constexpr double kWideCloseYTablet = 0.14, kWideCloseYPhone = 0.09;
constexpr double kWideNextYTablet = 0.26, kWideNextYPhone = 0.20;
constexpr int kIndexGrid = 3;

bool isTablet() { return Settings::idiom() == kTabletIdiom; }

// A w x h rectangle centred on (cx, cy), e.g. centred(100, 50, 44, 44) is (78, 28, 44, 44).
QRectF centred(double cx, double cy, double w, double h) { return {cx - w / 2, cy - h / 2, w, h}; }

} // namespace

ProPlayerController::ProPlayerController(QWidget *parent) : CustomizeViewController(parent)
{
    identifier = QStringLiteral("ProPlayerController");
    m_mouseTimer = new QTimer(this);
    // Single-shot: each mouse move restarts it in eventFilter, so the cursor blanks only after
    // kMouseHideMs without movement; the null check covers a timeout before loadView.
    m_mouseTimer->setSingleShot(true);
    m_mouseTimer->setInterval(kMouseHideMs);
    connect(m_mouseTimer, &QTimer::timeout, this, [this] {
        if (m_engine)
            m_engine->setCursor(Qt::BlankCursor);
    });
}

ProPlayerController::~ProPlayerController()
{
    // The handle from closePlayer; not joinable when the player was never closed, so nothing is
    // waited for.
    if (m_closer.joinable())
        m_closer.join();
}

ProPlayerView *ProPlayerController::engine() const { return m_engine; }

void ProPlayerController::loadView()
{
    m_engine = new ProPlayerView(this);
    setView(m_engine);
    // The transport needs the engine, and buildPanel in viewDidLoad needs the transport, so both
    // are created here first.
    m_transport = new PlayerTransport(m_engine, this);
    // At the end of the file showEnd writes the final times and saves the position; the engine is
    // already paused.
    m_transport->setOnEnd([this] { showEnd(); });
}

void ProPlayerController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    CVCsetLeftSystemButton(kDone, platform::BarButtonItem::Done);
    CVCsetRightCustImage(kSizeA, kSizeAPicture);
    buildTopBar();
    buildPanel();
    // Side buttons start at the origin; CustomizeViewOnResize and showBars move them on or off
    // screen.
    m_engine->addImageButton(kScreenLock, QRectF(0, 0, kSideButton, kSideButton), kUnlockPicture);
    m_engine->addImageButton(kScreenIndex, QRectF(0, 0, kSideButton, kSideButton), kIndexPicture);

    // Tracking delivers moves without a pressed button, which the filter uses to show the cursor
    // and restart the hide timer.
    m_engine->setMouseTracking(true);
    m_engine->v->setMouseTracking(true);
    m_engine->installEventFilter(this);
    const struct { QKeySequence key; std::function<void()> act; } keys[] = {
        {Qt::Key_Space, [this] { pressPlay(); }},
        {Qt::Key_Left, [this] { skip(-kSkipSeconds); }},
        {Qt::Key_Right, [this] { skip(kSkipSeconds); }},
        {Qt::Key_Up, [this] { changeVolume(kVolumeStep); }},
        {Qt::Key_Down, [this] { changeVolume(-kVolumeStep); }},
        {Qt::Key_F, [this] { toggleFullScreen(); }},
        {Qt::Key_Escape, [this] { leaveFullScreen(); }},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        // The keys act only while focus is inside this controller; viewDidAppear calls setFocus so
        // they work at once.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.act);
    }
}

void ProPlayerController::buildTopBar()
{
    toolbarTop = new CustomizeView(this);
    toolbarTop->delegate = this;
    m_sliderCtl = PlayerTransport::addTimeItems(toolbarTop, kLeftText, kRightText, kSlider, kZeroTime,
                                                QSizeF(kTimeWidth, kTimeHeight));
    platform::Slider *slider = m_sliderCtl;
    // Seeking happens in three steps: touch-down pauses the engine, moving updates only the texts,
    // and release jumps.
    connect(slider, &platform::Slider::touchDown, this, [this, slider] { progressSliderDown(slider); });
    connect(slider, &platform::Slider::valueChanged, this, [this, slider] { progressSliderMoved(slider); });
    connect(slider, &platform::Slider::touchUp, this, [this, slider] { progressSliderUp(slider); });
}

void ProPlayerController::buildPanel()
{
    CustomizeObj *panel = m_engine->addCustomizeView(kPlayCon, QRectF(0, 0, kPanelWidth, kPanelHeight));
    playCon = panel->customizeView();
    // Alpha 160 of 255 keeps the video visible behind the panel.
    playCon->setBackgroundColor(QColor(0, 0, 0, 160));
    panel->setContent(kPanelPicture);
    playCon->addImageButton(kPlay, QRectF(0, 0, kPanelButton, kPanelButton), PlayerTransport::kPausePicture);
    // The transport swaps this button between pause and play; it starts on pause because playback
    // starts on appear.
    m_transport->setPlayButton(playCon, kPlay);
    playCon->addImageButton(kBack, QRectF(0, 0, kPanelButton, kPanelButton), kBackPicture);
    playCon->addImageButton(kNext, QRectF(0, 0, kPanelButton, kPanelButton), kNextPicture);
    m_sliderVolume = new platform::Slider(playCon);
    m_sliderVolume->setMaximumValue(kSliderMax);
    // Volume starts full, and viewDidAppear hands the engine value / kSliderMax, i.e. 1.0.
    m_sliderVolume->setValue(kSliderMax);
    playCon->addOtherView(kVolume, QRectF(0, 0, kVolumeWidth, kTimeHeight), m_sliderVolume);
    platform::Slider *slider = m_sliderVolume;
    // No touch-down handler here, so adjusting the volume never pauses; moving and releasing both
    // set the engine's volume.
    connect(slider, &platform::Slider::valueChanged, this, [this, slider] { progressSliderMoved(slider); });
    connect(slider, &platform::Slider::touchUp, this, [this, slider] { progressSliderUp(slider); });
}

void ProPlayerController::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    // Loads only on the first appearance with a file set; later appearances, and those after a
    // failed load (closed), do nothing.
    if (m_loaded || m_closed || !m_pathAndFile)
        return;
    m_loaded = true;
    setFocus();
    if (navigationController())
        navigationController()->navigationBar()->setBarStyle(platform::NavigationBar::BlackTranslucent);
    layoutTopBar();
    // contentPos is the saved position text, so playback resumes where the last save left it; a
    // file that will not load shows a message and closes.
    if (!m_engine->load(m_pathAndFile->fullPath, m_pathAndFile->contentPos.toDouble())) {
        // The box stays over the list the screen returns to.
        CVCShowMsg(QString(), localizedString(kCannotPlay));
        closePlayer();
        return;
    }
    // Clips shorter than kMinimumLength (1 s) lose the top bar and get an empty title, which
    // showTimes fills with the time instead.
    if (m_engine->getTimeCount() < kMinimumLength) {
        navigationItem()->setTitleView(nullptr);
        toolbarTop->deleteLater();
        setTitle(kEmptyTitle);
    }
    m_engine->setVolume(m_sliderVolume->value() / kSliderMax);
    // Bars start hidden; a tap on the engine toggles them.
    showBars(false);
    m_transport->start();
    m_mouseTimer->start();
}

void ProPlayerController::viewWillDisappear(bool animated)
{
    CustomizeViewController::viewWillDisappear(animated);
    // Leaving the screen stops the end polling and releases the idle timer.
    m_transport->stop();
}

// --- bars ---

void ProPlayerController::showBars(bool show)
{
    // Set first because sideButtonRect reads bar_show to choose each side button's place.
    bar_show = show ? 1 : 0;
    if (navigationController())
        navigationController()->setNavigationBarHidden(!show, true);
    if (show)
        m_engine->alphaToShowByIdentifier(kPlayCon, kFadeSpeed);
    else
        m_engine->alphaToHideByIdentifier(kPlayCon, kFadeSpeed);
    const QRectF main = m_engine->layoutRect();
    for (const QString &id : {kScreenLock, kScreenIndex})
        m_engine->frameToRectByIdentifier(id, sideButtonRect(id, main), kSlideSpeed);
}

QRectF ProPlayerController::sideButtonRect(const QString &id, const QRectF &main) const
{
    // Shown, the lock sits 10 inside the right edge; hidden, 10 outside it. With main 1024 wide:
    // shown x = 1024 - 44 - 10 = 970, hidden x = 1034.
    const double y = main.center().y() - kSideButton / 2;
    if (id == kScreenLock)
        return {bar_show ? main.right() - kSideButton - kSideMargin : main.right() + kSideMargin, y, kSideButton,
                kSideButton};
    // The index button appears only with the bars and only for files longer than
    // kIndexMinimumLength; otherwise it sits at left - 54, off screen.
    const bool indexAllowed = m_engine->getTimeCount() > kIndexMinimumLength;
    return {bar_show && indexAllowed ? main.left() + kSideMargin : main.left() - kSideButton - kSideMargin, y,
            kSideButton, kSideButton};
}

void ProPlayerController::layoutTopBar()
{
    if (!toolbarTop)
        return;
    // The view width less the room for the bar's buttons, but never under 200 (inset plus both
    // texts): 1024 gives 904, 250 gives 200.
    const double width = std::max(kSliderInset + 2 * kTimeWidth, double(this->width()) - kTopBarSideRoom);
    toolbarTop->resize(int(width), int(kTopBarHeight));
    navigationItem()->setTitleView(toolbarTop);
    toolbarTop->layoutItems();
}

// Returns 1 for items placed here and 0 for items this handler does not place.
int ProPlayerController::CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &main)
{
    const QString &id = obj->identifier;
    if (view == toolbarTop) {
        if (id == kLeftText)
            obj->frameToRect(QRectF(main.left(), main.center().y() - kTimeHeight / 2, kTimeWidth, kTimeHeight), 0);
        else if (id == kRightText)
            obj->frameToRect(
                QRectF(main.right() - kTimeWidth, main.center().y() - kTimeHeight / 2, kTimeWidth, kTimeHeight), 0);
        else if (id == kSlider)
            obj->frameToRect(centred(main.center().x(), main.center().y(), main.width() - kSliderInset, kTimeHeight), 0);
        return 1;
    }
    if (view == playCon) {
        const double cx = main.center().x();
        // The button row is centred 32 below the panel's top (22 + 10); back and next sit 70
        // either side of play, and the volume is centred 18 above the bottom.
        const double cy = main.top() + kPanelButton / 2 + kSideMargin;
        if (id == kPlay)
            obj->frameToRect(centred(cx, cy, kPanelButton, kPanelButton), 0);
        else if (id == kBack)
            obj->frameToRect(centred(cx - kPanelButtonGap, cy, kPanelButton, kPanelButton), 0);
        else if (id == kNext)
            obj->frameToRect(centred(cx + kPanelButtonGap, cy, kPanelButton, kPanelButton), 0);
        else if (id == kVolume)
            obj->frameToRect(centred(cx, main.bottom() - kTimeHeight, kVolumeWidth, kTimeHeight), 0);
        return 1;
    }
    if (view == m_engine) {
        // The panel is centred across, its bottom 20 above the engine's bottom.
        if (id == kPlayCon)
            obj->frameToRect(centred(main.center().x(), main.bottom() - kPanelBottom - kPanelHeight / 2, kPanelWidth,
                                     kPanelHeight),
                             0);
        else if (id == kScreenLock || id == kScreenIndex)
            obj->frameToRect(sideButtonRect(id, main), 0);
        else if (id == kIndex)
            obj->frameToRect(main, 0);
        else
            return 0;
        return 1;
    }
    // Thumbnail ids are kIndex plus a number, e.g. "index3" gives 3 after mid; close and next
    // share the prefix, so they are tested apart.
    if (obj->container() && indexShow) {
        if (id.startsWith(kIndex) && id != kIndexClose && id != kIndexNext) {
            obj->frameToRect(indexRect(id.mid(kIndex.size()).toInt(), main), 0);
            return 1;
        }
        if (id == kIndexClose || id == kIndexNext) {
            obj->frameToRect(indexButtonRect(id, main), 0);
            return 1;
        }
    }
    return 0;
}

void ProPlayerController::CustomizeViewOnTouchesBegan(CustomizeView *view, int, double, double)
{
    // A tap on the open index closes it without touching the bars; any other tap toggles the bars.
    CustomizeObj *index = m_engine->getItemByIdentifier(kIndex);
    if (index && view == index->customizeView()) {
        closeIndex();
        return;
    }
    showBars(!bar_show);
}

// --- time ---

void ProPlayerController::showTimes(double t)
{
    const double length = m_engine->getTimeCount();
    if (toolbarTop) {
        // The slider follows playback only while the user is not dragging it, and is skipped for a
        // zero length to avoid dividing by it; t = 30 of 120 gives 25.
        if (m_sliderCtl && !m_sliderCtl->isTracking() && length > 0)
            m_sliderCtl->setValue(float(t / length * kSliderMax));
        toolbarTop->setContentByIdentifier(kLeftText, durationText(t));
        toolbarTop->setContentByIdentifier(kRightText, kRemainingPrefix + durationText(length - t));
    } else {
        setTitle(durationText(t));
    }
}

void ProPlayerController::CustomizeViewOnCommand(CustomizeView *, CustomizeCommand command, const QString &obj)
{
    // After the end, time updates are ignored so the labels keep the final times showEnd wrote.
    if (command == ProPlayerView::kUpdateTime && !m_transport->hasEnded())
        showTimes(obj.toDouble());
}

void ProPlayerController::showEnd()
{
    // Shows the full length as elapsed and zero remaining.
    showTimes(m_engine->getTimeCount());
    savePosition();
}

void ProPlayerController::progressSliderDown(QObject *sender)
{
    if (sender == m_sliderCtl)
        m_engine->pause();
}

void ProPlayerController::progressSliderMoved(QObject *sender)
{
    if (sender == m_sliderVolume) {
        m_engine->setVolume(m_sliderVolume->value() / kSliderMax);
        return;
    }
    if (sender != m_sliderCtl || !toolbarTop)
        return;
    const double length = m_engine->getTimeCount();
    // While dragging only the texts follow, e.g. 50 on a 600 s file shows 300 s elapsed and 300 s
    // remaining.
    const double t = length * m_sliderCtl->value() / kSliderMax;
    toolbarTop->setContentByIdentifier(kLeftText, durationText(t));
    toolbarTop->setContentByIdentifier(kRightText, kRemainingPrefix + durationText(length - t));
}

void ProPlayerController::progressSliderUp(QObject *sender)
{
    if (sender == m_sliderVolume) {
        m_engine->setVolume(m_sliderVolume->value() / kSliderMax);
        return;
    }
    if (sender != m_sliderCtl)
        return;
    // The slider share of the length, e.g. 25 of a 120 s file seeks to 30 s.
    const double target = m_engine->getTimeCount() * m_sliderCtl->value() / kSliderMax;
    systemLog(kJumpLog.arg(target, 0, 'f', 6));
    jump(target);
}

void ProPlayerController::jump(double time)
{
    m_engine->gotoTime(time);
    // The engine plays after a jump, so the transport clears any ended state and marks playing.
    m_transport->jumped();
}

// --- play, pause, position ---

void ProPlayerController::play()
{
    if (m_closed || !m_loaded)
        return;
    m_transport->play();
}

void ProPlayerController::pause()
{
    if (m_closed || !m_loaded)
        return;
    savePosition();
    m_transport->pause();
}

void ProPlayerController::pressPlay()
{
    if (m_closed || !m_loaded)
        return;
    // togglePlay returns false on a pause (and before start), so each stop from this control saves
    // the position.
    if (!m_transport->togglePlay())
        savePosition();
}

void ProPlayerController::skip(double seconds)
{
    if (!m_closed && m_loaded)
        jump(m_engine->getCurTime() + seconds);
}

void ProPlayerController::changeVolume(double step)
{
    // Kept within 0–100, e.g. 95 + 10 gives 100 and engine volume 1.0.
    const float level = std::clamp(float(m_sliderVolume->value() + step), 0.0f, float(kSliderMax));
    m_sliderVolume->setValue(level);
    m_engine->setVolume(level / kSliderMax);
}

void ProPlayerController::savePosition()
{
    if (!m_pathAndFile)
        return;
    m_pathAndFile->contentLen = QString::asprintf("%f", m_engine->getTimeCount());
    m_pathAndFile->contentPos = QString::asprintf("%f", m_engine->getCurTime());
    systemLog(kSaveLog.arg(m_pathAndFile->contentPos));
    m_pathAndFile->savePos();
    const QImage frame = m_engine->currentImage();
    // The current frame becomes a 76-square thumbnail; without a frame the old one stays.
    if (!frame.isNull())
        m_pathAndFile->saveIco(fileInfoCell::cutToSquare(frame, kIconSide));
}

void ProPlayerController::closePlayer()
{
    if (m_closed)
        return;
    // Set first so a second close does nothing, and play, pause, press and skip ignore input from
    // here on.
    m_closed = true;
    m_transport->stop();
    m_mouseTimer->stop();
    m_engine->unsetCursor();
    leaveFullScreen();
    // Closing runs behind the returned handle, which the destructor joins; m_engineStopped is
    // handed over by address.
    m_closer = m_engine->closeThenDismiss(this, &m_engineStopped);
}

void ProPlayerController::CVCuser_onButton(const QString &id)
{
    if (id == kDone) {
        // Saves only for a loaded, open player, so Done after a failed load leaves the stored
        // position as it was.
        if (m_loaded && !m_closed)
            savePosition();
        closePlayer();
    } else if (id == kSizeA) {
        // The right button swaps identity between kSizeA and kSizeB, so alternate presses send
        // mode 1 and mode 0.
        m_engine->setScreenMode(1);
        CVCsetRightCustImage(kSizeB, kSizeBPicture);
    } else if (id == kSizeB) {
        m_engine->setScreenMode(0);
        CVCsetRightCustImage(kSizeA, kSizeAPicture);
    }
}

void ProPlayerController::CustomizeViewOnButton(CustomizeView *, CustomizeObj *obj)
{
    const QString &id = obj->identifier;
    if (id == kPlay) {
        pressPlay();
    } else if (id == kNext) {
        skip(kSkipSeconds);
    } else if (id == kBack) {
        skip(-kSkipSeconds);
    } else if (id == kScreenLock) {
        // Toggles the lock that shouldAutorotateToInterfaceOrientation consults, and its picture.
        screenLock = screenLock ? 0 : 1;
        m_engine->setContentByIdentifier(kScreenLock, screenLock ? kLockPicture : kUnlockPicture);
    } else if (id == kScreenIndex) {
        openIndex();
    } else if (id == kIndexClose) {
        closeIndex();
    } else if (id == kIndexNext) {
        // The next button moves the index start on by kSkipSeconds and refreshes the thumbnails in
        // place.
        indexAddr += float(kSkipSeconds);
        if (indexShow)
            fillIndex(false);
    } else if (id.startsWith(kIndex)) {
        const int i = id.mid(kIndex.size()).toInt();
        // Thumbnail i seeks to indexAddr plus i steps of length / kIndexCount, then the index
        // closes.
        jump(indexAddr + m_engine->getTimeCount() / kIndexCount * i);
        closeIndex();
    }
}

bool ProPlayerController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    return ViewerScreen::allowsOrientation(screenLock, screenLockV, orientation);
}

// --- the index ---

void ProPlayerController::openIndex()
{
    if (indexShow)
        return;
    // Each opening starts the thumbnails 10 s in.
    indexAddr = 10.0f;
    CustomizeObj *panel = m_engine->addCustomizeView(kIndex, m_engine->layoutRect());
    CustomizeView *index = panel->customizeView();
    index->delegate = this;
    index->setBackgroundColor(QColor(0, 0, 0, 200));
    panel->setContent(kIndexMarkPicture);
    // Made invisible first so the index fades in over kFadeSpeed.
    panel->alphaToHide(0);
    panel->alphaToShow(kFadeSpeed);
    indexShow = 1;
    fillIndex(true);
    showBars(false);
    const QSizeF button = isTablet() ? QSizeF(kIndexButtonWTablet, kIndexButtonHTablet)
                                     : QSizeF(kIndexButtonWPhone, kIndexButtonHPhone);
    index->addButton(kIndexClose, QRectF(QPointF(0, 0), button), localizedString(kBackTitle), QString(),
                     kIndexButtonBackground);
    index->addButton(kIndexNext, QRectF(QPointF(0, 0), button), localizedString(kAllTitle), kIndexNextPicture,
                     kIndexButtonBackground);
    index->layoutItems();
}

void ProPlayerController::fillIndex(bool create)
{
    CustomizeObj *panel = m_engine->getItemByIdentifier(kIndex);
    if (!panel || !m_pathAndFile)
        return;
    CustomizeView *index = panel->customizeView();
    QList<QImage> pictures;
    m_pathAndFile->getImageIndex(pictures, kIndexCount, indexAddr);
    // Buttons follow the number of pictures getImageIndex returned, not kIndexCount.
    for (int i = 0; i < pictures.size(); ++i) {
        const QString id = kIndexButton.arg(i);
        // On a refill existing buttons only change image; missing ones are added.
        if (create || !index->getItemByIdentifier(id))
            index->addImageButton3(id, QRectF(0, 0, kIndexSide, kIndexSide), pictures[i]);
        else if (auto *button = qobject_cast<platform::Button *>(index->getItemByIdentifier(id)->obj.data()))
            button->setBackgroundImage(pictures[i]);
    }
    index->layoutItems();
}

void ProPlayerController::closeIndex()
{
    m_engine->removeItemWithIdentifier(kIndex);
    indexShow = 0;
}

QRectF ProPlayerController::indexRect(int i, const QRectF &main) const
{
    // Tall when the width is at most 800 on a tablet or 350 on a phone.
    const bool tall = main.width() <= (isTablet() ? kTallLimitTablet : kTallLimitPhone);
    const double *columns = tall ? kTallColumns : kWideColumns;
    const double *rows = tall ? kTallRows : kWideRows;
    // Three per row, e.g. i = 5 gives column 2 and row 1, in the tall layout the point (0.8, 0.5)
    // of the view.
    const int c = i % kIndexGrid;
    const int r = (i / kIndexGrid) % kIndexGrid;
    return centred(main.left() + main.width() * columns[c], main.top() + main.height() * rows[r], kIndexSide,
                   kIndexSide);
}

QRectF ProPlayerController::indexButtonRect(const QString &id, const QRectF &main) const
{
    const bool tablet = isTablet();
    const QSizeF size = tablet ? QSizeF(kIndexButtonWTablet, kIndexButtonHTablet)
                               : QSizeF(kIndexButtonWPhone, kIndexButtonHPhone);
    const bool tall = main.width() <= (tablet ? kTallLimitTablet : kTallLimitPhone);
    double x, y;
    // Tall: both buttons on one row at 10 % height, close at 30 % and next at 70 % across; wide:
    // stacked at 88 % across.
    if (tall) {
        x = id == kIndexClose ? kTallCloseX : kTallNextX;
        y = kTallButtonsY;
    } else {
        x = kWideButtonsX;
        y = id == kIndexClose ? (tablet ? kWideCloseYTablet : kWideCloseYPhone)
                              : (tablet ? kWideNextYTablet : kWideNextYPhone);
    }
    return centred(main.left() + main.width() * x, main.top() + main.height() * y, size.width(), size.height());
}

// --- the desktop ---

void ProPlayerController::toggleFullScreen()
{
    QWidget *w = window();
    if (w->isFullScreen())
        w->showNormal();
    else
        w->showFullScreen();
}

void ProPlayerController::leaveFullScreen()
{
    if (window()->isFullScreen())
        window()->showNormal();
}

bool ProPlayerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_engine) {
        if (event->type() == QEvent::MouseMove) {
            m_engine->unsetCursor();
            // After closing the timer is not restarted, so the cursor stays shown.
            if (!m_closed)
                m_mouseTimer->start();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Consumed, so the engine does not also receive the double click.
            toggleFullScreen();
            return true;
        } else if (event->type() == QEvent::Resize) {
            // A resize changes the bar width and the tall or wide index layout, so both are laid
            // out again.
            layoutTopBar();
            if (indexShow)
                if (CustomizeObj *panel = m_engine->getItemByIdentifier(kIndex))
                    panel->customizeView()->layoutItems();
        }
    }
    return CustomizeViewController::eventFilter(watched, event);
}
