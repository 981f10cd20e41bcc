/*
 * A full-screen video player for files that pass canPlay: a native extension, only native codecs
 * among the video and sound streams, and a first frame that decodes. A ProPlayerView is the view,
 * and PlayerTransport drives play, pause and the end of playback. A translucent bottom bar holds
 * the button, two time labels and the slider, all placed in CustomizeViewOnResize. Loading waits
 * for the first viewDidAppear. Time updates arrive as kUpdateTime commands and go to showTimes,
 * while the slider, keys and button lead to jump or togglePlay, guarded by m_loaded and m_closed.
 * finish reports the last position once and keeps the closer that the destructor joins.
 */
#include "viewers/MoviePlayerController.h"

#include "platform/DurationText.h"
#include "platform/FfmpegHandles.h"
#include "platform/Localizer.h"
#include "platform/MediaDecoder.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "viewers/PlayerTransport.h"
#include "viewers/ProPlayerView.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFileInfo>
#include <QShortcut>

const QString MoviePlayerController::kControls = QStringLiteral("controls");
const QString MoviePlayerController::kPlay = QStringLiteral("play");
const QString MoviePlayerController::kLeftText = QStringLiteral("leftText");
const QString MoviePlayerController::kRightText = QStringLiteral("rightText");
const QString MoviePlayerController::kSlider = QStringLiteral("slider");

namespace {

const QString kDone = QStringLiteral("done");
const QString kCannotPlay = QStringLiteral("This video cannot be played.");
const QString kRemainingPrefix = QStringLiteral("-");
const QStringList kNativeExtensions = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov")};
constexpr AVCodecID kNativeVideo[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC};
constexpr AVCodecID kNativeSound = AV_CODEC_ID_AAC;
constexpr double kFirstPicture = 0.0;
constexpr double kSliderMax = PlayerTransport::kSliderMax;
// The control bar: a row at the bottom, the button at the left, the times either side of the
// slider.
constexpr double kBarHeight = 48;
constexpr double kButtonSide = 40;
constexpr double kTimeWidth = 56;
constexpr double kTimeHeight = 18;
constexpr double kGap = 8;
constexpr int kBarAlpha = 170;

// True only with at least one H.264 or HEVC video stream, at least one AAC sound stream, and no
// other video or sound codec. Cover-art streams and streams of other media types are not counted.
bool nativeStreams(const QString &path)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    AvFormatHandle input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return false;
    bool video = false, sound = false, other = false;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters *p = raw->streams[i]->codecpar;
        // Example: H.264 with two AAC tracks passes. H.264 with AAC and one track in another sound
        // codec fails, because other is set.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(raw->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            const bool native = std::find(std::begin(kNativeVideo), std::end(kNativeVideo), p->codec_id)
                                != std::end(kNativeVideo);
            video = video || native;
            other = other || !native;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            sound = sound || p->codec_id == kNativeSound;
            other = other || p->codec_id != kNativeSound;
        }
    }
    return video && sound && !other;
}

// The rectangle has its left edge at x and its vertical centre at cy. For example, (8, 24, 40, 40)
// gives top 4.
QRectF centredAt(double x, double cy, double w, double h) { return {x, cy - h / 2, w, h}; }

} // namespace

bool MoviePlayerController::canPlay(const QString &path)
{
    // The checks run cheapest first: extension, then a container probe, then a full open and
    // decode of the first frame.
    if (!kNativeExtensions.contains(QFileInfo(path).suffix().toLower()) || !nativeStreams(path))
        return false;
    MediaDecoder decoder;
    return decoder.open(path) == MediaDecoder::OpenResult::Ok && !decoder.frameAt(kFirstPicture).isNull();
}

MoviePlayerController::MoviePlayerController(const QString &path, double start, QWidget *parent)
    : CustomizeViewController(parent), m_path(path), m_start(start)
{
    identifier = QStringLiteral("MoviePlayerController");
}

MoviePlayerController::~MoviePlayerController()
{
    // Waits for the closer started in finish before the object goes away.
    if (m_closer.joinable())
        m_closer.join();
}

void MoviePlayerController::loadView()
{
    m_engine = new ProPlayerView(this);
    setView(m_engine);
    m_transport = new PlayerTransport(m_engine, this);
    // At the end the times show the full length, so the slider sits at its end and the remaining
    // time at zero.
    m_transport->setOnEnd([this] { showTimes(m_engine->getTimeCount()); });
}

void MoviePlayerController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    CVCsetLeftSystemButton(kDone, platform::BarButtonItem::Done);
    buildControls();
    const struct { QKeySequence key; std::function<void()> act; } keys[] = {
        {Qt::Key_Space, [this] { playAndPause(); }},
        {Qt::Key_Left, [this] { skip(-kSkipSeconds); }},
        {Qt::Key_Right, [this] { skip(kSkipSeconds); }},
        {Qt::Key_Escape, [this] { finish(); }},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        // The shortcuts fire only while focus is inside this screen.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.act);
    }
}

void MoviePlayerController::buildControls()
{
    // This rectangle is only a start; the real frame comes from CustomizeViewOnResize.
    CustomizeObj *bar = m_engine->addCustomizeView(kControls, QRectF(0, 0, kBarHeight, kBarHeight));
    m_controls = bar->customizeView();
    m_controls->setBackgroundColor(QColor(0, 0, 0, kBarAlpha));
    m_controls->addImageButton(kPlay, QRectF(0, 0, kButtonSide, kButtonSide), PlayerTransport::kPausePicture);
    m_transport->setPlayButton(m_controls, kPlay);
    m_slider = PlayerTransport::addTimeItems(m_controls, kLeftText, kRightText, kSlider, durationText(0),
                                             QSizeF(kTimeWidth, kTimeHeight));
    connect(m_slider, &platform::Slider::touchDown, this, &MoviePlayerController::sliderDown);
    connect(m_slider, &platform::Slider::valueChanged, this, &MoviePlayerController::sliderMoved);
    connect(m_slider, &platform::Slider::touchUp, this, &MoviePlayerController::sliderUp);
}

