/*
 * Plays the files named in m_fileList from the folder m_path, starting with m_file. The
 * constructor wires the audio player and the remote control to this controller. viewDidLoad then
 * builds the labels, sliders, buttons and keyboard shortcuts, applies the saved settings, and
 * loads and plays the current file. A repeating timer exists only while the screen is shown; it
 * refreshes the time left and the progress slider and stores the place in long tracks, which
 * loadMusic later resumes. Track changes come from next, back and the end-of-track callback, which
 * follows the loop and order modes. Volume, loop and order are saved to a settings file in the
 * catalog folder.
 */
#include "viewers/DlgMusicPlayer.h"

#include "catalog/fileInfoCell.h"
#include "platform/AudioFilePlayer.h"
#include "platform/BackgroundTask.h"
#include "platform/MediaTags.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RemoteControl.h"
#include "platform/SystemLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "ui/CustomizeContainer.h"
#include "viewers/ViewerScreen.h"

#include <QDir>
#include <QEvent>
#include <QFont>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

const QString DlgMusicPlayer::kNib = QStringLiteral("MusicPlayer");
const QString DlgMusicPlayer::kSettingsFile = QStringLiteral("musicPlayer.cfg");
const QString DlgMusicPlayer::kVolumeKey = QStringLiteral("volume");
const QString DlgMusicPlayer::kLoopKey = QStringLiteral("loop");
const QString DlgMusicPlayer::kOrderKey = QStringLiteral("order");
// A printf format that takes the 1-based track index and the list size, so the third of five
// tracks shows as 3/5.
const QString DlgMusicPlayer::kCountFormat = QStringLiteral("%d/%d");
// %1 receives the decoder's error text in playerDecodeErrorDidOccur.
const QString DlgMusicPlayer::kDecodeErrorLog = QStringLiteral("ERROR IN DECODE: %1\n");
const QString DlgMusicPlayer::kUnsuccessfulLog = QStringLiteral("Playback finished unsuccessfully");

namespace {
const QString kPlayPicture = QStringLiteral("play.png");
const QString kPausePicture = QStringLiteral("pause.png");
const QString kBackPicture = QStringLiteral("musicBack.png");
const QString kNextPicture = QStringLiteral("musicNext.png");
const QString kNoCoverPicture = QStringLiteral("musicCover.png");
// Indexed by m_loopType, which onLoop cycles through 0, 1 and 2.
const QString kLoopPictures[] = {QStringLiteral("loopoff.png"), QStringLiteral("loopon.png"),
                                 QStringLiteral("loopone.png")};
const QString kOrderPictures[] = {QStringLiteral("orderoff.png"), QStringLiteral("orderon.png")};
// Minutes, then zero-padded seconds: 125 seconds prints as 2:05.
const char kTimeFormat[] = "%d:%02d";
const char kRemainingFormat[] = "-%d:%02d";
// Settings and saved positions are stored as text through these two formats.
const char kFloatFormat[] = "%f";
const char kIntFormat[] = "%d";
const QColor kBackground(24, 24, 28);
const QColor kDimText(170, 170, 180);
constexpr float kFullVolume = 1.0f;
// Layout, in points.
constexpr double kMargin = 20;
constexpr double kMostCover = 480; // a tablet's cover stays a cover, not a wall
constexpr double kPlaySide = 64;
constexpr double kButtonSide = 44;
constexpr double kModeSide = 36;
constexpr double kSliderHeight = 24;
constexpr double kTimeWidth = 52;
constexpr double kTitleHeight = 24;
constexpr double kLineHeight = 18;
constexpr int kTitleFont = 17;
constexpr int kArtistFont = 14;
constexpr int kSmallFont = 12;
// Up and Down change the 0 to 1 volume slider by a tenth per key press.
constexpr double kVolumeStep = 0.1;
// Left and Right seek by this many seconds.
constexpr double kSkipSeconds = 10;
// The Idiom value treated as a tablet, which also allows upside-down portrait.
constexpr int kTabletIdiom = 1;
} // namespace

