// The music player through real widgets offscreen, its sound through OpenAL Soft's null backend,
// opened from the list as a tap opens it.
#include "viewers/DlgMusicPlayer.h"

#include "platform/AudioFilePlayer.h"
#include "platform/PropertyList.h"
#include "platform/RemoteControl.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "ui/CustomizeContainer.h"
#include "viewers/MusicTracks.h"
#include "viewers/ViewerTest.h"

#include <QFile>

class MusicPlayerTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // ok() is false when any ffmpeg run failed, and without it the copies below would have no
        // source files.
        ASSERT_TRUE(MusicTracks::get().ok());
    }
    // Copies a track into the listed folder under the name.
    QString put(const QString &source, const QString &name)
    {
        const QString target = root + '/' + name;
        EXPECT_TRUE(QFile::copy(source, target));
        return target;
    }
    void relist()
    {
        list->listStart();
        // listStart rescans the folder; the wait lasts until list_t is back to 0, so files put
        // since the last scan are listed before a track is opened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0; }, kWaitMs));
    }
    DlgMusicPlayer *openTrack(const QString &name)
    {
        relist();
        return open<DlgMusicPlayer>(root + '/' + name);
    }
    // Opens a player on a list of its own, without the file list's bookkeeping.
    DlgMusicPlayer *openPlayer(const QStringList &names, const QString &first, int loop, int order)
    {
        // Written before the player is made, so that pushing it reads this loop and order mode and
        // full volume instead of whatever an earlier test left.
        PropertyList::writeDictionary(DlgMusicPlayer::settingsPath(),
                                      {{DlgMusicPlayer::kVolumeKey, "1.000000"},
                                       {DlgMusicPlayer::kLoopKey, QString::number(loop)},
                                       {DlgMusicPlayer::kOrderKey, QString::number(order)}});
        auto *player = new DlgMusicPlayer();
        player->m_path = root + '/';
        player->m_file = first;
        player->m_fileList = names;
        stack->pushViewController(player, false);
        return player;
    }
    // Waits for the end of the track playing now and the player's answer to it.
    static bool trackEnds(DlgMusicPlayer *player)
    {
        bool ended = false;
        // The bool that finished carries is ignored; only the fact that the track ended counts.
        QMetaObject::Connection c = QObject::connect(player->moviePlayer.data(), &AudioFilePlayer::finished,
                                                     [&](bool) { ended = true; });
        const bool ok = QTest::qWaitFor([&] { return ended; }, kWaitMs);
        // The lambda holds a reference to the local flag, so it is disconnected before returning;
        // a later finished signal would otherwise write into a dead stack frame.
        QObject::disconnect(c);
        // Lets queued events run, so the player's reaction to the end, such as starting another
        // track or closing, is done before the caller checks.
        QCoreApplication::processEvents();
        return ok;
    }
    static QString shownPicture(platform::Button *button)
    {
        // Compares the button's background with each known picture in turn and returns the first
        // match, or an empty string when none matches.
        for (const char *name : {"play.png", "pause.png", "loopoff.png", "loopon.png", "loopone.png",
                                 "orderoff.png", "orderon.png"})
            if (button->backgroundImage() == CustomizeContainer::loadPicture(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return QString();
    }
};

TEST_F(MusicPlayerTest, OpensFromTheListWithTheFoldersSongsTagsAndCover)
{
    put(MusicTracks::get().tagged(), "b-tagged.mp3");
    put(MusicTracks::get().shortTone(), "a.mp3");
    put(MusicTracks::get().shortTone(), "c.mp3");
    // A non-sound file in the folder checks that the player's list takes only the three mp3 files.
    file("notes.txt", "not a song");
    DlgMusicPlayer *player = openTrack("b-tagged.mp3");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->m_path, root + '/');
    EXPECT_EQ(player->m_file, "b-tagged.mp3");
    EXPECT_EQ(player->m_fileList.size(), 3);
    EXPECT_FALSE(player->m_fileList.contains("notes.txt"));
    EXPECT_EQ(player->title(), "b-tagged.mp3");
    // The list's order is not assumed, so the expected count comes from the name's own index: at
    // index 1 it reads "2/3".
    EXPECT_EQ(player->m_countTitle->text(),
              QString("%1/3").arg(player->m_fileList.indexOf("b-tagged.mp3") + 1));
    EXPECT_EQ(player->m_songTitle->text(), MusicTracks::kTitle);
    EXPECT_EQ(player->m_artist->text(), MusicTracks::kArtist);
    EXPECT_EQ(player->m_album->text(), MusicTracks::kAlbum);
    EXPECT_EQ(player->m_cover->image().size(), QSize(MusicTracks::kCoverSide, MusicTracks::kCoverSide));
    EXPECT_EQ(player->m_timeCount->text(), "0:00");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(shownPicture(player->_playButton), "pause.png");

    // The catalog knows the song was opened; its place was set to the start.
    fileInfoCell record;
    record.initWithPath(root + "/b-tagged.mp3");
    record.load();
    // A loaded lastUse above 10 shows that opening the track wrote its record.
    EXPECT_GT(record.lastUse, 10);

    player->playButtonPressed();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(shownPicture(player->_playButton), "play.png");
    player->playButtonPressed();
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(MusicPlayerTest, TheEndOfATrackFollowsTheLoopAndOrderModes)
{
    const QStringList names{"a.mp3", "b.mp3", "c.mp3"};
    for (const QString &n : names)
        put(MusicTracks::get().shortTone(), n);
    using P = DlgMusicPlayer;
    struct Case
    {
        int loop, order;
        QString first;
        QString expected; // "" for any other track than first; "closed" when the screen closes
    } cases[] = {
        {P::LoopOff, P::InOrder, "a.mp3", "b.mp3"},   {P::LoopOff, P::InOrder, "c.mp3", "closed"},
        {P::LoopAll, P::InOrder, "c.mp3", "a.mp3"},   {P::LoopOne, P::InOrder, "b.mp3", "b.mp3"},
        {P::LoopOne, P::Shuffle, "b.mp3", "b.mp3"},   {P::LoopOff, P::Shuffle, "b.mp3", ""},
        {P::LoopAll, P::Shuffle, "c.mp3", ""},
    };
    // Each case pushes its own player and pops it at the end, so only one player is on the stack
    // at a time.
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("loop %1 order %2 from %3").arg(c.loop).arg(c.order).arg(c.first).toStdString());
        // A QPointer, because in the "closed" case the player is deleted and the pointer then
        // reads null instead of dangling.
        QPointer<DlgMusicPlayer> player = openPlayer(names, c.first, c.loop, c.order);
        ASSERT_TRUE(player->isPlaying());
        ASSERT_TRUE(trackEnds(player));
        if (c.expected == "closed") {
            EXPECT_TRUE(QTest::qWaitFor([&] { return stack->topViewController() == list; }, kWaitMs));
            // Runs pending deleteLater calls now, so a closed screen really is gone before the
            // pointer is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(player.isNull()) << "a closed screen stops its sound";
            continue;
        }
        if (c.expected.isEmpty())
            EXPECT_NE(player->m_file, c.first);
        else
            EXPECT_EQ(player->m_file, c.expected);
        // Whatever track shuffle picked, the count must match that track's place in the list.
        EXPECT_EQ(player->m_countTitle->text(), QString("%1/3").arg(names.indexOf(player->m_file) + 1));
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(stack->topViewController(), player.data());
        back();
    }
}

