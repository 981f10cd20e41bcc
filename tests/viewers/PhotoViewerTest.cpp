// The image viewer through real widgets, opened from the list as a tap opens it.
#include "viewers/PhotoViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "platform/ui/ScrollView.h"
#include "viewers/ImageScrollView.h"
#include "viewers/PictureLoader.h"
#include "viewers/ViewerTest.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// Encodes the image as JPEG at quality 95 into a byte array in memory, without going through a
// file.
QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// Fills the left half with first and the rest with second; with an odd width the right part gets
// the extra column, so width 5 gives 2 and 3.
QImage halves(QSize size, QColor first, QColor second)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), first);
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), second);
    return image;
}

// A JPEG with an EXIF block that holds only the orientation tag (0x0112), written by hand.
QByteArray withExifOrientation(const QByteArray &jpegBytes, quint16 orientation)
{
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8); // big-endian, first IFD at 8
    tiff += QByteArray("\x00\x01", 2);                 // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // orientation, SHORT, 1 value
    // A SHORT value sits in the first two bytes of the four-byte value field, high byte first in
    // big-endian order, and the last two bytes are zero.
    char value[4] = {char(orientation >> 8), char(orientation & 0xff), 0, 0};
    tiff += QByteArray(value, 4);
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray body = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // An APP1 length counts its own two bytes but not the marker: the body is 6 + 26 = 32 bytes,
    // so the length is 34.
    const quint16 length = quint16(body.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += body;
    // Inserted right after the two-byte start-of-image marker, so the EXIF segment is the first
    // segment of the file.
    return jpegBytes.left(2) + segment + jpegBytes.mid(2);
}

} // namespace

class PhotoViewerTest : public ViewerTest
{
protected:
    // Writes count pictures of the size (each a different grey) and opens the first.
    PhotoViewController *openPictures(int count, QSize size = QSize(640, 480))
    {
        for (int i = 0; i < count; ++i) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(20 * i, 20 * i, 20 * i));
            // names is a fixture member and gathers names across calls; the viewer is opened on
            // the first of them.
            names << QStringLiteral("p%1.jpg").arg(i);
            file(names.last(), jpeg(image));
        }
        return openViewer(root + "/" + names.first());
    }
    PhotoViewController *openViewer(const QString &path)
    {
        auto *viewer = open<PhotoViewController>(path);
        if (viewer)
            QTest::qWait(50); // the bars slide away
        return viewer;
    }
    // The paging view's viewport width, which the tests below use as the step from one page to the
    // next.
    static int pageWidth(PhotoViewController *v) { return v->pagingScrollView->viewport()->width(); }
    static QString note(PhotoViewController *v) { return v->m_note->text(); }
    static int pagesMade(PhotoViewController *v)
    {
        // Counts only the pages directly inside the content view, that is every page made so far,
        // whether it is shown now or waiting to be reused.
        return int(v->pagingScrollView->contentView()->findChildren<ImageScrollView *>(Qt::FindDirectChildrenOnly).size());
    }
    static QList<int> visibleIndexes(PhotoViewController *v)
    {
        QList<int> indexes;
        for (ImageScrollView *page : v->visiblePages)
            indexes << int(page->index);
        // Sorted, so comparisons do not depend on the order of visiblePages.
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }
    void scrollTo(PhotoViewController *v, int x)
    {
        // Sets the offset at once, with no slide, and lets the viewer lay out and swap its pages
        // before the caller checks.
        v->pagingScrollView->setContentOffset(QPoint(x, 0));
        QCoreApplication::processEvents();
    }

    QStringList names;
};

TEST_F(PhotoViewerTest, OneImageShowsOneOfOneAndCannotPage)
{
    PhotoViewController *v = openPictures(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_list.size(), 1);
    EXPECT_EQ(note(v), "1/1");
    EXPECT_EQ(v->m_title->text(), "p0.jpg");
    // Even with a single picture, the content is one page wide plus kContentExtra.
    EXPECT_EQ(v->pagingScrollView->contentSize().width(), pageWidth(v) + PhotoViewController::kContentExtra);
    // Asking for a page past the only one leaves the viewer on page 0.
    v->showPage(1, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->getCurIndex(), 0);
    EXPECT_EQ(note(v), "1/1");
    EXPECT_EQ(visibleIndexes(v), QList<int>{0});
}

