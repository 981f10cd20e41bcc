// Plays a file to its end with the video engine offscreen and prints the process's CPU time,
// the frames shown against the frames decoded and the audio-video drift at the last frame.
// Usage: marlow-bench-viewers FILE
#include "viewers/ProPlayerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {
constexpr int kLimitMs = 10 * 60 * 1000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ProPlayerView engine;
    engine.resize(640, 360);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!engine.load(QString::fromLocal8Bit(argv[1]), 0))
        return 1;
    long shown = 0;
    double drift = 0;
    bool ended = QTest::qWaitFor(
        [&] {
            // The drift is read each time a new frame has been shown.
            if (engine.framesShown() != shown) {
                shown = engine.framesShown();
                drift = engine.videoTime - engine.getCurTime();
            }
            return engine.atEnd();
        },
        kLimitMs);
    engine.close();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("engine_cpu_seconds %.3f\n", cpu);
    std::printf("engine_wall_seconds %.3f\n", wall.elapsed() / 1000.0);
    std::printf("frames_decoded %ld\n", engine.framesDecoded());
    std::printf("frames_shown %ld\n", engine.framesShown());
    std::printf("drift_ms_at_last_frame %.1f\n", drift * 1000);
    return ended ? 0 : 1;
}
