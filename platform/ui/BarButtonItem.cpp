/*
 * Describes a bar button as a QObject holding a title, image, style, width, enabled state, and an
 * action or a custom view, and builds a widget for it on demand in makeWidget. Each setter emits
 * changed. System items get a localized title or a 22-pixel white image: four are drawn with lines
 * and the rest come from a font glyph. A click reaches the action through trigger, which runs it
 * only while the item is enabled.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/Localizer.h"
#include "platform/ui/Button.h"

#include <QPainter>

namespace platform {

namespace {
constexpr int kGlyphSize = 22;
constexpr int kBarButtonHeight = 30;
constexpr int kBarButtonPadding = 10;
constexpr int kMinimumButtonWidth = 34;
const QColor kBorderedFill(255, 255, 255, 40);
const QColor kDoneFill(41, 98, 210);

// Glyphs from DejaVu Sans, which the desktop always has, for the pictured system items.
QString systemGlyph(int item)
{
    // Items without a glyph here give an empty string, and systemItemImage then returns a null
    // image.
    switch (item) {
    case BarButtonItem::Add: return QStringLiteral("+");
    case BarButtonItem::Compose: return QStringLiteral("\u270E");
    case BarButtonItem::Reply: return QStringLiteral("\u21B6");
    case BarButtonItem::Action: return QStringLiteral("\u21EA");
    case BarButtonItem::Organize: return QStringLiteral("\u25A4");
    case BarButtonItem::Bookmarks: return QStringLiteral("\u2630");
    case BarButtonItem::Search: return QStringLiteral("\u2315");
    case BarButtonItem::Refresh: return QStringLiteral("\u21BB");
    case BarButtonItem::Stop: return QStringLiteral("\u2715");
    case BarButtonItem::Camera: return QStringLiteral("\u25C9");
    case BarButtonItem::Trash: return QStringLiteral("\u2672");
    case BarButtonItem::Play: return QStringLiteral("\u25B6");
    case BarButtonItem::Pause: return QStringLiteral("\u2016");
    case BarButtonItem::Rewind: return QStringLiteral("\u23EA");
    case BarButtonItem::FastForward: return QStringLiteral("\u23E9");
    default: return QString();
    }
}
} // namespace

BarButtonItem::BarButtonItem(QObject *parent) : QObject(parent) {}

// A custom view the item holds is hidden and deleted later by the event loop, even after
// makeWidget has given it to a bar.
BarButtonItem::~BarButtonItem()
{
    if (m_customView) {
        m_customView->hide();
        m_customView->deleteLater();
    }
}

// Each factory creates an item owned by parent, when one is given, and fills only its own fields;
// the rest stay as constructed.
BarButtonItem *BarButtonItem::withTitle(const QString &title, int style, Action_t action, QObject *parent)
{
    auto *item = new BarButtonItem(parent);
    item->m_title = title;
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

BarButtonItem *BarButtonItem::withImage(const QImage &image, int style, Action_t action, QObject *parent)
{
    auto *item = new BarButtonItem(parent);
    item->m_image = image;
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

BarButtonItem *BarButtonItem::withSystemItem(int systemItem, Action_t action, QObject *parent)
{
    auto *item = new BarButtonItem(parent);
    item->m_systemItem = systemItem;
    // Done is the one system item with DoneStyle; all others are Bordered. Both title and image
    // are filled, so an item may end up with one, the other, or neither.
    item->m_style = systemItem == Done ? DoneStyle : Bordered;
    item->m_title = systemItemTitle(systemItem);
    item->m_image = systemItemImage(systemItem);
    item->m_action = std::move(action);
    return item;
}

BarButtonItem *BarButtonItem::withCustomView(QWidget *view, QObject *parent)
{
    auto *item = new BarButtonItem(parent);
    item->setCustomView(view);
    return item;
}

void BarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void BarButtonItem::setImage(const QImage &image)
{
    m_image = image;
    emit changed();
}

void BarButtonItem::setStyle(int style)
{
    m_style = style;
    emit changed();
}

void BarButtonItem::setCustomView(QWidget *view)
{
    // Setting the same view again keeps it; a different view replaces the old one, which is hidden
    // and deleted later.
    if (m_customView && m_customView != view) {
        m_customView->hide();
        m_customView->deleteLater();
    }
    m_customView = view;
    emit changed();
}

void BarButtonItem::setWidth(int width)
{
    m_width = width;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    emit changed();
}

QString BarButtonItem::systemItemTitle(int item)
{
    switch (item) {
    case Done: return localizedString(QStringLiteral("Done"));
    case Cancel: return localizedString(QStringLiteral("Cancel"));
    case Edit: return localizedString(QStringLiteral("Edit"));
    case Save: return localizedString(QStringLiteral("Save"));
    default: return QString();
    }
}

// The image is 22 pixels square on a transparent background, and the drawing coordinates below are
// in that grid.
QImage BarButtonItem::systemItemImage(int item)
{
    const QString glyph = systemGlyph(item);
    if (glyph.isEmpty())
        return QImage();
    QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The four items every screen uses are drawn; the rest are glyphs.
    switch (item) {
    case Action:
        p.drawPolyline(QPolygonF({{7, 9}, {4, 9}, {4, 20}, {18, 20}, {18, 9}, {15, 9}}));
        p.drawLine(QPointF(11, 14), QPointF(11, 2));
        p.drawPolyline(QPolygonF({{7, 6}, {11, 2}, {15, 6}}));
        return image;
    case Compose:
        p.drawPolyline(QPolygonF({{12, 5}, {3, 5}, {3, 19}, {17, 19}, {17, 10}}));
        p.drawLine(QPointF(9, 13), QPointF(19, 3));
        return image;
    case Trash:
        p.drawLine(QPointF(3, 5), QPointF(19, 5));
        p.drawPolyline(QPolygonF({{8, 5}, {8, 2}, {14, 2}, {14, 5}}));
        p.drawPolyline(QPolygonF({{5, 5}, {6, 20}, {16, 20}, {17, 5}}));
        p.drawLine(QPointF(9, 9), QPointF(9, 16));
        p.drawLine(QPointF(13, 9), QPointF(13, 16));
        return image;
    case Camera:
        p.drawRoundedRect(QRectF(2, 6, 18, 13), 2, 2);
        p.drawRect(QRectF(7, 3, 8, 3));
        p.drawEllipse(QPointF(11, 12.5), 4, 4);
        return image;
    default:
        break;
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The glyph is 18 pixels, 4 less than the image, and is centred in it.
    f.setPixelSize(kGlyphSize - 4);
    f.setBold(item == Add);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, glyph);
    return image;
}

QWidget *BarButtonItem::makeWidget(QWidget *bar, int barStyle)
{
    Q_UNUSED(barStyle);
    if (m_customView) {
        // The custom view itself is reparented to the bar and returned, so each call moves the
        // same widget.
        m_customView->setParent(bar);
        m_customView->show();
        return m_customView;
    }
    // Otherwise a new button is made on each call; styles other than DoneStyle and Bordered leave
    // its background unset.
    auto *button = new Button(Button::Custom, bar);
    button->setTitle(m_title);
    button->setImage(m_image);
    button->setImageNaturalSize(true);
    button->setEnabled(m_enabled);
    if (m_style == DoneStyle)
        button->setBackgroundColor(kDoneFill);
    else if (m_style == Bordered)
        button->setBackgroundColor(kBorderedFill);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    int w = m_width;
    // With no fixed width the button fits its title or image plus 10 pixels on each side, and is
    // at least 34 wide. For example, a 40-pixel title gives 60, and an empty title with a 22-pixel
    // image gives max(20, 42, 34) = 42.
    if (w <= 0) {
        w = QFontMetrics(f).horizontalAdvance(m_title) + 2 * kBarButtonPadding;
        if (!m_image.isNull())
            w = std::max(w, m_image.width() + 2 * kBarButtonPadding);
        w = std::max(w, kMinimumButtonWidth);
    }
    button->resize(w, kBarButtonHeight);
    // The button can outlive the item; the QPointer makes a later click do nothing, and using the
    // button as the context ties the connection to the button's life.
    QPointer<BarButtonItem> self(this);
    QObject::connect(button, &QAbstractButton::clicked, button, [self] {
        if (self)
            self->trigger();
    });
    return button;
}

void BarButtonItem::trigger()
{
    // Disabled items and items without an action ignore triggers; the action receives the item
    // itself.
    if (m_enabled && m_action)
        m_action(this);
}

// Drops items that have been deleted and keeps the rest in their order.
QList<BarButtonItem *> BarButtonItem::live(const QList<QPointer<BarButtonItem>> &items)
{
    QList<BarButtonItem *> out;
    for (const auto &item : items)
        if (item)
            out << item.data();
    return out;
}

} // namespace platform
