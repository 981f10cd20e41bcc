// My Files as the user opens it: the Wi-Fi disk shown, then a tap on a folder of 10,000 files of
// mixed kinds (pictures, videos, songs, texts, others) that was never opened before. Prints the
// seconds from the tap to its rows on screen, the main thread's longest pause from the tap until
// the thumbnails and video frames of the rows in view are drawn (and while the list pages down),
// and the process's peak memory, each against its limit:
//   myfiles_open_10000_mixed SECONDS gap_ms=G peak_mib=M
#include "BenchHome.h"
#include "browser/FileManager.h"
#include "browser/diskSelectController.h"
#include "catalog/fileInfoCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kFiles = 10000;
constexpr double kRowsGoalSeconds = 0.5;
constexpr double kGapGoalMs = 50;
constexpr double kPeakGoalMiB = 150;
constexpr int kPageDownMs = 100;
constexpr int kPagesDown = 20;
const QString kFolderName = QStringLiteral("mixed");

bool ffmpeg(const QStringList &arguments)
{
    QProcess run;
    run.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return run.waitForFinished(-1) && run.exitCode() == 0;
}

// One sample of each kind, copied under numbered names: a folder as a phone's camera and music
// downloads leave it.
bool makeFolder(const QString &samples, const QString &folder)
{
    QDir().mkpath(samples);
    QDir().mkpath(folder);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    if (!picture.save(samples + "/sample.jpg", "JPEG"))
        return false;
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "4", "-pix_fmt", "yuv420p",
                 samples + "/sample.mp4"}) ||
        !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", "3", samples + "/sample.mp3"}))
        return false;
    QFile text(samples + "/sample.txt");
    text.open(QIODevice::WriteOnly);
    text.write("Some words to read.\n");
    text.close();
    QFile other(samples + "/sample.bin");
    other.open(QIODevice::WriteOnly);
    other.write(QByteArray(4096, 'x'));
    other.close();
    // Ten in a hundred are videos, thirty pictures, twenty songs, twenty texts, twenty others.
    const struct {
        const char *sample;
        const char *extension;
        int share;
    } kinds[] = {{"sample.jpg", "jpg", 30}, {"sample.mp4", "mp4", 10}, {"sample.mp3", "mp3", 20},
                 {"sample.txt", "txt", 20}, {"sample.bin", "dat", 20}};
    int made = 0;
    for (const auto &kind : kinds) {
        const int count = kFiles * kind.share / 100;
        for (int i = 0; i < count; ++i, ++made) {
            const QString name = QString("%1/item-%2.%3").arg(folder).arg(made, 5, 10, QChar('0')).arg(kind.extension);
            if (!QFile::copy(samples + '/' + kind.sample, name))
                return false;
        }
    }
    return made == kFiles;
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    home.open();

    const QString disk = FileManager::diskPath(QStringLiteral("disk"));
    QElapsedTimer making;
    making.start();
    if (!makeFolder(home.path() + "/samples", disk + kFolderName)) {
        std::fprintf(stderr, "could not make the folder (is ffmpeg there?)\n");
        return 1;
    }
    std::fprintf(stderr, "folder made in %.1f s\n", double(making.elapsed()) / 1000.0);

    // As a first start shows it: the two disks, then a tap on the Wi-Fi disk.
    platform::Window window;
    auto *files = new FileManager(&window);
    files->setStartPath(QString());
    window.setRootViewController(new platform::NavigationController(files, &window));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    files->tableView()->userTappedCell(files->m_diskSelect->cell(0));
    while (files->list_t)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    FileManager::Item folder;
    for (const auto &group : files->shownGroups())
        for (const auto &item : group)
            if (item->fullName == kFolderName)
                folder = item;
    if (!folder) {
        std::fprintf(stderr, "the folder is not listed\n");
        return 1;
    }

    GapMeter gaps;
    bool listed = false;
    double rowsSeconds = 0;
    QObject::connect(files, &fileListBase::listFinished, [&] {
        if (listed)
            return;
        files->tableView()->viewport()->repaint(); // the rows drawn
        rowsSeconds = double(gaps.elapsedNs()) / 1e9;
        listed = true;
    });
    gaps.start();
    files->userTappedItem(folder);
    while (!listed || fileListBase::drawingThumbnails())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Paging down: the rows that come into view get theirs on the workers as well.
    QScrollBar *bar = files->tableView()->verticalScrollBar();
    for (int page = 0; page < kPagesDown; ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < kPageDownMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kPageDownMs);
    }
    while (fileListBase::drawingThumbnails())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gaps.stop();

    const double gapMs = gaps.longestMs();
    const double peak = BenchHome::peakMiB();
    std::printf("myfiles_open_%d_mixed %.3f gap_ms=%.0f peak_mib=%.0f\n", kFiles, rowsSeconds, gapMs, peak);
    std::printf("  goals: rows < %.1f s (%s), gap < %.0f ms (%s), peak < %.0f MiB (%s)\n", kRowsGoalSeconds,
                rowsSeconds < kRowsGoalSeconds ? "met" : "missed", kGapGoalMs, gapMs < kGapGoalMs ? "met" : "missed",
                kPeakGoalMiB, peak < kPeakGoalMiB ? "met" : "missed");
    delete files;
    return 0;
}
