/*
 * Reads a sound file's title, artist, album and first embedded picture through FFmpeg. read opens
 * and probes the file, then walks its streams once: the first attached picture with data becomes
 * the cover, and the first other audio stream becomes the second place to look for tags. tag
 * checks the container's dictionary before that stream's and takes the first non-empty value,
 * trimmed. An open or probe failure returns the empty result built so far.
 */
#include "platform/MediaTags.h"

#include "platform/FfmpegHandles.h"
#include "platform/Images.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

const char kTitle[] = "title";
const char kArtist[] = "artist";
const char kAlbum[] = "album";

// Tags live on the container (MP3, MP4) or on the stream (Ogg): the container's come first.
QString tag(const AVFormatContext *format, const AVStream *audio, const char *key)
{
    // Order matters: a title on the MP3 or MP4 container wins over one repeated on the stream.
    // audio may be null when no audio stream was found, which leaves only the container to search.
    for (const AVDictionary *dict : {static_cast<const AVDictionary *>(format->metadata),
                                     static_cast<const AVDictionary *>(audio ? audio->metadata : nullptr)}) {
        if (!dict)
            continue;
        // Flags 0 makes av_dict_get match the key case-insensitively, so "TITLE" in a Vorbis
        // comment is found too. An entry with an empty value falls through to the next dictionary.
        if (const AVDictionaryEntry *e = av_dict_get(dict, key, nullptr, 0))
            if (e->value && *e->value)
                return QString::fromUtf8(e->value).trimmed();
    }
    return QString();
}

} // namespace

MediaTags MediaTags::read(const QString &path)
{
    MediaTags tags;
    AVFormatContext *opened = nullptr;
    // On failure avformat_open_input frees what it allocated itself, so there is nothing to wrap
    // yet.
    if (avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return tags;
    AvFormatHandle format(opened);
    // Ogg and FLAC hand their tags over only once the streams are probed.
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return tags;
    const AVStream *audio = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *st = format->streams[i];
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            // Only the first picture with bytes is decoded; later cover streams are skipped.
            if (tags.cover.isNull() && st->attached_pic.size > 0)
                tags.cover = Images::fromData(QByteArray(reinterpret_cast<const char *>(st->attached_pic.data),
                                                         st->attached_pic.size));
        } else if (!audio && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio = st;
        }
    }
    tags.title = tag(format.get(), audio, kTitle);
    tags.artist = tag(format.get(), audio, kArtist);
    tags.album = tag(format.get(), audio, kAlbum);
    return tags;
}
