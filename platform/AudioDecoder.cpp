/*
 * Decodes the first audio stream of a file through MediaStream and turns each decoded frame into
 * interleaved signed 16-bit samples, mono or stereo, at the stream's own rate. open resets all
 * state, and seek and read refuse to work until it succeeds. seek records a target time that read
 * uses to trim the samples decoded before it. read pulls frames until enough are appended. convert
 * builds the resampler lazily from the first frame's layout and format, then appends to the
 * caller's vector.
 */
#include "platform/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// More than two channels are folded down to stereo: the output is a desktop's speakers.
constexpr int kMaxChannels = 2;
// Sound has no group of pictures to bound: a frame is near.
constexpr int kUnlimitedPackets = INT_MAX;

} // namespace

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

AudioDecoder::OpenResult AudioDecoder::open(const QString &path)
{
    m_resampler.reset();
    m_rate = 0;
    m_channels = 0;
    // A value of -1 means no drop is pending; read trims only while this is 0 or more.
    m_dropBefore = -1;
    m_error.clear();
    if (const OpenResult result = m_audio.open(path, AVMEDIA_TYPE_AUDIO); result != OpenResult::Ok)
        return result;
    if (m_audio.codec()->sample_rate <= 0)
        return OpenResult::CodecFailed;
    m_rate = m_audio.codec()->sample_rate;
    // A 6-channel stream gives 2 and a stream reporting 0 channels gives 1; the resampler
    // down-mixes to this count.
    m_channels = std::clamp(m_audio.codec()->ch_layout.nb_channels, 1, kMaxChannels);
    return OpenResult::Ok;
}

double AudioDecoder::duration() const
{
    return m_audio.duration();
}

bool AudioDecoder::seek(double seconds)
{
    // m_rate stays 0 until open succeeds, so a decoder that was never opened refuses to seek.
    if (!m_rate)
        return false;
    seconds = std::max(0.0, seconds);
    const long long ts = m_audio.toStreamTime(seconds);
    // Backwards to a place at or before the time; the samples up to it are dropped on reading.
    if (!m_audio.seek(INT64_MIN, ts, ts))
        return false;
    // The seek lands at or before the target, so seeking to 10 s that lands at 9.5 s makes read
    // drop the first 0.5 s.
    m_dropBefore = seconds;
    return true;
}

bool AudioDecoder::convert(std::vector<int16_t> *samples, int *frames)
{
    const AVFrame *frame = m_audio.frame();
    // The resampler is built once, from the first frame after open; open clears it again.
    if (!m_resampler) {
        AVChannelLayout in = {};
        // A layout with no known order or no channel count gets the default layout for its channel
        // count, at least 1.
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
        // Ownership is taken before the checks, so a failed allocation or init is freed by the
        // reset.
        m_resampler.reset(swr);
        if (made < 0 || swr_init(swr) < 0) {
            m_resampler.reset();
            m_error = QStringLiteral("the samples cannot be converted");
            return false;
        }
    }
    // This is an upper bound on output frames for this input, including samples the resampler
    // still holds.
    const int room = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (room < 0)
        return false;
    const size_t at = samples->size();
    // The vector grows by room frames times channels: 1024 stereo frames reserve 2048 int16
    // values.
    samples->resize(at + size_t(room) * size_t(m_channels));
    // Packed S16 output is interleaved, so one plane holds every channel.
    uint8_t *out[1] = {reinterpret_cast<uint8_t *>(samples->data() + at)};
    const int made = swr_convert(m_resampler.get(), out, room,
                                 const_cast<const uint8_t **>(frame->extended_data),
                                 frame->nb_samples);
    if (made < 0) {
        samples->resize(at);
        m_error = ffmpegErrorText(made);
        return false;
    }
    // The vector shrinks from the reserved room to the frames actually produced.
    samples->resize(at + size_t(made) * size_t(m_channels));
    *frames = made;
    return true;
}

AudioDecoder::ReadResult AudioDecoder::read(int minFrames, std::vector<int16_t> *samples)
{
    if (!m_rate)
        return ReadResult::Failed;
    int total = 0;
    while (total < minFrames) {
        switch (m_audio.nextFrame(kUnlimitedPackets)) {
        case MediaStream::FrameResult::Frame:
            break;
        case MediaStream::FrameResult::EndOfFile:
            return ReadResult::EndOfFile;
        // A packet limit and a decode failure are both reported as Failed.
        case MediaStream::FrameResult::LimitReached:
        case MediaStream::FrameResult::Failed:
            m_error = m_audio.lastError();
            return ReadResult::Failed;
        }
        const double start = m_audio.frameSeconds();
        const size_t at = samples->size();
        int frames = 0;
        if (!convert(samples, &frames))
            return ReadResult::Failed;
        // A frame with no known start time (negative) is kept whole.
        if (m_dropBefore >= 0 && start >= 0) {
            // Frames before the target in this frame, capped at its length: with the target at
            // 10.0, a start of 9.9 and a rate of 48000, 4800 frames go. A frame starting after the
            // target gives a negative count and drops nothing.
            const auto drop = std::min<long long>(frames, llround((m_dropBefore - start) * m_rate));
            if (drop > 0) {
                samples->erase(samples->begin() + long(at),
                               samples->begin() + long(at) + long(drop) * m_channels);
                frames -= int(drop);
            }
            // Once a frame keeps any samples the target is passed and trimming ends; a frame lying
            // wholly before the target keeps it pending.
            if (frames > 0)
                m_dropBefore = -1;
        }
        // Only kept frames count, so dropped frames do not bring the loop closer to minFrames.
        total += frames;
    }
    return ReadResult::Samples;
}
