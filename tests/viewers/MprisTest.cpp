// The music player on a private session bus (dbus-run-session), driven by dbus-send the way the
// desktop's media keys and players panel drive it.
#include "viewers/DlgMusicPlayer.h"

#include "platform/RemoteControl.h"
#include "viewers/MusicTracks.h"
#include "viewers/ViewerTest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Interface name of the player object: call() joins it to a method name, and property() passes it
// as the interface whose property Properties.Get reads.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

class MprisTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // Every dbus-send below needs a session bus, so the test stops here with a hint when no
        // bus address is set.
        ASSERT_FALSE(qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) << "run under dbus-run-session";
        ASSERT_TRUE(MusicTracks::get().ok());
        // The player gets three names to step through; m1.mp3 and m2.mp3 are two copies of the
        // same 30-second track.
        QFile::copy(MusicTracks::get().tagged(), root + "/tagged.mp3");
        QFile::copy(MusicTracks::get().medium(), root + "/m1.mp3");
        QFile::copy(MusicTracks::get().medium(), root + "/m2.mp3");
    }
    // Runs dbus-send while the event loop answers the bus; its output.
    static QString send(const QString &dest, const QString &path, const QString &method, const QStringList &args = {})
    {
        QProcess p;
        p.start("dbus-send", QStringList{"--session", "--print-reply", "--dest=" + dest, path, method} + args);
        // qWaitFor keeps the Qt event loop turning while dbus-send runs, so the player object in
        // this same process can answer the call the child is waiting on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kWaitMs));
        // A failed call, such as an unknown method or a name with no owner, gives a nonzero exit
        // code, and its stderr is printed with the failure.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString call(const QString &method, const QStringList &args = {})
    {
        return send(RemoteControl::kServiceName, RemoteControl::kObjectPath, kPlayer + '.' + method, args);
    }
    static QString property(const QString &name)
    {
        return send(RemoteControl::kServiceName, RemoteControl::kObjectPath, "org.freedesktop.DBus.Properties.Get",
                    {"string:" + kPlayer, "string:" + name});
    }
    static bool published()
    {
        // Asks the bus daemon itself whether the player's service name has an owner; with
        // --print-reply the answer prints as "boolean true" or "boolean false".
        return send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                    {"string:" + RemoteControl::kServiceName})
            .contains("boolean true");
    }
    DlgMusicPlayer *openPlayer()
    {
        auto *player = new DlgMusicPlayer();
        // m_path ends with a slash because the file names are joined straight onto it.
        player->m_path = root + '/';
        player->m_file = "tagged.mp3";
        player->m_fileList = {"tagged.mp3", "m1.mp3", "m2.mp3"};
        stack->pushViewController(player, false);
        // Set after the push, because pushing reads the stored loop mode (see
        // TheSettingsSurviveARestart), and the 0.4 s tone would otherwise end in the middle of the
        // calls.
        player->m_loopType = DlgMusicPlayer::LoopOne; // the short tagged track plays on
        return player;
    }
};

TEST_F(MprisTest, TheMediaKeysDriveThePlayerAndThePanelShowsTheTrack)
{
    DlgMusicPlayer *player = openPlayer();
    ASSERT_TRUE(player->remoteControl()->isReceiving());
    EXPECT_TRUE(published());

    const QString metadata = property("Metadata");
    EXPECT_TRUE(metadata.contains(MusicTracks::kTitle)) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(MusicTracks::kArtist)) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(MusicTracks::kAlbum)) << metadata.toStdString();
    // Takes the track length in microseconds from the reply text; the 0.4 s tone gives about
    // 400000, which the next check divides by 1e6.
    const QRegularExpressionMatch length =
        QRegularExpression(R"("mpris:length"\s+variant\s+int64 (\d+))").match(metadata);
    ASSERT_TRUE(length.hasMatch()) << metadata.toStdString();
    EXPECT_NEAR(length.captured(1).toDouble() / 1e6, MusicTracks::kShortSeconds, 0.1);

    // The player starts playing when opened, so this first toggle pauses it and the second resumes
    // it.
    call("PlayPause");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(property("PlaybackStatus").contains("Paused"));
    call("PlayPause");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(property("PlaybackStatus").contains("Playing"));
    call("Pause");
    EXPECT_FALSE(player->isPlaying());
    call("Play");
    EXPECT_TRUE(player->isPlaying());

    call("Next");
    EXPECT_EQ(player->m_file, "m1.mp3");
    EXPECT_TRUE(property("Metadata").contains("m1.mp3"));
    call("Previous");
    EXPECT_EQ(player->m_file, "tagged.mp3");
    // Previous from the first name wraps to the last, m2.mp3.
    call("Previous");
    EXPECT_EQ(player->m_file, "m2.mp3");

    // Seek moves by a relative offset in microseconds: m2.mp3 has only just started, so 5000000
    // lands near 5 s, and the upper bound of 7 s leaves room for the time the calls take.
    call("Seek", {"int64:5000000"});
    EXPECT_GE(player->currentTime(), 5.0);
    EXPECT_LT(player->currentTime(), 7.0);
    const QRegularExpressionMatch position =
        QRegularExpression(R"(int64 (\d+))").match(property("Position"));
    ASSERT_TRUE(position.hasMatch());
    // Position is also read in microseconds, so 5 s is 5000000.
    EXPECT_GE(position.captured(1).toLongLong(), 5000000);

    // Leaving the screen takes the player off the bus.
    back();
    // After back() pops the screen, the service name no longer has an owner.
    EXPECT_FALSE(published());
}