DlgMusicPlayer::DlgMusicPlayer(QWidget *parent) : platform::ViewController(parent)
{
    // The player and the remote exist from construction, before any view, so track loading and
    // remote updates do not depend on the view being loaded.
    moviePlayer = new AudioFilePlayer(this);
    connect(moviePlayer.data(), &AudioFilePlayer::finished, this, &DlgMusicPlayer::audioPlayerDidFinishPlaying);
    connect(moviePlayer.data(), &AudioFilePlayer::decodeErrorOccurred, this, &DlgMusicPlayer::playerDecodeErrorDidOccur);
    m_remote = new RemoteControl(this);
    m_remote->setPositionSource([this] { return currentTime(); });
    connect(m_remote, &RemoteControl::received, this, &DlgMusicPlayer::remoteControlReceivedWithEvent);
    // Remote seeks are offsets added to the player's current time.
    connect(m_remote, &RemoteControl::seekRequested, this, [this](double offset) {
        if (moviePlayer)
            moviePlayer->setCurrentTime(moviePlayer->currentTime() + offset);
    });
    // Absolute positions past the end of the track are ignored.
    connect(m_remote, &RemoteControl::positionRequested, this, [this](double seconds) {
        if (moviePlayer && seconds <= moviePlayer->duration())
            moviePlayer->setCurrentTime(seconds);
    });
}

DlgMusicPlayer::~DlgMusicPlayer()
{
    // Teardown matches viewDidDisappear: the timer stops and remote events end; playback is also
    // stopped if the player is still there.
    stopTimer();
    m_remote->endReceiving();
    if (moviePlayer)
        moviePlayer->stop();
}

QString DlgMusicPlayer::settingsPath()
{
    // loadInfo creates this folder before it reads the file.
    return Paths::catalogFolder() + '/' + kSettingsFile;
}

bool DlgMusicPlayer::isPlaying() const
{
    // False whenever the player is gone, so callers may ask at any time.
    return moviePlayer && moviePlayer->isPlaying();
}

double DlgMusicPlayer::currentTime() const
{
    return moviePlayer ? moviePlayer->currentTime() : 0;
}

// ---------------------------------------------------------------- the screen

void DlgMusicPlayer::loadView()
{
    auto *view = new platform::View(this);
    view->setBackgroundColor(kBackground);
    setView(view);
}

platform::Button *DlgMusicPlayer::makeButton(const QString &picture, void (DlgMusicPlayer::*action)())
{
    auto *button = new platform::Button(platform::Button::Custom, view());
    button->setBackgroundImage(CustomizeContainer::loadPicture(picture));
    button->setObjectName(picture);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, action);
    return button;
}

