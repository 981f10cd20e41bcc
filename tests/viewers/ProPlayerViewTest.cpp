// The video engine on real clips made by ffmpeg, its sound on OpenAL Soft's null backend.
#include "viewers/ProPlayerView.h"

#include "support/Ffmpeg.h"
#include "support/TempHome.h"
#include "ui/CustomizeViewDelegate.h"
#include "platform/ui/ImageView.h"
#include "viewers/MediaClips.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {

// Upper bound for the polls here; a passing wait returns as soon as its condition holds.
constexpr int kWaitMs = 15000;

// Hears the engine's time reports.
class TimeReports : public CustomizeViewDelegate
{
public:
    // Keeps only kUpdateTime reports, parsed from their text (e.g. "5.000000") in the order they
    // arrive; other commands are ignored.
    void CustomizeViewOnCommand(CustomizeView *, CustomizeCommand command, const QString &obj) override
    {
        if (command == ProPlayerView::kUpdateTime)
            times << obj.toDouble();
    }
    QList<double> times;
};

// /proc/self/task has one directory per thread of this process, so this counts live threads on
// Linux.
int threadCount() { return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Wraps load in gtest's stderr capture and returns what the engine logged; the load result comes
// back through loaded.
std::string captureLoad(ProPlayerView &engine, const QString &path, bool *loaded)
{
    testing::internal::CaptureStderr();
    *loaded = engine.load(path, 0);
    return testing::internal::GetCapturedStderr();
}

} // namespace

class ProPlayerViewTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MediaClips::get().ok());
        engine = std::make_unique<ProPlayerView>();
        // The delegate is a plain pointer to reports; engine is declared after reports, so it is
        // destroyed first and never calls into a destroyed listener.
        engine->delegate = &reports;
        engine->resize(640, 480);
    }
    void TearDown() override
    {
        // One test resets engine itself, hence the null check.
        if (engine)
            engine->close();
    }
    bool playsTo(double seconds)
    {
        // Requires both the clock to reach the time and at least one drawn frame, so sound running
        // alone does not pass.
        return QTest::qWaitFor([&] { return engine->getCurTime() >= seconds && engine->framesShown() > 0; }, kWaitMs);
    }
    TimeReports reports;
    std::unique_ptr<ProPlayerView> engine;
};

TEST(ProPlayerViewRules, SynchronisationAndDropLevels)
{
    const struct {
        double video, clock;
        int levelBefore, droppedBefore;
        bool draw;
        double sleep;
        int level, dropped;
    } cases[] = {
        {12.0, 10.0, 2, 1, true, 0.06, 0, 1},   // 2 s early: shown after 0.06 s
        {10.05, 10.0, 0, 0, true, 0.05, 0, 0},  // 0.05 s early: after 0.05 s
        {10.5, 10.0, 0, 0, true, 0.09, 0, 0},   // between: 0.09 s
        {10.0, 10.1, 0, 0, true, 0.0, 0, 0},    // 0.1 s late: level 0
        {10.0, 10.3, 0, 0, true, 0.0, 1, 0},    // 0.3 s late: level 1, but under 0.4 s nothing drops
        {10.0, 10.45, 0, 0, false, 0.0, 1, 1},  // level 1 above 0.4 s: one of two dropped
        {10.0, 10.45, 1, 1, true, 0.0, 1, 0},
        {10.0, 10.55, 0, 0, false, 0.0, 2, 1},
        {10.0, 10.7, 3, 2, false, 0.0, 3, 3},   // 0.7 s late: level 3
        {10.0, 10.7, 3, 3, true, 0.0, 3, 0},    // so one frame in four is shown
        {10.0, 10.9, 0, 0, false, 0.0, 4, 1},
    };
    for (const auto &c : cases) {
        int level = c.levelBefore;
        int dropped = c.droppedBefore;
        // Cases read as follows: late frames set the level from lateness (0.1 s → 0, 0.3 → 1, 0.55
        // → 2, 0.7 → 3, 0.9 → 4), and under 0.4 s late nothing drops. At level n, frames drop
        // while dropped < n, then one is drawn and dropped resets to 0. Early frames reset the
        // level to 0 but keep dropped as it was.
        const ProPlayerView::SyncStep step = ProPlayerView::syncDecision(c.video, c.clock, level, dropped);
        EXPECT_EQ(step.draw, c.draw) << c.video << " " << c.clock;
        EXPECT_NEAR(step.sleep, c.sleep, 1e-9) << c.video << " " << c.clock;
        EXPECT_EQ(level, c.level) << c.video << " " << c.clock;
        EXPECT_EQ(dropped, c.dropped) << c.video << " " << c.clock;
    }
}

TEST(ProPlayerViewRules, FourthFrameAtSevenTenthsLate)
{
    int level = 0, dropped = 0, shown = 0;
    for (int i = 0; i < 12; ++i)
        shown += ProPlayerView::syncDecision(10.0, 10.7, level, dropped).draw ? 1 : 0;
    EXPECT_EQ(shown, 3);
}

