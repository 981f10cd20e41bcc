#include "platform/ui/Toolbar.h"

#include <QLinearGradient>
#include <QPainter>

namespace platform {

namespace {
constexpr int kSideMargin = 6;
constexpr int kItemGap = 6;
const QColor kDefaultTop(176, 188, 205);
const QColor kDefaultBottom(109, 132, 162);
const QColor kBlackTop(60, 60, 60);
const QColor kBlackBottom(10, 10, 10);
} // namespace

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    resize(width(), kHeight);
}

QList<BarButtonItem *> Toolbar::items() const
{
    QList<BarButtonItem *> out;
    for (const auto &item : m_items)
        if (item)
            out << item.data();
    return out;
}

void Toolbar::setItems(const QList<BarButtonItem *> &items, bool animated)
{
    Q_UNUSED(animated);
    for (const auto &item : m_items)
        if (item)
            item->disconnect(this);
    m_items.clear();
    for (BarButtonItem *item : items) {
        m_items << item;
        connect(item, &BarButtonItem::changed, this, &Toolbar::rebuild);
        connect(item, &QObject::destroyed, this, &Toolbar::rebuild, Qt::QueuedConnection);
    }
    rebuild();
}

void Toolbar::setBarStyle(int style)
{
    m_barStyle = style;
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
    for (auto &w : m_widgets) {
        if (!w)
            continue;
        w->hide();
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
            m_widgets << QPointer<QWidget>();
            continue;
        }
        QWidget *w = item->makeWidget(this, m_barStyle);
        w->show();
        m_widgets << w;
    }
    layoutItems();
}

void Toolbar::layoutItems()
{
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
            w->move(x, (height() - w->height()) / 2);
            x += w->width() + kItemGap;
        }
    }
}

void Toolbar::resizeEvent(QResizeEvent *)
{
    layoutItems();
}

void Toolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, m_barStyle == 0 ? kDefaultTop : kBlackTop);
    g.setColorAt(1, m_barStyle == 0 ? kDefaultBottom : kBlackBottom);
    p.fillRect(rect(), g);
}

} // namespace platform