void DlgMusicPlayer::viewDidLoad()
{
    QWidget *v = view();
    // The view's resize events reach layoutControls through eventFilter.
    v->installEventFilter(this);
    auto label = [v](int size, bool bold, const QColor &color, Qt::Alignment alignment) {
        auto *l = new platform::Label(v);
        QFont font;
        font.setPixelSize(size);
        font.setBold(bold);
        l->setFont(font);
        l->setTextColor(color);
        l->setTextAlignment(alignment);
        return l;
    };
    m_cover = new platform::ImageView(CustomizeContainer::loadPicture(kNoCoverPicture), v);
    m_cover->setContentMode(platform::ImageView::ScaleAspectFit);
    m_songTitle = label(kTitleFont, true, Qt::white, Qt::AlignCenter);
    m_artist = label(kArtistFont, false, kDimText, Qt::AlignCenter);
    m_album = label(kSmallFont, false, kDimText, Qt::AlignCenter);
    m_countTitle = label(kSmallFont, false, kDimText, Qt::AlignCenter);
    m_timeCount = label(kSmallFont, false, Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    _currentTime = label(kSmallFont, false, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    // Until a track loads, the total and the time left both read zero.
    m_timeCount->setText(QString::asprintf(kTimeFormat, 0, 0));
    _currentTime->setText(QString::asprintf(kRemainingFormat, 0, 0));
    _progressBar = new platform::Slider(v);
    connect(_progressBar, &platform::Slider::touchDown, this, &DlgMusicPlayer::progressSliderDown);
    connect(_progressBar, &platform::Slider::valueChanged, this, &DlgMusicPlayer::progressSliderMoved);
    connect(_progressBar, &platform::Slider::touchUp, this, &DlgMusicPlayer::progressSliderUp);
    _volumeSlider = new platform::Slider(v);
    connect(_volumeSlider, &platform::Slider::valueChanged, this, &DlgMusicPlayer::volumeSliderMoved);
    _rewButton = makeButton(kBackPicture, &DlgMusicPlayer::back);
    _playButton = makeButton(kPlayPicture, &DlgMusicPlayer::playButtonPressed);
    _ffwButton = makeButton(kNextPicture, &DlgMusicPlayer::next);
    m_loop = makeButton(kLoopPictures[0], &DlgMusicPlayer::onLoop);
    m_order = makeButton(kOrderPictures[0], &DlgMusicPlayer::onOrder);

    // State is reset before loadInfo, which may replace the modes and volume with saved values.
    bgTaskId = 0;
    curMusicCountTime = 0;
    m_loopType = LoopOff;
    m_orderType = InOrder;
    _volumeSlider->setMinimumValue(0);
    _volumeSlider->setMaximumValue(kFullVolume);
    _volumeSlider->setValue(kFullVolume);
    // Order matters. The widgets exist before loadInfo, so the saved volume reaches the slider.
    // updateUI then shows the loaded modes. The track loads last, so loadMusic can fill the
    // sliders and labels and apply the volume.
    loadInfo();
    updateUI();
    // Both pictures are kept so that play, pause and the end-of-track callback can swap the button
    // image without loading it again.
    _playBtnBG = CustomizeContainer::loadPicture(kPlayPicture);
    _pauseBtnBG = CustomizeContainer::loadPicture(kPausePicture);
    _playButton->setBackgroundImage(_playBtnBG);
    startTimer();
    showCount(indexOfCurrent());
    layoutControls();

    // The shortcuts fire only while focus is inside this screen's widgets; viewDidAppear takes
    // focus so they work at once.
    const struct
    {
        QKeySequence key;
        std::function<void()> act;
    } keys[] = {
        {Qt::Key_Space, [this] { playButtonPressed(); }},
        {Qt::Key_MediaTogglePlayPause, [this] { playButtonPressed(); }},
        {Qt::Key_MediaNext, [this] { next(); }},
        {Qt::Key_MediaPrevious, [this] { back(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { next(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { back(); }},
        {Qt::Key_Right, [this] { moviePlayer->setCurrentTime(currentTime() + kSkipSeconds); }},
        {Qt::Key_Left, [this] { moviePlayer->setCurrentTime(currentTime() - kSkipSeconds); }},
        {Qt::Key_Up, [this] { _volumeSlider->setValue(float(_volumeSlider->value() + kVolumeStep)); volumeSliderMoved(); }},
        {Qt::Key_Down, [this] { _volumeSlider->setValue(float(_volumeSlider->value() - kVolumeStep)); volumeSliderMoved(); }},
        {Qt::Key_Escape, [this] { closeScreen(); }},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.act);
    }

    // Uses the m_file and m_path values set before the view loaded; playback starts as soon as the
    // screen is built.
    loadMusic(m_file);
    play();
}

void DlgMusicPlayer::layoutControls()
{
    // Resize events can arrive before viewDidLoad has made the widgets; checking m_cover covers
    // all of them.
    if (!m_cover)
        return;
    // Controls are stacked upward from the bottom edge, with y tracking the top of the row just
    // placed. On a 320 by 480 view, inner is 280 and the play row is centred at 394 with buttons
    // min(70, 140.8) = 70 apart. The title then lands at 236, and the cover gets min(280, 196,
    // 480) = 196 points, centred at 128.
    const double w = view()->width(), h = view()->height();
    const double inner = w - 2 * kMargin;
    // From the bottom: volume, modes and buttons, position, texts; the cover takes what is left.
    double y = h - kMargin - kSliderHeight;
    _volumeSlider->setGeometry(QRectF(kMargin + kTimeWidth / 2, y, inner - kTimeWidth, kSliderHeight).toRect());
    y -= kPlaySide + kMargin / 2;
    const double cy = y + kPlaySide / 2;
    const double cx = w / 2;
    const double gap = std::min(inner / 4, 2.2 * kPlaySide);
    auto centred = [](double x, double y, double side) { return QRectF(x - side / 2, y - side / 2, side, side).toRect(); };
    _playButton->setGeometry(centred(cx, cy, kPlaySide));
    _rewButton->setGeometry(centred(cx - gap, cy, kButtonSide));
    _ffwButton->setGeometry(centred(cx + gap, cy, kButtonSide));
    m_loop->setGeometry(centred(kMargin + kModeSide / 2, cy, kModeSide));
    m_order->setGeometry(centred(w - kMargin - kModeSide / 2, cy, kModeSide));
    y -= kSliderHeight + kMargin / 2;
    m_timeCount->setGeometry(QRectF(kMargin - 8, y, kTimeWidth - 4, kSliderHeight).toRect());
    _currentTime->setGeometry(QRectF(w - kMargin - kTimeWidth + 12, y, kTimeWidth - 4, kSliderHeight).toRect());
    _progressBar->setGeometry(QRectF(kMargin + kTimeWidth - 8, y, inner - 2 * kTimeWidth + 16, kSliderHeight).toRect());
    y -= kLineHeight + kMargin / 2;
    m_countTitle->setGeometry(QRectF(kMargin, y, inner, kLineHeight).toRect());
    y -= kLineHeight;
    m_album->setGeometry(QRectF(kMargin, y, inner, kLineHeight).toRect());
    y -= kLineHeight + 2;
    m_artist->setGeometry(QRectF(kMargin, y, inner, kLineHeight).toRect());
    y -= kTitleHeight + 2;
    m_songTitle->setGeometry(QRectF(kMargin, y, inner, kTitleHeight).toRect());
    // The max with 0 stops a very short view from producing a negative side.
    const double coverSide = std::max(0.0, std::min({inner, y - 2 * kMargin, kMostCover}));
    m_cover->setGeometry(centred(cx, kMargin + (y - kMargin) / 2, coverSide));
}

bool DlgMusicPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layoutControls();
    // The event is always passed on, so layout never swallows a resize.
    return platform::ViewController::eventFilter(watched, event);
}

void DlgMusicPlayer::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    ViewerScreen::showBars(navigationController(), animated);
}

void DlgMusicPlayer::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // The timer is made again when the screen comes back: a screen that was covered would
    // otherwise show a frozen time and stop keeping its place.
    startTimer();
    m_remote->beginReceiving();
    // Track info is sent again because viewDidDisappear ended remote receiving. If the labels do
    // not exist yet, the title falls back to the file name.
    m_remote->setNowPlaying(m_songTitle ? m_songTitle->text() : m_file, m_artist ? m_artist->text() : QString(),
                            m_album ? m_album->text() : QString(), curMusicCountTime);
    m_remote->setPlaying(isPlaying());
    // Focus lets the screen's shortcuts fire.
    setFocus();
}

void DlgMusicPlayer::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    stopTimer();
    m_remote->endReceiving();
}

bool DlgMusicPlayer::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // Phones turn only to portrait; the tablet idiom also allows upside-down portrait.
    if (platform::Idiom::current() == kTabletIdiom)
        return orientation == Portrait || orientation == PortraitUpsideDown;
    return orientation == Portrait;
}

