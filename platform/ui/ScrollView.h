#pragma once

#include <QPointer>
#include <QScrollArea>

class QVariantAnimation;

namespace platform {

// A scroll view over a content view of a given size. A drag pans it; with paging the drag ends
// on a whole page. A zoom view, when set, is scaled between the minimum and maximum zoom scale
// (Ctrl + wheel, or setZoomScale).
class ScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollView(QWidget *parent = nullptr);

    QWidget *contentView() const { return widget(); }
    QSize contentSize() const;
    void setContentSize(const QSize &size);
    QPoint contentOffset() const;
    // Where an animated move is heading (a new move replaces a running one), else the offset.
    QPoint targetContentOffset() const;
    void setContentOffset(const QPoint &offset, bool animated = false);
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    int currentPage() const;

    // The view scaled by zooming; it keeps its size at scale 1 as its base.
    void setZoomView(QWidget *view);
    QWidget *zoomView() const { return m_zoomView; }
    float zoomScale() const { return m_zoomScale; }
    void setZoomScale(float scale);
    float minimumZoomScale() const { return m_minimumZoom; }
    void setMinimumZoomScale(float scale) { m_minimumZoom = scale; }
    float maximumZoomScale() const { return m_maximumZoom; }
    void setMaximumZoomScale(float scale) { m_maximumZoom = scale; }

signals:
    void didScroll();
    void didEndDecelerating();
    void didZoom(float scale);
    // The visible size changed (rotation, resizing): paging views lay out their pages again.
    void didResize(QSize size);

protected:
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void snapToPage();

    bool m_paging = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_offsetAtDragStart;
    QPointer<QWidget> m_zoomView;
    QPointer<QVariantAnimation> m_slide; // the animated move in progress
    QSize m_zoomBase;
    float m_zoomScale = 1;
    float m_minimumZoom = 1;
    float m_maximumZoom = 1;
};

} // namespace platform
