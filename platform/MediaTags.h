#pragma once

#include <QImage>
#include <QString>

// What a sound file says about itself: the tags of its container and first audio stream (title,
// artist, album; the container's first, as FFmpeg reads them) and its embedded cover picture.
// Empty texts and a null picture where the file has none or cannot be read. Thread-safe.
struct MediaTags
{
    QString title;
    QString artist;
    QString album;
    QImage cover;

    static MediaTags read(const QString &path);
};
