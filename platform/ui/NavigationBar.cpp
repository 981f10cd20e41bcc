/*
 * Draws the navigation bar's gradient and lays out a left widget (an item's widget or a back
 * button it makes), a title label or title view in the middle, and a right widget. setItem
 * subscribes to the item's changed signal, so every change to the item runs rebuild. rebuild
 * releases the old side widgets, detaches the old title view, builds the new ones and calls
 * layoutItems, which resizeEvent also runs. Widgets the bar made itself are deleted on release,
 * while widgets an item supplies are only detached and left to the item.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace platform {

namespace {
constexpr int kSideMargin = 5;
constexpr int kTitleFontSize = 20;
constexpr int kBackButtonHeight = 30;
constexpr int kBackButtonPadding = 12;
const QColor kDefaultTop(176, 188, 205);
const QColor kDefaultBottom(109, 132, 162);
const QColor kBlackTop(60, 60, 60);
const QColor kBlackBottom(10, 10, 10);
const QColor kBackFill(255, 255, 255, 40);
// Dynamic property set true on widgets the bar made (the back button, items without a custom
// view); release deletes only those.
const char kOwnedByBar[] = "marlowOwnedByBar";
const char kNaturalSize[] = "marlowNaturalSize"; // a title view's own size
} // namespace

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent), m_titleLabel(new Label(this))
{
    m_titleLabel->setTextAlignment(Qt::AlignCenter);
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setLineBreakMode(Qt::ElideMiddle);
    QFont f = m_titleLabel->font();
    f.setBold(true);
    f.setPixelSize(kTitleFontSize);
    m_titleLabel->setFont(f);
    resize(width(), kHeight);
}

void NavigationBar::setBarStyle(int style)
{
    m_barStyle = style;
    update();
}

void NavigationBar::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void NavigationBar::setItem(NavigationItem *item, const QString &backTitle)
{
    // The old item's connection goes first, so an item no longer shown cannot rebuild this bar.
    if (m_itemConnection)
        disconnect(m_itemConnection);
    m_item = item;
    m_backTitle = backTitle;
    if (item)
        m_itemConnection = connect(item, &NavigationItem::changed, this, &NavigationBar::rebuild);
    rebuild();
}

QString NavigationBar::titleText() const
{
    return m_titleLabel->text();
}

void NavigationBar::release(QPointer<QWidget> &widget)
{
    if (!widget)
        return;
    widget->hide();
    // Bar-made widgets are deleted later, and a widget the item owns is only detached. Clearing
    // the pointer keeps layoutItems from placing it.
    if (widget->property(kOwnedByBar).toBool())
        widget->deleteLater();
    else if (widget->parent() == this)
        widget->setParent(nullptr); // the item owns it and may show it again
    widget = nullptr;
}

void NavigationBar::rebuild()
{
    release(m_leftWidget);
    release(m_rightWidget);
    // The title view belongs to the navigation item, so it is only detached here; the block below
    // parents it again if the item still has it.
    if (m_titleView && m_titleView->parent() == this)
        m_titleView->setParent(nullptr);
    m_titleView = nullptr;
    m_titleLabel->setText(QString());
    if (m_item) {
        auto mark = [](QWidget *w, BarButtonItem *item) {
            // The property is true only when the item has no custom view, so a custom view
            // survives release.
            w->setProperty(kOwnedByBar, !item->customView());
            // The bar draws plain text items with a border, as the phone's bars do.
            if (!item->customView() && item->style() == BarButtonItem::Plain)
                static_cast<Button *>(w)->setBackgroundColor(kBackFill);
            return w;
        };
        if (BarButtonItem *left = m_item->leftBarButtonItem()) {
            m_leftWidget = mark(left->makeWidget(this, m_barStyle), left);
        } else if (!m_backTitle.isEmpty() && !m_item->hidesBackButton()) {
            auto *back = new Button(Button::Custom, this);
            back->setTitle(m_backTitle);
            back->setBackgroundColor(kBackFill);
            QFont f = back->font();
            f.setBold(true);
            back->setFont(f);
            // Text width plus padding on each side: a title 40 pixels wide gives a 64 by 30
            // button.
            back->resize(QFontMetrics(f).horizontalAdvance(m_backTitle) + 2 * kBackButtonPadding, kBackButtonHeight);
            back->setProperty(kOwnedByBar, true);
            // A tap only reports backRequested; the bar's owner decides what going back does.
            connect(back, &QAbstractButton::clicked, this, &NavigationBar::backRequested);
            m_leftWidget = back;
        }
        if (BarButtonItem *right = m_item->rightBarButtonItem())
            m_rightWidget = mark(right->makeWidget(this, m_barStyle), right);
        if (QWidget *titleView = m_item->titleView()) {
            // The size its owner gave it, before the bar ever narrowed it for the side items.
            if (!titleView->property(kNaturalSize).isValid())
                titleView->setProperty(kNaturalSize, titleView->size());
            titleView->setParent(this);
            titleView->show();
            m_titleView = titleView;
        } else {
            m_titleLabel->setText(m_item->title());
        }
    }
    for (QWidget *w : {m_leftWidget.data(), m_rightWidget.data()})
        if (w)
            w->show();
    layoutItems();
    update();
}

void NavigationBar::layoutItems()
{
    int left = kSideMargin;
    int right = width() - kSideMargin;
    if (m_leftWidget) {
        m_leftWidget->move(kSideMargin, (height() - m_leftWidget->height()) / 2);
        left = m_leftWidget->geometry().right() + kSideMargin;
    }
    if (m_rightWidget) {
        m_rightWidget->move(width() - kSideMargin - m_rightWidget->width(), (height() - m_rightWidget->height()) / 2);
        right = m_rightWidget->x() - kSideMargin;
    }
    // The title stays centred on the bar while the side items leave room for it.
    const int half = std::max(0, std::min(width() / 2 - left, right - width() / 2));
    const QRect middle(width() / 2 - half, 0, 2 * half, height());
    m_titleLabel->setGeometry(middle);
    if (m_titleView) {
        // Centred on the bar when it fits there, else as far over as the side items allow: a
        // wider Done button must not squeeze the kind filter's labels.
        const QSize natural = m_titleView->property(kNaturalSize).toSize();
        const QSize s = natural.boundedTo(QSize(std::max(right - left, 0), height()));
        // The max keeps the high bound of std::clamp no lower than left. With the numbers above, a
        // view 200 wide is cut to 185 and x = clamp(68, 70, 70) = 70.
        const int x = std::clamp(width() / 2 - s.width() / 2, left, std::max(left, right - s.width()));
        m_titleView->setGeometry(QRect(QPoint(x, (height() - s.height()) / 2), s));
    }
}

void NavigationBar::resizeEvent(QResizeEvent *)
{
    layoutItems();
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    QColor top = m_barStyle == Default ? kDefaultTop : kBlackTop;
    QColor bottom = m_barStyle == Default ? kDefaultBottom : kBlackBottom;
    // A valid tint replaces the style's colours, with the top lightened to 140 percent.
    if (m_tint.isValid()) {
        top = m_tint.lighter(140);
        bottom = m_tint;
    }
    // Translucency is applied after the tint, so a tinted translucent bar is see-through as well.
    if (m_barStyle == BlackTranslucent) {
        top.setAlpha(180);
        bottom.setAlpha(180);
    }
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(rect(), g);
    p.setPen(bottom.darker(150));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace platform
