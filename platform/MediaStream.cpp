/*
 * Wraps one FFmpeg demuxer and decoder for a single chosen stream. open sets up the format
 * context, stream index, codec context, frame and packet, and seek and nextFrame need that open to
 * have succeeded. toStreamTime and frameSeconds do no check of their own and need it too.
 * nextFrame alternates between receiving frames and reading packets, and m_draining marks that the
 * end of input was sent to the decoder, until the next seek.
 */
#include "platform/MediaStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

MediaStream::MediaStream() = default;
MediaStream::~MediaStream() = default;

MediaStream::OpenResult MediaStream::open(const QString &path, int mediaType)
{
    // A stream opened again starts from nothing.
    m_packet.reset();
    // The handles are reset packet first and format last, so the decoder is freed before the
    // container it came from.
    m_frame.reset();
    m_codec.reset();
    m_format.reset();
    m_stream = -1;
    m_draining = false;
    m_error.clear();

    AVFormatContext *format = nullptr;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return OpenResult::OpenFailed; // FFmpeg frees the context itself on failure
    m_format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return OpenResult::StreamInfoFailed;

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *st = format->streams[i];
        // Attached pictures are skipped, so album art does not count as a video stream.
        if (st->codecpar->codec_type == mediaType && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            m_stream = int(i);
            break;
        }
    }
    if (m_stream < 0)
        return OpenResult::NoStream;

    const AVCodecParameters *params = format->streams[m_stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return OpenResult::CodecFailed;
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec || avcodec_parameters_to_context(m_codec.get(), params) < 0
        || avcodec_open2(m_codec.get(), codec, nullptr) < 0) {
        // Here the format stays open but isOpen is false, and seek and nextFrame check isOpen.
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        m_codec.reset();
        return OpenResult::CodecFailed;
    }
    return OpenResult::Ok;
}

double MediaStream::duration() const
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

long long MediaStream::toStreamTime(double seconds) const
{
    const AVStream *st = m_format->streams[m_stream];
    const int64_t micro = llround(seconds * AV_TIME_BASE);
    // For example, 1.5 s with a time base of 1/90000 gives 1500000 microseconds, which rescales to
    // 135000 before the start time is added.
    int64_t ts = av_rescale_q(micro, AV_TIME_BASE_Q, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        ts += st->start_time;
    return ts;
}

double MediaStream::frameSeconds() const
{
    const AVStream *st = m_format->streams[m_stream];
    int64_t pts = m_frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return -1;
    if (st->start_time != AV_NOPTS_VALUE)
        pts -= st->start_time;
    return double(pts) * av_q2d(st->time_base);
}

bool MediaStream::seek(long long minTime, long long time, long long maxTime)
{
    if (!m_codec)
        return false;
    if (avformat_seek_file(m_format.get(), m_stream, minTime, time, maxTime, 0) < 0)
        return false;
    // Flushing drops frames the decoder held from before the seek, and clearing m_draining lets
    // decoding go on after an earlier end of file.
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
    return true;
}

MediaStream::FrameResult MediaStream::nextFrame(int packetLimit)
{
    if (!m_codec)
        return FrameResult::Failed;
    int sent = 0;
    for (;;) {
        av_frame_unref(m_frame.get());
        // Receiving comes first because the decoder can still hold frames. EAGAIN means it needs
        // more input.
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0)
            return FrameResult::Frame;
        if (received == AVERROR_EOF)
            return FrameResult::EndOfFile;
        if (received != AVERROR(EAGAIN)) {
            m_error = ffmpegErrorText(received);
            return FrameResult::Failed;
        }
        if (m_draining)
            return FrameResult::EndOfFile;
        // sent counts only this stream's packets and is checked only when the decoder asks for
        // more input, so with a packetLimit of 0 one packet is still sent.
        if (sent > packetLimit)
            return FrameResult::LimitReached;

        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read < 0) {
            // A failed read counts as an error only when the I/O layer reports one; otherwise it
            // is taken as the end of input.
            if (read != AVERROR_EOF && m_format->pb && m_format->pb->error < 0) {
                m_error = ffmpegErrorText(read);
                return FrameResult::Failed;
            }
            // End of the file: the decoder still holds the frames it delayed.
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        // The guard unreferences the packet when the iteration ends, including on the continue for
        // other streams' packets.
        AvPacketUnref unref(m_packet.get());
        if (m_packet->stream_index != m_stream)
            continue;
        // A damaged packet only costs its own frame; the decoder recovers at the next one.
        avcodec_send_packet(m_codec.get(), m_packet.get());
        ++sent;
    }
}