TEST_F(PhotoViewerTest, PagesAreTenPointsApartAndOnlyTheVisibleOnesExist)
{
    PhotoViewController *v = openPictures(5);
    ASSERT_TRUE(v);
    EXPECT_EQ(note(v), "1/5");
    const int w = pageWidth(v);
    // A page is the width of m_customizeView with kPadding added on each side.
    EXPECT_EQ(w, v->m_customizeView->width() + 2 * PhotoViewController::kPadding);
    // The picture's frame is inset 5 on each side of its page, so neighbouring pictures are 10
    // apart: with w = 400, page 2 is at x = 805 and 390 wide.
    EXPECT_EQ(v->frameForPageAtIndex(2), QRect(2 * w + 5, 0, w - 10, v->pagingScrollView->viewport()->height()));
    EXPECT_EQ(visibleIndexes(v), QList<int>{0});

    // Halfway between pages 2 and 3 both exist; the one whose middle is nearer names the screen.
    scrollTo(v, w + w / 2 - 10);
    EXPECT_EQ(visibleIndexes(v), (QList<int>{1, 2}));
    EXPECT_EQ(note(v), "2/5");
    EXPECT_EQ(v->m_title->text(), QFileInfo(v->m_list[1]).fileName());
    scrollTo(v, w + w / 2 + 10);
    EXPECT_EQ(visibleIndexes(v), (QList<int>{1, 2}));
    EXPECT_EQ(note(v), "3/5");

    // Paging on to the end reuses the pages that left instead of making new ones.
    for (int page = 3; page < 5; ++page)
        scrollTo(v, page * w);
    EXPECT_EQ(visibleIndexes(v), QList<int>{4});
    EXPECT_EQ(note(v), "5/5");
    // Across four page turns no more than two pages are ever made.
    EXPECT_LE(pagesMade(v), 2);
    EXPECT_EQ(v->visiblePages.size() + v->recycledPages.size(), pagesMade(v));
    EXPECT_EQ(v->visiblePage(4)->imagePath(), v->m_list[4]);
}

TEST_F(PhotoViewerTest, KeysTurnPagesAndEscapeLeaves)
{
    PhotoViewController *v = openPictures(5);
    ASSERT_TRUE(v);
    struct Case
    {
        Qt::Key key;
        int page;
    } cases[] = {{Qt::Key_Right, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 4},
                 {Qt::Key_PageUp, 3}, {Qt::Key_Home, 0}, {Qt::Key_Left, 0}};
    for (const Case &c : cases) {
        QTest::keyClick(v, c.key);
        // A turn is done when the index matches and no QVariantAnimation child, the slide, is left
        // running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return v->getCurIndex() == c.page && !v->pagingScrollView->findChild<QVariantAnimation *>(); }, 2000))
            << "key " << c.key << " page " << v->getCurIndex();
    }
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack->topViewController() == list; }, kWaitMs));
}

TEST_F(PhotoViewerTest, ArrowPressesFasterThanTheSlideAddUp)
{
    PhotoViewController *v = openPictures(40);
    ASSERT_TRUE(v);
    // Each press comes while the slide of the one before is still running.
    for (int press = 0; press < 31; ++press) {
        QTest::keyClick(v, Qt::Key_Right);
        QTest::qWait(10);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v->pagingScrollView->findChild<QVariantAnimation *>(); }, kWaitMs));
    EXPECT_EQ(v->getCurIndex(), 31);
    EXPECT_EQ(note(v), "32/40");
}

TEST_F(PhotoViewerTest, ASmallPictureIsCentredAtOnePixelPerPixelAndDoubleTapLeavesIt)
{
    file("small.png", QByteArray());
    QImage small(100, 80, QImage::Format_RGB32);
    small.fill(Qt::red);
    small.save(root + "/small.png");
    PhotoViewController *v = openViewer(root + "/small.png");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    ASSERT_TRUE(page);
    // One image pixel per device pixel means a zoom of 1 divided by the device pixel ratio, for
    // example 0.5 at a ratio of 2; it is both the smallest and the largest zoom.
    const float most = float(1.0 / page->devicePixelRatioF());
    EXPECT_FLOAT_EQ(page->maximumZoomScale(), most);
    EXPECT_FLOAT_EQ(page->minimumZoomScale(), most);
    EXPECT_FLOAT_EQ(page->zoomScale(), most);
    const QRect shown = page->imageView->geometry();
    EXPECT_EQ(shown.size(), QSize(100, 80));
    // The 100×80 picture sits in the middle of the page.
    EXPECT_EQ(shown.center(), page->rect().center());
    v->doubleTap();
    QTest::qWait(400);
    EXPECT_FLOAT_EQ(page->zoomScale(), most);
    EXPECT_EQ(page->imageView->geometry(), shown);
}