TEST_F(MusicPlayerTest, BackFromTheFirstTrackGoesToTheLastAndNextWraps)
{
    const QStringList names{"a.mp3", "b.mp3", "c.mp3"};
    for (const QString &n : names)
        put(MusicTracks::get().shortTone(), n);
    DlgMusicPlayer *player = openPlayer(names, "a.mp3", 0, 0);
    // Going back from the first of three names wraps to the third and keeps playing.
    player->back();
    EXPECT_EQ(player->m_file, "c.mp3");
    EXPECT_EQ(player->m_countTitle->text(), "3/3");
    EXPECT_TRUE(player->isPlaying());
    player->next();
    EXPECT_EQ(player->m_file, "a.mp3");
    EXPECT_EQ(player->m_countTitle->text(), "1/3");
}

TEST_F(MusicPlayerTest, ShuffleWithNoOtherNamePlaysTheSameTrackAgain)
{
    put(MusicTracks::get().shortTone(), "only.mp3");
    // The second list repeats the only name, so even a pick of another index finds no other name
    // and has to accept the same one.
    for (const QStringList &names : {QStringList{"only.mp3"}, QStringList{"only.mp3", "only.mp3"}}) {
        DlgMusicPlayer *player = openPlayer(names, "only.mp3", DlgMusicPlayer::LoopAll, DlgMusicPlayer::Shuffle);
        ASSERT_TRUE(trackEnds(player)); // would search forever
        EXPECT_EQ(player->m_file, "only.mp3");
        EXPECT_TRUE(player->isPlaying());
        back();
    }
}

