/*
 * Builds the sound files the player tests share, once per test program: get() hands out a single
 * function-static instance, whose constructor runs ffmpeg into its temporary folder to write a
 * cover picture, then the tagged tone with that cover attached, a plain tone and two silences.
 * ok() reports whether every run succeeded.
 */
#include "viewers/MusicTracks.h"

#include "support/Ffmpeg.h"

MusicTracks &MusicTracks::get()
{
    // Made on the first call; later calls reuse the same folder and files until the program ends.
    static MusicTracks tracks;
    return tracks;
}

MusicTracks::MusicTracks()
{
    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(kShortSeconds);
    const QString cover = path("cover.png");
    // The && chain stops at the first failed run and leaves m_ok false; the cover is written first
    // because the tagged track reads it as a second input.
    m_ok = runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=orange:s=%1x%1").arg(kCoverSide), "-frames:v", "1",
                      cover})
           && runFfmpeg({"-f", "lavfi", "-i", tone, "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame",
                         "-b:a", "32k", "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                         "-metadata", "title=" + kTitle, "-metadata", "artist=" + kArtist, "-metadata",
                         "album=" + kAlbum, tagged()})
           && runFfmpeg({"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "32k", shortTone()})
           && runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", QString::number(kMediumSeconds),
                         "-c:a", "libmp3lame", "-b:a", "8k", medium()})
           && runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", QString::number(kLongSeconds),
                         "-c:a", "libmp3lame", "-b:a", "8k", longSilence()});
}
