// The engine driven as the player screen drives it (pause, resume, jumps both ways, resume on
// opening) on H.264 clips whose key frames lie 10 s and more apart: after every step new
// pictures come and their times follow the sound clock.
#include "viewers/ProPlayerView.h"

#include "viewers/MediaClips.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int kWaitMs = 15000;
// Pictures must move on by this much media time after a step...
constexpr double kAdvanceSeconds = 1.0;
constexpr int kNewPictures = 3;
// ...and the last one drawn must stand this near the clock (loose: the machine is shared).
constexpr double kFollowSeconds = 0.3;

class ProPlayerSeekTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MediaClips::get().ok());
        engine = std::make_unique<ProPlayerView>();
        engine->resize(640, 480);
    }
    void TearDown() override { engine->close(); }

    // After a step: a picture from the landing window [lo, hi] comes, then pictures keep coming
    // until their times have moved on by a second, and the last drawn stands near the clock.
    // Pictures still on their way from before the step are passed over. followClock: off for
    // two pictures a second, which the early-picture rule (drawn after at most 0.09 s) shows
    // ahead of the sound. The landing picture's time is given back.
    ::testing::AssertionResult playsOn(const char *step, double lo, double hi, double *landing = nullptr,
                                       bool followClock = true)
    {
        long seen = engine->framesShown();
        long landed = -1;
        double first = -1;
        const bool moved = QTest::qWaitFor(
            [&] {
                const long shown = engine->framesShown();
                if (shown == seen || engine->isSeekPending())
                    return false;
                seen = shown;
                const double t = engine->shownTime();
                if (landed < 0 && t >= lo && t <= hi) {
                    landed = shown;
                    first = t;
                }
                return landed >= 0 && shown >= landed + kNewPictures && t >= first + kAdvanceSeconds;
            },
            kWaitMs);
        if (landing)
            *landing = first;
        if (!moved)
            return ::testing::AssertionFailure()
                   << step << ": the picture stood still at " << engine->shownTime() << " s (landed at " << first
                   << " s, wanted " << lo << " to " << hi << ") while the clock read " << engine->getCurTime()
                   << " s";
        const double drift = engine->shownTime() - engine->getCurTime();
        if (followClock && std::fabs(drift) > kFollowSeconds)
            return ::testing::AssertionFailure() << step << ": the picture stands " << drift
                                                 << " s from the clock";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<ProPlayerView> engine;
};

} // namespace

TEST_F(ProPlayerSeekTest, PauseResumeJumpsAndResumeOnOpeningPlayOn)
{
    // Key frames at 0 s and 10 s: every step lands on one of them, at or before its target.
    constexpr double kKeySpacing = 10.0;
    for (const QString &clip : {MediaClips::get().longGopMkv(), MediaClips::get().longGopMp4()}) {
        SCOPED_TRACE(clip.toStdString());
        ASSERT_TRUE(engine->load(clip, 0));
        ASSERT_TRUE(playsOn("start", 0, 1));

        engine->pause();
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->pause_t.load(); }, kWaitMs));
        const double paused = engine->getCurTime();
        QTest::qWait(1000);
        EXPECT_EQ(engine->getCurTime(), paused);
        ASSERT_TRUE(engine->playAndPause());
        ASSERT_TRUE(playsOn("resume", paused - kKeySpacing, paused + 0.1));

        const double forward = engine->getCurTime() + 10;
        engine->gotoTime(forward);
        ASSERT_TRUE(playsOn("jump forward", forward - kKeySpacing, forward + 0.1));

        const double back = std::max(1.0, engine->getCurTime() - 10);
        engine->gotoTime(back);
        ASSERT_TRUE(playsOn("jump back", back - kKeySpacing, back + 0.1));

        engine->close();
        ASSERT_TRUE(engine->load(clip, 9.09)); // a saved place, as the screen resumes it
        ASSERT_TRUE(playsOn("resume on opening", 0, 9.2));
        engine->close();
    }
}

TEST_F(ProPlayerSeekTest, JumpIntoSparseKeyFramesLandsOnTheKeyBeforeAndPlaysOn)
{
    ASSERT_TRUE(engine->load(MediaClips::get().sparseKeys(), 0));
    ASSERT_TRUE(playsOn("start", 0, 1, nullptr, false));
    const struct { double target; double key; } jumps[] = {{100, 75}, {160, 150}, {60, 0}};
    for (const auto &j : jumps) {
        SCOPED_TRACE(j.target);
        engine->gotoTime(j.target);
        ASSERT_TRUE(playsOn("jump", j.key - 0.5, j.key + 0.5, nullptr, false));
        // The sound from the key frame passed the jump's filter and runs the clock from there.
        EXPECT_EQ(engine->lastJumpTime, -1.0);
        const double clock = engine->getCurTime();
        EXPECT_GE(clock, j.key - 1);
        EXPECT_LT(clock, j.key + 30);
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->getCurTime() > clock + 0.5; }, kWaitMs));
    }
}

TEST_F(ProPlayerSeekTest, FailedJumpClearsTheFilterAndPlaysOnWhereTheInputStands)
{
    ASSERT_TRUE(engine->load(MediaClips::get().lateStart(), 0));
    ASSERT_TRUE(playsOn("start", MediaClips::kLateStartSeconds, MediaClips::kLateStartSeconds + 1));
    testing::internal::CaptureStderr();
    engine->gotoTime(0); // 1 s: before the first time in the file, more than 30 s from the rest
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->isSeekPending(); }, kWaitMs));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("error while seeking"), std::string::npos) << log;
    EXPECT_EQ(engine->lastJumpTime, -1.0);
    ASSERT_TRUE(playsOn("after the failed jump", MediaClips::kLateStartSeconds, 1000));
}

TEST_F(ProPlayerSeekTest, VideoLateAfterABusyMomentSkipsToTheNextKeyFrameAndPlaysOn)
{
    ASSERT_TRUE(engine->load(MediaClips::get().longGopMp4(), 0));
    ASSERT_TRUE(playsOn("start", 0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->shownTime() >= 2.0; }, kWaitMs));
    // The main thread is busy (as while the index makes its thumbnails): the picture waits to
    // be drawn while the sound plays on, and falls more than a second behind.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // It drops to the key frame at 10 s, which was read ahead, and plays on from there; the
    // early-picture rule then lets the clock catch up over the following seconds.
    ASSERT_TRUE(playsOn("after the busy moment", 9.9, 10.5, nullptr, false));
    const double ahead = engine->shownTime() - engine->getCurTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->shownTime() - engine->getCurTime() < ahead - 1.0; }, kWaitMs));
}
