/*
 * Checks the audio file player against sine tones that ffmpeg writes into a temporary folder, and
 * against the bundle's own sounds. Each test loads a file, then drives play, pause, stop, seeking
 * and volume while reading back the duration, position, playing state and the finished signal. The
 * signal reaches the spies only while the event loop runs, so every wait goes through
 * QTest::qWaitFor or QTest::qWait. The last test also decodes each bundle sound with AudioDecoder
 * and measures its peak sample.
 */
#include "platform/AudioFilePlayer.h"

#include "platform/AudioDecoder.h"
#include "support/Ffmpeg.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Generous limits: the machine is shared, and a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
// Long enough that a test never reaches the end while it looks at the middle.
constexpr double kLongSeconds = 30;
// Short enough that a play to the end finishes within a second or so.
constexpr double kShortSeconds = 0.5;

class AudioFilePlayerTest : public ::testing::Test
{
protected:
    // Runs ffmpeg with the lavfi sine source (440 Hz, 44100 Hz, the given length), puts any codec
    // arguments between input and output, and lets the extension choose the container. For example
    // ("tone.m4a", 3.0, {"-c:a", "aac"}) writes a 3 s AAC file. The path is returned even if
    // ffmpeg failed, so the caller's load then fails and is reported.
    QString sine(const QString &name, double seconds, const QStringList &codec = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i",
                                          QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1")
                                              .arg(seconds)}
                              + codec + QStringList{path}));
        return path;
    }

    // Each test gets its own folder, which is removed with the fixture.
    QTemporaryDir dir;
};

struct DurationCase
{
    const char *name;
    double seconds;
    QStringList codec;
};

TEST_F(AudioFilePlayerTest, DurationIsReadFromTheFileInEveryFormat)
{
    // Each case has a different length, so a duration read from the wrong place or a fixed default
    // would not pass; the Ogg case also covers two channels.
    const DurationCase cases[] = {
        {"tone.wav", 1.5, {}},
        {"tone.mp3", 2.0, {}},
        {"tone.flac", 2.5, {}},
        {"tone.m4a", 3.0, {"-c:a", "aac"}},
        {"stereo.ogg", 1.0, {"-ac", "2", "-c:a", "libvorbis"}},
    };
    for (const DurationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player for each format, so no state carries over from the previous case.
        AudioFilePlayer player;
        ASSERT_TRUE(player.load(sine(c.name, c.seconds, c.codec)));
        EXPECT_TRUE(player.isLoaded());
        // Compressed formats pad their last frame by a few milliseconds.
        EXPECT_NEAR(player.duration(), c.seconds, 0.06);
        // A freshly loaded file sits at position 0 and is not playing.
        EXPECT_DOUBLE_EQ(player.currentTime(), 0);
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST_F(AudioFilePlayerTest, PlayingToTheEndReportsFinishedAndRewinds)
{
    AudioFilePlayer player;
    ASSERT_TRUE(player.load(sine("short.wav", kShortSeconds)));
    // Records each emission together with its argument, which is read below as a bool.
    QSignalSpy finished(&player, &AudioFilePlayer::finished);
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());
    // qWaitFor spins the event loop; without it the signal would never reach the spy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
    // The finished signal's argument is true when playback ran to the end.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(player.isPlaying());
    // The natural end rewinds to 0, unlike stop(), so the next play() starts from the top.
    EXPECT_DOUBLE_EQ(player.currentTime(), 0);

    // The arrival sound is played again and again by one player.
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, kWaitMs));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
}

TEST_F(AudioFilePlayerTest, PauseAndStopHoldThePosition)
{
    AudioFilePlayer player;
    ASSERT_TRUE(player.load(sine("long.wav", kLongSeconds)));
    ASSERT_TRUE(player.play());
    // Waits for 0.2 s of playback first, so the paused position is clearly above zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 0.2; }, kWaitMs));

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    const double paused = player.currentTime();
    QTest::qWait(300); // time passes; the position must not
    EXPECT_DOUBLE_EQ(player.currentTime(), paused);

    ASSERT_TRUE(player.play());
    // The position has to advance past the paused time, which shows play() resumes rather than
    // staying put.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > paused + 0.1; }, kWaitMs));

    player.stop();
    EXPECT_FALSE(player.isPlaying());
    const double stopped = player.currentTime();
    // stop() keeps the position where it was and does not rewind.
    EXPECT_GT(stopped, paused);
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(player.currentTime(), stopped);
}