TEST_F(PhotoViewerTest, ALargePictureFitsAndDoubleTapGoesToFullResolutionAndBack)
{
    QImage large(2000, 1500, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    file("large.jpg", jpeg(large));
    PhotoViewController *v = openViewer(root + "/large.jpg");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    ASSERT_TRUE(page);
    // The fit zoom is the smaller of the two ratios, so the whole picture shows: a page of 800×600
    // gives 0.4 either way.
    const float fit = std::min(float(page->width()) / 2000.f, float(page->height()) / 1500.f);
    EXPECT_FLOAT_EQ(page->minimumZoomScale(), fit);
    EXPECT_FLOAT_EQ(page->zoomScale(), fit);
    // Decoded at the size shown, not at full size.
    EXPECT_LE(page->imageView->image().width(), page->width() + 1);
    EXPECT_EQ(page->imageView->geometry().width(), page->width());

    v->doubleTap();
    // Waits until the zoom has stopped moving and has reached the largest scale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isZooming() && page->zoomScale() == page->maximumZoomScale(); }, 3000));
    // The sharper picture follows from the worker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->pictureResolution() >= 0.99; }, 5000));
    EXPECT_EQ(page->contentSize(), QSizeF(2000, 1500));
    EXPECT_TRUE(page->canPan());
    v->doubleTap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isZooming() && page->isZoomedToMinimum(); }, 3000));
    EXPECT_FALSE(page->canPan());
}

TEST_F(PhotoViewerTest, DoubleClickZoomsAndCancelsTheSingleTap)
{
    QImage large(1600, 1200, QImage::Format_RGB32);
    large.fill(Qt::blue);
    file("large.jpg", jpeg(large));
    PhotoViewController *v = openViewer(root + "/large.jpg");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    // The bars' state before the double-click, compared after it.
    const int bars = v->bar_show;
    QWidget *viewport = v->pagingScrollView->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
    // Longer than the wait of a single tap, so a single tap left over from the double-click would
    // have acted by now.
    QTest::qWait(900);
    EXPECT_EQ(v->bar_show, bars) << "the single tap of the double-click still acted";
    EXPECT_FLOAT_EQ(page->zoomScale(), page->maximumZoomScale());

    // A lone click toggles the bars after the pause (away from the double-click, which it would
    // otherwise continue).
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center() + QPoint(0, 100));
    // Right after the click nothing has changed yet; the toggle only comes after the pause that
    // tells a single tap from a double one.
    EXPECT_EQ(v->bar_show, bars);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->bar_show != bars; }, 2000));
}

TEST_F(PhotoViewerTest, CtrlWheelZoomsWithinTheLimits)
{
    QImage large(1600, 1200, QImage::Format_RGB32);
    large.fill(Qt::gray);
    file("large.jpg", jpeg(large));
    PhotoViewController *v = openViewer(root + "/large.jpg");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    QWidget *viewport = v->pagingScrollView->viewport();
    auto wheel = [&](int notches) {
        // 120 units of angle delta make one wheel notch, and Control makes the wheel zoom instead
        // of scroll.
        QWheelEvent e(QPointF(viewport->rect().center()), QPointF(viewport->mapToGlobal(viewport->rect().center())),
                      QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
    };
    const float fit = page->zoomScale();
    wheel(1);
    // One notch multiplies the zoom by 1.25; forty notches go past the limits and stop at the
    // largest and then the smallest scale.
    EXPECT_FLOAT_EQ(page->zoomScale(), fit * 1.25f);
    wheel(40);
    EXPECT_FLOAT_EQ(page->zoomScale(), page->maximumZoomScale());
    wheel(-40);
    EXPECT_FLOAT_EQ(page->zoomScale(), fit);
}

TEST_F(PhotoViewerTest, AnExifTurnedJpegIsShownUpright)
{
    // Stored wide, red left and blue right; orientation 6 turns it a quarter clockwise: tall,
    // red on top.
    file("turned.jpg", withExifOrientation(jpeg(halves(QSize(400, 200), Qt::red, Qt::blue)), 6));
    PhotoViewController *v = openViewer(root + "/turned.jpg");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    ASSERT_TRUE(page);
    // The 400×200 stored picture turned a quarter is 200×400.
    EXPECT_EQ(page->imageSize(), QSize(200, 400));
    const QImage shown = page->imageView->image();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.height(), shown.width());
    // Samples the middle column a quarter and three quarters of the way down; the colour bounds
    // leave room for JPEG's colour error.
    const QColor top = shown.pixelColor(shown.width() / 2, shown.height() / 4);
    const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
}

