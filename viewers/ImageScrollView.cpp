/*
 * A zoomable picture page that works without a scroll area. The content size is the full image
 * size times m_zoomScale, m_offset plays the scroll position, and layoutSubviews places the image
 * view from both. Zoom limits come from the image size, the page size and the device pixel ratio.
 * setZoomScale clamps the zoom and either applies it at once or runs a QVariantAnimation that
 * calls applyZoom at each step. Pictures come from the loader: askForResolution uses a cached
 * picture of the needed box or requests one, and pictureArrived swaps in a wider picture when the
 * loader signals.
 */
#include "viewers/ImageScrollView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "viewers/PictureLoader.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// A picture this much smaller than the zoom shows is replaced by a sharper one.
constexpr double kSharpEnough = 0.95;
} // namespace

ImageScrollView::ImageScrollView(PictureLoader *loader, QWidget *parent) : QWidget(parent), m_loader(loader)
{
    // Touches go to the widget underneath, so panning reaches this page only through panBy.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView = new platform::ImageView(QImage(), this);
    connect(loader, &PictureLoader::pictureReady, this, &ImageScrollView::pictureArrived);
}

void ImageScrollView::displayTiledImagePath(const QString &path)
{
    if (m_animation)
        m_animation->stop();
    m_path = path;
    m_zoomScale = 1;
    m_offset = QPointF();
    // The old picture is cleared before the new size is known, so an earlier file never shows
    // under the new path.
    imageView->setImage(QImage());
    m_imageSize = m_loader->shownSize(path);
    // An invalid size is made null, so every isEmpty check below treats a non-picture as empty.
    if (!m_imageSize.isValid())
        m_imageSize = QSize();
    setMaxMinZoomScalesForCurrentBounds();
    m_zoomScale = m_minimumZoom;
    if (!m_imageSize.isEmpty())
        imageView->setImage(m_loader->picture(path, pictureBox(m_imageSize, m_zoomScale, devicePixelRatioF())));
    layoutSubviews();
}

float ImageScrollView::fitScale(const QSize &image, const QSize &bounds, qreal devicePixelRatio)
{
    // The cap is one picture pixel per device pixel. At ratio 2 it is 0.5: a 400x300 picture in an
    // 800x600 page would fit at 2 but gets 0.5.
    const float most = float(1.0 / devicePixelRatio);
    if (image.isEmpty() || bounds.isEmpty())
        return most;
    const float fit = float(std::min(double(bounds.width()) / image.width(), double(bounds.height()) / image.height()));
    return std::min(fit, most);
}

QSize ImageScrollView::pictureBox(const QSize &image, float zoom, qreal devicePixelRatio)
{
    const double pixels = double(zoom) * devicePixelRatio;
    // Example: a 4000x3000 picture at zoom 0.2 and ratio 2 needs 0.4 per pixel, so 1600x1200. The
    // small subtraction keeps float noise such as 1600.0000001 from rounding up to 1601, and
    // boundedTo never asks for more than the full picture.
    return QSize(int(std::ceil(image.width() * pixels - 1e-6)), int(std::ceil(image.height() * pixels - 1e-6)))
        .boundedTo(image);
}

void ImageScrollView::setMaxMinZoomScalesForCurrentBounds()
{
    m_maximumZoom = float(1.0 / devicePixelRatioF());
    m_minimumZoom = fitScale(m_imageSize, size(), devicePixelRatioF());
}

QPointF ImageScrollView::maximumContentOffset() const
{
    const QSizeF content = contentSize();
    // The scroll range on each axis is the content size minus the page size, or 0 when the content
    // is smaller.
    return QPointF(std::max(0.0, content.width() - width()), std::max(0.0, content.height() - height()));
}

void ImageScrollView::setContentOffset(const QPointF &offset)
{
    const QPointF most = maximumContentOffset();
    m_offset = QPointF(std::clamp(offset.x(), 0.0, most.x()), std::clamp(offset.y(), 0.0, most.y()));
    layoutSubviews();
}

void ImageScrollView::layoutSubviews()
{
    const QSizeF content = contentSize();
    // Example: content 400 wide in an 800-wide page sits at x 200. Wider content is shifted left
    // by the offset.
    const double x = content.width() < width() ? (width() - content.width()) / 2 : -m_offset.x();
    const double y = content.height() < height() ? (height() - content.height()) / 2 : -m_offset.y();
    imageView->setGeometry(QRectF(QPointF(x, y), content).toRect());
}

QPointF ImageScrollView::pointToCenterAfterRotation() const
{
    if (m_zoomScale <= 0)
        return QPointF();
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Dividing by the zoom turns page coordinates into picture coordinates, so the point survives
    // a change of bounds.
    return (middle - QPointF(imageView->pos())) / m_zoomScale;
}

float ImageScrollView::scaleToRestoreAfterRotation() const
{
    // At fit this returns 0, so restoreCenterPoint fits the picture to the new bounds instead of
    // reusing the old fit zoom.
    return isZoomedToMinimum() ? 0 : m_zoomScale;
}

