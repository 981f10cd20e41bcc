/*
 * Builds a temporary folder of synthetic clips by running the ffmpeg command, and records whether
 * every step succeeded. get() holds a function-local static, so the first caller pays for all the
 * encodes and later callers share the same files. QTemporaryDir keeps those files until the
 * program exits. Each encode is chained with &&, so the first failure skips the rest and leaves
 * ok() false. Tests should therefore check ok() before using any path.
 */
#include "viewers/MediaClips.h"

#include "support/Ffmpeg.h"

#include <QFile>
#include <QStringList>

namespace {
// Test-pattern source for lavfi; %1 takes the duration in seconds.
const QString kPicture = QStringLiteral("testsrc=size=160x120:rate=25:duration=%1");
// %1 is the frequency and %2 the duration; chained arg calls fill them in order, so
// arg(440).arg(12) gives a 12 s tone at 440 Hz.
const QString kTone = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2");
}

bool MediaClips::ffmpeg(const QStringList &args)
{
    return runFfmpeg(args);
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
    // -shortest ends each output with its shorter input. At 25 pictures a second, -g 25 puts a key
    // frame every second.
    m_ok = ffmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v", "libx264", "-preset",
                      "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", mp4()})
           && ffmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v", "mpeg4", "-g", "25",
                         "-c:a", "libvorbis", "-shortest", mkv()})
           && ffmpeg({"-f", "lavfi", "-i", picture, "-c:v", "mpeg4", videoOnly()})
           && ffmpeg({"-f", "lavfi", "-i", kPicture.arg(4), "-f", "lavfi", "-i", kTone.arg(kToneHz).arg(4),
                         "-c:v", "mpeg4", "-ac", "6", "-c:a", "aac", "-shortest", sixChannels()})
           && ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=64x48:rate=1:duration=%1").arg(kIndexClipSeconds),
                      "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(kIndexClipSeconds),
                      "-c:v", "mpeg4", "-g", "10", "-c:a", "libvorbis", "-shortest", indexClip()});
    // These clips pass no -g, so the key frame spacing is the encoder's default.
    const QString gopPicture = QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(kLongGopSeconds);
    const QString gopTone = kTone.arg(kToneHz).arg(kLongGopSeconds);
    // Starting from m_ok means none of these encodes run if an earlier one failed.
    m_ok = m_ok
           && ffmpeg({"-f", "lavfi", "-i", gopPicture, "-f", "lavfi", "-i", gopTone, "-c:v", "libx264", "-preset",
                      "veryfast", "-pix_fmt", "yuv420p", "-c:a", "libvorbis", "-shortest", longGopMkv()})
           && ffmpeg({"-f", "lavfi", "-i", gopPicture, "-f", "lavfi", "-i", gopTone, "-c:v", "libx264", "-preset",
                      "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", longGopMp4()})
           && ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=64x48:rate=2:duration=200"), "-f", "lavfi",
                      "-i", QStringLiteral("sine=frequency=440:sample_rate=8000:duration=200"), "-c:v", "libx264",
                      "-g", "150", "-keyint_min", "150", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a",
                      "libvorbis", "-shortest", sparseKeys()})
           && ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=64x48:rate=10:duration=30"), "-f", "lavfi",
                      "-i", QStringLiteral("sine=frequency=440:sample_rate=8000:duration=30"), "-c:v", "flv",
                      "-c:a", "aac", "-g", "50", "-output_ts_offset", QString::number(kLateStartSeconds),
                      "-shortest", lateStart()});
    // Without av.mkv there is nothing to cut the truncated clip from.
    if (!m_ok)
        return;
    QFile whole(mkv());
    QFile half(truncated());
    // Copies the first whole.size() / 2 bytes, so a 100000-byte mkv gives 50000. Requiring write()
    // > 0 makes an empty source count as a failure.
    m_ok = whole.open(QIODevice::ReadOnly) && half.open(QIODevice::WriteOnly)
           && half.write(whole.read(whole.size() / 2)) > 0;
}
