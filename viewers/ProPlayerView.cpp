// Long on purpose: the engine's two threads (decode, videoPlay), its OpenAL clock and its
// stopping share the queues and the state under the engine's locks; split, each part would
// reach into the others' fields.
#include "viewers/ProPlayerView.h"

#include "platform/OpenAlDevice.h"
#include "platform/OpenAlStream.h"
#include "platform/FfmpegHandles.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "ui/CustomizeViewDelegate.h"
#include "viewers/PacketQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QResizeEvent>

#include <chrono>
#include <cmath>
#include <cstdio>


namespace {

constexpr int kInitialViewWidth = 320;
constexpr int kInitialViewHeight = 200;
constexpr int kTabletIdiom = 1;
constexpr int kMaxChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr std::size_t kAudioBufferBytes = 19200000;
constexpr double kMicro = 1000000.0;
constexpr double kStartTailSeconds = 10.0;
constexpr double kMinimumJump = 1.0;
constexpr int kSeekBackward = 1;
constexpr double kNoJump = -1.0;
constexpr double kJumpFilterSeconds = 30.0;
constexpr double kClockStopped = 1.0; // soundPlayStartTime below this: the clock is stopped
// Decoder thread.
constexpr int kAnchorQueuedBuffers = 5;
constexpr double kAheadSeconds = 0.3;
constexpr int kAheadPackets = 30;
constexpr int kBusyBuffers = 10;
constexpr int kBusyPackets = 10;
// Sound buffers in flight at most: a file whose video is sparse or absent is not throttled by
// the packet counts, and would otherwise decode its whole sound into OpenAL ahead of time.
constexpr int kMaxQueuedBuffers = 400;
constexpr auto kAheadSleep = std::chrono::milliseconds(200);
constexpr auto kBusySleep = std::chrono::milliseconds(20);
constexpr auto kPausedSleep = std::chrono::milliseconds(100);
constexpr auto kSeekSettle = std::chrono::milliseconds(300);
// The input has ended: the decoder keeps polling (a seek may come), without spinning.
constexpr auto kEndPoll = std::chrono::milliseconds(10);
constexpr auto kRoomPoll = std::chrono::milliseconds(10);
// Video thread.
constexpr auto kIdleSleep = std::chrono::milliseconds(10);
constexpr auto kDrawPoll = std::chrono::milliseconds(10);
constexpr double kLateSkipSeconds = 1.0;
constexpr double kFarAhead = 1.5;
constexpr double kFarAheadSleep = 0.06;
constexpr double kAheadStep = 0.09;
constexpr double kDropLagSeconds = 0.4;
// Lag thresholds of the drop levels 4, 3, 2 and 1.
constexpr double kDropLevelLag[] = {0.8, 0.6, 0.5, 0.2};
constexpr int kTopDropLevel = 4;
// Teardown.
constexpr auto kQuitPoll = std::chrono::milliseconds(100);
constexpr double kUpdateEverySeconds = 1.0;

constexpr char kOpenError[] = "av_open_input_file error";
constexpr char kStreamInfoError[] = "av_find_stream_info error";
constexpr char kNoAudioStream[] = "input file has no audio stream";
constexpr char kNoCodec[] = "error no Codec found";
constexpr char kCodecOpenFailed[] = "error avcodec_open failed.";
constexpr char kDecodeError[] = "Error while decoding.";
constexpr char kDurationLog[] = "-----%02d:%02d:%02d.%02d-----";
constexpr char kNoDurationLog[] = "N/A";
constexpr char kSizeLog[] = "源尺寸: %d %d, 新尺寸: %d %d";
constexpr char kSeekingLog[] = "执行跳转";
constexpr char kSeekError[] = "%s: error while seeking\n";
constexpr char kNoPtsLog[] = "跳转前丢弃没有pts的音频包";
constexpr char kFarPtsLog[] = "跳转前丢弃pts不合格音频包,pts: %f";
constexpr char kDecoderExit[] = "解码线程退出";
constexpr char kVideoExit[] = "视频线程退出";
constexpr char kWaitVideo[] = "等待视频线程退出";
constexpr char kWaitDecoder[] = "等待解码线程退出";
constexpr char kJumpLog[] = "跳转到 :%f";
constexpr char kTimeFormat[] = "%f";

double now() { return double(av_gettime_relative()) / kMicro; }

template <typename Duration>
void sleepFor(Duration d) { std::this_thread::sleep_for(d); }

void sleepSeconds(double s)
{
    if (s > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

} // namespace

// Everything FFmpeg of one playback; made by load, released by close.
struct ProPlayerView::Decoding
{
    AvFormatHandle input;
    AvCodecHandle videoCodec;
    AvCodecHandle audioCodec;
    AvFrameHandle frame;       // the shown frame (under m_pictureLock)
    AvFrameHandle decoded;     // the video thread's decoding target
    AvFrameHandle audioFrame;  // the decoder thread's
    AvPacketHandle packet;     // the decoder thread's reading packet
    SwsHandle scaler;     // under m_pictureLock
    SwrHandle resampler;
    PacketQueue queue;
    AVRational videoTimeBase{0, 1};
    AVRational audioTimeBase{0, 1};
};

ProPlayerView::ProPlayerView(QWidget *parent) : CustomizeView(parent)
{
    setBackgroundColor(Qt::black);
    v = new platform::ImageView(QImage(), this);
    v->setGeometry(0, 0, kInitialViewWidth, kInitialViewHeight);
    v->setContentMode(platform::ImageView::ScaleToFill);
    mDevice = OpenAlDevice::shared();
    if (mDevice)
        OpenAlStream::setNeutralListener();
    outSource = std::make_unique<OpenAlStream>();
}

ProPlayerView::~ProPlayerView() { close(); }

// --- opening ---

bool ProPlayerView::startJumpWanted(double length, double start)
{
    if (length > 0)
        return start > 0 && length - start > kStartTailSeconds;
    return start > 0;
}

QSize ProPlayerView::outputSize(int width, int height, int idiom)
{
    const int cap = idiom == kTabletIdiom ? kTabletWidthCap : kPhoneWidthCap;
    if (width <= cap)
        return {width, height};
    const int newHeight = int(float(height) * (float(cap) / float(width)));
    systemLogf(kSizeLog, width, height, cap, newHeight);
    return {cap, newHeight};
}

bool ProPlayerView::load(const QString &path, double start)
{
    close();
    timeLen = 0;
    {
        std::lock_guard guard(m_clockLock);
        soundBufferStartTime = 0;
        soundPlayStartTime = 0;
    }
    videoTime = 0;
    lastUpdateTime = 0;
    pause_time = 0;
    lastJumpTime = kNoJump;
    soundChannels = kMaxChannels;
    pause_start = pause_t = dQuit = vQuit = dRun = vRun = false;
    jumpFrame = jumpDrawOn = jumpDraw = 0;
    m_seekPending = false;
    m_seekTarget = 0;
    m_inputEnded = false;
    m_videoDrained = false;
    m_framesDecoded = m_framesShown = 0;
    m_shownTime = m_shownDrift = 0;
    m_landingPending = false;
    m_timeFresh = false;

    if (!openStreams(path)) {
        std::lock_guard guard(m_pictureLock);
        m_dec.reset();
        return false;
    }
    {
        std::lock_guard guard(m_sourceLock);
        if (!outSource)
            outSource = std::make_unique<OpenAlStream>();
        outSource->setGain(volume);
    }
    layoutPicture();
    if (startJumpWanted(timeLen, start))
        gotoTime(start);
    dRun = vRun = true;
    m_decodeThread = std::thread([this] { decode(); });
    m_videoThread = std::thread([this] { videoPlay(); });
    return true;
}

bool ProPlayerView::openStreams(const QString &path)
{
    auto dec = std::make_unique<Decoding>();
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        systemLog(QString::fromUtf8(kOpenError));
        return false;
    }
    dec->input.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0) {
        systemLog(QString::fromUtf8(kStreamInfoError));
        return false;
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        const int64_t whole = format->duration / AV_TIME_BASE;
        timeLen = double(whole);
        const int64_t hundredths = (format->duration % AV_TIME_BASE) * 100 / AV_TIME_BASE;
        systemLogf(kDurationLog, int(whole / 3600), int(whole / 60 % 60), int(whole % 60), int(hundredths));
    } else {
        systemLog(QString::fromUtf8(kNoDurationLog));
    }