void ImageScrollView::restoreCenterPoint(const QPointF &point, float scale)
{
    if (m_animation)
        m_animation->stop();
    // std::max keeps the lower bound of the clamp from exceeding its upper bound.
    m_zoomScale = scale <= 0 ? m_minimumZoom : std::clamp(scale, m_minimumZoom, std::max(m_minimumZoom, m_maximumZoom));
    // This offset puts the image point at the page middle; setContentOffset then clamps it into
    // range.
    const QPointF wanted = point * m_zoomScale - QPointF(width() / 2.0, height() / 2.0);
    setContentOffset(wanted);
    askForResolution();
}

void ImageScrollView::applyZoom(float scale, QPointF anchor)
{
    // The image point under the anchor stays there.
    const QPointF imagePoint = (anchor - QPointF(imageView->pos())) / m_zoomScale;
    m_zoomScale = scale;
    const QSizeF content = contentSize();
    // Example: image point (500,400) at a new scale of 1 with anchor (300,200) gives offset
    // (200,200), which keeps that point under the anchor.
    const QPointF offset = imagePoint * scale - anchor;
    const QPointF most = maximumContentOffset();
    // An axis whose content is smaller than the page gets offset 0, and layoutSubviews centres it.
    m_offset = QPointF(content.width() < width() ? 0 : std::clamp(offset.x(), 0.0, most.x()),
                       content.height() < height() ? 0 : std::clamp(offset.y(), 0.0, most.y()));
    layoutSubviews();
}

void ImageScrollView::setZoomScale(float scale, bool animated, QPointF anchor)
{
    if (m_imageSize.isEmpty())
        return;
    scale = std::clamp(scale, m_minimumZoom, std::max(m_minimumZoom, m_maximumZoom));
    if (anchor.x() < 0 || anchor.y() < 0)
        anchor = QPointF(width() / 2.0, height() / 2.0);
    if (m_animation)
        m_animation->stop();
    // Without animation, or when the change is below kScaleEpsilon, the zoom is applied in one
    // step.
    if (!animated || std::abs(scale - m_zoomScale) <= kScaleEpsilon) {
        applyZoom(scale, anchor);
        askForResolution();
        return;
    }
    // The sharper picture is asked for at once, so that it is often there when the zoom ends.
    const float from = m_zoomScale;
    // The target zoom is set only while askForResolution computes its box; it is restored so the
    // animation starts from the current zoom.
    m_zoomScale = scale;
    askForResolution();
    m_zoomScale = from;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(platform::ViewAnimation::milliseconds(kZoomSeconds));
    animation->setStartValue(double(from));
    animation->setEndValue(double(scale));
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, anchor](const QVariant &v) { applyZoom(float(v.toDouble()), anchor); });
    m_animation = animation;
    // DeleteWhenStopped frees the animation when it ends or is stopped. m_animation is a QPointer,
    // so it then reads null and isZooming turns false.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ImageScrollView::canPan() const
{
    const QPointF most = maximumContentOffset();
    return most.x() > 0 || most.y() > 0;
}

bool ImageScrollView::panBy(const QPointF &delta)
{
    if (!canPan())
        return false;
    setContentOffset(m_offset + delta);
    return true;
}

double ImageScrollView::pictureResolution() const
{
    if (m_imageSize.isEmpty() || imageView->image().isNull())
        return 0;
    // Example: a 1000-pixel-wide picture of a 4000-wide image gives 0.25.
    return double(imageView->image().width()) / m_imageSize.width();
}

void ImageScrollView::askForResolution()
{
    if (m_imageSize.isEmpty())
        return;
    const QSize box = pictureBox(m_imageSize, m_zoomScale, devicePixelRatioF());
    const QImage shown = imageView->image();
    // A picture at least 95% of the box on both axes is kept. For a 1600x1200 box the limits are
    // 1520x1140, so a 1540x1150 picture stays.
    if (!shown.isNull() && shown.width() >= box.width() * kSharpEnough && shown.height() >= box.height() * kSharpEnough)
        return;
    const QImage ready = m_loader->cached(m_path, box);
    if (!ready.isNull()) {
        imageView->setImage(ready);
        return;
    }
    m_loader->request(m_path, box, true);
}

void ImageScrollView::pictureArrived(const QString &path)
{
    // Pictures that arrive for an earlier path, or for a page with no picture, are ignored.
    if (path != m_path || m_imageSize.isEmpty())
        return;
    const QImage shown = imageView->image();
    const QImage ready = m_loader->cached(path, QSize(1, 1));
    // Only a picture wider than the one shown replaces it, so a late arrival never lowers the
    // sharpness.
    if (!ready.isNull() && (shown.isNull() || ready.width() > shown.width()))
        imageView->setImage(ready);
}

void ImageScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize only re-places the picture at the current zoom and offset.
    layoutSubviews();
}
