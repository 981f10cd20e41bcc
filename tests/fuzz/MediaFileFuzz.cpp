// Any bytes as a media file: the picture and sound readers (thumbnails, the audio file player)
// and the video engine open it, decode a little, seek and close, without crashing or hanging.
#include "FuzzHome.h"

#include "platform/AudioDecoder.h"
#include "platform/MediaDecoder.h"
#include "viewers/ProPlayerView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <fstream>

namespace {

// Provides one QApplication for the whole process, built on the first call and never destroyed.
// The environment is set before construction so that Qt picks the offscreen platform. argc and
// argv are static because QApplication keeps referring to them.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_MediaFile";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1); // sound goes nowhere
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Each reader is tried only if it opens the file. The picture reader decodes up to four pictures,
// stopping at the first result that is not a picture, then looks up one frame. The sound reader
// makes up to four reads, and one short read after a seek only if the seek succeeds.
void readers(const QString &path)
{
    MediaDecoder pictures;
    if (pictures.open(path) == MediaDecoder::OpenResult::Ok) {
        QImage picture;
        for (int i = 0; i < 4; ++i)
            if (pictures.decodePicture(50, &picture) != MediaDecoder::DecodeResult::Picture)
                break;
        (void)pictures.frameAt(0.5);
    }
    AudioDecoder sound;
    if (sound.open(path) == AudioDecoder::OpenResult::Ok) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 4; ++i)
            if (sound.read(2048, &samples) != AudioDecoder::ReadResult::Samples)
                break;
        if (sound.seek(0.1))
            (void)sound.read(256, &samples);
    }
}

void engine(const QString &path)
{
    ProPlayerView view;
    view.resize(160, 120);
    if (!view.load(path, 0))
        return;
    view.play();
    QElapsedTimer clock;
    clock.start();
    // Plays for at most 150 ms, pumping events in 10 ms slices, or stops earlier if the end comes
    // first.
    while (!view.atEnd() && clock.elapsed() < 150)
        application().processEvents(QEventLoop::AllEvents, 10);
    // A seek and one more event pass before closing exercise the engine after playback.
    view.gotoTime(0.1);
    application().processEvents();
    view.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The application must exist before any view or decoder is made.
    application();
    static const std::string path = fuzzHome() + "/media.bin";
    // The file is truncated and rewritten for each input, so no bytes of an earlier, longer input
    // remain.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data), std::streamsize(size));
    const QString file = QString::fromStdString(path);
    readers(file);
    engine(file);
    return 0;
}
