#pragma once

#include <QString>
#include <QTemporaryDir>

// Tiny clips made once per test program by the ffmpeg command: test pattern and a sine tone.
class MediaClips
{
public:
    static constexpr int kToneHz = 440;
    static constexpr int kClipSeconds = 12;

    static MediaClips &get();

    QString mp4() const { return path("av.mp4"); }            // H.264 + AAC, 12 s
    QString mkv() const { return path("av.mkv"); }            // MPEG-4 + Vorbis, 12 s
    QString videoOnly() const { return path("video.mp4"); }   // no sound
    QString sixChannels() const { return path("six.mkv"); }   // 5.1 sound
    QString truncated() const { return path("truncated.mkv"); } // the first half of av.mkv
    QString indexClip() const { return path("index.mkv"); }   // 210 s, tiny, for the index
    static constexpr int kIndexClipSeconds = 210;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }
    bool ok() const { return m_ok; }

private:
    MediaClips();
    static bool ffmpeg(const QStringList &args);
    QTemporaryDir m_dir;
    bool m_ok = false;
};
