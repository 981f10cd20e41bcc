// Paging through large photos in the image viewer (tablet window, offscreen) against decoding the
// same files at the page's size with QImageReader in a plain loop, in one run:
//   - turning pages one after another as fast as they show (the worker decodes ahead meanwhile);
//   - turning pages at a reading pace (the neighbours decoded before each turn): the turn itself,
//     and how many turns still waited for a picture;
//   - the process's peak memory.
//   marlow-bench-photos FOLDER_OF_JPEGS
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "viewers/ImageScrollView.h"
#include "viewers/PhotoViewController.h"
#include "viewers/PictureLoader.h"
#include "platform/Images.h"
#include "platform/ui/ImageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoalRatio = 1.2;
constexpr double kGoalPeakMiB = 400;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("MARLOW_IDIOM", "1");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER_OF_JPEGS\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    QStringList photos;
    for (const QString &name : folder.entryList({"*.jpg"}, QDir::Files, QDir::Name))
        photos << folder.filePath(name);
    if (photos.size() < 3) {
        std::fprintf(stderr, "need at least three photos in %s\n", argv[1]);
        return 2;
    }

    platform::Window window;
    auto *root = new platform::ViewController();
    auto *stack = new platform::NavigationController(root, &window);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    auto *viewer = new PhotoViewController();
    viewer->m_list = photos;
    stack->pushViewController(viewer, false);
    QTest::qWait(100);
    const QSize page = viewer->frameForPageAtIndex(0).size();
    const QSize first = Images::shownSize(photos.first());

    // The peer: every file decoded at the page's size, one after another.
    QElapsedTimer t;
    t.start();
    for (const QString &path : photos) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setScaledSize(reader.size().scaled(page, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull())
            return 1;
    }
    const double peerMs = t.nsecsElapsed() / 1e6;

    // Fast paging: each turn waits until the page shows its picture, nothing more.
    auto turn = [&](int index) {
        viewer->showPage(index, false);
        ImageScrollView *shown = viewer->visiblePage(index);
        while (!shown || shown->imageView->image().isNull()) {
            QCoreApplication::processEvents();
            shown = viewer->visiblePage(index);
        }
        window.repaint();
    };
    std::vector<double> fast;
    t.start();
    for (int i = 1; i < photos.size(); ++i) {
        QElapsedTimer one;
        one.start();
        turn(i);
        fast.push_back(one.nsecsElapsed() / 1e6);
    }
    const double viewerMs = t.nsecsElapsed() / 1e6;
    const double peerPerPage = peerMs / photos.size();

    // Reading pace: back to the start, then each turn after the worker is idle.
    turn(0);
    std::vector<double> reading;
    const int waitsBefore = viewer->loader()->waits();
    for (int i = 1; i < photos.size(); ++i) {
        while (!viewer->loader()->idle())
            QTest::qWait(5);
        QElapsedTimer one;
        one.start();
        turn(i);
        reading.push_back(one.nsecsElapsed() / 1e6);
    }
    const int readingWaits = viewer->loader()->waits() - waitsBefore;

    std::printf("photos %lld of %dx%d, page %dx%d\n", static_cast<long long>(photos.size()), first.width(),
                first.height(), page.width(), page.height());
    std::printf("qimagereader_loop_ms_per_photo %.1f\n", peerPerPage);
    std::printf("viewer_fast_paging_ms_per_page %.1f (median %.1f)\n", viewerMs / (photos.size() - 1), median(fast));
    std::printf("ratio_viewer_to_qimagereader %.2f (goal <= %.1f)\n", (viewerMs / (photos.size() - 1)) / peerPerPage,
                kGoalRatio);
    std::printf("reading_pace_turn_ms median %.1f max %.1f\n", median(reading),
                *std::max_element(reading.begin(), reading.end()));
    std::printf("reading_pace_turns_that_waited %d of %lld (goal 0)\n", readingWaits,
                static_cast<long long>(reading.size()));
    std::printf("peak_memory_mib %.0f (goal < %.0f)\n", peakMiB(), kGoalPeakMiB);
    return 0;
}
