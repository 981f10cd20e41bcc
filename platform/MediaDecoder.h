#pragma once

#include "platform/FfmpegHandles.h"
#include "platform/MediaStream.h"

#include <QImage>
#include <QString>

// Pictures from the first video stream of a media file, through FFmpeg (MediaStream), as 24-bit
// RGB. Not thread-safe: one decoder per thread.
class MediaDecoder
{
public:
    using OpenResult = MediaStream::OpenResult;
    enum class DecodeResult { Picture, EndOfFile, LimitReached, Failed };

    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder &) = delete;
    MediaDecoder &operator=(const MediaDecoder &) = delete;

    // Opens the file and the decoder of its first video stream (cover pictures are not video).
    OpenResult open(const QString &path);
    // Seconds of the video stream, or of the whole file when the stream does not say; 0 unknown.
    double duration() const;

    // Seeks the video stream to the time with minimum, target and maximum timestamp equal, in
    // the stream's time base; false when the file has no place to seek there.
    bool seekExact(double seconds);
    // Decodes from the current place until a picture is complete, giving up after more than
    // packetLimit packets of the stream. The picture comes as 24-bit RGB.
    DecodeResult decodePicture(int packetLimit, QImage *picture);
    // The picture at the time for a strip of pictures: decoded forward from the key frame before
    // it. Picture when one at or after the time came; LimitReached (with the last decoded
    // picture) after more than frameLimit pictures before it; EndOfFile when the file ended first.
    DecodeResult pictureNear(double seconds, int frameLimit, QImage *picture);
    // The picture shown at the time: decoded from the key frame before it up to the first picture
    // at or after it; the last picture when the file ends first. Null when nothing decodes.
    QImage frameAt(double seconds);

private:
    QImage toRgb(const AVFrame *frame);

    MediaStream m_video;
    AvFrameHandle m_previous; // frameAt's last picture before the time
    SwsHandle m_scaler;
};
