#pragma once

#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class PictureLoader;
#include <QVariantAnimation>
namespace platform {
class ImageView;
}

// One page of the image viewer: a picture zoomed between "fit" (all of it in view) and one
// picture pixel per screen pixel, centred while smaller than the page and panned while larger.
// The picture comes from the loader decoded at the size the zoom shows; zooming in asks for a
// larger one, shown when it arrives. Touches pass through to the paging view, which pans a
// zoomed page through panBy.
class ImageScrollView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kZoomSeconds = 0.3;
    static constexpr float kScaleEpsilon = 1.1920929e-7f;

    ImageScrollView(PictureLoader *loader, QWidget *parent = nullptr);

    // The zoom at which a picture of the size fits the bounds, never above one picture pixel
    // per screen pixel; and the pixels a picture needs at a zoom.
    static float fitScale(const QSize &image, const QSize &bounds, qreal devicePixelRatio);
    static QSize pictureBox(const QSize &image, float zoom, qreal devicePixelRatio);

    platform::ImageView *imageView = nullptr;
    unsigned index = 0;

    // Shows the image file at the path at fit; a file that is no picture leaves the page empty.
    void displayTiledImagePath(const QString &path);
    QString imagePath() const { return m_path; }
    QSize imageSize() const { return m_imageSize; }
    void setMaxMinZoomScalesForCurrentBounds();
    // The image point at the middle of the page, and the zoom to bring back (0: fit).
    QPointF pointToCenterAfterRotation() const;
    float scaleToRestoreAfterRotation() const;
    void restoreCenterPoint(const QPointF &point, float scale);
    QPointF minimumContentOffset() const { return QPointF(0, 0); }
    QPointF maximumContentOffset() const;
    // Places the picture: centred on an axis where it is smaller than the page.
    void layoutSubviews();

    float zoomScale() const { return m_zoomScale; }
    float minimumZoomScale() const { return m_minimumZoom; }
    float maximumZoomScale() const { return m_maximumZoom; }
    bool isZoomedToMinimum() const { return m_zoomScale <= m_minimumZoom + kScaleEpsilon; }
    // Zooms keeping the image point under anchor (page coordinates; the middle when null).
    void setZoomScale(float scale, bool animated = false, QPointF anchor = QPointF(-1, -1));
    bool isZooming() const { return m_animation != nullptr; }
    QSizeF contentSize() const { return QSizeF(m_imageSize) * m_zoomScale; }
    QPointF contentOffset() const { return m_offset; }
    void setContentOffset(const QPointF &offset);
    // Pans a picture larger than the page; false when it has nowhere to go on either axis.
    bool panBy(const QPointF &delta);
    bool canPan() const;
    // Scale of the picture in memory against its full size (1 at full resolution).
    double pictureResolution() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void askForResolution();
    void pictureArrived(const QString &path);
    void applyZoom(float scale, QPointF anchor);

    PictureLoader *m_loader;
    QString m_path;
    QSize m_imageSize;
    float m_zoomScale = 1;
    float m_minimumZoom = 1;
    float m_maximumZoom = 1;
    QPointF m_offset;
    QPointer<QVariantAnimation> m_animation;
};
