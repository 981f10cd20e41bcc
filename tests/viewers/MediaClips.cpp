#include "viewers/MediaClips.h"

#include "support/Ffmpeg.h"

#include <QFile>

namespace {
const QString kPicture = QStringLiteral("testsrc=size=160x120:rate=25:duration=%1");
const QString kTone = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2");
}

MediaClips &MediaClips::get()
{
    static MediaClips clips;
    return clips;
}

MediaClips::MediaClips()
{
    const QString picture = kPicture.arg(kClipSeconds);
    const QString tone = kTone.arg(kToneHz).arg(kClipSeconds);
    m_ok = runFfmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v", "libx264", "-preset",
                      "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", mp4()})
           && runFfmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v", "mpeg4", "-g", "25",
                         "-c:a", "libvorbis", "-shortest", mkv()})
           && runFfmpeg({"-f", "lavfi", "-i", picture, "-c:v", "mpeg4", videoOnly()})
           && runFfmpeg({"-f", "lavfi", "-i", kPicture.arg(4), "-f", "lavfi", "-i", kTone.arg(kToneHz).arg(4),
                         "-c:v", "mpeg4", "-ac", "6", "-c:a", "aac", "-shortest", sixChannels()});
    if (!m_ok)
        return;
    QFile whole(mkv());
    QFile half(truncated());
    m_ok = whole.open(QIODevice::ReadOnly) && half.open(QIODevice::WriteOnly)
           && half.write(whole.read(whole.size() / 2)) > 0;
}
