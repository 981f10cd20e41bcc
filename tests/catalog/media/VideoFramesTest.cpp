/*
 * Checks video thumbnails and frame strips against clips that ffmpeg generates on the fly, each
 * coloured so that a frame's red channel encodes its time. Fixture helpers write the clips into
 * the temporary home's Documents folder and wrap a path in a fileInfoCell. makeCache stores a
 * thumbnail that catalog.loadImage reads back, and getImageIndex fills a list of square frames.
 * secondsOf turns a decoded centre pixel back into seconds, so each expectation is a time with a
 * tolerance. The last test drives MediaDecoder on its own.
 */
#include "catalog/CatalogFixture.h"

#include "platform/MediaDecoder.h"
#include "platform/Settings.h"
#include "support/Ffmpeg.h"

#include <cmath>

namespace {

// The clips are coloured by time: red = seconds x kRedPerSecond, so a frame tells where it came from.
constexpr double kShortSeconds = 20;
// Twelve per second keeps the 20 s clip's last frame at red 240, inside the 0–255 channel, and
// makes one red step about 0.08 s.
constexpr double kShortRedPerSecond = 12;
// This is just over the 200 s that NoStripUnder200Seconds names, so the long clips get a strip and
// the 20 s clip does not.
constexpr double kLongSeconds = 201;
// This spreads the whole channel over the long clip at about 1.27 red per second, so one red step
// is about 0.79 s; with compression noise, the strip tests allow 3 s.
constexpr double kLongRedPerSecond = 255.0 / 201;

// Builds an ffmpeg lavfi source: a black colour source of the given size, rate and duration,
// converted to rgb24, in which geq sets red to T times the rate and fixes green and blue at 128.
// The rate is printed with six decimals because 255/201 has no short exact form.
QString timeColoured(double seconds, double redPerSecond, const char *size, int rate)
{
    return QStringLiteral("color=c=black:s=%1:r=%2:d=%3,format=rgb24,geq=r='T*%4':g=128:b=128")
        .arg(size)
        .arg(rate)
        .arg(seconds)
        .arg(redPerSecond, 0, 'f', 6);
}

double secondsOf(const QImage &frame, double redPerSecond)
{
    // Reading the centre pixel keeps edge artefacts of scaling out of the result. For example, a
    // long-clip red of 127 gives 127 / 1.269 ≈ 100 s.
    return qRed(frame.pixel(frame.width() / 2, frame.height() / 2)) / redPerSecond;
}

// The interface idiom for one test.
class Idiom
{
public:
    explicit Idiom(int idiom)
    {
        // Settings picks the idiom up from the environment on reload. The destructor unsets and
        // reloads, so the next test starts from the default even when an assertion ends this one
        // early.
        qputenv("MARLOW_IDIOM", QByteArray::number(idiom));
        Settings::reload();
    }
    ~Idiom()
    {
        qunsetenv("MARLOW_IDIOM");
        Settings::reload();
    }
};

} // namespace

class VideoFramesTest : public CatalogTest
{
protected:
    // 20 s at 5 pictures a second, with the sound as the first stream.
    QString shortClip()
    {
        const QString path = home.documents() + "/short.mp4";
        // -map 0:a -map 1:v puts the tone at stream 0 and the picture at stream 1, so a thumbnail
        // appears only if the code seeks out the video stream. -g 10 gives a key frame every 2 s
        // at 5 pictures a second.
        EXPECT_TRUE(runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(kShortSeconds),
                            "-f", "lavfi", "-i", timeColoured(kShortSeconds, kShortRedPerSecond, "64x48", 5),
                            "-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-q:v", "2", "-g", "10",
                            "-c:a", "aac", path}));
        return path;
    }
    // 201 s, 32 x 32 at one picture a second, each a key frame.
    QString longClip()
    {
        const QString path = home.documents() + "/long.mp4";
        // -g 1 makes every picture a key frame, so a seek never has to decode forward from an
        // earlier one.
        EXPECT_TRUE(runFfmpeg({"-f", "lavfi", "-i", timeColoured(kLongSeconds, kLongRedPerSecond, "32x32", 1),
                            "-c:v", "mpeg4", "-q:v", "2", "-g", "1", path}));
        return path;
    }
    // initWithPath fills type and fullPath from the file; the first test relies on type being
    // video.
    fileInfoCell itemFor(const QString &path)
    {
        fileInfoCell item;
        item.initWithPath(path);
        return item;
    }
};

