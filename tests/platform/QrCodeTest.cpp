/*
 * QrCode::encode turns text into a code that is drawn two ways: as an image with a light quiet
 * zone, and as terminal text made of block characters. Both must read back as the same text
 * through an external reader. readBack saves a picture and runs the reader, and fromText redraws
 * the text rendering as pixels so the same reader can check it. Text too long to encode gives a
 * null code, whose renderings are empty.
 */
#include "platform/QrCode.h"

#include "support/QtPrinters.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What zbarimg (a real reader) finds in the picture; empty when it finds nothing.
QString readBack(const QImage &image, const QTemporaryDir &dir)
{
    const QString path = dir.filePath("code.png");
    if (!image.save(path, "PNG"))
        return {};
    QProcess p;
    p.start("zbarimg", {"--quiet", "--raw", "-Sqrcode.enable", "-Sbinary", path});
    // If the reader cannot run, fails or finds no code, the result is empty, so the comparison in
    // the tests fails.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

// The terminal rendering drawn back as pixels: a block's lit halves are light, the rest dark.
QImage fromText(const QString &text, int scale)
{
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // Each text line holds two rows of modules, so a line of w characters becomes w*scale pixels
    // across and 2*scale down.
    QImage image(int(lines.first().size()) * scale, int(lines.size()) * 2 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int line = 0; line < lines.size(); ++line) {
        for (int x = 0; x < lines[line].size(); ++x) {
            const QChar c = lines[line][x];
            // A full block lights both halves, the upper half block only the top and the lower
            // half block only the bottom; any other character, such as a space, stays dark.
            const bool top = c == QChar(0x2588) || c == QChar(0x2580);
            const bool bottom = c == QChar(0x2588) || c == QChar(0x2584);
            for (int dy = 0; dy < 2 * scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    if (dy < scale ? top : bottom)
                        image.setPixel(x * scale + dx, line * 2 * scale + dy, qRgb(255, 255, 255));
        }
    }
    return image;
}

const char *const kTexts[] = {
    "Http://192.168.1.20:8080",
    "http://[fe80::1]:8089/Documents/",
    "http://10.0.0.7/文件夹/照片.jpg",
};

TEST(QrCodeTest, PictureReadsBackAsTheText)
{
    QTemporaryDir dir;
    for (const char *text : kTexts) {
        SCOPED_TRACE(text);
        const QrCode code = QrCode::encode(QString::fromUtf8(text));
        ASSERT_FALSE(code.isNull());
        const QImage image = code.toImage(6);
        // With a scale of 6, each module is 6 pixels wide and the quiet zone is added on both
        // sides.
        EXPECT_EQ(image.width(), (code.size() + 2 * QrCode::kQuietZone) * 6);
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // the quiet zone is light
        EXPECT_EQ(readBack(image, dir), QString::fromUtf8(text));
    }
}

TEST(QrCodeTest, TerminalTextReadsBackAsTheText)
{
    QTemporaryDir dir;
    for (const char *text : kTexts) {
        SCOPED_TRACE(text);
        const QrCode code = QrCode::encode(QString::fromUtf8(text));
        const QString blocks = code.toText();
        const QStringList lines = blocks.split('\n', Qt::SkipEmptyParts);
        const int side = code.size() + 2 * QrCode::kQuietZone;
        // There are two module rows per line, rounded up, so an odd side ends in a half-filled
        // line.
        EXPECT_EQ(lines.size(), (side + 1) / 2);
        EXPECT_EQ(lines.first().size(), side);
        EXPECT_EQ(lines.first(), QString(side, QChar(0x2588))); // quiet zone: all light
        EXPECT_EQ(readBack(fromText(blocks, 4), dir), QString::fromUtf8(text));
    }
}

TEST(QrCodeTest, TooLongTextGivesANullCode)
{
    const QrCode code = QrCode::encode(QString(8000, 'x'));
    EXPECT_TRUE(code.isNull());
    EXPECT_TRUE(code.toImage(4).isNull());
    EXPECT_TRUE(code.toText().isEmpty());
    // A scale of zero gives a null image even for a valid code.
    EXPECT_TRUE(QrCode::encode("x").toImage(0).isNull());
}

} // namespace
