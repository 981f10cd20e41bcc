// Opening a folder of 10,000 files in the file list (from the call to the rows shown, without
// thumbnails) against `ls -l` of the same folder in the same run, with the peak memory; and the
// longest gap between two turns of the event loop while a grid of 1,000 pictures draws its
// thumbnails and scrolls.
#include "BenchHome.h"
#include "browser/StorageList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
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
#include <vector>

namespace {

constexpr int kFolderFiles = 10000;
constexpr int kGridPictures = 1000;
constexpr int kRuns = 5;
constexpr double kOpenGoalSeconds = 0.5;
constexpr double kMemoryGoalMiB = 100;
constexpr double kGapGoalMs = 50;
constexpr int kScrollStepMs = 16;
constexpr int kScrollStepPixels = 40;
constexpr int kPictureSide = 200;
// Kinds without thumbnails, so that the opening measures the listing and the rows alone.
const char *const kExtensions[] = {"txt", "mp3", "pdf", "zip", "doc", "bin", "html", "xls"};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lsSeconds(const QString &folder)
{
    QElapsedTimer clock;
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    clock.start();
    ls.start("ls", {"-l", folder});
    ls.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e9;
}

// Lists the folder in a shown list and returns the seconds until its rows are on screen.
double openSeconds(const QString &folder, int style)
{
    platform::Window window;
    auto *list = new StorageList(folder, &window);
    list->relistAtViewWillAppear = 0;
    list->setListStyle(style);
    window.setRootViewController(new platform::NavigationController(list, &window));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    bool done = false;
    QObject::connect(list, &fileListBase::listFinished, [&] { done = true; });
    QElapsedTimer clock;
    clock.start();
    list->listStart();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    list->tableView()->viewport()->repaint(); // the rows drawn
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    while (fileListBase::drawingThumbnails())
        QCoreApplication::processEvents();
    return seconds;
}

void makeFiles(const QString &folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < kFolderFiles; ++i) {
        QFile file(QString("%1/file%2.%3").arg(folder).arg(i).arg(kExtensions[i % std::size(kExtensions)]));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
}

void makePictures(const QString &folder)
{
    QDir().mkpath(folder);
    QImage picture(kPictureSide, kPictureSide, QImage::Format_RGB32);
    for (int i = 0; i < kGridPictures; ++i) {
        picture.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        picture.save(QString("%1/picture%2.jpg").arg(folder).arg(i), "JPEG");
    }
}

// The longest pause of the main thread while the grid lists, draws its thumbnails and scrolls
// to the end.
double longestGapMs(const QString &folder)
{
    platform::Window window;
    auto *list = new StorageList(folder, &window);
    list->relistAtViewWillAppear = 0;
    list->setListStyle(fileListBase::kGridStyle);
    window.setRootViewController(new platform::NavigationController(list, &window));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();

    bool listed = false;
    GapMeter gaps;
    QObject::connect(list, &fileListBase::listFinished, [&] { listed = true; });
    QTimer scroll;
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        if (!listed)
            return;
        QScrollBar *bar = list->tableView()->verticalScrollBar();
        bar->setValue(bar->value() + kScrollStepPixels);
    });
    gaps.start();
    scroll.start(kScrollStepMs);
    list->listStart();
    while (!listed || list->tableView()->verticalScrollBar()->value() < list->tableView()->verticalScrollBar()->maximum() ||
           fileListBase::drawingThumbnails())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return gaps.longestMs();
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    home.open();

    const QString folder = home.path() + "/files";
    makeFiles(folder);
    std::vector<double> ls, rows, grid;
    for (int run = 0; run < kRuns; ++run) {
        ls.push_back(lsSeconds(folder));
        rows.push_back(openSeconds(folder, fileListBase::kRowsStyle));
        grid.push_back(openSeconds(folder, fileListBase::kGridStyle));
    }
    const double lsMedian = median(ls);
    const double rowsMedian = median(rows);
    const double gridMedian = median(grid);
    std::printf("open %d files as rows: %.3f s (goal < %.1f s), as grid: %.3f s; ls -l: %.3f s; "
                "ratio rows/ls %.1f\n",
                kFolderFiles, rowsMedian, kOpenGoalSeconds, gridMedian, lsMedian, rowsMedian / lsMedian);
    std::printf("peak memory after opening: %.1f MiB (goal < %.0f MiB)\n", BenchHome::peakMiB(), kMemoryGoalMiB);

    const QString pictures = home.path() + "/pictures";
    makePictures(pictures);
    std::printf("grid of %d pictures drawing thumbnails and scrolling: longest event-loop gap %.1f ms (goal < %.0f ms)\n",
                kGridPictures, longestGapMs(pictures), kGapGoalMs);
    return 0;
}
