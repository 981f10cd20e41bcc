#include "platform/MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>

namespace {

// frameAt walks a whole group of pictures; the key frame before the time bounds it.
constexpr int kUnlimitedPackets = INT_MAX;

} // namespace

MediaDecoder::MediaDecoder() = default;
MediaDecoder::~MediaDecoder() = default;

MediaDecoder::OpenResult MediaDecoder::open(const QString &path)
{
    // A decoder opened again starts from nothing.
    m_scaler.reset();
    m_packet.reset();
    m_previous.reset();
    m_frame.reset();
    m_codec.reset();
    m_format.reset();
    m_stream = -1;
    m_draining = false;

    AVFormatContext *format = nullptr;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return OpenResult::OpenFailed; // FFmpeg frees the context itself on failure
    m_format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return OpenResult::StreamInfoFailed;

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *st = format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            m_stream = int(i);
            break;
        }
    }
    if (m_stream < 0)
        return OpenResult::NoVideoStream;

    const AVCodecParameters *params = format->streams[m_stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return OpenResult::CodecFailed;
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec || avcodec_parameters_to_context(m_codec.get(), params) < 0
        || avcodec_open2(m_codec.get(), codec, nullptr) < 0) {
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    m_frame.reset(av_frame_alloc());
    m_previous.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_previous || !m_packet) {
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    return OpenResult::Ok;
}

double MediaDecoder::duration() const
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

long long MediaDecoder::toStreamTime(double seconds) const
{
    const AVStream *st = m_format->streams[m_stream];
    const int64_t micro = llround(seconds * AV_TIME_BASE);
    int64_t ts = av_rescale_q(micro, AV_TIME_BASE_Q, st->time_base);
    // Times are counted from the stream's first picture, which some containers place late.
    if (st->start_time != AV_NOPTS_VALUE)
        ts += st->start_time;
    return ts;
}

void MediaDecoder::restartDecoder()
{
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
}

bool MediaDecoder::seekExact(double seconds)
{
    if (!m_codec)
        return false;
    const int64_t ts = toStreamTime(seconds);
    if (avformat_seek_file(m_format.get(), m_stream, ts, ts, ts, 0) < 0)
        return false;
    restartDecoder();
    return true;
}

MediaDecoder::DecodeResult MediaDecoder::nextFrame(int packetLimit)
{
    if (!m_codec)
        return DecodeResult::Failed;
    int sent = 0;
    for (;;) {
        av_frame_unref(m_frame.get());
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0)
            return DecodeResult::Picture;
        if (received == AVERROR_EOF)
            return DecodeResult::EndOfFile;
        if (received != AVERROR(EAGAIN))
            return DecodeResult::Failed;
        if (m_draining)
            return DecodeResult::EndOfFile;
        if (sent > packetLimit)
            return DecodeResult::LimitReached;

        if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
            // End of the file: the decoder still holds the pictures it delayed.
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        ffmpeg::PacketUnref unref(m_packet.get());
        if (m_packet->stream_index != m_stream)
            continue;
        // A damaged packet only costs its picture; the next key frame recovers.
        avcodec_send_packet(m_codec.get(), m_packet.get());
        ++sent;
    }
}

QImage MediaDecoder::toRgb(const AVFrame *frame)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                        AVPixelFormat(frame->format), frame->width, frame->height,
                                        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

MediaDecoder::DecodeResult MediaDecoder::decodePicture(int packetLimit, QImage *picture)
{
    const DecodeResult result = nextFrame(packetLimit);
    if (result != DecodeResult::Picture)
        return result;
    *picture = toRgb(m_frame.get());
    return picture->isNull() ? DecodeResult::Failed : DecodeResult::Picture;
}

MediaDecoder::DecodeResult MediaDecoder::pictureNear(double seconds, int frameLimit, QImage *picture)
{
    if (!m_codec)
        return DecodeResult::Failed;
    const int64_t ts = toStreamTime(seconds < 0 ? 0 : seconds);
    if (avformat_seek_file(m_format.get(), m_stream, INT64_MIN, ts, ts, 0) >= 0)
        restartDecoder();
    for (int decoded = 1;; ++decoded) {
        const DecodeResult result = nextFrame(kUnlimitedPackets);
        if (result != DecodeResult::Picture)
            return result;
        const int64_t pts = m_frame->best_effort_timestamp;
        const bool reached = pts == AV_NOPTS_VALUE || pts >= ts;
        if (reached || decoded > frameLimit) {
            *picture = toRgb(m_frame.get());
            if (picture->isNull())
                return DecodeResult::Failed;
            return reached ? DecodeResult::Picture : DecodeResult::LimitReached;
        }
    }
}

QImage MediaDecoder::frameAt(double seconds)
{
    if (!m_codec)
        return {};
    const int64_t ts = toStreamTime(seconds < 0 ? 0 : seconds);
    // Backwards to the key frame at or before the time; a file without an index just decodes
    // from where it is.
    if (avformat_seek_file(m_format.get(), m_stream, INT64_MIN, ts, ts, 0) >= 0)
        restartDecoder();
    av_frame_unref(m_previous.get());
    bool havePrevious = false;
    for (;;) {
        const DecodeResult result = nextFrame(kUnlimitedPackets);
        if (result != DecodeResult::Picture)
            return havePrevious ? toRgb(m_previous.get()) : QImage();
        const int64_t pts = m_frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE || pts >= ts)
            return toRgb(m_frame.get());
        av_frame_unref(m_previous.get());
        av_frame_move_ref(m_previous.get(), m_frame.get());
        havePrevious = true;
    }
}
