/*
 * Turns a bar's items into widgets and lays them out. setItems records the items and listens for
 * their changes or deletion. rebuild makes one widget per item, with an empty entry for spaces and
 * deleted items. layoutItems first lets fitItems shrink the widgets in proportion when together
 * they are wider than the bar, then places them left to right. Each widget's width before
 * shrinking is kept as a widget property, so repeated fits start from it instead of compounding.
 */
#include "platform/ui/Toolbar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace platform {

namespace {
constexpr int kSideMargin = 6;
constexpr int kItemGap = 6;
// However crowded the bar, no shrunk item goes below 28 pixels.
constexpr int kNarrowestItem = 28;
const char kNaturalWidth[] = "marlowNaturalWidth"; // an item's width before the bar narrowed it
const QColor kDefaultTop(176, 188, 205);
const QColor kDefaultBottom(109, 132, 162);
const QColor kBlackTop(60, 60, 60);
const QColor kBlackBottom(10, 10, 10);
} // namespace

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    // Keeps the current width and gives the bar its 44-pixel height.
    resize(width(), kHeight);
}

QList<BarButtonItem *> Toolbar::items() const
{
    return BarButtonItem::live(m_items);
}

void Toolbar::setItems(const QList<BarButtonItem *> &items, bool animated)
{
    Q_UNUSED(animated);
    // The old items are disconnected first, so a replaced item's later changes no longer rebuild
    // this bar.
    for (const auto &item : m_items)
        if (item)
            item->disconnect(this);
    m_items.clear();
    for (BarButtonItem *item : items) {
        m_items << item;
        connect(item, &BarButtonItem::changed, this, &Toolbar::rebuild);
        // Queued, so rebuild runs once the item is fully gone and its entry in m_items already
        // reads null.
        connect(item, &QObject::destroyed, this, &Toolbar::rebuild, Qt::QueuedConnection);
    }
    rebuild();
}

void Toolbar::setBarStyle(int style)
{
    m_barStyle = style;
    // Repaints only. Item widgets keep the style they were made with until the next rebuild.
    update();
}

QWidget *Toolbar::widgetForItem(const BarButtonItem *item) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return m_widgets.value(i);
    return nullptr;
}

void Toolbar::rebuild()
{
    // Tears down the previous widgets. A widget that is some item's custom view is only
    // unparented, so the item can hand it back on the next makeWidget. Any other widget this bar
    // made is deleted later.
    for (auto &w : m_widgets) {
        if (!w)
            continue;
        w->hide();
        // Widgets that were reparented elsewhere are left alone.
        if (w->parent() == this) {
            bool custom = false;
            for (const auto &item : m_items)
                custom = custom || (item && item->customView() == w);
            if (custom)
                w->setParent(nullptr);
            else
                w->deleteLater();
        }
    }
    m_widgets.clear();
    for (const auto &item : m_items) {
        if (!item || item->isSpace()) {
            // A null placeholder keeps m_widgets index-aligned with m_items.
            m_widgets << QPointer<QWidget>();
            continue;
        }
        // The bar style is passed in, so each widget is built in the style current at rebuild
        // time.
        QWidget *w = item->makeWidget(this, m_barStyle);
        if (!w->property(kNaturalWidth).isValid()) // a custom view kept across rebuilds keeps its own
            w->setProperty(kNaturalWidth, w->width());
        w->show();
        m_widgets << w;
    }
    layoutItems();
}

void Toolbar::layoutItems()
{
    fitItems();
    // This is the width that does not flex: both side margins, each fixed space's width, and each
    // widget plus the gap after it.
    int fixed = 2 * kSideMargin;
    int flexible = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const BarButtonItem *item = m_items[i];
        if (!item)
            continue;
        if (item->systemItem() == BarButtonItem::FlexibleSpace)
            ++flexible;
        else if (item->systemItem() == BarButtonItem::FixedSpace)
            fixed += item->width();
        else if (m_widgets[i])
            fixed += m_widgets[i]->width() + kItemGap;
    }
    // Example: on a 320-wide bar with 200 fixed and two flexible spaces, each space gets (320 -
    // 200) / 2 = 60. An overfull bar gives flexible spaces 0, never a negative share.
    const int share = flexible > 0 ? std::max(0, width() - fixed) / flexible : 0;
    int x = kSideMargin;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const BarButtonItem *item = m_items[i];
        if (!item)
            continue;
        if (item->systemItem() == BarButtonItem::FlexibleSpace) {
            x += share;
        } else if (item->systemItem() == BarButtonItem::FixedSpace) {
            x += item->width();
        } else if (QWidget *w = m_widgets[i]) {
            // Each widget is centred vertically in the bar.
            w->move(x, (height() - w->height()) / 2);
            x += w->width() + kItemGap;
        }
    }
}

void Toolbar::fitItems()
{
    // Items wider together than the bar share its width in proportion (a button's title then
    // shortens in the middle) rather than running off its end.
    int spaces = 2 * kSideMargin;
    // natural sums each widget's unshrunk width plus its gap. Margins and fixed spaces go into
    // spaces, which never shrink, and flexible spaces count for nothing here.
    int natural = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!m_items[i])
            continue;
        if (m_items[i]->systemItem() == BarButtonItem::FixedSpace)
            spaces += m_items[i]->width();
        else if (QWidget *w = m_widgets.value(i))
            natural += w->property(kNaturalWidth).toInt() + kItemGap;
    }
    const int room = width() - spaces;
    // Example: with room 300 and natural 400, the scale is 0.75, so a 100-wide button becomes
    // int(106 * 0.75) - 6 = 73. A negative room scales to 0, leaving every item at the minimum.
    const double scale = natural > room && natural > 0 ? double(std::max(room, 0)) / natural : 1.0;
    for (const QPointer<QWidget> &w : std::as_const(m_widgets)) {
        if (!w || !w->property(kNaturalWidth).isValid())
            continue;
        const int full = w->property(kNaturalWidth).toInt();
        // Each fit starts from the stored natural width, so widgets return to full width once the
        // items fit again.
        w->resize(scale < 1.0 ? std::max(kNarrowestItem, int((full + kItemGap) * scale) - kItemGap) : full, w->height());
    }
}

void Toolbar::resizeEvent(QResizeEvent *)
{
    // A new width changes both the fit and the flexible shares, so both are redone.
    layoutItems();
}

void Toolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    // Any style other than 0 paints the dark gradient.
    g.setColorAt(0, m_barStyle == 0 ? kDefaultTop : kBlackTop);
    g.setColorAt(1, m_barStyle == 0 ? kDefaultBottom : kBlackBottom);
    p.fillRect(rect(), g);
}

} // namespace platform