    // Cover pictures of sound files are marked video but are not moving pictures.
    videoStream = -1;
    audioStream = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *st = format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            videoStream = int(i);
            break;
        }
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioStream = int(i);
            break;
        }
    }

    if (videoStream >= 0) {
        const AVStream *st = format->streams[videoStream];
        const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec)
            return false;
        dec->videoCodec.reset(avcodec_alloc_context3(codec));
        if (!dec->videoCodec || avcodec_parameters_to_context(dec->videoCodec.get(), st->codecpar) < 0)
            return false;
        dec->videoCodec->pkt_timebase = st->time_base;
        // Large pictures decode on every core; the frame threads' delay is covered by the late
        // rule, which judges only by pictures that came out.
        dec->videoCodec->thread_count = 0;
        dec->videoCodec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(dec->videoCodec.get(), codec, nullptr) < 0)
            return false;
        dec->videoTimeBase = st->time_base;
        dec->frame.reset(av_frame_alloc());
        dec->decoded.reset(av_frame_alloc());
        if (!dec->frame || !dec->decoded)
            return false;
        const QSize size = outputSize(dec->videoCodec->width, dec->videoCodec->height, Settings::idiom());
        outputWidth = size.width();
        outputHeight = size.height();
    } else {
        outputWidth = outputHeight = 0;
    }

    if (audioStream < 0) {
        systemLog(QString::fromUtf8(kNoAudioStream));
        return false;
    }
    const AVStream *ast = format->streams[audioStream];
    const AVCodec *audioCodec = avcodec_find_decoder(ast->codecpar->codec_id);
    if (!audioCodec) {
        systemLog(QString::fromUtf8(kNoCodec));
        return false;
    }
    dec->audioCodec.reset(avcodec_alloc_context3(audioCodec));
    if (!dec->audioCodec || avcodec_parameters_to_context(dec->audioCodec.get(), ast->codecpar) < 0) {
        systemLog(QString::fromUtf8(kCodecOpenFailed));
        return false;
    }
    dec->audioCodec->pkt_timebase = ast->time_base;
    if (avcodec_open2(dec->audioCodec.get(), audioCodec, nullptr) < 0) {
        systemLog(QString::fromUtf8(kCodecOpenFailed));
        return false;
    }
    dec->audioTimeBase = ast->time_base;
    AVCodecContext *ac = dec->audioCodec.get();
    soundChannels = std::min(ac->ch_layout.nb_channels, kMaxChannels);
    soundSample = ac->sample_rate;

    // More than two channels are mixed down to two; every format becomes 16-bit interleaved.
    AVChannelLayout inLayout{};
    if (ac->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, ac->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &ac->ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, soundChannels);
    SwrContext *swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, ac->sample_rate, &inLayout,
                                         ac->sample_fmt, ac->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    dec->resampler.reset(swr);
    if (made < 0 || !swr || swr_init(swr) < 0 || soundChannels < 1 || soundSample <= 0) {
        systemLog(QString::fromUtf8(kCodecOpenFailed));
        return false;
    }
    dec->audioFrame.reset(av_frame_alloc());
    dec->packet.reset(av_packet_alloc());
    if (!dec->audioFrame || !dec->packet)
        return false;
    std::lock_guard guard(m_pictureLock);
    m_dec = std::move(dec);
    return true;
}

