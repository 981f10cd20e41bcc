// The player screen in a real window: keys, bars, the index, the saved position, closing.
#include "viewers/ProPlayerController.h"

#include "catalog/CatalogFixture.h"
#include "platform/DurationText.h"
#include "platform/IdleTimer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "platform/ui/MessageBox.h"
#include "viewers/MediaClips.h"
#include "viewers/PlayerTransport.h"
#include "viewers/ProPlayerView.h"

#include <QFile>
#include <QPointer>
#include <QTest>

using namespace platform;

namespace {
// Upper bound for every QTest::qWaitFor poll in this file; qWaitFor returns as soon as its
// condition holds, so this only limits how long a failing test hangs.
constexpr int kWaitMs = 15000;
} // namespace

// Each test gets a real exposed window whose root is a CustomizeViewController; open() presents a
// player on it, and TearDown presses Done if the test did not. root and player are QPointers, so
// they read as null once Qt deletes those objects.
class ProPlayerControllerTest : public CatalogTest
{
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        // Checked before any widget is built, so a missing clip set stops the test without leaving
        // a window behind.
        ASSERT_TRUE(MediaClips::get().ok());
        window = std::make_unique<Window>();
        root = new CustomizeViewController(window.get());
        window->setRootViewController(root);
        window->resize(768, 1024);
        window->makeKeyAndVisible();
        // Waiting until the window is exposed gives key events and the geometry checks a real
        // on-screen window to work against.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Presses Done as a user would, so the same closing path runs after tests that leave the
        // screen open.
        if (player && !player->isClosed())
            player->CVCuser_onButton(ProPlayerController::kDone);
        if (player) {
            // A null player also ends the wait, since the QPointer clears when the controller is
            // deleted; otherwise this waits until the engine reports it has stopped, before
            // window.reset() destroys the screens.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !player || player->engineStopped(); }, kWaitMs));
        }
        // The window and its screens are destroyed while the catalog from the base fixture still
        // exists.
        window.reset();
        CatalogTest::TearDown();
    }
    // Shows a copy of the clip in the player; the screen stays owned by the test's root.
    ProPlayerController *open(const QString &clip, bool playing = true)
    {
        // The copy keeps the clip's file name, e.g. ".../clip.mkv" becomes
        // documents()+"/clip.mkv"; QFile::copy does not overwrite, so an existing file of that
        // name stays as it is.
        const QString path = home.documents() + '/' + QFileInfo(clip).fileName();
        QFile::copy(clip, path);
        // A fresh item per open; the player writes the saved place into item->contentPos, which
        // tests read back.
        item = std::make_shared<fileInfoCell>();
        item->initWithPath(path);
        player = new ProPlayerController(root);
        player->setM_pathAndFile(item);
        // The stack has an owner, so it outlives its dismissal and the test can look at the screen.
        root->presentModalViewController(new NavigationController(player, root), false);
        // Pass playing=false for files the player refuses: no frame ever comes, and this wait
        // would only time out.
        if (playing) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return player->engine() && player->engine()->framesShown() > 0; }, kWaitMs));
        }
        return player;
    }
    // Reads a top-toolbar label by identifier, e.g. kLeftText for elapsed time and kRightText for
    // the remaining time with its leading minus.
    QString text(const QString &id) { return player->toolbarTop->getContentByIdentifer(id); }
    // Keys go to the engine view, so its key handling is what each test exercises.
    void key(int k) { QTest::keyClick(player->engine(), Qt::Key(k)); }

    std::unique_ptr<Window> window;
    QPointer<CustomizeViewController> root;
    QPointer<ProPlayerController> player;
    std::shared_ptr<fileInfoCell> item;
};