int MoviePlayerController::CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &main)
{
    const QString &id = obj->identifier;
    // The bar spans the full width along the bottom edge, kBarHeight tall.
    if (view == m_engine && id == kControls) {
        obj->frameToRect(QRectF(main.left(), main.bottom() - kBarHeight, main.width(), kBarHeight), 0);
        return 1;
    }
    // Returning 0 leaves objects this code does not place to the default handling.
    if (view != m_controls)
        return 0;
    const double cy = main.center().y();
    const double left = main.left() + kGap;
    const double timesLeft = left + kButtonSide + kGap;
    const double rightTime = main.right() - kGap - kTimeWidth;
    if (id == kPlay)
        obj->frameToRect(centredAt(left, cy, kButtonSide, kButtonSide), 0);
    else if (id == kLeftText)
        obj->frameToRect(centredAt(timesLeft, cy, kTimeWidth, kTimeHeight), 0);
    else if (id == kRightText)
        obj->frameToRect(centredAt(rightTime, cy, kTimeWidth, kTimeHeight), 0);
    else if (id == kSlider) {
        // Example: a bar 400 wide from x 0 puts the button at 8–48, the left time at 56–112, the
        // right time at 336–392, and the slider at 120 with width 208.
        const double x = timesLeft + kTimeWidth + kGap;
        // On a very narrow bar the slider width stops at 0 instead of going negative.
        obj->frameToRect(centredAt(x, cy, std::max(0.0, rightTime - kGap - x), kButtonSide), 0);
    } else
        return 0;
    return 1;
}

void MoviePlayerController::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    // Loading happens only once, and never after finish has run.
    if (m_loaded || m_closed)
        return;
    m_loaded = true;
    setFocus();
    if (navigationController())
        navigationController()->navigationBar()->setBarStyle(platform::NavigationBar::BlackTranslucent);
    // If loading fails, a message is shown and the screen closes through finish.
    if (!m_engine->load(m_path, m_start)) {
        CVCShowMsg(QString(), localizedString(kCannotPlay));
        finish();
        return;
    }
    // The duration is announced before the first time display and before playback starts.
    emit durationAvailable(m_engine->getTimeCount());
    showTimes(m_start);
    m_transport->start();
}

void MoviePlayerController::viewWillDisappear(bool animated)
{
    CustomizeViewController::viewWillDisappear(animated);
    m_transport->stop();
}

void MoviePlayerController::showTimes(double t)
{
    const double length = m_engine->getTimeCount();
    // The slider is left alone while the user drags it, and when the length is 0. Example: 30 s of
    // 120 s gives a quarter of kSliderMax.
    if (m_slider && !m_slider->isTracking() && length > 0)
        m_slider->setValue(float(std::clamp(t / length, 0.0, 1.0) * kSliderMax));
    m_controls->setContentByIdentifier(kLeftText, durationText(t));
    m_controls->setContentByIdentifier(kRightText, kRemainingPrefix + durationText(std::max(0.0, length - t)));
}

void MoviePlayerController::CustomizeViewOnCommand(CustomizeView *, CustomizeCommand command, const QString &obj)
{
    // Updates after the end are ignored, so the end display set by the transport stays.
    if (command == ProPlayerView::kUpdateTime && !m_transport->hasEnded())
        showTimes(obj.toDouble());
}

void MoviePlayerController::CustomizeViewOnButton(CustomizeView *, CustomizeObj *obj)
{
    if (obj->identifier == kPlay)
        playAndPause();
}

void MoviePlayerController::sliderDown()
{
    // Pausing on press holds the picture while the user drags.
    if (m_loaded && !m_closed)
        m_engine->pause();
}

void MoviePlayerController::sliderMoved()
{
    const double length = m_engine->getTimeCount();
    // While dragging, only the labels follow the slider; the seek happens on release in sliderUp.
    const double t = length * m_slider->value() / kSliderMax;
    m_controls->setContentByIdentifier(kLeftText, durationText(t));
    m_controls->setContentByIdentifier(kRightText, kRemainingPrefix + durationText(length - t));
}

void MoviePlayerController::sliderUp()
{
    if (m_loaded && !m_closed)
        jump(m_engine->getTimeCount() * m_slider->value() / kSliderMax);
}

void MoviePlayerController::playAndPause()
{
    if (m_loaded && !m_closed)
        m_transport->togglePlay();
}

void MoviePlayerController::skip(double seconds)
{
    if (m_loaded && !m_closed)
        jump(m_engine->getCurTime() + seconds);
}

void MoviePlayerController::jump(double time)
{
    m_engine->gotoTime(time);
    m_transport->jumped();
    // Listeners get the requested time, not a time read back from the engine.
    emit timeDidJump(time);
}

void MoviePlayerController::finish()
{
    if (m_closed)
        return;
    // m_closed is set first, so a second Done or Escape does nothing.
    m_closed = true;
    m_transport->stop();
    if (m_loaded)
        emit timeDidJump(m_transport->hasEnded() ? 0 : m_engine->getCurTime());
    // Closing runs through the engine; the returned closer is kept so the destructor can join it.
    m_closer = m_engine->closeThenDismiss(this, &m_engineStopped);
}

void MoviePlayerController::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kDone)
        finish();
}