// --- the clock and jumps ---

double ProPlayerView::getCurTime() const
{
    std::lock_guard guard(m_clockLock);
    if (soundPlayStartTime < kClockStopped)
        return pause_time;
    return now() - soundPlayStartTime + soundBufferStartTime;
}

bool ProPlayerView::clockRuns() const
{
    std::lock_guard guard(m_clockLock);
    return soundPlayStartTime >= kClockStopped;
}

void ProPlayerView::anchorClock(double mediaTime)
{
    std::lock_guard guard(m_clockLock);
    soundBufferStartTime = mediaTime;
    soundPlayStartTime = now();
}

void ProPlayerView::stopClock()
{
    std::lock_guard guard(m_clockLock);
    soundPlayStartTime = 0;
}

int ProPlayerView::seekFlags(double target, double clock)
{
    return static_cast<long long>(target - clock) < 0 ? kSeekBackward : 0;
}

void ProPlayerView::gotoTime(double time)
{
    systemLogf(kJumpLog, time);
    const double target = time < kMinimumJump ? kMinimumJump : time;
    const int flags = seekFlags(target, getCurTime());
    std::lock_guard guard(m_stateLock);
    // A second jump while one is pending is ignored, and so is its time: the sound filter
    // follows the jump that will be performed.
    if (!m_seekPending) {
        m_seekTarget = static_cast<long long>(target * kMicro);
        m_seekFlags = flags;
        lastJumpTime = target;
        m_seekPending = true;
    }
    pause_start = false;
    {
        std::lock_guard wake(m_wakeLock);
        pause_t = false;
    }
    m_wake.notify_all();
}