void DlgMusicPlayer::startTimer()
{
    // At most one timer exists. A call while one runs, or before the view loads, does nothing, so
    // viewDidLoad and viewDidAppear can both call this.
    if (_updateTimer || !isViewLoaded())
        return;
    auto *timer = new QTimer(this);
    // kUpdateSeconds is in seconds, and QTimer takes milliseconds.
    timer->setInterval(int(kUpdateSeconds * 1000));
    connect(timer, &QTimer::timeout, this, &DlgMusicPlayer::updateCurrentTime);
    timer->start();
    _updateTimer = timer;
}

void DlgMusicPlayer::stopTimer()
{
    if (!_updateTimer)
        return;
    _updateTimer->stop();
    // deleteLater rather than delete, because updateCurrentTime, a slot of this very timer, can
    // call stopTimer.
    _updateTimer->deleteLater();
    _updateTimer = nullptr;
}

// ---------------------------------------------------------------- tracks

int DlgMusicPlayer::indexOfCurrent() const
{
    const int i = int(m_fileList.indexOf(m_file));
    // A file missing from the list counts as the first track.
    return i < 0 ? 0 : i;
}

void DlgMusicPlayer::showCount(int index)
{
    if (m_countTitle)
        m_countTitle->setText(QString::asprintf(kCountFormat.toLatin1().constData(), index + 1, int(m_fileList.size())));
}

