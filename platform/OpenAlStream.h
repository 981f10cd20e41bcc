#pragma once

#include <cstddef>

// One streaming OpenAL source that owns a buffer per chunk (OpenAlSource cycles a fixed set
// instead). Every chunk of sound gets a buffer of its own, made when it is
// queued and deleted once played (unqueueProcessed) or when the source goes. The source stops
// and is deleted with its buffers at destruction. Needs the current context (OpenAlDevice).
// Not thread-safe: callers serialise access.
class OpenAlStream
{
public:
    enum class State { Initial, Playing, Paused, Stopped, Invalid };

    OpenAlStream();
    ~OpenAlStream();
    OpenAlStream(const OpenAlStream &) = delete;
    OpenAlStream &operator=(const OpenAlStream &) = delete;

    // Speed of sound, Doppler velocity and Doppler factor of the current context, all 1.0.
    static void setNeutralListener();

    bool isValid() const { return m_valid; }
    void setGain(double gain);
    double gain() const;
    // Queues 16-bit samples, mono or stereo, at the rate; false when OpenAL refused them.
    bool queue(const void *samples, std::size_t bytes, int channels, int rate);
    void play();
    void stop();
    State state() const;
    int queued() const;
    int processed() const;
    // Unqueues and deletes up to count played buffers.
    void unqueueProcessed(int count);

private:
    void unqueueAndDelete(int count);

    unsigned m_id = 0;
    bool m_valid = false;
};