void ProPlayerView::pause() { pause_start = true; }

void ProPlayerView::play()
{
    {
        std::lock_guard guard(m_stateLock);
        if (pause_start && !pause_t) {
            // The decoder has not paused yet: withdrawing the request is all it takes.
            pause_start = false;
            return;
        }
    }
    gotoTime(pause_time);
}

bool ProPlayerView::playAndPause()
{
    if (pause_t) {
        play();
        return true;
    }
    pause();
    return false;
}

void ProPlayerView::setVolume(double level)
{
    volume = level;
    std::lock_guard guard(m_sourceLock);
    if (outSource)
        outSource->setGain(level);
}

// --- the decoder thread ---

void ProPlayerView::decode()
{
    std::vector<uint8_t> buffer(kAudioBufferBytes);
    while (!dQuit) {
        if (performPause())
            continue;
        if (pause_t) {
            // A resume or a jump wakes it at once rather than at the end of the step.
            std::unique_lock lock(m_wakeLock);
            m_wake.wait_for(lock, kPausedSleep, [this] { return !pause_t || dQuit; });
            continue;
        }
        if (m_seekPending) {
            performSeek();
            sleepFor(kSeekSettle);
            continue;
        }
        if (waitForRoom())
            continue;
        AVPacket *packet = m_dec->packet.get();
        if (av_read_frame(m_dec->input.get(), packet) < 0) {
            // End of the input, or damage it cannot read past: what was read plays out.
            m_inputEnded = true;
            sleepFor(kEndPoll);
            continue;
        }
        AvPacketUnref unref(packet);
        noteLanding(packet);
        if (packet->stream_index == videoStream && packet->size > 0)
            m_dec->queue.append(packet);
        else if (packet->stream_index == audioStream)
            decodeAudio(packet, buffer);
    }
    dRun = false;
    systemLog(QString::fromUtf8(kDecoderExit));
}

bool ProPlayerView::performPause()
{
    std::lock_guard guard(m_stateLock);
    if (!pause_start)
        return false;
    pause_time = videoTime.load();
    stopClock();
    if (videoStream >= 0) {
        m_dec->queue.flush();
        m_dec->queue.appendFlush();
    }
    replaceSource();
    pause_start = false;
    pause_t = true;
    return true;
}

