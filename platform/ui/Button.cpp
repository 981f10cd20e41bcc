/*
 * Draws a button by hand from its current size on each paint: a background colour, then a
 * stretched background picture or a white rounded frame, a round badge for the disclosure, info
 * and add types, then the picture and title laid out together, and last a shade when pressed or
 * selected and a ring when focused. The setters only store a value and schedule a repaint, so
 * nothing is laid out ahead of time. Return and Enter click the button as Space does.
 */
#include "platform/ui/Button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
constexpr int kCornerRadius = 8;
constexpr int kImageGap = 4;
constexpr int kBadgeSize = 22;
const QColor kRoundedFill(255, 255, 255);
const QColor kRoundedBorder(160, 165, 175);
const QColor kTintColor(50, 79, 133);
const QColor kPressedShade(0, 0, 0, 50);
const QColor kDisclosureBlue(36, 112, 216);
const QColor kFocusRing(255, 196, 0);
constexpr double kFocusRingWidth = 2;
} // namespace

Button::Button(int type, QWidget *parent) : QAbstractButton(parent), m_type(type)
{
    // Custom buttons start with white text and every other type with the tint colour;
    // setTitleColor overrides either.
    m_titleColor = type == Custom ? QColor(Qt::white) : kTintColor;
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, not by a click: a clicked button keeps no focus for Space to press again.
    setFocusPolicy(Qt::TabFocus);
    // Badge types start as a 22-point square; paintEvent fits the circle to the shorter side less
    // 2, so a later resize keeps it round.
    if (type == DetailDisclosure || type == InfoLight || type == InfoDark || type == ContactAdd)
        resize(kBadgeSize, kBadgeSize);
}

void Button::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void Button::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void Button::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    update();
}

void Button::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void Button::setImageAboveTitle(bool above)
{
    m_imageAbove = above;
    update();
}

void Button::setImageNaturalSize(bool natural)
{
    m_naturalImage = natural;
    update();
}

void Button::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize Button::sizeHint() const
{
    const QFontMetrics fm(font());
    // A title 60 wide and 16 tall gives 76 by 24: one corner radius of room on each side and half
    // a radius above and below; a picture only enlarges this where it is bigger.
    QSize s(fm.horizontalAdvance(text()) + 2 * kCornerRadius, fm.height() + kCornerRadius);
    if (!m_image.isNull())
        s = s.expandedTo(m_image.size());
    return s;
}

void Button::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click at once; other keys go to the base class, which presses on Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel antialiased outline on whole pixels, so its edges are
    // not cut off by the widget's bounds.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_backgroundColor.alpha() > 0)
        p.fillRect(rect(), m_backgroundColor);
    // A background picture takes the place of the rounded frame; the colour fill above lies under
    // either.
    if (!m_backgroundImage.isNull()) {
        p.drawImage(rect(), m_backgroundImage);
    } else if (m_type == RoundedRect) {
        QPainterPath path;
        path.addRoundedRect(r, kCornerRadius, kCornerRadius);
        p.fillPath(path, kRoundedFill);
        p.setPen(kRoundedBorder);
        p.drawPath(path);
    }

    if (m_type == DetailDisclosure || m_type == InfoLight || m_type == InfoDark || m_type == ContactAdd) {
        // For a 22 by 22 button: side 20, badge at (1, 1), and the glyph arm a is 4.
        const int side = std::min(width(), height()) - 2;
        const QRectF badge((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(m_type == InfoLight ? QColor(Qt::white) : m_type == InfoDark ? QColor(Qt::darkGray) : kDisclosureBlue);
        p.drawEllipse(badge);
        p.setPen(QPen(m_type == InfoLight ? QColor(Qt::darkGray) : QColor(Qt::white), 2));
        const QPointF c = badge.center();
        const double a = side / 5.0;
        if (m_type == DetailDisclosure) {
            // A chevron pointing right, from upper left through the centre's right to lower left.
            p.drawPolyline(QPolygonF({c + QPointF(-a / 2, -a), c + QPointF(a / 2, 0), c + QPointF(-a / 2, a)}));
        } else if (m_type == ContactAdd) {
            p.drawLine(c + QPointF(-a, 0), c + QPointF(a, 0));
            p.drawLine(c + QPointF(0, -a), c + QPointF(0, a));
        } else {
            // The info glyph: a stroke from just above the centre downward, with a dot above it.
            p.drawLine(c + QPointF(0, -a / 3), c + QPointF(0, a));
            p.drawPoint(c + QPointF(0, -a));
        }
    }

    QRect textRect = rect();
    if (!m_image.isNull()) {
        QRect imageRect;
        // A picture with no title and no natural size is stretched over the whole frame, aspect
        // ignored.
        if (text().isEmpty() && !m_naturalImage) {
            imageRect = rect();
        } else if (m_imageAbove && !text().isEmpty()) {
            const int textHeight = QFontMetrics(font()).height();
            // The picture shrinks to fit the space left above one text line but is never enlarged:
            // a 100 by 50 picture in a 60 by 40 button with 16-point text gets 48 by 24, at top
            // (40 - 24 - 16) / 2 = 0.
            QSize s = m_image.size().scaled(QSize(width(), height() - textHeight).boundedTo(m_image.size()),
                                            Qt::KeepAspectRatio);
            const int top = (height() - s.height() - textHeight) / 2;
            imageRect = QRect(QPoint((width() - s.width()) / 2, top), s);
            textRect = QRect(0, imageRect.bottom() + 1, width(), textHeight);
        } else {
            // Picture and title are centred together as one group; a natural-size picture with no
            // title also lands here, centred at its own size or smaller.
            QSize s = m_image.size().scaled(size().boundedTo(m_image.size()), Qt::KeepAspectRatio);
            const int textWidth = text().isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text()) + kImageGap;
            const int left = (width() - s.width() - textWidth) / 2;
            imageRect = QRect(QPoint(left, (height() - s.height()) / 2), s);
            textRect.setLeft(imageRect.right() + kImageGap);
            textRect.setWidth(textWidth);
        }
        p.drawImage(imageRect, m_image);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? m_titleColor : QColor(Qt::gray));
        p.setFont(font());
        // A title too wide for its rect loses its middle, not its end.
        p.drawText(textRect, Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideMiddle, textRect.width()));
    }
    // The shade is drawn after the title and picture, so the whole face darkens while pressed or
    // selected.
    if (isDown() || m_selected) {
        QPainterPath path;
        path.addRoundedRect(r, kCornerRadius, kCornerRadius);
        p.fillPath(path, kPressedShade);
    }
    // The ring is inset one more point so the 2-wide pen stays inside the frame.
    if (hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(r.adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
        p.setPen(QPen(kFocusRing, kFocusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

} // namespace platform