// Under an hour the form is m:ss, from 3600 s it is h:mm:ss; fractions are dropped, so 59.9 gives
// "0:59", not "1:00".
TEST(PlayerTimeTexts, MinutesAndHours)
{
    const struct { double seconds; const char *text; } cases[] = {
        {0, "0:00"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {59.9, "0:59"}};
    for (const auto &c : cases)
        EXPECT_EQ(durationText(c.seconds), QString(c.text)) << c.seconds;
}

TEST_F(ProPlayerControllerTest, PlaysWithBarsHiddenAndReportsTimes)
{
    open(MediaClips::get().mkv());
    // Bars start hidden while playing, and the idle timer stays disabled for as long as playback
    // runs; later tests show it enabled again on pause and at the end.
    EXPECT_EQ(player->bar_show, 0);
    EXPECT_TRUE(IdleTimer::isDisabled());
    // Feeds the report the engine itself sends. For the 12 s clip: elapsed 0:05, remaining 12-5 =
    // 7 → "-0:07", slider 5/12*100 ≈ 41.67.
    player->CustomizeViewOnCommand(player->engine(), ProPlayerView::kUpdateTime, "5.000000");
    EXPECT_EQ(text(ProPlayerController::kLeftText), "0:05");
    EXPECT_EQ(text(ProPlayerController::kRightText), "-0:07");
    EXPECT_NEAR(player->m_sliderCtl->value(), 5.0 / 12 * 100, 0.01);
    // A touch on the picture brings the bars back, bar_show 1.
    player->CustomizeViewOnTouchesBegan(player->engine(), 0, 10, 10);
    EXPECT_EQ(player->bar_show, 1);
    // 12 s: no index button on screen.
    CustomizeObj *index = player->engine()->getItemByIdentifier(ProPlayerController::kScreenIndex);
    // Polled rather than checked once, since the button's position can still change after the bars
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return index->obj->geometry().x() < 0; }, kWaitMs));
}

TEST_F(ProPlayerControllerTest, KeysSkipPauseAndChangeTheVolume)
{
    open(MediaClips::get().mkv());
    key(Qt::Key_Left); // within the first 10 s: to 1 s
    EXPECT_EQ(player->engine()->lastJumpTime, 1.0);
    // Waits until the jump has finished and playback has moved past it before the volume keys are
    // pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->engine()->isSeekPending() && player->engine()->getCurTime() > 1.2; }, kWaitMs));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // Each Down lowers by 10 on the 0–100 slider and 0.1 on the engine: 100 → 80 after two
    // presses, then Up gives 0.9.
    EXPECT_FLOAT_EQ(player->m_sliderVolume->value(), 80);
    EXPECT_DOUBLE_EQ(player->engine()->volume, 0.8);
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(player->engine()->volume, 0.9);

    key(Qt::Key_Space); // pauses and saves the place
    // pause_t is set asynchronously by the engine, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->pause_t.load(); }, kWaitMs));
    EXPECT_FALSE(item->contentPos.isEmpty());
    EXPECT_EQ(column("SELECT contentpos FROM datas WHERE path=?", item->fullPath), item->contentPos);
    // The clip length is stored with six decimals, as the 12 s clip shows.
    EXPECT_EQ(column("SELECT contentlen FROM datas WHERE path=?", item->fullPath), "12.000000");
    EXPECT_FALSE(catalog.loadImage(item->fullPath).isNull()); // the frame became the icon
    key(Qt::Key_Space);
    // Resuming clears pause_t synchronously, so no wait is needed here.
    EXPECT_FALSE(player->engine()->pause_t);

    key(Qt::Key_F);
    EXPECT_TRUE(player->window()->isFullScreen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(player->window()->isFullScreen());
}

TEST_F(ProPlayerControllerTest, SizeButtonsSwitchTheLayoutMode)
{
    open(MediaClips::get().mp4());
    player->CVCuser_onButton(ProPlayerController::kSizeA);
    // One right-hand button slot alternates: kSizeA selects mode 1 and turns into kSizeB, which
    // returns to mode 0 and turns back.
    EXPECT_EQ(player->engine()->screenMode, 1);
    EXPECT_EQ(player->CVCrightIdentifier, ProPlayerController::kSizeB);
    player->CVCuser_onButton(ProPlayerController::kSizeB);
    EXPECT_EQ(player->engine()->screenMode, 0);
    EXPECT_EQ(player->CVCrightIdentifier, ProPlayerController::kSizeA);
}

TEST_F(ProPlayerControllerTest, DoneSavesClosesAndLaterCallsAreIgnored)
{
    open(MediaClips::get().mkv());
    // Playing past 1 s lets the saved position be told apart from a start at 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->getCurTime() > 1.0; }, kWaitMs));
    player->CVCuser_onButton(ProPlayerController::kDone);
    // isClosed is set as soon as Done is handled; stopping the engine and hiding the screen are
    // waited for below.
    EXPECT_TRUE(player->isClosed());
    EXPECT_GT(item->contentPos.toDouble(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engineStopped(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->isVisible(); }, kWaitMs));
    EXPECT_FALSE(player->engine()->dRun || player->engine()->vRun);
    // The application's background and foreground after the screen has gone.
    const QString saved = item->contentPos;
    // A marker value shows whether the background/foreground calls below write the position again;
    // they must not, and must not restart threads or disable the idle timer.
    item->contentPos = QStringLiteral("marker");
    player->pause();
    player->play();
    EXPECT_EQ(item->contentPos, "marker");
    EXPECT_FALSE(player->engine()->dRun || player->engine()->vRun);
    EXPECT_FALSE(IdleTimer::isDisabled());
}

TEST_F(ProPlayerControllerTest, RefusedFileClosesTheScreen)
{
    // This clip has no sound, which the engine refuses, so no frame ever comes and the screen
    // closes by itself.
    open(MediaClips::get().videoOnly(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->isClosed() && !player->isVisible(); }, kWaitMs));
}