void ProPlayerView::replaceSource()
{
    std::lock_guard guard(m_sourceLock);
    outSource.reset();
    outSource = std::make_unique<OpenAlStream>();
    // The new source plays at the level the user chose, not at full gain.
    outSource->setGain(volume);
}

void ProPlayerView::performSeek()
{
    systemLog(QString::fromUtf8(kSeekingLog));
    AVFormatContext *input = m_dec->input.get();
    const int stream = videoStream >= 0 ? videoStream.load() : audioStream.load();
    const long long target = m_seekTarget;
    int64_t ts = target;
    if (stream >= 0)
        ts = av_rescale_q(target, AVRational{1, int(kMicro)}, input->streams[stream]->time_base);
    // The nearest key frame at or before the target, however far: landing after it could pass
    // the end, or a whole stretch of the file. The jump's own direction only when there is none.
    int result = av_seek_frame(input, stream, ts, kSeekBackward);
    if (result < 0 && m_seekFlags != kSeekBackward)
        result = av_seek_frame(input, stream, ts, m_seekFlags);
    if (result < 0) {
        std::fprintf(stderr, kSeekError, input->url);
        // Nothing moved: the sound from where the demuxer stands plays, it is not the jump's.
        lastJumpTime = kNoJump;
    } else {
        videoTime = double(target / static_cast<long long>(kMicro));
        stopClock();
        avcodec_flush_buffers(m_dec->audioCodec.get());
        if (videoStream >= 0) {
            m_dec->queue.flush();
            m_dec->queue.appendFlush();
        }
        replaceSource();
        lastJumpTime = double(target) / kMicro;
        m_landingPending = true;
        m_inputEnded = false;
        m_videoDrained = false;
    }
    m_seekPending = false;
}

bool ProPlayerView::waitForRoom()
{
    if (!m_dec->queue.full())
        return false;
    // Nothing takes packets while the clock is stopped; when sound never comes, the picture
    // starts on its own time rather than the reader waiting for ever.
    long long pts = 0;
    if (!clockRuns() && !pause_t && m_dec->queue.headTimestamp(&pts))
        anchorClock(double(pts) * av_q2d(m_dec->videoTimeBase));
    sleepFor(kRoomPoll);
    return true;
}

void ProPlayerView::noteLanding(const AVPacket *packet)
{
    const int stream = videoStream >= 0 ? videoStream.load() : audioStream.load();
    if (!m_landingPending || packet->stream_index != stream || packet->pts == AV_NOPTS_VALUE)
        return;
    m_landingPending = false;
    // The sound filter keeps what lies near where the demuxer landed (a key frame before the
    // target, maybe far before it), not near the target.
    std::lock_guard guard(m_stateLock);
    if (!m_seekPending && lastJumpTime > kNoJump)
        lastJumpTime = double(packet->pts) * av_q2d(m_dec->input->streams[stream]->time_base);
}

bool ProPlayerView::passesJumpFilter(const AVPacket *packet)
{
    if (packet->pts != AV_NOPTS_VALUE)
        soundTimeTemp2 = double(packet->pts) * av_q2d(m_dec->audioTimeBase);
    if (lastJumpTime <= kNoJump)
        return true;
    if (packet->pts == AV_NOPTS_VALUE) {
        systemLog(QString::fromUtf8(kNoPtsLog));
        return false;
    }
    if (std::fabs(soundTimeTemp2 - lastJumpTime) > kJumpFilterSeconds) {
        systemLogf(kFarPtsLog, soundTimeTemp2.load());
        return false;
    }
    lastJumpTime = kNoJump;
    return true;
}

