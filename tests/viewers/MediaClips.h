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
    // 20 s, 320 x 240, H.264 with the encoder's own key frame spacing (0 s and 10 s) and
    // delayed pictures: Vorbis sound in the first, AAC in the second.
    QString longGopMkv() const { return path("gop.mkv"); }
    QString longGopMp4() const { return path("gop.mp4"); }
    static constexpr int kLongGopSeconds = 20;
    // 200 s at 2 pictures a second, a key frame every 75 s (0, 75, 150).
    QString sparseKeys() const { return path("sparse.mkv"); }
    static constexpr double kSparseKeySeconds = 75;
    // Flash video whose times begin at 40 s: a jump to its first seconds cannot be made.
    QString lateStart() const { return path("late.flv"); }
    static constexpr double kLateStartSeconds = 40;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }
    bool ok() const { return m_ok; }

private:
    MediaClips();
    static bool ffmpeg(const QStringList &args);
    QTemporaryDir m_dir;
    bool m_ok = false;
};