TEST_F(VideoFramesTest, ThumbnailIsTheFrameAtTenSeconds)
{
    fileInfoCell item = itemFor(shortClip());
    ASSERT_EQ(item.type, "video");
    item.makeCache();
    const QImage stored = catalog.loadImage(item.fullPath);
    ASSERT_EQ(stored.size(), QSize(76, 76));
    // With no saved position, the thumbnail comes from 10 s, which is red 120 in this clip.
    EXPECT_NEAR(secondsOf(stored, kShortRedPerSecond), 10.0, 1.0);
    EXPECT_FALSE(catalog.use_t);
}

TEST_F(VideoFramesTest, ThumbnailIsTheFrameAtTheSavedPosition)
{
    const QString clip = shortClip();
    const struct {
        const char *position;
        double expected;
    } cases[] = {{"15.000000", 15}, {"12.4", 12.4}, {"3.5", 10}, {"", 10}, {"x", 10}};
    for (const auto &c : cases) {
        fileInfoCell item = itemFor(clip);
        item.contentPos = c.position;
        item.makeCache();
        // Every case reuses the same clip path, so each makeCache must replace the thumbnail the
        // previous case stored, or the expected times could not differ.
        const QImage stored = catalog.loadImage(clip);
        ASSERT_FALSE(stored.isNull()) << c.position;
        EXPECT_NEAR(secondsOf(stored, kShortRedPerSecond), c.expected, 1.0) << c.position;
    }
}

TEST_F(VideoFramesTest, ClipShorterThanTheTimeGivesItsLastFrame)
{
    const QString path = home.documents() + "/brief.mp4";
    // 4 s at 5 pictures a second gives 20 pictures, the last at 3.8 s (red 190 at 50 per second),
    // well short of the 10 s default.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", timeColoured(4, 50, "48x48", 5), "-c:v", "mpeg4", "-q:v", "2", path}));
    fileInfoCell item = itemFor(path);
    item.makeCache();
    const QImage stored = catalog.loadImage(path);
    ASSERT_EQ(stored.size(), QSize(76, 76));
    EXPECT_NEAR(secondsOf(stored, 50), 3.8, 0.5);
}

TEST_F(VideoFramesTest, StripHoldsFramesSpreadOverTheDuration)
{
    Idiom phone(0);
    fileInfoCell item = itemFor(longClip());
    QList<QImage> strip;
    // Nine entries starting at 10 s, spaced by duration / count = 201 / 9 ≈ 22.33 s: 10, 32.3,
    // 54.7 and so on up to 188.7.
    item.getImageIndex(strip, 9, 10.0);
    ASSERT_EQ(strip.size(), 9);
    for (int i = 0; i < strip.size(); ++i) {
        EXPECT_EQ(strip[i].size(), QSize(95, 95)) << i;
        // Each seek lands on the first picture at or after its time.
        const double target = 10.0 + i * kLongSeconds / 9;
        // ceil matches a seek that lands on the next whole-second picture, for example 32.33 → 33.
        EXPECT_NEAR(secondsOf(strip[i], kLongRedPerSecond), std::ceil(target), 3.0) << i;
    }
}

TEST_F(VideoFramesTest, StripOfSparseKeyFramesHasEveryEntry)
{
    Idiom phone(0);
    // Key frames only at 0 s and 150 s: most times lie between key frames.
    const QString path = home.documents() + "/sparse.mp4";
    // -g 1000 and the huge scene-change threshold stop ffmpeg from adding key frames of its own,
    // leaving only those forced at 0 and 150.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", timeColoured(kLongSeconds, kLongRedPerSecond, "32x32", 1), "-c:v",
                           "mpeg4", "-q:v", "2", "-g", "1000", "-sc_threshold", "1000000000", "-force_key_frames", "0,150",
                           path}));
    fileInfoCell item = itemFor(path);
    QList<QImage> strip;
    item.getImageIndex(strip, 9, 10.0);
    ASSERT_EQ(strip.size(), 9);
    // Times 10 + i x 201 / 9; past 60 decoded frames an entry shows the last one decoded.
    const double expected[] = {10, 33, 55, 60, 60, 60, 60, 167, 189};
    for (int i = 0; i < strip.size(); ++i)
        EXPECT_NEAR(secondsOf(strip[i], kLongRedPerSecond), expected[i], 3.0) << i;
}