TEST_F(PhotoViewerTest, TurningTheWindowKeepsThePageTheZoomAndTheCentre)
{
    PhotoViewController *v = openPictures(3, QSize(1600, 1200));
    ASSERT_TRUE(v);
    QTest::keyClick(v, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->getCurIndex() == 1 && !v->pagingScrollView->findChild<QVariantAnimation *>(); }, 2000));
    ImageScrollView *page = v->visiblePage(1);
    ASSERT_TRUE(page);
    page->setZoomScale(0.5f);
    page->setContentOffset(QPointF(200, 150));
    // The point that should stay centred, taken before the turn so it can be compared after it.
    const QPointF centre = page->pointToCenterAfterRotation();

    ASSERT_TRUE(window->rotateTo(platform::ViewController::LandscapeLeft));
    QCoreApplication::processEvents();
    EXPECT_GT(v->width(), v->height());
    EXPECT_EQ(v->getCurIndex(), 1);
    // After the turn the paging offset is exactly one page in the new width, still on index 1.
    EXPECT_EQ(v->pagingScrollView->contentOffset().x(), pageWidth(v));
    ASSERT_EQ(v->visiblePage(1), page);
    EXPECT_FLOAT_EQ(page->zoomScale(), 0.5f);
    const QPointF after = page->pointToCenterAfterRotation();
    // The centred point may move by up to 2 pixels across the turn.
    EXPECT_NEAR(after.x(), centre.x(), 2);
    EXPECT_NEAR(after.y(), centre.y(), 2);

    // A page at fit stays at fit in the new size.
    QTest::keyClick(v, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->getCurIndex() == 2 && !v->pagingScrollView->findChild<QVariantAnimation *>(); }, 2000));
    ASSERT_TRUE(window->rotateTo(platform::ViewController::Portrait));
    QCoreApplication::processEvents();
    ImageScrollView *fit = v->visiblePage(2);
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->isZoomedToMinimum());
    EXPECT_EQ(fit->imageView->width(), fit->width());
}

TEST_F(PhotoViewerTest, TheLockKeepsTheOrientation)
{
    PhotoViewController *v = openPictures(1);
    ASSERT_TRUE(v);
    CustomizeObj *lock = v->m_customizeView->getItemByIdentifier(PhotoViewController::kScreenLock);
    ASSERT_TRUE(lock);
    // The first press locks the orientation (screenLock becomes 1) and the rotation is refused;
    // the second press frees it again.
    v->CustomizeViewOnButton(v->m_customizeView, lock);
    EXPECT_EQ(v->screenLock, 1);
    EXPECT_FALSE(window->rotateTo(platform::ViewController::LandscapeLeft));
    v->CustomizeViewOnButton(v->m_customizeView, lock);
    EXPECT_TRUE(window->rotateTo(platform::ViewController::LandscapeLeft));
}

TEST_F(PhotoViewerTest, TheListHandsOverEveryPictureOfTheFolderChosenFirst)
{
    for (const char *name : {"a.jpg", "b.png", "c.jpg"})
        file(name, jpeg(halves(QSize(64, 48), Qt::red, Qt::blue)));
    file("notes.txt", "text");
    // The picture chosen in the list comes first; the other pictures follow and notes.txt is left
    // out.
    PhotoViewController *v = openViewer(root + "/b.png");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->m_list.size(), 3);
    EXPECT_EQ(v->m_list.first(), root + "/b.png");
    EXPECT_TRUE(v->m_list.contains(root + "/a.jpg"));
    EXPECT_TRUE(v->m_list.contains(root + "/c.jpg"));
    EXPECT_EQ(v->m_title->text(), "b.png");
}

TEST_F(PhotoViewerTest, AFileThatIsNoPictureGivesAnEmptyPageAndPagingGoesOn)
{
    file("a.jpg", jpeg(halves(QSize(64, 48), Qt::red, Qt::blue)));
    // Text named as a JPEG: its page opens with no image, and the next page still loads.
    file("broken.jpg", "not a picture");
    PhotoViewController *v = openViewer(root + "/broken.jpg");
    ASSERT_TRUE(v);
    ImageScrollView *page = v->visiblePage(0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->imageView->image().isNull());
    // Moves to the second of the two files, which shows "2/2" and a real image.
    v->showPage(1, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(note(v), "2/2");
    EXPECT_FALSE(v->visiblePage(1)->imageView->image().isNull());
}

TEST_F(PhotoViewerTest, TheNeighboursAreDecodedAheadSoPagingNeverWaits)
{
    PhotoViewController *v = openPictures(4, QSize(1600, 1200));
    ASSERT_TRUE(v);
    const int w = pageWidth(v);
    // The loader's count of waits before any paging, compared at the end.
    const int waitsAtStart = v->loader()->waits();
    for (int page = 1; page < 4; ++page) {
        // Waits for the loader to finish before each turn, so the neighbour is already decoded and
        // turning to it adds no wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->loader()->idle(); }, 5000));
        scrollTo(v, page * w);
        EXPECT_FALSE(v->visiblePage(page)->imageView->image().isNull());
    }
    EXPECT_EQ(v->loader()->waits(), waitsAtStart);
}
