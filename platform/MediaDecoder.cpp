/*
 * Turns frames of a file's first video stream, taken from a MediaStream, into RGB QImages. open
 * prepares the stream and allocates m_previous, and the decoding methods check that m_previous
 * exists before working. Each decoding method drives the stream's seek and nextFrame, and toRgb
 * converts the resulting frame through a cached swscale context.
 */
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
    // The old scaler and saved frame are dropped first, so after a failed open the decoder refuses
    // to decode.
    m_scaler.reset();
    m_previous.reset();
    if (const OpenResult result = m_video.open(path, AVMEDIA_TYPE_VIDEO); result != OpenResult::Ok)
        return result;
    m_previous.reset(av_frame_alloc());
    return m_previous ? OpenResult::Ok : OpenResult::CodecFailed;
}

double MediaDecoder::duration() const
{
    return m_video.duration();
}

bool MediaDecoder::seekExact(double seconds)
{
    if (!m_video.isOpen())
        return false;
    const long long ts = m_video.toStreamTime(seconds);
    return m_video.seek(ts, ts, ts);
}

QImage MediaDecoder::toRgb(const AVFrame *frame)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};
    // The old context is handed to sws_getCachedContext, which can reuse it while the frame's size
    // and format stay the same; the result goes back into m_scaler. The size is kept and only the
    // pixel format changes, to RGB24, which is the byte order of QImage's RGB888.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                        AVPixelFormat(frame->format), frame->width, frame->height,
                                        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage rows are padded to 32-bit boundaries, so the stride is bytesPerLine rather than width
    // * 3.
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

MediaDecoder::DecodeResult MediaDecoder::decodePicture(int packetLimit, QImage *picture)
{
    if (!m_previous)
        return DecodeResult::Failed;
    switch (m_video.nextFrame(packetLimit)) {
    case MediaStream::FrameResult::Frame:
        break;
    case MediaStream::FrameResult::EndOfFile:
        return DecodeResult::EndOfFile;
    case MediaStream::FrameResult::LimitReached:
        return DecodeResult::LimitReached;
    case MediaStream::FrameResult::Failed:
        return DecodeResult::Failed;
    }
    *picture = toRgb(m_video.frame());
    return picture->isNull() ? DecodeResult::Failed : DecodeResult::Picture;
}

MediaDecoder::DecodeResult MediaDecoder::pictureNear(double seconds, int frameLimit, QImage *picture)
{
    if (!m_previous)
        return DecodeResult::Failed;
    const long long ts = m_video.toStreamTime(seconds < 0 ? 0 : seconds);
    (void)m_video.seek(INT64_MIN, ts, ts);
    // decoded counts pictures from 1. With a frameLimit of 2, the third picture still before the
    // time is converted and returned as LimitReached.
    for (int decoded = 1;; ++decoded) {
        switch (m_video.nextFrame(kUnlimitedPackets)) {
        case MediaStream::FrameResult::Frame:
            break;
        case MediaStream::FrameResult::EndOfFile:
            return DecodeResult::EndOfFile;
        // With kUnlimitedPackets, sent can never exceed the limit, so nextFrame never reports
        // LimitReached here and default only catches Failed.
        default:
            return DecodeResult::Failed;
        }
        const AVFrame *frame = m_video.frame();
        const int64_t pts = frame->best_effort_timestamp;
        // A picture with no timestamp counts as reached, because its place cannot be compared.
        const bool reached = pts == AV_NOPTS_VALUE || pts >= ts;
        if (reached || decoded > frameLimit) {
            *picture = toRgb(frame);
            if (picture->isNull())
                return DecodeResult::Failed;
            return reached ? DecodeResult::Picture : DecodeResult::LimitReached;
        }
    }
}

QImage MediaDecoder::frameAt(double seconds)
{
    if (!m_previous)
        return {};
    const long long ts = m_video.toStreamTime(seconds < 0 ? 0 : seconds);
    // Backwards to the key frame at or before the time; a file without an index just decodes
    // from where it is.
    (void)m_video.seek(INT64_MIN, ts, ts);
    av_frame_unref(m_previous.get());
    bool havePrevious = false;
    for (;;) {
        if (m_video.nextFrame(kUnlimitedPackets) != MediaStream::FrameResult::Frame)
            return havePrevious ? toRgb(m_previous.get()) : QImage();
        AVFrame *frame = m_video.frame();
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE || pts >= ts)
            return toRgb(frame);
        av_frame_unref(m_previous.get());
        // The frame's reference moves into m_previous, so if the file ends before the time, the
        // last picture decoded before it remains.
        av_frame_move_ref(m_previous.get(), frame);
        havePrevious = true;
    }
}
