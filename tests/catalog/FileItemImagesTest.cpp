/*
 * Checks how a catalog file item chooses the picture it shows, and the static image helpers behind
 * that choice. The parent entry, folders and files that are not pictures take resource icons.
 * Pictures become square thumbnails that the item stores through the fixture's catalog and reuses
 * on later displays. Test pictures are drawn in memory as red, green and blue bands or as numbered
 * pixels, so one centre or corner pixel shows which part survived a crop, scale or turn. Items are
 * set up with initWithPath, or given a stored thumbnail with saveIco, before getImage or makeCache
 * is called.
 */
#include "CatalogFixture.h"

#include "platform/Images.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <stdexcept>

namespace {

// Both sides are converted to ARGB32, so images that differ only in pixel format still match; a
// null first image never matches, so two absent resources cannot pass as equal.
bool sameImage(const QImage &a, const QImage &b)
{
    return !a.isNull() && a.size() == b.size()
           && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Three bands across the longer side: red, green, blue.
QImage bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    const bool wide = width >= height;
    // Each band is a third of the longer side and the last band takes the remainder: for width
    // 100, third is 33 and the blue band runs from 66 to 100, 34 pixels wide.
    const int third = (wide ? width : height) / 3;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        const QRect r = wide ? QRect(i * third, 0, i == 2 ? width - 2 * third : third, height)
                             : QRect(0, i * third, width, i == 2 ? height - 2 * third : third);
        p.fillRect(r, colours[i]);
    }
    return image;
}

// Each channel may differ by up to 40, which absorbs smoothing from scaling and JPEG loss while
// still telling red, green and blue apart.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

using FileItemImagesTest = CatalogTest;

TEST_F(FileItemImagesTest, ParentEntryAndFolderShowTheirIcons)
{
    fileInfoCell parent;
    // The parent entry is made by setting fullPath alone, without initWithPath, and still takes
    // the back-folder icon.
    parent.fullPath = "..";
    EXPECT_TRUE(sameImage(parent.getImage(), Images::resourceImage("folderBack.png")));

    QDir().mkpath(home.documents() + "/f");
    fileInfoCell folder;
    folder.initWithPath(home.documents() + "/f");
    EXPECT_TRUE(sameImage(folder.getImage(), Images::resourceImage("folder.png")));
    EXPECT_FALSE(catalog.use_t);
}

// Extensions match in any case, as b.MP3 shows; an unknown extension, no extension or a bare
// trailing dot all fall back to the generic icon.
TEST_F(FileItemImagesTest, OtherFilesShowTheirExtensionIcon)
{
    const struct {
        const char *name;
        const char *icon;
    } cases[] = {
        {"a.pdf", "pdf.png"}, {"b.MP3", "mp3.png"}, {"c.zip", "zip.png"},
        {"d.xyz", "otherFile.png"}, {"README", "otherFile.png"}, {"e.", "otherFile.png"},
    };
    for (const auto &c : cases) {
        fileInfoCell item;
        item.initWithPath(makeFile(QStringLiteral("Documents/") + c.name));
        // Checked first so that a missing resource is reported by its name rather than as a wrong
        // icon choice.
        ASSERT_FALSE(Images::resourceImage(c.icon).isNull()) << c.icon;
        EXPECT_TRUE(sameImage(item.getImage(), Images::resourceImage(c.icon))) << c.name;
    }
}

TEST_F(FileItemImagesTest, PictureBecomesA76SquareThumbnail)
{
    const QString file = home.documents() + "/wide.png";
    // A 360 x 120 picture has 120-pixel bands, and the centred square of the shorter edge spans x
    // 120 to 240, exactly the green band; after scaling to 76, both the centre and a pixel 3 in
    // from the left edge are green.
    ASSERT_TRUE(bands(360, 120).save(file));
    fileInfoCell item;
    item.initWithPath(file);
    const QImage icon = item.getImage();
    ASSERT_EQ(icon.size(), QSize(76, 76));
    EXPECT_TRUE(near(icon.pixelColor(38, 38), Qt::green)) << icon.pixelColor(38, 38).name().toStdString();
    EXPECT_TRUE(near(icon.pixelColor(3, 38), Qt::green));
    const QImage stored = catalog.loadImage(file);
    ASSERT_EQ(stored.size(), QSize(76, 76));
    EXPECT_TRUE(near(stored.pixelColor(38, 38), Qt::green));
    EXPECT_FALSE(catalog.use_t);

    // The next display takes the stored one, even when the file has changed since.
    ASSERT_TRUE(bands(90, 90).save(file));
    EXPECT_EQ(item.getImage().size(), QSize(76, 76));
}

