/*
 * Turns a QScrollArea into a view you pan by dragging, with optional paging and zoom. The offset
 * lives in the two scroll bars' values, so every move goes through them and scrollContentsBy
 * reports it as didScroll. A drag sets the offset directly. On release the view either snaps to
 * the nearest page with an animated move or reports didEndDecelerating at once. Ctrl plus wheel
 * rescales the zoom view from the base size recorded by setZoomView, and resizes the content to
 * match.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/ViewAnimation.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace platform {

namespace {
constexpr double kZoomStepPerWheelNotch = 1.25;
constexpr int kWheelNotch = 120;
constexpr double kSnapSeconds = 0.3;
} // namespace

ScrollView::ScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(new QWidget(this));
    widget()->setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize ScrollView::contentSize() const
{
    return widget()->size();
}

void ScrollView::setContentSize(const QSize &size)
{
    widget()->resize(size);
}

QPoint ScrollView::contentOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint ScrollView::targetContentOffset() const
{
    // m_slide is a QPointer, so once the self-deleting animation ends it reads as null and the
    // live offset is returned instead.
    return m_slide ? m_slide->endValue().toPoint() : contentOffset();
}

void ScrollView::setContentOffset(const QPoint &offset, bool animated)
{
    // One move at a time: two running at once pull the offset both ways.
    if (m_slide)
        m_slide->stop();
    if (!animated) {
        horizontalScrollBar()->setValue(offset.x());
        verticalScrollBar()->setValue(offset.y());
        return;
    }
    auto *anim = new QVariantAnimation(this);
    m_slide = anim;
    anim->setDuration(ViewAnimation::milliseconds(kSnapSeconds));
    anim->setStartValue(contentOffset());
    anim->setEndValue(offset);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        horizontalScrollBar()->setValue(v.toPoint().x());
        verticalScrollBar()->setValue(v.toPoint().y());
    });
    // finished is emitted only when the animation reaches its end; a move stopped by a newer one
    // reports nothing.
    connect(anim, &QVariantAnimation::finished, this, &ScrollView::didEndDecelerating);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

int ScrollView::currentPage() const
{
    const int pageWidth = std::max(1, viewport()->width());
    // Rounds to the nearest page: with a 320-wide viewport, an offset of 159 gives page 0 and an
    // offset of 160 gives page 1.
    return (contentOffset().x() + pageWidth / 2) / pageWidth;
}

void ScrollView::setZoomView(QWidget *view)
{
    m_zoomView = view;
    m_zoomBase = view ? view->size() : QSize();
    m_zoomScale = 1;
}

void ScrollView::setZoomScale(float scale)
{
    // The upper bound is raised to at least the minimum so std::clamp keeps its lo <= hi rule even
    // when the maximum is set below the minimum.
    scale = std::clamp(scale, m_minimumZoom, std::max(m_minimumZoom, m_maximumZoom));
    m_zoomScale = scale;
    if (m_zoomView) {
        // Scaling always starts from the base size, not the current one, so repeated zooms don't
        // compound rounding: a 200x100 base at 1.5 gives 300x150.
        const QSize s(int(std::lround(m_zoomBase.width() * scale)), int(std::lround(m_zoomBase.height() * scale)));
        m_zoomView->setGeometry(QRect(QPoint(0, 0), s));
        setContentSize(s);
    }
    emit didZoom(scale);
}

void ScrollView::snapToPage()
{
    if (!m_paging)
        return;
    const int pageWidth = std::max(1, viewport()->width());
    const int pageHeight = std::max(1, viewport()->height());
    const QPoint o = contentOffset();
    // Each axis rounds to the nearest multiple of the page size: an x offset of 500 with 320-wide
    // pages gives 1.5625, which rounds to 2, so the target x is 640.
    const QPoint target(int(std::lround(double(o.x()) / pageWidth)) * pageWidth,
                        int(std::lround(double(o.y()) / pageHeight)) * pageHeight);
    setContentOffset(target, true);
}

bool ScrollView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Every press on the viewport is consumed here. The drag is measured from the press point
        // and from the offset at that moment.
        m_dragging = true;
        m_dragStart = e->position().toPoint();
        m_offsetAtDragStart = contentOffset();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Moving the pointer 30 pixels right lowers the offset by 30, so the content follows
            // the pointer. The scroll bars clamp the value to their range, and any running slide
            // is stopped first.
            setContentOffset(m_offsetAtDragStart - (e->position().toPoint() - m_dragStart));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            if (m_paging)
                snapToPage();
            else
                emit didEndDecelerating();
            return true;
        }
        break;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        if (e->modifiers() & Qt::ControlModifier && m_zoomView) {
            // angleDelta counts eighths of a degree, 120 per notch. One notch up multiplies the
            // scale by 1.25, one notch down divides it by 1.25, and setZoomScale clamps the
            // result.
            const double notches = e->angleDelta().y() / double(kWheelNotch);
            setZoomScale(float(m_zoomScale * std::pow(kZoomStepPerWheelNotch, notches)));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    emit didResize(viewport()->size());
}

void ScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    emit didScroll();
}

} // namespace platform
