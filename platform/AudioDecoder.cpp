#include "platform/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace {

// More than two channels are folded down to stereo: the output is a desktop's speakers.
constexpr int kMaxChannels = 2;

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

AudioDecoder::OpenResult AudioDecoder::open(const QString &path)
{
    m_resampler.reset();
    m_packet.reset();
    m_frame.reset();
    m_codec.reset();
    m_format.reset();
    m_stream = -1;
    m_rate = 0;
    m_channels = 0;
    m_draining = false;
    m_dropBefore = -1;

    AVFormatContext *format = nullptr;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return OpenResult::OpenFailed; // FFmpeg frees the context itself on failure
    m_format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return OpenResult::StreamInfoFailed;

    m_stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        m_stream = -1;
        return OpenResult::NoAudioStream;
    }
    const AVCodecParameters *params = format->streams[m_stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return OpenResult::CodecFailed;
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec || avcodec_parameters_to_context(m_codec.get(), params) < 0
        || avcodec_open2(m_codec.get(), codec, nullptr) < 0 || m_codec->sample_rate <= 0) {
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    m_rate = m_codec->sample_rate;
    m_channels = std::clamp(m_codec->ch_layout.nb_channels, 1, kMaxChannels);
    return OpenResult::Ok;
}

double AudioDecoder::duration() const
{
    if (!m_format || m_stream < 0)
        return 0;
    const AVStream *st = m_format->streams[m_stream];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return double(st->duration) * av_q2d(st->time_base);
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return double(m_format->duration) / AV_TIME_BASE;
    return 0;
}

bool AudioDecoder::seek(double seconds)
{
    if (!m_codec)
        return false;
    seconds = std::max(0.0, seconds);
    const AVStream *st = m_format->streams[m_stream];
    int64_t ts = av_rescale_q(llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        ts += st->start_time;
    // Backwards to a place at or before the time; the samples up to it are dropped on reading.
    if (avformat_seek_file(m_format.get(), m_stream, INT64_MIN, ts, ts, 0) < 0)
        return false;
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
    m_dropBefore = seconds;
    return true;
}

double AudioDecoder::frameStart() const
{
    const AVStream *st = m_format->streams[m_stream];
    int64_t pts = m_frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return -1;
    if (st->start_time != AV_NOPTS_VALUE)
        pts -= st->start_time;
    return double(pts) * av_q2d(st->time_base);
}

AudioDecoder::FrameResult AudioDecoder::nextFrame()
{
    for (;;) {
        av_frame_unref(m_frame.get());
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0)
            return FrameResult::Frame;
        if (received == AVERROR_EOF)
            return FrameResult::EndOfFile;
        if (received != AVERROR(EAGAIN)) {
            m_error = ffmpegError(received);
            return FrameResult::Failed;
        }
        if (m_draining)
            return FrameResult::EndOfFile;

        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read < 0) {
            if (read != AVERROR_EOF && m_format->pb && m_format->pb->error < 0) {
                m_error = ffmpegError(read);
                return FrameResult::Failed;
            }
            // End of the file: the decoder still holds the samples it delayed.
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        AvPacketUnref unref(m_packet.get());
        if (m_packet->stream_index != m_stream)
            continue;
        // A damaged packet only costs its own samples.
        avcodec_send_packet(m_codec.get(), m_packet.get());
    }
}

bool AudioDecoder::convert(std::vector<int16_t> *samples, int *frames)
{
    const AVFrame *frame = m_frame.get();
    if (!m_resampler) {
        AVChannelLayout in = {};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        AVChannelLayout out = {};
        av_channel_layout_default(&out, m_channels);
        SwrContext *swr = nullptr;
        const int made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, m_rate, &in,
                                             AVSampleFormat(frame->format), frame->sample_rate, 0,
                                             nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        m_resampler.reset(swr);
        if (made < 0 || swr_init(swr) < 0) {
            m_resampler.reset();
            m_error = QStringLiteral("the samples cannot be converted");
            return false;
        }
    }
    const int room = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (room < 0)
        return false;
    const size_t at = samples->size();
    samples->resize(at + size_t(room) * size_t(m_channels));
    uint8_t *out[1] = {reinterpret_cast<uint8_t *>(samples->data() + at)};
    const int made = swr_convert(m_resampler.get(), out, room,
                                 const_cast<const uint8_t **>(frame->extended_data),
                                 frame->nb_samples);
    if (made < 0) {
        samples->resize(at);
        m_error = ffmpegError(made);
        return false;
    }
    samples->resize(at + size_t(made) * size_t(m_channels));
    *frames = made;
    return true;
}

AudioDecoder::ReadResult AudioDecoder::read(int minFrames, std::vector<int16_t> *samples)
{
    if (!m_codec)
        return ReadResult::Failed;
    int total = 0;
    while (total < minFrames) {
        const FrameResult result = nextFrame();
        if (result == FrameResult::EndOfFile)
            return ReadResult::EndOfFile;
        if (result == FrameResult::Failed)
            return ReadResult::Failed;
        const double start = frameStart();
        const size_t at = samples->size();
        int frames = 0;
        if (!convert(samples, &frames))
            return ReadResult::Failed;
        if (m_dropBefore >= 0 && start >= 0) {
            const auto drop = std::min<long long>(frames, llround((m_dropBefore - start) * m_rate));
            if (drop > 0) {
                samples->erase(samples->begin() + long(at),
                               samples->begin() + long(at) + long(drop) * m_channels);
                frames -= int(drop);
            }
            if (frames > 0)
                m_dropBefore = -1;
        }
        total += frames;
    }
    return ReadResult::Samples;
}