void ProPlayerView::decodeAudio(AVPacket *packet, std::vector<uint8_t> &buffer)
{
    if (!passesJumpFilter(packet))
        return;
    AVCodecContext *ac = m_dec->audioCodec.get();
    if (avcodec_send_packet(ac, packet) < 0) {
        systemLog(QString::fromUtf8(kDecodeError));
        return;
    }
    AVFrame *frame = m_dec->audioFrame.get();
    for (;;) {
        const int received = avcodec_receive_frame(ac, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0) {
            systemLog(QString::fromUtf8(kDecodeError));
            return;
        }
        const int channels = soundChannels;
        const int capacity = int(buffer.size() / (kBytesPerSample * channels));
        uint8_t *out[] = {buffer.data()};
        const int samples = swr_convert(m_dec->resampler.get(), out, capacity,
                                        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = packet->pts;
        const bool timed = pts != AV_NOPTS_VALUE;
        const double t = timed ? double(pts) * av_q2d(m_dec->audioTimeBase) : 0;
        av_frame_unref(frame);
        if (samples > 0)
            queueSound(buffer.data(), samples * kBytesPerSample * channels, timed, t);
        if (dQuit || pause_start || m_seekPending)
            return;
    }
}

void ProPlayerView::queueSound(const uint8_t *samples, int bytes, bool timed, double t)
{
    int processed = 0;
    int queued = 0;
    {
        std::lock_guard guard(m_sourceLock);
        outSource->queue(samples, std::size_t(bytes), soundChannels, soundSample);
        const OpenAlStream::State state = outSource->state();
        if (state == OpenAlStream::State::Initial || state == OpenAlStream::State::Paused
            || state == OpenAlStream::State::Stopped)
            outSource->play();
        processed = outSource->processed();
        queued = outSource->queued();
    }
    if (timed) {
        if (queued <= kAnchorQueuedBuffers) {
            anchorClock(t);
        } else {
            const int packets = m_dec->queue.count();
            if (t - getCurTime() > kAheadSeconds && packets > kAheadPackets)
                sleepFor(kAheadSleep);
            else if (queued > kBusyBuffers && (packets > kBusyPackets || queued > kMaxQueuedBuffers))
                sleepFor(kBusySleep);
        }
    }
    std::lock_guard guard(m_sourceLock);
    outSource->unqueueProcessed(processed);
}

// --- the video thread ---

ProPlayerView::SyncStep ProPlayerView::syncDecision(double video, double clock, int &drawOn, int &dropped)
{
    SyncStep step;
    const double d = video - clock;
    if (d > 0) {
        drawOn = 0;
        step.sleep = d >= kFarAhead ? kFarAheadSleep : (d > kAheadStep ? kAheadStep : d);
        return step;
    }
    const double lag = -d;
    drawOn = 0;
    for (int i = 0; i < kTopDropLevel; ++i) {
        if (lag > kDropLevelLag[i]) {
            drawOn = kTopDropLevel - i;
            break;
        }
    }
    if (drawOn > 0 && lag > kDropLagSeconds) {
        if (dropped < drawOn) {
            ++dropped;
            step.draw = false;
        } else {
            dropped = 0;
        }
    }
    return step;
}

void ProPlayerView::videoPlay()
{
    while (!vQuit) {
        PacketQueue::Entry entry;
        if (!clockRuns() || pause_t || !m_dec->queue.take(&entry)) {
            // At the end of the input the decoder still holds its delayed pictures.
            if (m_dec->videoCodec && m_inputEnded && !m_videoDrained && clockRuns() && !pause_t
                && m_dec->queue.count() == 0) {
                showDecodedFrames(nullptr);
                m_videoDrained = true;
            }
            sleepFor(kIdleSleep);
            continue;
        }
        if (entry.isFlush()) {
            avcodec_flush_buffers(m_dec->videoCodec.get());
            m_videoDrained = false;
            videoTime = double(m_seekTarget / static_cast<long long>(kMicro));
            m_timeFresh = false;
            jumpFrame = 0;
            continue;
        }
        AVPacket *packet = entry.packet.get();
        if (!skipsLatePacket(packet))
            showDecodedFrames(packet);
    }
    if (m_dec && m_dec->videoCodec)
        avcodec_flush_buffers(m_dec->videoCodec.get());
    vRun = false;
    systemLog(QString::fromUtf8(kVideoExit));
}

bool ProPlayerView::skipsLatePacket(const AVPacket *packet)
{
    // Lateness is judged only by a picture decoded from the last flush or skip on: after a
    // flush videoTime is the jump's target, and a decoder with delayed pictures gives the key
    // frame's picture only a few packets later, after the old pictures it still holds. Judged by
    // such a time, the packets after each key frame were dropped again and the picture stood
    // still for good while the sound played on.
    if (m_timeFresh && getCurTime() - videoTime > kLateSkipSeconds)
        jumpFrame = 1;
    if ((packet->flags & AV_PKT_FLAG_KEY) && jumpFrame > 0) {
        // What the decoder still holds is older than the key frame, so later still.
        avcodec_flush_buffers(m_dec->videoCodec.get());
        m_timeFresh = false;
        jumpFrame = 0;
    }
    if (jumpFrame == 0)
        return false;
    ++jumpFrame;
    return true;
}

void ProPlayerView::showDecodedFrames(AVPacket *packet)
{
    AVCodecContext *vc = m_dec->videoCodec.get();
    // A damaged packet costs only its picture; the next key frame recovers.
    if (avcodec_send_packet(vc, packet) < 0)
        return;
    AVFrame *decoded = m_dec->decoded.get();
    while (!vQuit && avcodec_receive_frame(vc, decoded) == 0) {
        ++m_framesDecoded;
        const int64_t pts = decoded->best_effort_timestamp;
        {
            std::lock_guard guard(m_pictureLock);
            av_frame_unref(m_dec->frame.get());
            av_frame_move_ref(m_dec->frame.get(), decoded);
        }
        if (pts == AV_NOPTS_VALUE) {
            drawAndWait();
            continue;
        }
        videoTime = double(pts) * av_q2d(m_dec->videoTimeBase);
        m_timeFresh = true;
        const SyncStep step = syncDecision(videoTime, getCurTime(), jumpDrawOn, jumpDraw);
        sleepSeconds(step.sleep);
        if (step.draw)
            drawAndWait();
    }
}

void ProPlayerView::drawAndWait()
{
    if (vQuit)
        return;
    {
        std::lock_guard guard(m_drawLock);
        m_drawPending = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawScreen();
            {
                std::lock_guard guard(m_drawLock);
                m_drawPending = false;
            }
            m_drawDone.notify_all();
        },
        Qt::QueuedConnection);
    // The wait gives up when the engine stops, so stopping from the main thread cannot deadlock.
    std::unique_lock lock(m_drawLock);
    while (m_drawPending && !vQuit)
        m_drawDone.wait_for(lock, kDrawPoll);
}

