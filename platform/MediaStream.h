#pragma once

#include "platform/FfmpegHandles.h"

#include <QString>

// One stream of a media file opened for decoding through FFmpeg's send/receive interface: the
// container, the chosen stream and its decoder. The picture decoder and the sound decoder are
// built on it. Not thread-safe: one per thread.
class MediaStream
{
public:
    enum class OpenResult { Ok, OpenFailed, StreamInfoFailed, NoStream, CodecFailed };
    enum class FrameResult { Frame, EndOfFile, LimitReached, Failed };

    MediaStream();
    ~MediaStream();
    MediaStream(const MediaStream &) = delete;
    MediaStream &operator=(const MediaStream &) = delete;

    // Opens the file and the decoder of its first stream of the kind (an AVMediaType); a cover
    // picture is no video stream.
    [[nodiscard]] OpenResult open(const QString &path, int mediaType);
    bool isOpen() const { return m_codec != nullptr; }
    // Seconds of the stream, or of the whole file when the stream does not say; 0 unknown.
    double duration() const;
    // Seconds from the stream's start as a time in the stream's time base; some containers
    // start a stream late, so its start time is added.
    long long toStreamTime(double seconds) const;
    // The current frame's time in seconds from the stream's start; negative when unknown.
    double frameSeconds() const;
    // Seeks the stream (avformat_seek_file with the three times in the stream's time base)
    // and restarts the decoder; false when the file has no place to seek there.
    [[nodiscard]] bool seek(long long minTime, long long time, long long maxTime);
    // Decodes from the current place until a frame is complete, into frame(); gives up after
    // more than packetLimit packets of the stream.
    [[nodiscard]] FrameResult nextFrame(int packetLimit);
    AVFrame *frame() const { return m_frame.get(); }
    const AVCodecContext *codec() const { return m_codec.get(); }
    // FFmpeg's text for the last failure of nextFrame.
    QString lastError() const { return m_error; }

private:
    AvFormatHandle m_format;
    AvCodecHandle m_codec;
    AvFrameHandle m_frame;
    AvPacketHandle m_packet;
    int m_stream = -1;
    bool m_draining = false; // the demuxer reached the end; the decoder gives out what it holds
    QString m_error;
};
