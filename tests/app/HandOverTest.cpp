// `marlow FILE` while a Marlow runs: the second process hands the file to the first and ends;
// the first takes it into its storage as an activation does.
#include "support/TempHome.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The upper bound on every wait for a child process in these tests.
constexpr int kWaitMs = 30000;

// Both processes share one temporary home through MARLOW_HOME, so the second finds the first; the
// display variables are removed so neither can reach a display.
QProcessEnvironment environmentFor(const TempHome &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLOW_HOME", home.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}
} // namespace

class HandOverTest : public TempHomeTest
{
};

namespace {
// The terminal's half blocks back to a picture: each character is two module rows, a drawn
// half is light, a blank one dark.
QImage blocksToImage(const QStringList &lines, int scale)
{
    // The width comes from the first line, and each character becomes a scale by scale square per
    // half, so a line gives two module rows.
    const int width = int(lines.value(0).size());
    QImage image(width * scale, int(lines.size()) * 2 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < lines.size(); ++y) {
        for (int x = 0; x < lines[y].size(); ++x) {
            const QChar c = lines[y][x];
            // 0x2580 lights the top half, 0x2584 the bottom, 0x2588 both; any other character, the
            // space included, stays black.
            const bool upper = c == QChar(0x2580) || c == QChar(0x2588);
            const bool lower = c == QChar(0x2584) || c == QChar(0x2588);
            for (int half = 0; half < 2; ++half)
                if (half == 0 ? upper : lower)
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            image.setPixel(x * scale + dx, (y * 2 + half) * scale + dy, qRgb(255, 255, 255));
        }
    }
    return image;
}
} // namespace

TEST_F(HandOverTest, HeadlessPrintsTheAddressAloneOnStdoutAndItsCodeOnStderr)
{
    QProcess marlow;
    marlow.setProcessEnvironment(environmentFor(home));
    marlow.start(MARLOW_BINARY, {"--headless"});
    // Waits until a line is ready or the process has ended; a timeout fails the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return marlow.canReadLine() || marlow.state() == QProcess::NotRunning; }, kWaitMs));
    const QByteArray address = marlow.readLine().trimmed();
    ASSERT_TRUE(address.startsWith("Http://")) << address.constData();
    marlow.terminate();
    ASSERT_TRUE(marlow.waitForFinished(kWaitMs));
    // After the address line is read, nothing more may reach stdout before the process ends.
    EXPECT_EQ(marlow.readAllStandardOutput(), QByteArray()) << "stdout holds the one address line";

    // Keeps only the lines made of spaces and the three block characters, which are the code's
    // rows; other stderr text is dropped.
    QStringList blocks;
    for (const QString &line : QString::fromUtf8(marlow.readAllStandardError()).split('\n'))
        if (!line.isEmpty() && line.contains(QRegularExpression(QStringLiteral("^[ \u2580\u2584\u2588]+$"))))
            blocks << line;
    ASSERT_GT(blocks.size(), 10);
    QTemporaryDir scratch;
    const QString picture = scratch.filePath("code.png");
    // Scaled by four before zbarimg reads it, which must give back exactly the address printed on
    // stdout.
    ASSERT_TRUE(blocksToImage(blocks, 4).save(picture));
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", picture});
    ASSERT_TRUE(zbar.waitForFinished(kWaitMs));
    EXPECT_EQ(zbar.readAllStandardOutput().trimmed(), address);
}

TEST_F(HandOverTest, ASecondMarlowHandsItsFileToTheRunningOneAndEnds)
{
    QProcess first;
    first.setProcessEnvironment(environmentFor(home));
    first.start(MARLOW_BINARY, {"--headless"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.canReadLine() || first.state() == QProcess::NotRunning; }, kWaitMs));
    // If the first process ended instead of printing, its stderr is shown with the failure.
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();
    const QByteArray address = first.readLine().trimmed();
    EXPECT_TRUE(address.startsWith("Http://")) << address.constData();

    QTemporaryDir elsewhere;
    const QString handed = elsewhere.filePath("letter.txt");
    {
        QFile file(handed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Dear Marlow");
    }
    QProcess second;
    second.setProcessEnvironment(environmentFor(home));
    // Started with only the file path: it must end on its own with exit code 0 and print nothing
    // on stdout.
    second.start(MARLOW_BINARY, {handed});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty()) << "the second one never serves";

    // The running process must have stored the handed file in its documents under the same name.
    const QString arrived = home.documents() + "/letter.txt";
    QFile stored(arrived);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("Dear Marlow"));
    EXPECT_FALSE(QFileInfo::exists(home.documents() + "/Inbox")) << "the Inbox is emptied and removed";

    // The first process must also end cleanly when terminated after the hand-over.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
}
