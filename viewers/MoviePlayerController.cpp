#include "viewers/MoviePlayerController.h"

#include "platform/FfmpegHandles.h"
#include "platform/MediaDecoder.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "viewers/ProPlayerView.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFileInfo>
#include <QShortcut>
#include <QTimer>

namespace {

const QString kDone = QStringLiteral("done");
const QStringList kNativeExtensions = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov")};
constexpr AVCodecID kNativeVideo[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC};
constexpr AVCodecID kNativeSound = AV_CODEC_ID_AAC;
constexpr double kFirstPicture = 0.0;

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

} // namespace

bool MoviePlayerController::canPlay(const QString &path)
{
    if (!kNativeExtensions.contains(QFileInfo(path).suffix().toLower()) || !nativeStreams(path))
        return false;
    MediaDecoder decoder;
    return decoder.open(path) == MediaDecoder::OpenResult::Ok && !decoder.frameAt(kFirstPicture).isNull();
}

MoviePlayerController::MoviePlayerController(const QString &path, double start, QWidget *parent)
    : CustomizeViewController(parent), m_path(path), m_start(start)
{
    identifier = QStringLiteral("MoviePlayerController");
    m_endTimer = new QTimer(this);
    m_endTimer->setInterval(kEndPollMs);
    connect(m_endTimer, &QTimer::timeout, this, [this] {
        if (m_engine->atEnd())
            finish();
    });
}

MoviePlayerController::~MoviePlayerController()
{
    if (m_closer.joinable())
        m_closer.join();
}

void MoviePlayerController::loadView()
{
    m_engine = new ProPlayerView(this);
    setView(m_engine);
}

void MoviePlayerController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    CVCsetLeftSystemButton(kDone, platform::BarButtonItem::Done);
    const struct { QKeySequence key; std::function<void()> act; } keys[] = {
        {Qt::Key_Space, [this] { playAndPause(); }},
        {Qt::Key_Left, [this] { skip(-kSkipSeconds); }},
        {Qt::Key_Right, [this] { skip(kSkipSeconds); }},
        {Qt::Key_Escape, [this] { finish(); }},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, k.act);
    }
}

void MoviePlayerController::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    if (m_loaded || m_closed)
        return;
    m_loaded = true;
    setFocus();
    if (navigationController())
        navigationController()->navigationBar()->setBarStyle(platform::NavigationBar::BlackTranslucent);
    if (!m_engine->load(m_path, m_start)) {
        finish();
        return;
    }
    emit durationAvailable(m_engine->getTimeCount());
    m_endTimer->start();
}

void MoviePlayerController::playAndPause()
{
    if (m_loaded && !m_closed)
        m_engine->playAndPause();
}

void MoviePlayerController::skip(double seconds)
{
    if (!m_loaded || m_closed)
        return;
    const double target = m_engine->getCurTime() + seconds;
    m_engine->gotoTime(target);
    emit timeDidJump(target);
}

void MoviePlayerController::finish()
{
    if (m_closed)
        return;
    m_closed = true;
    m_endTimer->stop();
    if (m_loaded)
        emit timeDidJump(m_engine->atEnd() ? 0 : m_engine->getCurTime());
    m_closer = m_engine->closeThenDismiss(this);
}

void MoviePlayerController::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kDone)
        finish();
}

void MoviePlayerController::CustomizeViewOnTouchesBegan(CustomizeView *, int, double, double)
{
    playAndPause();
}