TEST(ProPlayerViewRules, StartPositionOutputSizeAndSeekDirection)
{
    const struct { double length, start; bool jump; } starts[] = {
        {100, 50, true}, {100, 91, false}, {100, 90, false}, {100, 0, false}, {0, 5, true}, {0, 0, false}};
    for (const auto &c : starts)
        EXPECT_EQ(ProPlayerView::startJumpWanted(c.length, c.start), c.jump) << c.length << " " << c.start;

    // Idiom 1 caps the width at 480 and idiom 0 at 360, keeping the aspect with truncation:
    // 1280x720 → 720*360/1280 = 202.5 → 202; 481x100 → 99. Smaller pictures are kept.
    const struct { int w, h, idiom; QSize out; } sizes[] = {
        {1280, 720, 1, {480, 270}}, {1280, 720, 0, {360, 202}}, {320, 240, 0, {320, 240}},
        {480, 360, 1, {480, 360}}, {481, 100, 1, {480, 99}}};
    for (const auto &c : sizes)
        EXPECT_EQ(ProPlayerView::outputSize(c.w, c.h, c.idiom), c.out) << c.w << "x" << c.h;

    // A target a whole second or more before the current time gives 1 (backward); the difference
    // is truncated to an integer first.
    EXPECT_EQ(ProPlayerView::seekFlags(5.0, 10.0), 1);
    EXPECT_EQ(ProPlayerView::seekFlags(9.5, 10.0), 0); // -0.5 truncates to 0
    EXPECT_EQ(ProPlayerView::seekFlags(20.0, 10.0), 0);
}

TEST_F(ProPlayerViewTest, RefusesWhatItCannotPlayWithItsLogLine)
{
    const QString fake = home.writeFile("Documents/fake.mkv", "not a movie");
    const struct { QString path; const char *log; } cases[] = {
        {MediaClips::get().videoOnly(), "input file has no audio stream"},
        {home.documents() + "/missing.mp4", "av_open_input_file error"},
        {fake, "av_open_input_file error"},
    };
    for (const auto &c : cases) {
        // Starts true, so each case shows load itself wrote false.
        bool loaded = true;
        const std::string log = captureLoad(*engine, c.path, &loaded);
        EXPECT_FALSE(loaded) << c.path.toStdString();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        engine->close(); // returns at once: no threads
        EXPECT_FALSE(engine->dRun || engine->vRun);
    }
}

TEST_F(ProPlayerViewTest, PlaysMp4AndMkvWithTimeReports)
{
    for (const QString &clip : {MediaClips::get().mp4(), MediaClips::get().mkv()}) {
        reports.times.clear();
        ASSERT_TRUE(engine->load(clip, 0)) << clip.toStdString();
        // 12 s clips at 160x120 with mono sound in both containers.
        EXPECT_EQ(engine->getTimeCount(), MediaClips::kClipSeconds);
        EXPECT_EQ(engine->outputWidth, 160);
        EXPECT_EQ(engine->outputHeight, 120);
        EXPECT_EQ(engine->soundChannels, 1);
        ASSERT_TRUE(playsTo(2.5)) << clip.toStdString();
        EXPECT_FALSE(engine->currentImage().isNull());
        EXPECT_EQ(engine->currentImage().size(), QSize(160, 120));
        EXPECT_FALSE(engine->v->image().isNull());
        ASSERT_FALSE(reports.times.isEmpty());
        EXPECT_GT(reports.times.last(), 1.0);
        // The drawn picture stays within half a second of the sound clock.
        EXPECT_NEAR(engine->videoTime, engine->getCurTime(), 0.5);
        engine->close();
        EXPECT_TRUE(engine->currentImage().isNull()); // released after close
    }
}

TEST_F(ProPlayerViewTest, SecondLoadStartsClean)
{
    ASSERT_TRUE(engine->load(MediaClips::get().mp4(), 0));
    ASSERT_TRUE(playsTo(1.5));
    engine->gotoTime(8);
    // The earlier jump to 8 s must not carry over: no jump or seek is pending, and the new 4 s
    // clip plays from near its start.
    ASSERT_TRUE(engine->load(MediaClips::get().sixChannels(), 0)); // closes the first itself
    EXPECT_EQ(engine->getTimeCount(), 4);
    EXPECT_EQ(engine->lastJumpTime, -1.0);
    EXPECT_FALSE(engine->isSeekPending());
    ASSERT_TRUE(playsTo(1.0));
    EXPECT_LT(engine->getCurTime(), 3.0);
}

TEST_F(ProPlayerViewTest, MoreThanTwoChannelsPlayAsStereo)
{
    ASSERT_TRUE(engine->load(MediaClips::get().sixChannels(), 0));
    // Six source channels are mixed down to two.
    EXPECT_EQ(engine->soundChannels, 2);
    ASSERT_TRUE(playsTo(1.0));
}