TEST_F(MusicPlayerTest, ATrackThatCannotBeOpenedShowsItsNameStaysPausedAndTheControlsMoveOn)
{
    put(MusicTracks::get().shortTone(), "a.mp3");
    // 4096 bytes of 'x' carry the .mp3 name but are no sound, so the player cannot open them.
    file("broken.mp3", QByteArray(4096, 'x'));
    put(MusicTracks::get().shortTone(), "c.mp3");
    const QStringList names{"a.mp3", "broken.mp3", "c.mp3"};
    DlgMusicPlayer *player = openPlayer(names, "broken.mp3", 0, 0);
    EXPECT_EQ(player->title(), "broken.mp3");
    EXPECT_EQ(player->m_songTitle->text(), "broken.mp3");
    // The broken file still counts in the list: second of three.
    EXPECT_EQ(player->m_countTitle->text(), "2/3");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(shownPicture(player->_playButton), "play.png");
    // Pressing play cannot start a track that did not open; the button keeps showing play.
    player->playButtonPressed();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(shownPicture(player->_playButton), "play.png");
    // The settings written by openPlayer had loop 0, and one press moves it on to the mode whose
    // picture is loopon.png, which shows the controls still work on a broken track.
    player->onLoop();
    EXPECT_EQ(shownPicture(player->m_loop), "loopon.png");
    player->next();
    EXPECT_EQ(player->m_file, "c.mp3");
    EXPECT_TRUE(player->isPlaying());
    // Two steps back from c.mp3 go through broken.mp3 and reach a.mp3, which plays.
    player->back();
    player->back();
    EXPECT_EQ(player->m_file, "a.mp3");
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(MusicPlayerTest, ALongTrackResumesAndKeepsItsPlaceAShortOneNever)
{
    put(MusicTracks::get().longSilence(), "long.mp3");
    put(MusicTracks::get().medium(), "medium.mp3");
    const QString longPath = root + "/long.mp3";
    // Makes a new record and loads it on each call, so every check sees what is stored at that
    // moment.
    auto record = [](const QString &path) {
        fileInfoCell r;
        r.initWithPath(path);
        r.load();
        return r;
    };

    // From the list the place was just set to 1 s.
    DlgMusicPlayer *player = openTrack("long.mp3");
    ASSERT_TRUE(player);
    // Opened from the list, the long track starts about 1 s in.
    EXPECT_NEAR(player->currentTime(), 1.0, 0.5);
    back();

    // Reached with next, a stored place is resumed, unless fewer than 10 s would remain.
    struct Case
    {
        double stored, expected;
    } cases[] = {{200, 200}, {MusicTracks::kLongSeconds - 5, 0}};
    for (const Case &c : cases) {
        fileInfoCell r = record(longPath);
        // "%f" gives six decimals, so 200 is stored as "200.000000".
        r.contentPos = QString::asprintf("%f", c.stored);
        r.contentLen = QString::asprintf("%f", MusicTracks::kLongSeconds);
        r.savePos();
        DlgMusicPlayer *p = openPlayer({"medium.mp3", "long.mp3"}, "medium.mp3", 0, 0);
        p->next();
        EXPECT_EQ(p->m_file, "long.mp3");
        EXPECT_NEAR(p->currentTime(), c.expected, 1.0) << "stored " << c.stored;
        back();
    }

    // Playing on past 10 s writes the place ("%f" of length and time).
    fileInfoCell fresh = record(longPath);
    // Clears the stored place and length, so that the only value that can later appear is one the
    // player wrote.
    fresh.contentPos = fresh.contentLen = QStringLiteral("");
    fresh.savePos();
    player = openPlayer({"long.mp3"}, "long.mp3", 0, 0);
    const double start = player->currentTime();
    // Jumps 300 s past the start, far beyond the 10 s after which the place is written.
    player->moviePlayer->setCurrentTime(start + 300);
    // Polls the stored record until the written place reaches the jump; 299 allows for rounding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record(longPath).contentPos.toDouble() >= start + 299; }, kWaitMs));
    const fileInfoCell saved = record(longPath);
    // The stored length is the length the player measured.
    EXPECT_NEAR(saved.contentLen.toDouble(), player->curMusicCountTime, 0.001);
    EXPECT_TRUE(saved.contentPos.contains('.'));
    back();

    // A track of 7 minutes or less never stores its place.
    player = openPlayer({"medium.mp3"}, "medium.mp3", 0, 0);
    player->moviePlayer->setCurrentTime(25);
    // Gives the player time to write a place it should never write for a 30 s track.
    QTest::qWait(300);
    EXPECT_TRUE(record(root + "/medium.mp3").contentPos.isEmpty());
}

TEST_F(MusicPlayerTest, TheSettingsSurviveARestart)
{
    put(MusicTracks::get().shortTone(), "a.mp3");
    QFile::remove(DlgMusicPlayer::settingsPath());
    DlgMusicPlayer *player = openPlayer({"a.mp3"}, "a.mp3", 0, 0);
    // The file openPlayer just wrote is removed, so the next player finds no settings and must
    // start with loop 0, order 0 and full volume.
    QFile::remove(DlgMusicPlayer::settingsPath());
    back();
    player = new DlgMusicPlayer();
    player->m_path = root + '/';
    player->m_file = "a.mp3";
    player->m_fileList = {"a.mp3"};
    stack->pushViewController(player, false);
    EXPECT_EQ(player->m_loopType, 0);
    EXPECT_EQ(player->m_orderType, 0);
    EXPECT_FLOAT_EQ(player->_volumeSlider->value(), 1.0f);
    // Two loop presses from 0 reach LoopOne and one order press reaches Shuffle, stored below as
    // "2" and "1".
    player->onLoop();
    player->onLoop();
    player->onOrder();
    player->_volumeSlider->setValue(0.25f);
    // Called by hand, as a drag would call it, to pass the slider's value on to the sound.
    player->volumeSliderMoved();
    EXPECT_FLOAT_EQ(player->moviePlayer->volume(), 0.25f);
    EXPECT_EQ(shownPicture(player->m_loop), "loopone.png");
    EXPECT_EQ(shownPicture(player->m_order), "orderon.png");
    back();

    // Leaving the screen wrote the settings; "%f" turns a volume of 0.25 into "0.250000".
    const QVariantMap stored = PropertyList::readDictionary(DlgMusicPlayer::settingsPath());
    EXPECT_EQ(stored.value("loop").toString(), "2");
    EXPECT_EQ(stored.value("order").toString(), "1");
    EXPECT_EQ(stored.value("volume").toString(), "0.250000");

    // A third player reads the stored file back and must restore all three values, both in its
    // widgets and in the sound.
    player = new DlgMusicPlayer();
    player->m_path = root + '/';
    player->m_file = "a.mp3";
    player->m_fileList = {"a.mp3"};
    stack->pushViewController(player, false);
    EXPECT_EQ(player->m_loopType, DlgMusicPlayer::LoopOne);
    EXPECT_EQ(player->m_orderType, DlgMusicPlayer::Shuffle);
    EXPECT_FLOAT_EQ(player->_volumeSlider->value(), 0.25f);
    EXPECT_FLOAT_EQ(player->moviePlayer->volume(), 0.25f);
    EXPECT_EQ(shownPicture(player->m_loop), "loopone.png");
}

TEST_F(MusicPlayerTest, PlayingGoesOnWhileTheWindowIsMinimisedOrHidden)
{
    put(MusicTracks::get().medium(), "medium.mp3");
    DlgMusicPlayer *player = openPlayer({"medium.mp3"}, "medium.mp3", 0, 0);
    ASSERT_TRUE(player->isPlaying());
    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // type and fit in one initializer list.
    for (auto hide : {+[](QWidget *w) { w->showMinimized(); }, +[](QWidget *w) { w->hide(); }}) {
        hide(window.get());
        QCoreApplication::processEvents();
        const double before = player->currentTime();
        QTest::qWait(400);
        EXPECT_TRUE(player->isPlaying());
        // Of the 400 ms wait, at least 0.1 s of playing time must have passed while the window was
        // minimised or hidden.
        EXPECT_GT(player->currentTime(), before + 0.1);
        window->showNormal();
    }
}

// Expects to run with no session bus: the player then publishes nothing but still plays.
TEST_F(MusicPlayerTest, WithoutASessionBusNothingIsPublished)
{
    put(MusicTracks::get().shortTone(), "a.mp3");
    DlgMusicPlayer *player = openPlayer({"a.mp3"}, "a.mp3", 0, 0);
    EXPECT_FALSE(player->remoteControl()->isReceiving());
    EXPECT_TRUE(player->isPlaying());
}