TEST_F(VideoFramesTest, StripSquaresAreLargerOnATablet)
{
    Idiom tablet(1);
    fileInfoCell item = itemFor(longClip());
    QList<QImage> strip;
    // Three entries from 0 s step by 201 / 3 = 67 s, so the third lands at 134 s.
    item.getImageIndex(strip, 3, 0.0);
    ASSERT_EQ(strip.size(), 3);
    for (const QImage &frame : strip)
        EXPECT_EQ(frame.size(), QSize(130, 130));
    EXPECT_NEAR(secondsOf(strip[0], kLongRedPerSecond), 0, 3.0);
    EXPECT_NEAR(secondsOf(strip[2], kLongRedPerSecond), 134, 3.0);
}

TEST_F(VideoFramesTest, StripStopsAtTheEndOfTheFile)
{
    Idiom phone(0);
    fileInfoCell item = itemFor(longClip());
    QList<QImage> strip;
    item.getImageIndex(strip, 4, 150.0); // 150, 200.25, 250.5, 300.75: only the first is inside
    // The strip is not padded to the four entries asked for.
    ASSERT_EQ(strip.size(), 1);
    EXPECT_NEAR(secondsOf(strip[0], kLongRedPerSecond), 150, 3.0);
}

TEST_F(VideoFramesTest, NoStripUnder200Seconds)
{
    fileInfoCell item = itemFor(shortClip());
    QList<QImage> strip;
    item.getImageIndex(strip, 9, 10.0);
    EXPECT_TRUE(strip.isEmpty());
}

TEST_F(VideoFramesTest, NoStripWithoutAVideoStream)
{
    const QString path = home.documents() + "/tone.wav";
    // 210 s of audio alone is longer than the length a video needs for a strip, so an empty result
    // can come only from the missing picture stream.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=210", path}));
    fileInfoCell item = itemFor(path);
    QList<QImage> strip;
    item.getImageIndex(strip, 9, 10.0);
    EXPECT_TRUE(strip.isEmpty());
}

TEST_F(VideoFramesTest, UnreadableFileLogsAndGivesNothing)
{
    // The first path exists but holds plain text; the second is never created.
    const QString fake = makeFile("Documents/fake.mp4", "this is not a movie at all");
    for (const QString &path : {fake, home.documents() + "/missing.mp4"}) {
        fileInfoCell item = itemFor(path);
        QList<QImage> strip;
        // Capture has to start before the call so that its stderr line lands in the captured text.
        testing::internal::CaptureStderr();
        item.getImageIndex(strip, 9, 10.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(strip.isEmpty());
        EXPECT_NE(log.find("av_open_input_file error"), std::string::npos) << log;

        item.makeCache(); // no thumbnail, and no harm
        EXPECT_TRUE(catalog.loadImage(path).isNull());
    }
}

TEST(MediaDecoderTest, OpensDecodesAndReportsEndOfFile)
{
    TempHome home;
    const QString path = home.documents() + "/count.mp4";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-c:v", "mpeg4", path}));
    MediaDecoder decoder;
    ASSERT_EQ(decoder.open(path), MediaDecoder::OpenResult::Ok);
    EXPECT_NEAR(decoder.duration(), 2.0, 0.15);
    int pictures = 0;
    QImage picture;
    MediaDecoder::DecodeResult result;
    // The loop runs until decodePicture returns something other than Picture. A clip of 2 s at 10
    // pictures a second must give exactly 20 RGB888 pictures and then EndOfFile.
    while ((result = decoder.decodePicture(60, &picture)) == MediaDecoder::DecodeResult::Picture) {
        EXPECT_EQ(picture.size(), QSize(64, 48));
        EXPECT_EQ(picture.format(), QImage::Format_RGB888);
        ++pictures;
    }
    EXPECT_EQ(result, MediaDecoder::DecodeResult::EndOfFile);
    EXPECT_EQ(pictures, 20);
    // The same decoder, already used, must report OpenFailed for a path that was never written.
    EXPECT_EQ(decoder.open(home.documents() + "/nothing.mp4"), MediaDecoder::OpenResult::OpenFailed);
}