// The extension's icon, as for any file that is not a picture.
TEST_F(FileItemImagesTest, PictureThatDoesNotDecodeShowsAnIcon)
{
    fileInfoCell item;
    // The name says picture but the content is text, so decoding fails, the extension's icon is
    // shown and no thumbnail is stored.
    item.initWithPath(makeFile("Documents/broken.jpg", "not a picture"));
    ASSERT_FALSE(Images::resourceImage("jpg.png").isNull());
    EXPECT_TRUE(sameImage(item.getImage(), Images::resourceImage("jpg.png")));
    EXPECT_TRUE(catalog.loadImage(item.fullPath).isNull());
}

TEST_F(FileItemImagesTest, WideStoredThumbnailIsCutTo90AndStoredAgain)
{
    const QString file = makeFile("Documents/clip.mp4", "x");
    fileInfoCell item;
    item.initWithPath(file);
    // A 120 x 60 stored thumbnail is wider than 90, so getImage cuts its centred 60-pixel square,
    // x 30 to 90, which holds the green band from 40 to 80, and scales it to 90 x 90; pixel 45
    // maps back to x 60, inside green.
    catalog.saveIco(item, bands(120, 60));
    const QImage icon = item.getImage();
    ASSERT_EQ(icon.size(), QSize(90, 90));
    EXPECT_TRUE(near(icon.pixelColor(45, 45), Qt::green));
    EXPECT_EQ(catalog.loadImage(file).size(), QSize(90, 90));
}

TEST_F(FileItemImagesTest, StoredThumbnailUpTo90IsShownAsItIs)
{
    const QString file = makeFile("Documents/clip.mp4", "x");
    fileInfoCell item;
    item.initWithPath(file);
    // Neither side of 90 x 45 passes 90, so the stored thumbnail is shown without a cut and stays
    // stored as it was.
    catalog.saveIco(item, bands(90, 45));
    EXPECT_EQ(item.getImage().size(), QSize(90, 45));
    EXPECT_EQ(catalog.loadImage(file).size(), QSize(90, 45));
}

TEST_F(FileItemImagesTest, MakeCacheStoresThePictureThumbnail)
{
    const QString file = home.documents() + "/tall.jpg";
    // In a 100 x 400 picture the green band runs from y 133 to 266, and the centred 100-pixel
    // square, y 150 to 250, lies inside it; makeCache stores that thumbnail without getImage ever
    // being called.
    ASSERT_TRUE(bands(100, 400).save(file, "JPEG"));
    fileInfoCell item;
    item.initWithPath(file);
    item.makeCache();
    const QImage stored = catalog.loadImage(file);
    ASSERT_EQ(stored.size(), QSize(76, 76));
    EXPECT_TRUE(near(stored.pixelColor(38, 38), Qt::green));
    EXPECT_FALSE(catalog.use_t);
}

TEST(FileItemSquareTest, CentredSquareOfTheShorterEdge)
{
    // For 300 x 100 and 100 x 300 the centred square covers exactly the green band, so even the
    // corner pixels are green after scaling to 50; the 77 x 77 case is already square and only its
    // size is checked.
    for (const QSize size : {QSize(300, 100), QSize(100, 300), QSize(77, 77)}) {
        const QImage square = fileInfoCell::cutToSquare(bands(size.width(), size.height()), 50);
        ASSERT_EQ(square.size(), QSize(50, 50)) << size.width();
        if (size.width() != size.height()) {
            EXPECT_TRUE(near(square.pixelColor(0, 0), Qt::green)) << size.width();
            EXPECT_TRUE(near(square.pixelColor(49, 49), Qt::green)) << size.width();
        }
    }
    EXPECT_TRUE(fileInfoCell::cutToSquare(QImage(), 76).isNull());

    // Turned upright after the cut: a right-turned picture's top-left comes from its bottom-left.
    QImage marked(4, 4, QImage::Format_RGB32);
    marked.fill(Qt::white);
    marked.setPixelColor(0, 3, Qt::black);
    const QImage upright = fileInfoCell::cutToSquare(marked, 4, fileInfoCell::OrientationRight);
    EXPECT_EQ(upright.pixelColor(0, 0), QColor(Qt::black));
}

namespace {

// A 3 x 2 picture whose every pixel is different.
QImage numbered()
{
    QImage image(3, 2, QImage::Format_RGB32);
    // The pixel at x, y gets red equal to 10 times its row-major position plus one, giving 1 to 6
    // across the two rows; number() divides by 10 to read that back.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(10 * (y * 3 + x + 1), 0, 0));
    return image;
}

int number(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y)) / 10;
}

} // namespace

