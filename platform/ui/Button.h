#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

namespace platform {

// A button: a title, a picture beside it and a background picture stretched over the frame.
// Taps report pressed (touch down), clicked (touch up inside) and released.
class Button : public QAbstractButton
{
    Q_OBJECT
public:
    enum Type { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

    explicit Button(int type = Custom, QWidget *parent = nullptr);

    int buttonType() const { return m_type; }
    QString title() const { return text(); }
    void setTitle(const QString &title) { setText(title); }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // When set, the picture keeps its own size, centred; otherwise it fills the frame when
    // there is no title.
    void setImageNaturalSize(bool natural);
    // The picture above the title instead of beside it (a tab bar's buttons).
    void setImageAboveTitle(bool above);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter presses a button reached with Tab, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_type;
    QColor m_titleColor;
    QColor m_backgroundColor = Qt::transparent;
    QImage m_image;
    QImage m_backgroundImage;
    bool m_naturalImage = false;
    bool m_imageAbove = false;
    bool m_selected = false;
};

} // namespace platform
