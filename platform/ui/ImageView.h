#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// Shows a picture over its frame. Touches pass through unless user interaction is enabled, in
// which case a tap reports tapped.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4, TopLeft = 7 };

    explicit ImageView(const QImage &image = QImage(), QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    int contentMode() const { return m_mode; }
    void setContentMode(int mode);
    void setUserInteractionEnabled(bool enabled);

    QSize sizeHint() const override { return m_image.size(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    int m_mode = ScaleToFill;
};

} // namespace platform
