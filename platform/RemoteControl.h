#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDBusConnection;

// The platform's remote-control events: on Linux the desktop's media keys and its players panel,
// which talk to players over MPRIS 2 on the session bus. While receiving, the player is published
// there as "org.mpris.MediaPlayer2.marlow" and every call from the bus arrives as a signal on the
// main thread. Without a session bus nothing is published and nothing arrives.
class RemoteControl : public QObject
{
    Q_OBJECT
public:
    // The event subtypes, as the phone names them.
    enum Subtype { TogglePlayPause, Play, Pause, Stop, NextTrack, PreviousTrack };
    static const QString kServiceName;
    static const QString kObjectPath;

    explicit RemoteControl(QObject *parent = nullptr);
    ~RemoteControl() override; // ends receiving

    // Publishes the player on the session bus; false (and nothing else) when there is none.
    bool beginReceiving();
    void endReceiving();
    bool isReceiving() const { return m_receiving; }
    // The name the player holds on the bus while receiving ("" otherwise): kServiceName, or
    // kServiceName with ".instance<pid>" when another Marlow holds that.
    QString serviceName() const { return m_service; }

    // What the panel shows; a change is announced to the bus.
    void setNowPlaying(const QString &title, const QString &artist, const QString &album, double lengthSeconds);
    void setPlaying(bool playing);
    // Asked whenever the bus reads the position.
    void setPositionSource(std::function<double()> seconds) { m_position = std::move(seconds); }

    // Read by the bus adaptors.
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString album() const { return m_album; }
    double length() const { return m_length; }
    bool playing() const { return m_playing; }
    double position() const { return m_position ? m_position() : 0; }

signals:
    void received(int subtype);
    // Seek: a move relative to the current time; setPosition: to a time from the start.
    void seekRequested(double offsetSeconds);
    void positionRequested(double seconds);

private:
    void announce(const QString &property);

    bool m_receiving = false;
    QString m_service;
    QObject *m_published = nullptr; // the bus object with its two adaptors, while receiving
    QString m_title;
    QString m_artist;
    QString m_album;
    double m_length = 0;
    bool m_playing = false;
    std::function<double()> m_position;
};