TEST_F(ProPlayerControllerTest, IndexOfNineJumpsAndMovesOn)
{
    open(MediaClips::get().indexClip());
    player->CustomizeViewOnTouchesBegan(player->engine(), 0, 10, 10);
    CustomizeObj *button = player->engine()->getItemByIdentifier(ProPlayerController::kScreenIndex);
    // The index button only enters the screen (x >= 0) once the touch has shown the bars and the
    // clip is long enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->obj->geometry().x() >= 0; }, kWaitMs));
    player->CustomizeViewOnButton(player->engine(), button);
    // Opening the index hides the bars.
    EXPECT_EQ(player->indexShow, 1);
    EXPECT_EQ(player->bar_show, 0);
    CustomizeView *index = player->engine()->getItemByIdentifier(ProPlayerController::kIndex)->customizeView();
    for (int i = 0; i < ProPlayerController::kIndexCount; ++i)
        EXPECT_NE(index->getItemByIdentifier(ProPlayerController::kIndexButton.arg(i)), nullptr) << i;
    player->CustomizeViewOnButton(index, index->getItemByIdentifier(ProPlayerController::kIndexNext));
    // Opening the index starts at 10 (see the reopen check below); Next moves it to 20.
    EXPECT_FLOAT_EQ(player->indexAddr, 20.0f);
    player->CustomizeViewOnButton(index, index->getItemByIdentifier(ProPlayerController::kIndexButton.arg(3)));
    EXPECT_EQ(player->indexShow, 0);
    EXPECT_EQ(player->engine()->getItemByIdentifier(ProPlayerController::kIndex), nullptr);
    // Button i jumps to indexAddr + length/9*i: here 20 + L/9*3, i.e. 20 + L/3 for a clip of L
    // seconds. Choosing a button also closes the index and removes its view.
    EXPECT_NEAR(player->engine()->lastJumpTime, 20.0 + MediaClips::kIndexClipSeconds / 9.0 * 3, 0.01);
    // Reopening starts again at 10 s.
    player->CustomizeViewOnButton(player->engine(), button);
    EXPECT_FLOAT_EQ(player->indexAddr, 10.0f);
}

TEST_F(ProPlayerControllerTest, PointerHidesWhenStill)
{
    open(MediaClips::get().mp4());
    QTest::mouseMove(player->engine(), QPoint(50, 50));
    // Moving the mouse shows the pointer; after the mouse stays still, the blank cursor replaces
    // it.
    EXPECT_NE(player->engine()->cursor().shape(), Qt::BlankCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->cursor().shape() == Qt::BlankCursor; }, kWaitMs));
}