void DlgMusicPlayer::showTags(const QString &path)
{
    const MediaTags tags = MediaTags::read(path);
    // A file with no title tag shows its file name as the title.
    const QString title = tags.title.isEmpty() ? m_file : tags.title;
    if (m_songTitle) {
        m_songTitle->setText(title);
        m_artist->setText(tags.artist);
        m_album->setText(tags.album);
        m_cover->setImage(tags.cover.isNull() ? CustomizeContainer::loadPicture(kNoCoverPicture) : tags.cover);
    }
    // The remote gets the track info even when there are no labels.
    m_remote->setNowPlaying(title, tags.artist, tags.album, curMusicCountTime);
}

void DlgMusicPlayer::loadMusic(const QString &name)
{
    setTitle(name);
    navigationItem()->setTitle(name);
    // m_path is joined directly to the name, so it needs its trailing separator.
    const QString path = m_path + name;

    // A file that does not open leaves a player with nothing loaded: it does not play, the
    // controls stay and move on to the other tracks.
    if (!moviePlayer->load(path))
        systemLog(QStringLiteral("music player: cannot open %1").arg(path));
    const double length = moviePlayer->duration();
    // curMusicCountTime keeps the length for the time-left display and for saved position records.
    curMusicCountTime = length;
    if (_progressBar) {
        _progressBar->setMinimumValue(0);
        _progressBar->setMaximumValue(float(length));
        _progressBar->setValue(0);
        const int whole = int(length);
        // Both labels start at the full length: 245 seconds shows 4:05 as the total and -4:05 as
        // the time left.
        m_timeCount->setText(QString::asprintf(kTimeFormat, whole / 60, whole % 60));
        _currentTime->setText(QString::asprintf(kRemainingFormat, whole / 60, whole % 60));
    }
    if (_volumeSlider)
        moviePlayer->setVolume(_volumeSlider->value());

    // Only tracks longer than kResumeLength resume. A saved place within kResumeTail of the end is
    // ignored, so a nearly finished track starts over.
    if (length > kResumeLength) {
        fileInfoCell record;
        record.initWithPath(path);
        record.loadPos();
        const double saved = record.contentPos.toDouble();
        if (saved > 0 && length - saved > kResumeTail)
            moviePlayer->setCurrentTime(saved);
    }
    // lastSave starts at the resume point, so the first periodic save waits a full kSaveInterval
    // of play.
    lastSave = moviePlayer->currentTime();

    // bgTaskId changes only when begin returns a non-zero id.
    const int task = BackgroundTask::begin();
    if (task != 0)
        bgTaskId = task; // the desktop has no earlier task to end
    showTags(path);
}

void DlgMusicPlayer::play()
{
    moviePlayer->play();
    if (_playButton)
        _playButton->setBackgroundImage(isPlaying() ? _pauseBtnBG : _playBtnBG);
    m_remote->setPlaying(isPlaying());
}

void DlgMusicPlayer::pause()
{
    moviePlayer->pause();
    if (_playButton)
        _playButton->setBackgroundImage(_playBtnBG);
    m_remote->setPlaying(false);
}

void DlgMusicPlayer::playButtonPressed()
{
    if (isPlaying())
        pause();
    else
        play();
}

