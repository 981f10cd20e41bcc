#pragma once

#include <QString>
#include <QTemporaryDir>

// Sound files made once per test program by the ffmpeg command: a short tone with tags and a
// cover, short untagged tones, a 30-second and a 421-second silence (8 kHz mono, tiny).
class MusicTracks
{
public:
    static constexpr double kShortSeconds = 0.4;
    static constexpr double kLongSeconds = 421;
    static constexpr double kMediumSeconds = 30;
    static inline const QString kTitle = QStringLiteral("Morning Tune");
    static inline const QString kArtist = QStringLiteral("The Testers");
    static inline const QString kAlbum = QStringLiteral("Generated Sounds");
    static constexpr int kCoverSide = 120;

    static MusicTracks &get();
    bool ok() const { return m_ok; }
    QString tagged() const { return path("tagged.mp3"); }
    QString shortTone() const { return path("short.mp3"); }
    QString medium() const { return path("medium.mp3"); }
    QString longSilence() const { return path("long.mp3"); }
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }

private:
    MusicTracks();
    QTemporaryDir m_dir;
    bool m_ok = false;
};
