// The system movie player's stand-in in a real window: its transport controls, keys and end.
#include "viewers/MoviePlayerController.h"

#include "platform/DurationText.h"
#include "platform/IdleTimer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"
#include "ui/CustomizeView.h"
#include "viewers/MediaClips.h"
#include "viewers/PlayerTransport.h"
#include "viewers/ProPlayerView.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {
// Upper bound in milliseconds for each qWaitFor; a wait returns as soon as its condition holds.
constexpr int kWaitMs = 15000;
} // namespace

// Fixture that presents the player modally over a CustomizeViewController root in a 1024 x 768
// window.
class MoviePlayerControllerTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // Every test opens one of these files, so a failed generation stops the test here.
        ASSERT_TRUE(MediaClips::get().ok());
        window = std::make_unique<Window>();
        root = new CustomizeViewController(window.get());
        window->setRootViewController(root);
        window->resize(1024, 768);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Tests that already closed the player skip finish(). The engine must report stopped
        // before the window is destroyed, and the lambda checks for a null player because the
        // QPointer empties if the player is deleted.
        if (player && !player->isClosed())
            player->finish();
        if (player) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !player || player->engineStopped(); }, kWaitMs));
        }
        window.reset();
    }
    void open(const QString &clip, double start = 0)
    {
        player = new MoviePlayerController(clip, start, root);
        // The spy exists before the player is presented, so every timeDidJump is counted; argument
        // 0 is read as the jump time in seconds.
        jumps = std::make_unique<QSignalSpy>(player.data(), &MoviePlayerController::timeDidJump);
        root->presentModalViewController(new NavigationController(player, root), false);
        // open() returns only once a frame is shown, so controls and times are live.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->framesShown() > 0; }, kWaitMs));
    }
    QString text(const QString &id) { return player->controls()->getContentByIdentifer(id); }
    // Keys go to the engine widget, where the player's key handling is tested.
    void key(int k) { QTest::keyClick(player->engine(), Qt::Key(k)); }

    std::unique_ptr<Window> window;
    QPointer<CustomizeViewController> root;
    QPointer<MoviePlayerController> player;
    std::unique_ptr<QSignalSpy> jumps;
};

TEST_F(MoviePlayerControllerTest, ControlsShowTheTimesAndKeysDriveThePlayer)
{
    open(MediaClips::get().mp4());
    ASSERT_NE(player->controls(), nullptr);
    EXPECT_TRUE(player->controls()->isVisible());
    EXPECT_TRUE(player->transport()->isPlaying());
    EXPECT_TRUE(IdleTimer::isDisabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(MoviePlayerController::kLeftText) == "0:02"; }, kWaitMs));
    EXPECT_EQ(text(MoviePlayerController::kRightText), "-0:09"); // 9.9 s left, whole seconds
    // The slider runs 0 to 100, so at 2 s of 12 s it should read about 16.7.
    EXPECT_NEAR(player->slider()->value(), 2.0 / MediaClips::kClipSeconds * 100, 1.0);

    key(Qt::Key_Space);
    EXPECT_FALSE(player->transport()->isPlaying());
    EXPECT_FALSE(IdleTimer::isDisabled());
    // The engine's pause_t flag is polled, not expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->pause_t.load(); }, kWaitMs));
    key(Qt::Key_Space);
    EXPECT_TRUE(player->transport()->isPlaying());
    EXPECT_TRUE(IdleTimer::isDisabled());
    const long shown = player->engine()->framesShown();
    // More than 10 new frames after resuming shows playback really continues.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->framesShown() > shown + 10; }, kWaitMs));

    // One Right press must give exactly one jump, past 10 s, so the 12 s clip soon ends.
    key(Qt::Key_Right);
    ASSERT_EQ(jumps->count(), 1);
    EXPECT_GT(jumps->last().at(0).toDouble(), 10.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->transport()->hasEnded(); }, kWaitMs));
    EXPECT_EQ(text(MoviePlayerController::kLeftText), "0:12");
    EXPECT_EQ(text(MoviePlayerController::kRightText), "-0:00");
    EXPECT_FALSE(player->transport()->isPlaying());
    EXPECT_FALSE(player->isClosed()); // the end leaves the player open

    key(Qt::Key_Escape);
    EXPECT_TRUE(player->isClosed());
    EXPECT_EQ(jumps->last().at(0).toDouble(), 0.0); // ended: the next time starts from the beginning
    EXPECT_FALSE(IdleTimer::isDisabled());
}

TEST_F(MoviePlayerControllerTest, SliderJumpsWhereItIsLetGo)
{
    open(MediaClips::get().longGopMp4());
    Slider *slider = player->slider();
    const QRect r = slider->geometry();
    // Three quarters of the width targets 0.75 × 20 = 15 s; the 1.5 s tolerance allows for the
    // slider's inset.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(r.width() * 3 / 4, r.height() / 2));
    // While the slider is held, the engine is pausing or paused.
    EXPECT_TRUE(player->engine()->pause_start || player->engine()->pause_t);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(r.width() * 3 / 4, r.height() / 2));
    ASSERT_EQ(jumps->count(), 1);
    const double target = jumps->last().at(0).toDouble();
    EXPECT_NEAR(target, MediaClips::kLongGopSeconds * 0.75, 1.5);
    // Lands on the key frame at 10 s and plays on from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->shownTime() > 11.0; }, kWaitMs));
    // The left time reaching 0:12 shows the label follows playback from where it landed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(MoviePlayerController::kLeftText) == "0:12"; }, kWaitMs));
}