void DlgMusicPlayer::next()
{
    if (m_fileList.isEmpty())
        return;
    const int i = indexOfCurrent();
    // Wraps from the last track to the first.
    const int n = i + 1 >= m_fileList.size() ? 0 : i + 1;
    showCount(n);
    m_file = m_fileList[n];
    loadMusic(m_file);
    play();
}

void DlgMusicPlayer::back()
{
    if (m_fileList.isEmpty())
        return;
    // Unlike next, this uses the raw index. A file missing from the list gives -1, which goes to
    // the last track, just as the first track does.
    const int i = int(m_fileList.indexOf(m_file));
    const int n = i <= 0 ? int(m_fileList.size()) - 1 : i - 1;
    showCount(n);
    m_file = m_fileList[n];
    loadMusic(m_file);
    play();
}

void DlgMusicPlayer::onLoop()
{
    // Cycles 0, 1, 2, 0 and saves at once, so loadInfo restores the mode the next time the player
    // opens.
    m_loopType = (m_loopType + 1) % 3;
    saveInfo();
    updateUI();
}

void DlgMusicPlayer::onOrder()
{
    m_orderType = m_orderType == InOrder ? Shuffle : InOrder;
    saveInfo();
    updateUI();
}

void DlgMusicPlayer::updateUI()
{
    if (m_loop)
        m_loop->setBackgroundImage(CustomizeContainer::loadPicture(kLoopPictures[std::clamp(m_loopType, 0, 2)]));
    if (m_order)
        m_order->setBackgroundImage(CustomizeContainer::loadPicture(kOrderPictures[std::clamp(m_orderType, 0, 1)]));
}

void DlgMusicPlayer::volumeSliderMoved()
{
    if (!_volumeSlider)
        return;
    moviePlayer->setVolume(_volumeSlider->value());
    // Every change is written immediately, including each volume key press.
    saveInfo();
}

void DlgMusicPlayer::progressSliderDown()
{
    if (isPlaying())
        moviePlayer->pause();
}

void DlgMusicPlayer::progressSliderMoved()
{
    if (_progressBar)
        moviePlayer->setCurrentTime(_progressBar->value());
}

void DlgMusicPlayer::progressSliderUp()
{
    // Letting go of the slider always leaves the player playing.
    if (!isPlaying())
        play();
}

void DlgMusicPlayer::savePosition(double time)
{
    // Loads the existing record first so its other fields are kept, then writes the length and
    // position as text.
    fileInfoCell record;
    record.initWithPath(m_path + m_file);
    record.load();
    record.contentLen = QString::asprintf(kFloatFormat, curMusicCountTime);
    record.contentPos = QString::asprintf(kFloatFormat, time);
    record.savePos();
}

void DlgMusicPlayer::updateCurrentTime()
{
    auto *nav = navigationController();
    // The timer stops itself once this screen is no longer in a navigation stack.
    if (!nav || !nav->viewControllers().contains(this)) {
        stopTimer();
        return;
    }
    if (!isPlaying())
        return;
    const double length = curMusicCountTime;
    const double time = moviePlayer->currentTime();
    // Whole seconds left, truncated: a 245-second track at 100.6 gives 144, shown as -2:24.
    const int left = int(length - time);
    if (_currentTime) {
        const QString remaining = QString::asprintf(kRemainingFormat, left / 60, left % 60);
        if (_currentTime->text() != remaining)
            _currentTime->setText(remaining);
        // The position is not pushed to the slider while the user is dragging it.
        if (!_progressBar->isTracking())
            _progressBar->setValue(float(time));
    }
    // Long tracks store their place every kSaveInterval seconds of play, measured from lastSave.
    if (length > kResumeLength && time - lastSave > kSaveInterval) {
        savePosition(time);
        lastSave = time;
    }
}

// ---------------------------------------------------------------- settings

