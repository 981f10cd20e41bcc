/*
 * Plays a loaded file on a worker thread that decodes with AudioDecoder into the buffers of an
 * OpenAlSource and queues them. The owning thread steers the worker through state guarded by
 * m_mutex: m_state, m_seekTo, m_quit and the published source. load only probes the file for its
 * duration. play starts a worker or resumes a paused one, and stop sets the quit flag and joins.
 * The current time is the start of the oldest queued buffer plus the source's offset, or
 * m_position while no worker plays. The worker reports its end through queued signals.
 */
#include "platform/AudioFilePlayer.h"

#include "platform/AudioDecoder.h"
#include "platform/OpenAlDevice.h"
#include "platform/OpenAlSource.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

namespace {

// Four buffers of 4096 frames keep about a third of a second queued at 44.1 kHz: enough to ride
// over a busy machine, little enough that a seek or a pause answers at once.
constexpr int kBufferCount = 4;
// 4 × 4096 = 16384 frames, about 0.37 s at 44100 Hz.
constexpr int kFramesPerBuffer = 4096;
// How often the worker looks for played buffers when nothing wakes it.
constexpr std::chrono::milliseconds kPollInterval(10);
constexpr float kMinVolume = 0;
constexpr float kMaxVolume = 1;

} // namespace

AudioFilePlayer::AudioFilePlayer(QObject *parent) : QObject(parent) {}

AudioFilePlayer::~AudioFilePlayer()
{
    stop();
}

bool AudioFilePlayer::load(const QString &path)
{
    // The old worker is joined before its path and time are reset.
    stop();
    m_path.clear();
    m_duration = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_position = 0;
        m_seekTo.reset();
    }
    // The probe only reads the header for the duration and closes on return; the worker opens its
    // own decoder.
    AudioDecoder probe;
    if (probe.open(path) != AudioDecoder::OpenResult::Ok)
        return false;
    m_path = path;
    m_duration = probe.duration();
    return true;
}

bool AudioFilePlayer::play()
{
    if (!isLoaded())
        return false;
    double start = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Playing)
            return true;
        // A worker still running means a pause: playing resumes without a new thread.
        if (m_workerRunning) {
            m_state = State::Playing;
            // m_source is 0 until the worker publishes it; the worker's loop then starts the
            // source itself because m_state is Playing.
            if (m_source)
                alSourcePlay(m_source);
            m_wake.notify_all();
            return true;
        }
        // A seek made while stopped wins over the stored position.
        start = m_seekTo.value_or(m_position);
    }
    // The join happens outside the lock: a worker that has ended holds m_mutex until it returns.
    joinWorker(); // a worker that ended by itself
    // Held from the first play on: opening the output for every short sound would cost more
    // than the sound.
    if (!m_output)
        m_output = OpenAlDevice::shared();
    if (!m_output)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seekTo.reset();
    m_position = start;
    m_quit = false;
    m_state = State::Playing;
    m_workerRunning = true;
    // The worker gets its own copies of the path, the start time and the shared device.
    m_worker = std::thread(&AudioFilePlayer::run, this, m_path, start, m_output);
    return true;
}

void AudioFilePlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Playing)
        return;
    m_state = State::Paused;
    // With no source yet, the worker's loop sees Paused and never calls play.
    if (m_source)
        alSourcePause(m_source);
}

void AudioFilePlayer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_state = State::Stopped;
    }
    // The notify wakes the worker from its timed wait so it sees m_quit at once.
    m_wake.notify_all();
    joinWorker();
}

void AudioFilePlayer::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool AudioFilePlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::Playing;
}

double AudioFilePlayer::positionLocked() const
{
    // A pending seek is reported at once, before the worker has moved there.
    if (m_seekTo)
        return *m_seekTo;
    if (!m_source)
        return m_position;
    ALfloat offset = 0;
    alGetSourcef(m_source, AL_SEC_OFFSET, &offset);
    // With m_queuedStart 12.0 and an offset of 0.3 this gives 12.3, capped at the duration, or at
    // m_queuedStart when that is larger.
    return std::min(m_queuedStart + double(offset), std::max(m_duration, m_queuedStart));
}

double AudioFilePlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return positionLocked();
}

void AudioFilePlayer::setCurrentTime(double seconds)
{
    if (!isLoaded())
        return;
    seconds = std::clamp(seconds, 0.0, m_duration);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A running worker carries out the seek itself; otherwise the next play starts from
        // m_position.
        if (m_workerRunning)
            m_seekTo = seconds;
        else
            m_position = seconds;
    }
    // The notify wakes the worker so the seek is handled before the next poll.
    m_wake.notify_all();
}

float AudioFilePlayer::volume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

void AudioFilePlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = std::clamp(volume, kMinVolume, kMaxVolume);
    // The new volume applies to a playing source at once; a new worker also sets it when it
    // publishes its source.
    if (m_source)
        alSourcef(m_source, AL_GAIN, m_volume);
}

