#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class OpenAlDevice;

// Plays one sound file: FFmpeg decodes it on the player's own worker thread and OpenAL plays it
// on the shared output. Every call is made on the thread that owns the player (the main thread)
// and returns at once; the signals arrive on that thread too.
class AudioFilePlayer : public QObject
{
    Q_OBJECT

public:
    explicit AudioFilePlayer(QObject *parent = nullptr);
    ~AudioFilePlayer() override; // stops playing and waits for the worker

    // Stops what played and opens the file's header: its duration is known at once and the
    // time is 0. False, with nothing loaded, when the file has no sound FFmpeg can decode.
    [[nodiscard]] bool load(const QString &path);
    bool isLoaded() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Plays from the current time; playing already is no error. False when nothing is loaded or
    // no audio output opens.
    bool play();
    // Holds the sound and the current time; play resumes there.
    void pause();
    // Ends playing and the worker; the current time stays where it was, as after pause.
    void stop();
    bool isPlaying() const;

    // Seconds of the loaded file; 0 when nothing is loaded.
    double duration() const { return m_duration; }
    // Seconds played from the start of the file, also while paused or stopped.
    double currentTime() const;
    // Moves to the time, clamped to 0 ... duration; a playing player plays on from there.
    void setCurrentTime(double seconds);

    // Loudness from 0 (silent) to 1 (full); values outside are clamped.
    float volume() const;
    void setVolume(float volume);

signals:
    // The end of the file was played (true) or decoding failed on the way (false). After it
    // the player is stopped and its time is back at 0, so play starts the file again.
    void finished(bool successfully);
    // Decoding failed; finished(false) follows.
    void decodeErrorOccurred(const QString &description);

private:
    enum class State { Stopped, Playing, Paused };

    void joinWorker();
    void run(QString path, double start, std::shared_ptr<OpenAlDevice> output);
    double positionLocked() const;

    QString m_path;
    double m_duration = 0;
    std::shared_ptr<OpenAlDevice> m_output;
    std::thread m_worker;

    // Shared with the worker, guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    State m_state = State::Stopped;
    bool m_workerRunning = false;
    bool m_quit = false;
    std::optional<double> m_seekTo;
    double m_position = 0;    // the time while no worker plays
    double m_queuedStart = 0; // the time at the start of the source's first queued buffer
    unsigned m_source = 0;    // the worker's OpenAL source; 0 while none
    float m_volume = 1;
};
