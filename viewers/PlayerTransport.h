#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CustomizeView;
class ProPlayerView;
class QTimer;
namespace platform {
class Slider;
}

// What both video screens share about playing: playing, paused or ended; the play button's
// picture; the idle timer (held while playing, released on pause, end and stop); and the end of
// the file, where the engine is paused and the screen told. Main thread.
class PlayerTransport : public QObject
{
    Q_OBJECT
public:
    static const QString kPausePicture; // shown while playing
    static const QString kPlayPicture;  // shown while paused or ended
    static constexpr int kEndPollMs = 250;

    static constexpr double kSliderMax = 100.0;

    explicit PlayerTransport(ProPlayerView *engine, QObject *parent = nullptr);

    // Adds the elapsed and remaining time texts (white, bold, aligned towards the slider) and the
    // progress slider (0 to kSliderMax) that sits between them to a screen's bar; the slider.
    static platform::Slider *addTimeItems(CustomizeView *bar, const QString &left, const QString &right,
                                          const QString &slider, const QString &text, const QSizeF &textSize);

    // The play button's container and identifier.
    void setPlayButton(CustomizeView *container, const QString &identifier);
    // Called once the engine has ended: the engine is paused by then.
    void setOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

    // After a successful load: playing, the end watched.
    void start();
    // Before closing: the end no longer watched, the idle timer released.
    void stop();
    // Resumes (true; from the start after the end) or pauses (false).
    bool togglePlay();
    void pause();
    void play();
    // After any jump of the engine, which plays again.
    void jumped();

    bool isPlaying() const { return m_playing; }
    bool hasEnded() const { return m_ended; }

private:
    void setPlaying(bool playing);
    void checkEnd();

    ProPlayerView *m_engine;
    QPointer<CustomizeView> m_buttonContainer;
    QString m_button;
    QTimer *m_endTimer;
    std::function<void()> m_onEnd;
    bool m_started = false;
    bool m_playing = false;
    bool m_ended = false;
};