TEST_F(ProPlayerControllerTest, PauseAndResumeByKeysMoveTheTimeOn)
{
    open(MediaClips::get().longGopMkv());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(ProPlayerController::kLeftText) == "0:02"; }, kWaitMs));
    key(Qt::Key_Space);
    EXPECT_FALSE(player->transport()->isPlaying());
    // Pausing takes effect at once and enables the idle timer again; resuming disables it again.
    EXPECT_FALSE(IdleTimer::isDisabled());
    QTest::qWait(1000);
    key(Qt::Key_Space);
    EXPECT_TRUE(player->transport()->isPlaying());
    EXPECT_TRUE(IdleTimer::isDisabled());
    const long shown = player->engine()->framesShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(ProPlayerController::kLeftText) == "0:04"; }, kWaitMs))
        << text(ProPlayerController::kLeftText).toStdString();
    // More than 25 new frames over about two seconds shows that pictures move on, not only the
    // clock and its label.
    EXPECT_GT(player->engine()->framesShown(), shown + 25);
    key(Qt::Key_Right); // from about 4 s to 14 s, which lands on the key frame at 10 s
    // Passes once playback from the 10 s key frame has reached 12 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(ProPlayerController::kLeftText) == "0:12"; }, kWaitMs))
        << text(ProPlayerController::kLeftText).toStdString();
}

TEST_F(ProPlayerControllerTest, EndShowsPlayAndTheFullTimeAndPlayStartsAgain)
{
    // The truncated file ends by itself; the full mkv is jumped to 2 s before its end (12-2 = 10
    // s) to reach the end sooner.
    const struct { QString clip; bool jumpNearEnd; } cases[] = {
        {MediaClips::get().truncated(), false}, {MediaClips::get().mkv(), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clip.toStdString());
        open(c.clip);
        if (c.jumpNearEnd)
            player->engine()->gotoTime(MediaClips::kClipSeconds - 2);
        // 30 s here because the truncated file plays from its start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->transport()->hasEnded(); }, 30000));
        // At the end the labels show the full length and "-0:00" even for the truncated file, and
        // the slider stands at 100.
        EXPECT_EQ(text(ProPlayerController::kLeftText), "0:12");
        EXPECT_EQ(text(ProPlayerController::kRightText), "-0:00");
        EXPECT_FLOAT_EQ(player->m_sliderCtl->value(), 100);
        EXPECT_FALSE(player->transport()->isPlaying()); // the play picture
        EXPECT_FALSE(IdleTimer::isDisabled());
        QTest::qWait(500);
        EXPECT_EQ(text(ProPlayerController::kLeftText), "0:12"); // it stays there
        // Still answering: play starts from the beginning.
        const long shown = player->engine()->framesShown();
        key(Qt::Key_Space);
        EXPECT_TRUE(player->transport()->isPlaying());
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->framesShown() > shown + 10; }, kWaitMs));
        // Play after the end starts again near 0, not at the end.
        EXPECT_LT(player->engine()->shownTime(), 3.0);
        // Each case is closed and stopped before the next open() replaces player and item.
        player->CVCuser_onButton(ProPlayerController::kDone);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->engineStopped(); }, kWaitMs));
    }
}

TEST_F(ProPlayerControllerTest, NotAVideoSaysSoAndCloses)
{
    const QString fake = home.documents() + "/notes.mp4";
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file gets a video extension but holds only text.
    file.write("these are notes, not a movie");
    file.close();
    open(fake, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->isClosed() && !player->isVisible(); }, kWaitMs));
    const QList<Overlay *> overlays = Overlay::overlaysOf(window.get());
    // Exactly one overlay remains on the window after closing: the message box checked below.
    ASSERT_EQ(overlays.size(), 1);
    auto *box = qobject_cast<MessageBox *>(overlays.first());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), "This video cannot be played.");
}