// Quarter turns swap the size to 2 x 3; for OrientationLeft the top row reads 3 then 6, the
// source's right column from top to bottom.
TEST(FileItemRotateTest, EightOrientationsTable)
{
    // Numbers of the source pixels, row by row, as they must stand upright.
    const struct {
        int orientation;
        QSize size;
        std::initializer_list<int> pixels;
    } cases[] = {
        {fileInfoCell::OrientationUp, {3, 2}, {1, 2, 3, 4, 5, 6}},
        {fileInfoCell::OrientationDown, {3, 2}, {6, 5, 4, 3, 2, 1}},
        {fileInfoCell::OrientationLeft, {2, 3}, {3, 6, 2, 5, 1, 4}},
        {fileInfoCell::OrientationRight, {2, 3}, {4, 1, 5, 2, 6, 3}},
        {fileInfoCell::OrientationUpMirrored, {3, 2}, {3, 2, 1, 6, 5, 4}},
        {fileInfoCell::OrientationDownMirrored, {3, 2}, {4, 5, 6, 1, 2, 3}},
        {fileInfoCell::OrientationLeftMirrored, {2, 3}, {1, 4, 2, 5, 3, 6}},
        {fileInfoCell::OrientationRightMirrored, {2, 3}, {6, 3, 5, 2, 4, 1}},
    };
    for (const auto &c : cases) {
        const QImage turned = fileInfoCell::rotateImage(numbered(), c.orientation);
        ASSERT_EQ(turned.size(), c.size) << c.orientation;
        auto expected = c.pixels.begin();
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x)
                EXPECT_EQ(number(turned, x, y), *expected++) << "orientation " << c.orientation << " at " << x << "," << y;
    }
}

// Each orientation index from 0 to 7 is paired with the writer's transformation at the same index.
// The picture is written as a JPEG with that transformation, read back with auto-transform on, and
// compared with rotateImage applied to the plain source.
TEST(FileItemRotateTest, AgreesWithExifOrientationOfTheImageReader)
{
    // EXIF orientation numbers of the platform's eight values, in their order.
    const QImageIOHandler::Transformations exif[] = {
        QImageIOHandler::TransformationNone,       QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationRotate270,  QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirror,     QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationMirrorAndRotate90,
    };
    // Four solid quadrants, so any wrong turn or mirror puts a different colour at some corner.
    QImage source(64, 32, QImage::Format_RGB32);
    {
        QPainter p(&source);
        p.fillRect(0, 0, 32, 16, Qt::red);
        p.fillRect(32, 0, 32, 16, Qt::green);
        p.fillRect(0, 16, 32, 16, Qt::blue);
        p.fillRect(32, 16, 32, 16, Qt::yellow);
    }
    for (int orientation = 0; orientation < 8; ++orientation) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        ASSERT_TRUE(writer.supportsOption(QImageIOHandler::ImageTransformation));
        writer.setTransformation(exif[orientation]);
        writer.setQuality(95);
        ASSERT_TRUE(writer.write(source));
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage platform = reader.read();
        const QImage ours = fileInfoCell::rotateImage(source, orientation);
        ASSERT_EQ(ours.size(), platform.size()) << orientation;
        // Points 4 pixels in from each corner stay clear of the blurred quadrant edges that JPEG
        // leaves.
        for (const QPoint pt : {QPoint(4, 4), QPoint(ours.width() - 5, 4), QPoint(4, ours.height() - 5),
                                QPoint(ours.width() - 5, ours.height() - 5)}) {
            EXPECT_TRUE(near(ours.pixelColor(pt), platform.pixelColor(pt)))
                << "orientation " << orientation << " at " << pt.x() << "," << pt.y();
        }
    }
}

TEST(FileItemRotateTest, UnknownOrientationThrows)
{
    // Values below 0 or from 8 up must throw std::logic_error with a fixed message; reaching
    // ADD_FAILURE means nothing was thrown.
    for (const int bad : {-1, 8, 100}) {
        try {
            fileInfoCell::rotateImage(numbered(), bad);
            ADD_FAILURE() << bad;
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(e.what(), "Invalid image orientation");
        }
    }
}

TEST(FileItemRectTest, AspectFitTable)
{
    const struct {
        QSizeF content;
        QRectF target;
        QRectF fitted;
    } cases[] = {
        {{200, 100}, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {{100, 200}, {0, 0, 100, 100}, {25, 0, 50, 100}},
        {{10, 10}, {10, 20, 300, 100}, {110, 20, 100, 100}},
        {{640, 480}, {0, 0, 320, 240}, {0, 0, 320, 240}},
        {{0, 0}, {0, 0, 100, 50}, {50, 25, 0, 0}},
    };
    for (const auto &c : cases) {
        const QRectF r = fileInfoCell::putRect(c.content, c.target);
        EXPECT_EQ(r, c.fitted) << c.content.width() << "x" << c.content.height();
    }
}
