#pragma once

#include "platform/FfmpegHandles.h"
#include "platform/MediaStream.h"

#include <QString>

#include <cstdint>
#include <vector>

// The sound of a media file's first audio stream as interleaved signed 16-bit samples, mono
// or stereo at the stream's own rate, through FFmpeg (MediaStream, swresample).
// Not thread-safe: one decoder per thread.
class AudioDecoder
{
public:
    using OpenResult = MediaStream::OpenResult;
    enum class ReadResult { Samples, EndOfFile, Failed };

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Opens the file and the decoder of its first audio stream.
    [[nodiscard]] OpenResult open(const QString &path);
    // Seconds of the audio stream, or of the whole file when the stream does not say; 0 unknown.
    double duration() const;
    // Frames per second and channels (1 or 2) of what read gives; 0 before a successful open.
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    // The next read starts at the time (samples before it are decoded and dropped); false when
    // the file has no place to seek there.
    [[nodiscard]] bool seek(double seconds);
    // Appends at least minFrames frames to the samples, fewer only when the file ends
    // (EndOfFile with whatever was left appended). Failed names its reason in lastError.
    [[nodiscard]] ReadResult read(int minFrames, std::vector<int16_t> *samples);
    QString lastError() const { return m_error; }

private:
    bool convert(std::vector<int16_t> *samples, int *frames);

    MediaStream m_audio;
    SwrHandle m_resampler;
    int m_rate = 0;
    int m_channels = 0;
    double m_dropBefore = -1; // after a seek: samples before this time are dropped
    QString m_error;
};
