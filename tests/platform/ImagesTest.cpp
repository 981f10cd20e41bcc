/*
 * Images::jpegData must flatten a half-transparent picture onto white, since JPEG keeps no alpha,
 * and Images::fromData must read it back; an empty image or bytes that are no image give empty
 * results.
 */
#include "platform/Images.h"

#include <gtest/gtest.h>

TEST(ImagesTest, TransparentPartsTurnWhiteInJpeg)
{
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 20; ++y)
            icon.setPixelColor(x, y, Qt::blue);
    const QByteArray jpeg = Images::jpegData(icon);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage back = Images::fromData(jpeg);
    ASSERT_EQ(back.size(), QSize(20, 20));
    EXPECT_GT(back.pixelColor(17, 10).lightness(), 240);
    EXPECT_GT(back.pixelColor(3, 10).blue(), 200);
    EXPECT_TRUE(Images::jpegData(QImage()).isEmpty());
    EXPECT_TRUE(Images::fromData("not an image").isNull());
}
