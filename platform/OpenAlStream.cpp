/*
 * Wraps one streaming source whose buffers are made per chunk. queue generates, fills and queues a
 * buffer; play and stop drive the source; the caller drains played buffers with processed and
 * unqueueProcessed. After a failed construction every call does nothing or returns zero or
 * Invalid. Teardown stops the source, waits out Playing and frees every buffer still attached
 * before deleting the source.
 */
#include "platform/OpenAlStream.h"

#include <AL/al.h>

#include <chrono>
#include <thread>

namespace {
constexpr float kUnitPitch = 1.0f; // also the neutral speed of sound and Doppler values
constexpr float kUnitGain = 1.0f;
constexpr int kStereo = 2;
// How often teardown looks whether a stopped source has really gone quiet.
constexpr auto kStopPoll = std::chrono::milliseconds(100);
}

void OpenAlStream::setNeutralListener()
{
    alSpeedOfSound(kUnitPitch);
    alDopplerVelocity(kUnitPitch);
    alDopplerFactor(kUnitPitch);
}

OpenAlStream::OpenAlStream()
{
    // Clears a stale error so that only alGenSources decides m_valid.
    alGetError();
    alGenSources(1, &m_id);
    m_valid = alGetError() == AL_NO_ERROR;
    if (!m_valid)
        return;
    alSourcef(m_id, AL_PITCH, kUnitPitch);
    alSourcef(m_id, AL_GAIN, kUnitGain);
    alSourcei(m_id, AL_LOOPING, AL_FALSE);
    alSourcef(m_id, AL_SOURCE_TYPE, float(AL_STREAMING));
}

OpenAlStream::~OpenAlStream()
{
    if (!m_valid)
        return;
    stop();
    // Polls until the source leaves Playing, so the unqueueing below finds every buffer processed.
    while (state() == State::Playing)
        std::this_thread::sleep_for(kStopPoll);
    // After the stop, queued covers all buffers, so the processed pass that follows normally finds
    // none.
    unqueueAndDelete(queued());
    unqueueAndDelete(processed());
    alDeleteSources(1, &m_id);
}

void OpenAlStream::setGain(double gain)
{
    if (m_valid)
        alSourcef(m_id, AL_GAIN, float(gain));
}

double OpenAlStream::gain() const
{
    // An invalid stream reports a gain of 0.
    ALfloat value = 0;
    if (m_valid)
        alGetSourcef(m_id, AL_GAIN, &value);
    return value;
}

bool OpenAlStream::queue(const void *samples, std::size_t bytes, int channels, int rate)
{
    if (!m_valid)
        return false;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return false;
    // Exactly 2 channels selects stereo; any other count is read as mono, 16 bits per sample.
    alBufferData(buffer, channels == kStereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples, ALsizei(bytes), rate);
    if (alGetError() == AL_NO_ERROR) {
        alSourceQueueBuffers(m_id, 1, &buffer);
        if (alGetError() == AL_NO_ERROR)
            return true;
    }
    // Reached when filling or queueing failed, so the buffer is not left orphaned.
    alDeleteBuffers(1, &buffer);
    return false;
}

void OpenAlStream::play()
{
    if (m_valid)
        alSourcePlay(m_id);
}

void OpenAlStream::stop()
{
    if (m_valid)
        alSourceStop(m_id);
}

OpenAlStream::State OpenAlStream::state() const
{
    if (!m_valid)
        return State::Invalid;
    ALint value = 0;
    alGetSourcei(m_id, AL_SOURCE_STATE, &value);
    switch (value) {
    case AL_INITIAL: return State::Initial;
    case AL_PLAYING: return State::Playing;
    case AL_PAUSED: return State::Paused;
    case AL_STOPPED: return State::Stopped;
    default: return State::Invalid;
    }
}

int OpenAlStream::queued() const
{
    ALint value = 0;
    if (m_valid)
        alGetSourcei(m_id, AL_BUFFERS_QUEUED, &value);
    return value;
}

int OpenAlStream::processed() const
{
    ALint value = 0;
    if (m_valid)
        alGetSourcei(m_id, AL_BUFFERS_PROCESSED, &value);
    return value;
}

void OpenAlStream::unqueueProcessed(int count)
{
    if (m_valid)
        unqueueAndDelete(count);
}

void OpenAlStream::unqueueAndDelete(int count)
{
    // A stopped source reports every queued buffer processed, so unqueueing them all works.
    for (int i = 0; i < count; ++i) {
        ALuint buffer = 0;
        alGetError();
        alSourceUnqueueBuffers(m_id, 1, &buffer);
        // Stops at the first refusal, for example when count exceeds the buffers actually
        // processed, because OpenAL unqueues only processed buffers.
        if (alGetError() != AL_NO_ERROR)
            return;
        alDeleteBuffers(1, &buffer);
    }
}