// --- the main thread ---

QImage ProPlayerView::currentImage()
{
    QImage image;
    return convertFrame(image) ? image : QImage();
}

bool ProPlayerView::convertFrame(QImage &picture, double *time)
{
    std::lock_guard guard(m_pictureLock);
    if (!m_dec || !m_dec->frame)
        return false;
    const AVFrame *frame = m_dec->frame.get();
    if (!frame->data[0] || frame->width <= 0 || frame->height <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return false;
    m_dec->scaler.reset(sws_getCachedContext(m_dec->scaler.release(), frame->width, frame->height,
                                             AVPixelFormat(frame->format), outputWidth, outputHeight,
                                             AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_dec->scaler)
        return false;
    if (picture.size() != QSize(outputWidth, outputHeight) || picture.format() != QImage::Format_RGB888)
        picture = QImage(outputWidth, outputHeight, QImage::Format_RGB888);
    if (picture.isNull())
        return false;
    uint8_t *dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(m_dec->scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    if (time && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        *time = double(frame->best_effort_timestamp) * av_q2d(m_dec->videoTimeBase);
    return true;
}

void ProPlayerView::redrawScreen()
{
    if (vQuit)
        return;
    // The view lets the last frame go, so the scaler writes into the same buffer again rather
    // than into a copy of it: no allocation and no copy per frame.
    v->setImage(QImage());
    const double t = videoTime;
    // The picture's own time: a jump sets videoTime to its target while a picture from before
    // it may still be on its way to the screen.
    double shown = t;
    if (convertFrame(m_picture, &shown)) {
        v->setImage(m_picture);
        ++m_framesShown;
        m_shownTime = shown;
        m_shownDrift = shown - getCurTime();
    }
    if (t - lastUpdateTime > kUpdateEverySeconds || lastUpdateTime > t) {
        updateTime(QString::asprintf(kTimeFormat, t));
        lastUpdateTime = t;
    }
}

void ProPlayerView::updateTime(const QString &time)
{
    if (m_seekPending)
        return;
    sendCommand(kUpdateTime, time);
}

void ProPlayerView::setScreenMode(int mode)
{
    screenMode = mode;
    layoutPicture();
}

void ProPlayerView::resizeEvent(QResizeEvent *event)
{
    CustomizeView::resizeEvent(event);
    layoutPicture();
}

void ProPlayerView::layoutPicture()
{
    if (outputWidth <= 0 || outputHeight <= 0) {
        v->setGeometry(rect());
        return;
    }
    if (screenMode == 0) {
        const int h = width() * outputHeight / outputWidth;
        v->setGeometry(0, (height() - h) / 2, width(), h);
    } else {
        const int w = height() * outputWidth / outputHeight;
        v->setGeometry((width() - w) / 2, 0, w, height());
    }
}

bool ProPlayerView::atEnd() const
{
    if (!m_inputEnded || m_seekPending || !m_dec || (videoStream >= 0 && !m_videoDrained))
        return false;
    if (m_dec->queue.count() > 0)
        return false;
    std::lock_guard guard(m_sourceLock);
    return !outSource || outSource->state() != OpenAlStream::State::Playing;
}

double ProPlayerView::sourceGain() const
{
    std::lock_guard guard(m_sourceLock);
    return outSource ? outSource->gain() : 0;
}

// --- teardown ---

void ProPlayerView::close()
{
    if (!m_videoThread.joinable() && !m_decodeThread.joinable()) {
        std::lock_guard guard(m_pictureLock);
        m_dec.reset();
        return;
    }
    vQuit = true;
    while (vRun) {
        systemLog(QString::fromUtf8(kWaitVideo));
        sleepFor(kQuitPoll);
    }
    m_videoThread.join();
    {
        std::lock_guard wake(m_wakeLock);
        dQuit = true;
    }
    m_wake.notify_all();
    while (dRun) {
        systemLog(QString::fromUtf8(kWaitDecoder));
        sleepFor(kQuitPoll);
    }
    m_decodeThread.join();
    if (videoStream >= 0)
        m_dec->queue.flush();
    {
        std::lock_guard guard(m_sourceLock);
        outSource.reset();
    }
    // Nothing of this playback stays behind; the next load starts clean.
    std::lock_guard guard(m_pictureLock);
    m_dec.reset();
}

std::thread ProPlayerView::closeThenDismiss(platform::ViewController *screen, std::atomic<bool> *stopped)
{
    return std::thread([this, screen, stopped] {
        close();
        if (stopped)
            *stopped = true;
        QMetaObject::invokeMethod(
            screen,
            [screen] {
                if (screen->navigationController())
                    screen->navigationController()->dismissModalViewControllerAnimated(true);
                else
                    screen->dismissModalViewControllerAnimated(true);
            },
            Qt::QueuedConnection);
    });
}