void DlgMusicPlayer::loadInfo()
{
    // Creates the catalog folder so saveInfo can write there. A missing or unreadable file leaves
    // the defaults in place.
    QDir().mkpath(Paths::catalogFolder());
    bool ok = false;
    const QVariantMap info = PropertyList::readDictionary(settingsPath(), &ok);
    if (!ok)
        return;
    if (info.contains(kVolumeKey) && _volumeSlider)
        _volumeSlider->setValue(info.value(kVolumeKey).toFloat());
    if (info.contains(kLoopKey))
        m_loopType = std::clamp(info.value(kLoopKey).toInt(), int(LoopOff), int(LoopOne));
    if (info.contains(kOrderKey))
        m_orderType = std::clamp(info.value(kOrderKey).toInt(), int(InOrder), int(Shuffle));
}

void DlgMusicPlayer::saveInfo()
{
    // Before the view loads there is no slider, so full volume is written.
    const float volume = _volumeSlider ? _volumeSlider->value() : kFullVolume;
    PropertyList::writeDictionary(settingsPath(), {{kVolumeKey, QString::asprintf(kFloatFormat, double(volume))},
                                                   {kLoopKey, QString::asprintf(kIntFormat, m_loopType)},
                                                   {kOrderKey, QString::asprintf(kIntFormat, m_orderType)}});
}

// ---------------------------------------------------------------- the player's callbacks

void DlgMusicPlayer::audioPlayerDidFinishPlaying(bool successfully)
{
    // A failed finish stops here and does not move to another track.
    if (!successfully) {
        systemLog(kUnsuccessfulLog);
        if (_playButton)
            _playButton->setBackgroundImage(_playBtnBG);
        m_remote->setPlaying(false);
        return;
    }
    // LoopOne replays the same file and takes priority over the order and list-end rules.
    if (m_loopType == LoopOne) {
        loadMusic(m_file);
        play();
        return;
    }
    if (m_orderType == Shuffle) {
        // With no other name in the list the same track plays again: the random pick would
        // never find another.
        const bool another = std::any_of(m_fileList.cbegin(), m_fileList.cend(),
                                         [this](const QString &name) { return name != m_file; });
        // n keeps the current index when there is no other name to pick.
        int n = indexOfCurrent();
        if (another) {
            // Draws again until the pick is a different name; rand modulo the list size can land
            // on any index.
            do
                n = std::rand() % int(m_fileList.size());
            while (m_fileList[n] == m_file);
            m_file = m_fileList[n];
        }
        loadMusic(m_file);
        showCount(n);
        play();
        return;
    }
    // Moves on unless looping is off and this was the last track; under LoopAll, next wraps to the
    // first track. An empty list goes through next, which returns at once.
    if (m_loopType == LoopAll || m_fileList.isEmpty() || m_file != m_fileList.last()) {
        next();
        return;
    }
    // At the end of the list with no looping, the button shows stopped, the remote is told, and
    // the screen closes.
    if (_playButton)
        _playButton->setBackgroundImage(_playBtnBG);
    m_remote->setPlaying(false);
    closeScreen();
}

void DlgMusicPlayer::playerDecodeErrorDidOccur(const QString &error)
{
    systemLog(kDecodeErrorLog.arg(error));
}

void DlgMusicPlayer::remoteControlReceivedWithEvent(int subtype)
{
    switch (subtype) {
    case RemoteControl::TogglePlayPause: playButtonPressed(); break;
    case RemoteControl::NextTrack: next(); break;
    case RemoteControl::PreviousTrack: back(); break;
    // The panel's own buttons, which the phone's headset does not have.
    case RemoteControl::Play: if (!isPlaying()) play(); break;
    case RemoteControl::Pause:
    case RemoteControl::Stop: if (isPlaying()) pause(); break;
    default: break;
    }
}

void DlgMusicPlayer::closeScreen()
{
    auto *nav = navigationController();
    if (!nav)
        return;
    // When this screen is on top it is popped with animation. When it is covered, it is taken out
    // of the stack without animation, and the screens above it stay.
    if (nav->topViewController() == this) {
        nav->popViewControllerAnimated(true);
        return;
    }
    QList<platform::ViewController *> rest = nav->viewControllers();
    rest.removeAll(this);
    nav->setViewControllers(rest, false);
}