// The worker: decodes ahead into the source's free buffers, hands played buffers back, follows
// seeks, and ends on the quit flag or when the last buffer has played.
void AudioFilePlayer::run(QString path, double start,
                          [[maybe_unused]] std::shared_ptr<OpenAlDevice> output)
{
    // output is only held: the shared device must outlive this worker's source.
    AudioDecoder decoder;
    // The source is created with kBufferCount buffers.
    OpenAlSource out(kBufferCount);
    QString error;
    // The checks run in order and keep the first error; a start the file cannot seek to falls back
    // to 0.
    if (decoder.open(path) != AudioDecoder::OpenResult::Ok)
        error = QStringLiteral("the file cannot be decoded any more");
    else if (!out.isValid())
        error = QStringLiteral("no OpenAL source");
    else if (start > 0 && !decoder.seek(start))
        start = 0;

    // channels() is 1 or 2, so these two formats cover every case.
    const ALenum format = decoder.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    std::deque<ALuint> freeBuffers(out.buffers().begin(), out.buffers().end());
    std::deque<double> queuedSeconds; // length of each queued buffer, oldest first
    std::vector<int16_t> samples;
    bool ended = false;
    bool finishedPlaying = false;

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queuedStart = start;
        // The source is published only when there is no error, so after a failure m_source stays
        // 0.
        if (error.isEmpty()) {
            m_source = out.source();
            alSourcef(m_source, AL_GAIN, m_volume);
        }
    }

    while (error.isEmpty()) {
        // Every free buffer is filled; an EndOfFile read can still bring the last samples.
        while (!freeBuffers.empty() && !ended) {
            samples.clear();
            const AudioDecoder::ReadResult read = decoder.read(kFramesPerBuffer, &samples);
            if (read == AudioDecoder::ReadResult::Failed) {
                error = decoder.lastError();
                break;
            }
            ended = read == AudioDecoder::ReadResult::EndOfFile;
            // An empty read queues nothing and the loop checks again: it ends once ended is set.
            if (samples.empty())
                continue;
            const ALuint buffer = freeBuffers.front();
            freeBuffers.pop_front();
            alBufferData(buffer, format, samples.data(), ALsizei(samples.size() * sizeof(int16_t)),
                         decoder.sampleRate());
            alSourceQueueBuffers(out.source(), 1, &buffer);
            // Length = frames / rate: 8192 stereo values at 44100 Hz are 4096 frames, about 0.093
            // s.
            queuedSeconds.push_back(double(samples.size() / size_t(decoder.channels()))
                                    / decoder.sampleRate());
        }
        if (!error.isEmpty())
            break;

        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_quit)
            break;
        // The source is stopped and all buffers detached, so all are free again and the time
        // restarts at the target. The lock is released before the decoder seeks. A failed seek
        // sets ended, which lets playback finish.
        if (m_seekTo) {
            alSourceStop(out.source());
            alSourcei(out.source(), AL_BUFFER, 0);
            freeBuffers.assign(out.buffers().begin(), out.buffers().end());
            queuedSeconds.clear();
            const double to = *m_seekTo;
            m_seekTo.reset();
            m_queuedStart = to;
            lock.unlock();
            ended = !decoder.seek(to);
            continue;
        }
        ALint processed = 0;
        alGetSourcei(out.source(), AL_BUFFERS_PROCESSED, &processed);
        // Each played buffer returns to the free list and moves m_queuedStart forward by its
        // length, which keeps positionLocked correct.
        for (ALint i = 0; i < processed && !queuedSeconds.empty(); ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(out.source(), 1, &buffer);
            freeBuffers.push_back(buffer);
            m_queuedStart += queuedSeconds.front();
            queuedSeconds.pop_front();
        }
        ALint state = AL_STOPPED;
        alGetSourcei(out.source(), AL_SOURCE_STATE, &state);
        // The source has stopped while playing is wanted: either everything has played or it has
        // to start.
        if (m_state == State::Playing && state != AL_PLAYING) {
            if (queuedSeconds.empty() && ended) {
                finishedPlaying = true;
                break;
            }
            // Starting, or the decoder fell behind and the source ran dry.
            if (!queuedSeconds.empty())
                alSourcePlay(out.source());
        }
        // The wait lasts up to kPollInterval, or ends early on a quit or a seek.
        m_wake.wait_for(lock, kPollInterval, [this] { return m_quit || m_seekTo.has_value(); });
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    const bool quit = m_quit;
    // A natural end or an error rewinds to 0 and stops; a quit keeps the position for a later
    // play.
    if (finishedPlaying || !error.isEmpty()) {
        m_position = 0;
        m_state = State::Stopped;
    } else if (m_source) {
        m_position = positionLocked();
    }
    m_source = 0;
    m_workerRunning = false;
    // stop and the destructor set m_quit, so they get no signals.
    if (quit)
        return;
    if (!error.isEmpty()) {
        // Queued so the signals are emitted on the thread that owns the player, with the error
        // before finished.
        QMetaObject::invokeMethod(this, [this, error] { emit decodeErrorOccurred(error); },
                                  Qt::QueuedConnection);
    }
    const bool successfully = error.isEmpty();
    QMetaObject::invokeMethod(this, [this, successfully] { emit finished(successfully); },
                              Qt::QueuedConnection);
}
