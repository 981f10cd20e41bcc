/*
 * Paints a picture into its frame as the content mode says, clipped to the frame. Touches pass
 * through by default; once interaction is enabled, a release inside the frame emits tapped.
 */
#include "platform/ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

ImageView::ImageView(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
{
    // Touches pass through until setUserInteractionEnabled(true); a picture given here sets the
    // starting size.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!image.isNull())
        resize(image.size());
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(int mode)
{
    m_mode = mode;
    update();
}

void ImageView::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release still inside the frame counts, so dragging off cancels the tap.
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect target = rect();
    switch (m_mode) {
    case ScaleAspectFit:
    case ScaleAspectFill: {
        // A 200 by 100 picture in a 100 by 100 frame: fit gives 100 by 50 at y 25; fill gives 200
        // by 100 at x -50, with the overflow clipped.
        const QSize s = m_image.size().scaled(size(), m_mode == ScaleAspectFit ? Qt::KeepAspectRatio
                                                                                : Qt::KeepAspectRatioByExpanding);
        target = QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        break;
    }
    case Center:
        target = QRect(QPoint((width() - m_image.width()) / 2, (height() - m_image.height()) / 2), m_image.size());
        break;
    case TopLeft:
        target = QRect(QPoint(0, 0), m_image.size());
        break;
    // ScaleToFill and any other mode stretch the picture over the whole frame.
    default:
        break;
    }
    p.setClipRect(rect());
    p.drawImage(target, m_image);
}

} // namespace platform