TEST_F(ProPlayerViewTest, StartWithinTheLastTenSecondsIsIgnored)
{
    const struct { double start; bool jumps; } cases[] = {{5.0, false}, {1.5, true}};
    for (const auto &c : cases) {
        ASSERT_TRUE(engine->load(MediaClips::get().mp4(), c.start));
        // A jump that has already finished no longer shows as pending, so lastJumpTime > 0 covers
        // that case. For the 12 s clip, 5 s lies in the last ten seconds and is ignored, while 1.5
        // s jumps.
        EXPECT_EQ(engine->isSeekPending() || engine->lastJumpTime > 0, c.jumps) << c.start;
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->framesShown() > 0; }, kWaitMs));
        if (c.jumps)
            EXPECT_GE(engine->videoTime, 1.0);
        else
            EXPECT_LT(engine->videoTime, 1.0);
        engine->close();
    }
}

TEST_F(ProPlayerViewTest, JumpBelowOneSecondGoesToOneAndASecondJumpWaits)
{
    ASSERT_TRUE(engine->load(MediaClips::get().mp4(), 0));
    ASSERT_TRUE(playsTo(3.0));
    engine->gotoTime(0.2);
    // Lands at 1 s rather than 0.2 s; the second call is dropped while the first is pending, so
    // lastJumpTime stays 1.0 and playback stays below 3 s.
    engine->gotoTime(9.0); // ignored: the first is still pending
    EXPECT_EQ(engine->lastJumpTime, 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->isSeekPending() && engine->framesShown() > 0; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->getCurTime() > 1.0; }, kWaitMs));
    EXPECT_LT(engine->getCurTime(), 3.0);
    EXPECT_LT(engine->videoTime, 3.0);
}

TEST_F(ProPlayerViewTest, PausedClockStandsAndResumeSeeksBack)
{
    ASSERT_TRUE(engine->load(MediaClips::get().mkv(), 0));
    engine->setVolume(0.25);
    ASSERT_TRUE(playsTo(2.0));
    engine->pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->pause_t.load(); }, kWaitMs));
    const double paused = engine->getCurTime();
    // While paused, the clock reads pause_time and does not move.
    EXPECT_EQ(paused, engine->pause_time);
    QTest::qWait(300);
    EXPECT_EQ(engine->getCurTime(), paused);
    EXPECT_DOUBLE_EQ(engine->sourceGain(), 0.25); // the new source keeps the chosen level
    // Resuming returns true and clears pause_t at once; the seek back then has to finish before
    // the clock moves half a second past the paused point.
    EXPECT_TRUE(engine->playAndPause());
    EXPECT_FALSE(engine->pause_t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->isSeekPending() && engine->getCurTime() > paused + 0.5; }, kWaitMs));
    EXPECT_LT(engine->getCurTime(), paused + 3.0);
    EXPECT_DOUBLE_EQ(engine->sourceGain(), 0.25);
}

TEST_F(ProPlayerViewTest, TruncatedFilePlaysWhatItHasAndEnds)
{
    ASSERT_TRUE(engine->load(MediaClips::get().truncated(), 0));
    // 30 s allows the truncated file to play from its start to where its data ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->atEnd(); }, 30000));
    EXPECT_GT(engine->framesShown(), 10);
    EXPECT_GT(engine->videoTime, 2.0);
}

TEST_F(ProPlayerViewTest, SoundWithoutPicturesPlaysToItsEnd)
{
    // The video thread has no decoder to drain then (this crashed at the end of the input).
    const QString tone = home.documents() + "/tone.mp3";
    // A 1 s, 440 Hz tone at 8000 Hz written as mp3, with no video stream.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1", tone}));
    ASSERT_TRUE(engine->load(tone, 0));
    // A width of 0 means no video output.
    EXPECT_EQ(engine->outputWidth, 0);
    engine->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->atEnd(); }, kWaitMs));
    // Lets the threads run past the end of the input before closing.
    QTest::qWait(200);
    engine->close();
    EXPECT_FALSE(engine->dRun || engine->vRun);
}

TEST_F(ProPlayerViewTest, CloseLeavesNoThreadRunning)
{
    ASSERT_TRUE(engine->load(MediaClips::get().mp4(), 0));
    ASSERT_TRUE(playsTo(0.5));
    engine->close();
    QTest::qWait(50);
    // The baseline is taken after a close and a short settle, so it counts no engine threads.
    const int before = threadCount();
    ASSERT_TRUE(engine->load(MediaClips::get().mp4(), 0));
    EXPECT_GT(threadCount(), before);
    ASSERT_TRUE(playsTo(0.5));
    engine->close();
    EXPECT_FALSE(engine->dRun || engine->vRun);
    // Close brings the count back to the baseline, so every thread the load started has ended.
    EXPECT_EQ(threadCount(), before);
    // Closing from the main thread while frames wait to be drawn does not deadlock either.
    ASSERT_TRUE(engine->load(MediaClips::get().mp4(), 0));
    ASSERT_TRUE(playsTo(0.5));
    // Destroying the engine while frames are still pending must return, and must leave no more
    // threads than the baseline.
    engine.reset();
    EXPECT_LE(threadCount(), before); // the device's own mixer has gone as well
}
