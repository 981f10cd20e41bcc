/*
 * Lays out, paints and reports taps for one table row. The constructor makes the text label, the
 * detail label and the image view, with fonts and colours chosen by the cell's style.
 * layoutSubviews places them in the part left of the accessory column. The accessory setters
 * decide whether the detail button shows, then lay out again. paintEvent fills the row, or a
 * rounded group shape in a grouped table, using the selection and press state, then draws the
 * borders and the chevron or check mark. A left-button press that is released inside the cell
 * emits tapped.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
constexpr int kMargin = 10;
// Width kept free on the right whenever an accessory type or view is set. contentRect takes it
// away, and layout and painting centre the accessory in it.
constexpr int kAccessoryWidth = 30;
constexpr int kDetailButtonSize = 29;
constexpr int kCornerRadius = 9;
constexpr int kTextFontSize = 17;
constexpr int kDetailFontSize = 14;
const QColor kSelectedBlue(4, 111, 231);
const QColor kSelectedGray(200, 200, 200);
const QColor kSeparator(204, 204, 204);
const QColor kGroupBorder(171, 171, 171);
const QColor kChevron(128, 128, 128);
const QColor kCheckmark(50, 79, 133);
const QColor kDetailText(56, 84, 135);
const QColor kSubtitleText(128, 128, 128);
} // namespace

TableViewCell::TableViewCell(int style, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_textLabel(new Label(this)),
      m_detailLabel(new Label(this)), m_imageView(new ImageView(QImage(), this))
{
    QFont f = m_textLabel->font();
    f.setBold(true);
    f.setPixelSize(kTextFontSize);
    m_textLabel->setFont(f);
    QFont d = m_detailLabel->font();
    d.setPixelSize(kDetailFontSize);
    m_detailLabel->setFont(d);
    // Subtitle notes are gray; Value1, Value2 and Default use the darker detail colour.
    m_detailLabel->setTextColor(style == Subtitle ? kSubtitleText : kDetailText);
    if (style == Value1)
        m_detailLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_imageView->setContentMode(ImageView::ScaleAspectFit);
}

TableView *TableViewCell::tableView() const
{
    // Checks every ancestor, so the table is found however deep the cell sits. Returns null while
    // no ancestor is a TableView.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *t = qobject_cast<TableView *>(p))
            return t;
    return nullptr;
}

void TableViewCell::setAccessoryType(int type)
{
    m_accessory = type;
    // The detail button is made only once. Later type changes just hide it, and its click comes
    // out as accessoryTapped.
    if (type == DetailDisclosureButton && !m_detailButton) {
        m_detailButton = new Button(Button::DetailDisclosure, this);
        m_detailButton->resize(kDetailButtonSize, kDetailButtonSize);
        connect(m_detailButton, &QAbstractButton::clicked, this, [this] { emit accessoryTapped(this); });
    }
    // A custom accessory view takes the column, so the button stays hidden while one is set.
    if (m_detailButton)
        m_detailButton->setVisible(type == DetailDisclosureButton && !m_accessoryView);
    layoutSubviews();
    update();
}

void TableViewCell::setAccessoryView(QWidget *view)
{
    // Passing the view that is already set keeps it. Any other earlier view is hidden and then
    // deleted later, not at once.
    if (m_accessoryView && m_accessoryView != view) {
        m_accessoryView->hide();
        m_accessoryView->deleteLater();
    }
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    // Runs again with the current type so the button's visibility and the layout take the new view
    // into account.
    setAccessoryType(m_accessory);
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated);
    m_selected = selected;
    // With SelectionNone the text stays black even while selected.
    const bool highlighted = selected && m_selectionStyle != SelectionNone;
    m_textLabel->setTextColor(highlighted ? QColor(Qt::white) : QColor(Qt::black));
    update();
}

void TableViewCell::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void TableViewCell::setGroupPosition(GroupPosition position, bool grouped)
{
    m_position = position;
    m_grouped = grouped;
    update();
}

QRect TableViewCell::contentRect() const
{
    QRect r = rect();
    // Example: a cell 320 wide with an accessory has right edge 319; content ends at 289.
    if (m_accessory != AccessoryNone || m_accessoryView)
        r.setRight(r.right() - kAccessoryWidth);
    return r;
}

void TableViewCell::layoutSubviews()
{
    const QRect content = contentRect();
    int left = kMargin;
    if (!m_imageView->image().isNull()) {
        // The picture is never taller than the row, and it keeps its aspect. A 44-high row with a
        // 64×32 image gives side 32 and w 64; a 100×100 image gives 44×44.
        const int side = std::min(height(), m_imageView->image().height());
        // An image of zero height would divide by zero, so it gets a square of the side instead.
        const int w = m_imageView->image().height() > 0 ? side * m_imageView->image().width() / m_imageView->image().height() : side;
        m_imageView->setGeometry(left, (height() - side) / 2, w, side);
        left += w + kMargin;
    } else {
        m_imageView->setGeometry(0, 0, 0, 0);
    }
    const int right = content.right() - kMargin;
    const int width = std::max(0, right - left);
    const bool hasDetail = !m_detailLabel->text().isEmpty();
    switch (m_style) {
    case Subtitle:
        if (hasDetail) {
            // Text takes the upper half and the note the lower half. The two overlap by a few
            // pixels.
            m_textLabel->setGeometry(left, 2, width, height() / 2 + 2);
            m_detailLabel->setGeometry(left, height() / 2, width, height() / 2 - 2);
        } else {
            m_textLabel->setGeometry(left, 0, width, height());
            m_detailLabel->setGeometry(0, 0, 0, 0);
        }
        break;
    case Value1:
    case Value2:
        // The width is split evenly, and the note gets any odd pixel: width 201 gives the text 100
        // and the note 101.
        m_textLabel->setGeometry(left, 0, width / 2, height());
        m_detailLabel->setGeometry(left + width / 2, 0, width - width / 2, height());
        break;
    default:
        m_textLabel->setGeometry(left, 0, width, height());
        m_detailLabel->setGeometry(0, 0, 0, 0);
        break;
    }
    // The column starts one pixel right of the content. It collapses to zero width when the labels
    // have no room left.
    const QRect accessory(content.right() + 1, 0, width > 0 ? kAccessoryWidth : 0, height());
    if (m_accessoryView)
        m_accessoryView->move(accessory.center().x() - m_accessoryView->width() / 2,
                              (height() - m_accessoryView->height()) / 2);
    if (m_detailButton)
        m_detailButton->move(accessory.center().x() - m_detailButton->width() / 2,
                             (height() - m_detailButton->height()) / 2);
}

void TableViewCell::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on whole pixels instead of blurring it
    // across two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0, -0.5, 0);
    if (m_grouped) {
        // Only the outer ends of a group are rounded: Alone gets both ends, First the top, Last
        // the bottom. Middle gets radius 0, which makes square corners.
        const double top = (m_position == Alone || m_position == First) ? kCornerRadius : 0;
        const double bottom = (m_position == Alone || m_position == Last) ? kCornerRadius : 0;
        shape.moveTo(r.left(), r.top() + top);
        shape.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
        shape.lineTo(r.right() - top, r.top());
        shape.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
        shape.lineTo(r.right(), r.bottom() - bottom);
        shape.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
        shape.lineTo(r.left() + bottom, r.bottom());
        shape.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
        shape.closeSubpath();
    } else {
        shape.addRect(r);
    }
    QColor fill = m_background;
    // A press highlights the row as well, giving feedback before release.
    if ((m_selected || m_pressed) && m_selectionStyle != SelectionNone)
        fill = m_selectionStyle == SelectionGray ? kSelectedGray : kSelectedBlue;
    p.fillPath(shape, fill);
    if (m_grouped) {
        p.setPen(kGroupBorder);
        p.drawPath(shape);
        // Draws the inner rule between rows of a group. Last and Alone rows end with the outline
        // instead.
        if (m_position == First || m_position == Middle)
            p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    } else {
        p.setPen(kSeparator);
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

    // A custom accessory view draws itself, so no chevron or check mark is painted.
    if (m_accessoryView)
        return;
    const QRect content = contentRect();
    const QPointF c(content.right() + 1 + kAccessoryWidth / 2.0, height() / 2.0);
    // Only selection, not a press alone, turns the accessory white.
    const bool light = m_selected && m_selectionStyle != SelectionNone;
    if (m_accessory == DisclosureIndicator) {
        p.setPen(QPen(light ? QColor(Qt::white) : kChevron, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({c + QPointF(-3, -5), c + QPointF(2, 0), c + QPointF(-3, 5)}));
    } else if (m_accessory == Checkmark) {
        p.setPen(QPen(light ? QColor(Qt::white) : kCheckmark, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({c + QPointF(-7, 0), c + QPointF(-2, 6), c + QPointF(7, -7)}));
    }
}

void TableViewCell::mousePressEvent(QMouseEvent *event)
{
    // Only a left-button press can become a tap. Any other button clears a pending one.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Releasing outside the cell cancels the tap.
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit tapped(this);
}

} // namespace platform
