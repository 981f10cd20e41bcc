// The video engine, offscreen.
// marlow-bench-viewers FILE: plays the file to its end and prints the process's CPU time, the
// frames shown against the frames decoded and the audio-video drift at the last frame.
// marlow-bench-viewers --steps FILE: drives the engine as the player screen does (pause 1 s and
// resume, jump 20 s on, jump 10 s back, resume on opening at the saved place) and prints
// seek_pause_resume_frames_advance yes when after every step new pictures came within 0.5 s
// and were drawn within 40 ms of the sound clock (median), else no and the failed step.
#include "viewers/ProPlayerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kLimitMs = 10 * 60 * 1000;
constexpr int kWaitMs = 15000;
constexpr double kNewPictureLimit = 0.5;   // s from a step to its first new picture
constexpr double kDriftLimit = 0.040;      // s between the drawn picture and the clock
constexpr double kWatchSeconds = 2.0;      // how long the drift is watched after landing
// The generated clip's key frames lie 10 s apart; a jump lands at or before its target.
constexpr double kKeySpacing = 10.0;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int playToTheEnd(const QString &file)
{
    ProPlayerView engine;
    engine.resize(640, 360);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!engine.load(file, 0))
        return 1;
    long shown = 0;
    double drift = 0;
    bool ended = QTest::qWaitFor(
        [&] {
            if (engine.framesShown() != shown) {
                shown = engine.framesShown();
                drift = engine.shownDrift();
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

// One step's outcome: seconds to the first new picture and the median drift after it.
struct StepResult
{
    bool landed = false;
    double landedTime = 0; // media time of the first picture from the new place
    double firstPicture = 0;
    double medianDrift = 0;
};

// Runs the event loop (the engine draws through it) until done() or the limit.
template <typename Done>
bool spin(Done done, double limitSeconds)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitSeconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Watches the pictures after a step whose pictures land in [lo, hi].
StepResult watch(ProPlayerView &engine, double lo, double hi)
{
    StepResult r;
    QElapsedTimer t;
    t.start();
    long seen = engine.framesShown();
    std::vector<double> drifts;
    double landedAt = -1;
    spin(
        [&] {
            const long shown = engine.framesShown();
            if (shown == seen || engine.isSeekPending())
                return false;
            seen = shown;
            const double time = engine.shownTime();
            if (landedAt < 0) {
                if (time < lo || time > hi)
                    return false;
                landedAt = t.elapsed() / 1000.0;
                r.landed = true;
                r.landedTime = time;
                r.firstPicture = landedAt;
            }
            drifts.push_back(std::fabs(engine.shownDrift()));
            return t.elapsed() / 1000.0 > landedAt + kWatchSeconds;
        },
        kWaitMs / 1000.0);
    if (!drifts.empty()) {
        std::sort(drifts.begin(), drifts.end());
        r.medianDrift = drifts[drifts.size() / 2];
    }
    return r;
}

int stepThrough(const QString &file)
{
    ProPlayerView engine;
    engine.resize(640, 360);
    if (!engine.load(file, 0))
        return 1;
    spin([&] { return engine.getCurTime() >= 3.0; }, kWaitMs / 1000.0);

    struct Step
    {
        const char *name;
        StepResult result;
    };
    std::vector<Step> steps;

    engine.pause();
    spin([&] { return engine.pause_t.load(); }, kWaitMs / 1000.0);
    spin([] { return false; }, 1.0);
    const double paused = engine.getCurTime();
    engine.playAndPause();
    steps.push_back({"pause_resume", watch(engine, paused - kKeySpacing, paused + 0.1)});

    const double forward = engine.getCurTime() + 20;
    engine.gotoTime(forward);
    steps.push_back({"seek_forward_20", watch(engine, forward - kKeySpacing, forward + 0.1)});

    const double back = std::max(1.0, engine.getCurTime() - 10);
    engine.gotoTime(back);
    steps.push_back({"seek_back_10", watch(engine, back - kKeySpacing, back + 0.1)});

    const double saved = engine.getCurTime();
    engine.close();
    engine.load(file, saved);
    steps.push_back({"resume_on_open", watch(engine, saved - kKeySpacing, saved + 0.1)});
    engine.close();

    std::string failed;
    for (const Step &s : steps) {
        std::printf("step %s landed %s at_s %.2f first_picture_after_s %.3f median_drift_ms %.1f\n", s.name,
                    s.result.landed ? "yes" : "no", s.result.landedTime, s.result.firstPicture,
                    s.result.medianDrift * 1000);
        if (failed.empty()
            && (!s.result.landed || s.result.firstPicture > kNewPictureLimit || s.result.medianDrift > kDriftLimit))
            failed = s.name;
    }
    if (failed.empty())
        std::printf("seek_pause_resume_frames_advance yes\n");
    else
        std::printf("seek_pause_resume_frames_advance no (%s)\n", failed.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool steps = argc == 3 && std::strcmp(argv[1], "--steps") == 0;
    if (argc != 2 && !steps) {
        std::fprintf(stderr, "usage: %s [--steps] FILE\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    return steps ? stepThrough(file) : playToTheEnd(file);
}