TEST_F(AudioFilePlayerTest, SettingTheTimeMovesPlayingThereAndClamps)
{
    AudioFilePlayer player;
    ASSERT_TRUE(player.load(sine("long.wav", kLongSeconds)));
    QSignalSpy finished(&player, &AudioFilePlayer::finished);

    // Out-of-range times are clamped: -5 becomes 0, and 130 becomes the 30 s duration.
    player.setCurrentTime(-5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0);
    player.setCurrentTime(kLongSeconds + 100);
    EXPECT_NEAR(player.currentTime(), kLongSeconds, 1e-6);

    // Stopped: playing starts at the time set.
    player.setCurrentTime(20);
    EXPECT_DOUBLE_EQ(player.currentTime(), 20);
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 20.05; }, kWaitMs));
    // The upper bound of 25 shows that playback started at 20, not at 0 or at the clamped end.
    EXPECT_LT(player.currentTime(), 25);

    // Playing: the time is the new one at once and runs on from there.
    player.setCurrentTime(5);
    // A seek during playback is reported at once, before any audio has played from the new place.
    EXPECT_DOUBLE_EQ(player.currentTime(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 5.05; }, kWaitMs));
    EXPECT_LT(player.currentTime(), 10);
    EXPECT_TRUE(player.isPlaying());

    // Close to the end: the rest plays and the end is reported.
    player.setCurrentTime(kLongSeconds - 0.3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST_F(AudioFilePlayerTest, VolumeIsClampedToZeroToOne)
{
    AudioFilePlayer player;
    EXPECT_FLOAT_EQ(player.volume(), 1);
    // Below 0 becomes 0 and above 1 becomes 1, while the bounds themselves and values between them
    // are kept.
    const struct { float set, expected; } cases[] = {{-1, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {2, 1}};
    for (const auto &c : cases) {
        player.setVolume(c.set);
        EXPECT_FLOAT_EQ(player.volume(), c.expected) << c.set;
    }
    // A volume set while playing stays as set.
    ASSERT_TRUE(player.load(sine("long.wav", kLongSeconds)));
    ASSERT_TRUE(player.play());
    player.setVolume(0.5f);
    EXPECT_FLOAT_EQ(player.volume(), 0.5f);
}

TEST_F(AudioFilePlayerTest, MissingOrGarbageFilesDoNotLoad)
{
    // 4096 copies of one byte under an .mp3 name, which no decoder can read as audio.
    QFile garbage(dir.filePath("noise.mp3"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    QFile empty(dir.filePath("empty.wav"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A short video with no audio stream, so the file is a valid media file but has nothing to
    // play.
    const QString silentVideo = dir.filePath("picture.mp4");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=5:duration=1", "-c:v", "mpeg4",
                           silentVideo}));

    const QString paths[] = {dir.filePath("absent.wav"), garbage.fileName(), empty.fileName(),
                             silentVideo};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        AudioFilePlayer player;
        // A good file is loaded first, so the failed load must also unload it: isLoaded false,
        // duration 0 and play() refused.
        ASSERT_TRUE(player.load(sine("good.wav", kShortSeconds)));
        EXPECT_FALSE(player.load(path));
        EXPECT_FALSE(player.isLoaded());
        EXPECT_DOUBLE_EQ(player.duration(), 0);
        EXPECT_FALSE(player.play());
        EXPECT_FALSE(player.isPlaying());
    }
}

// The bundle's sounds are built from our generator: they load, last, and are not silence.
TEST_F(AudioFilePlayerTest, BundleSoundsLoadAndAreAudible)
{
    // The bundle folder comes from this environment variable; the test fails when it is unset.
    const QString resources = qEnvironmentVariable("MARLOW_RESOURCES");
    ASSERT_FALSE(resources.isEmpty());
    // Minimum lengths, so a truncated or empty sound is caught.
    const struct { const char *name; double minSeconds; } sounds[] = {{"ding.wav", 0.3}, {"click_08.wav", 0.01}};
    for (const auto &sound : sounds) {
        SCOPED_TRACE(sound.name);
        const QString path = resources + "/" + sound.name;
        AudioFilePlayer player;
        ASSERT_TRUE(player.load(path));
        EXPECT_GE(player.duration(), sound.minSeconds);

        AudioDecoder decoder;
        ASSERT_EQ(decoder.open(path), AudioDecoder::OpenResult::Ok);
        std::vector<int16_t> samples;
        // Asks for up to 1 << 20 (1048576) in one read and requires EndOfFile, so the whole sound
        // must fit in that single call.
        ASSERT_EQ(decoder.read(1 << 20, &samples), AudioDecoder::ReadResult::EndOfFile);
        int peak = 0;
        // Widening to int before abs keeps -32768 from overflowing: its magnitude, 32768, fits in
        // int but not in int16_t.
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 16000); // loud enough to hear
    }
}

} // namespace
