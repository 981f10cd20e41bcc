/*
 * Holds the child screens in tab order and shows only the selected one above a fixed-height bar of
 * buttons, rebuilt from each screen's TabBarItem. Changing the selection hides the old screen and
 * shows the new one. While this controller is shown, the swap is wrapped in appearance calls. Taps
 * go through userSelected, which asks the delegate first and tells it afterwards; calling
 * setSelectedIndex directly skips the delegate. m_controllers holds QPointers, so screens deleted
 * elsewhere read as null.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Button.h"
#include "platform/ui/TabBarControllerDelegate.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
constexpr int kTabImageSize = 30;
constexpr int kTabTitlePixels = 10;
const QColor kTabBarColor(24, 24, 24);
const QColor kSelectedTab(64, 64, 64);
const QColor kTabTitle(200, 200, 200);
} // namespace

TabBarController::TabBarController(QWidget *parent) : ViewController(parent), m_tabBar(new View(this))
{
    m_tabBar->setBackgroundColor(kTabBarColor);
}

QList<ViewController *> TabBarController::viewControllers() const
{
    // Screens deleted since they were set are left out, so this list can be shorter than the
    // number of tabs.
    QList<ViewController *> out;
    for (const auto &c : m_controllers)
        if (c)
            out << c.data();
    return out;
}

ViewController *TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < m_controllers.size() ? m_controllers[m_selected].data() : nullptr;
}

QList<ViewController *> TabBarController::shownChildren() const
{
    ViewController *c = selectedViewController();
    return c ? QList<ViewController *>{c} : QList<ViewController *>{};
}

Button *TabBarController::tabButton(int index) const
{
    return m_buttons.value(index);
}

QWidget *TabBarController::tabBar() const
{
    return m_tabBar;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers, bool animated)
{
    ViewController *old = selectedViewController();
    // The outgoing screen's disappearance begins before the list changes and ends after it, but
    // only while this controller is shown.
    if (old && isShown())
        old->beginAppearance(false, animated);
    const auto previous = viewControllers();
    m_controllers.clear();
    m_selected = -1;
    for (ViewController *c : controllers) {
        adoptChild(c);
        // New screens start hidden; setSelectedIndex shows the one that is picked.
        c->hide();
        m_controllers << c;
        // UniqueConnection stops a screen that is set again from being connected twice, so each
        // change to its item rebuilds the tabs once.
        connect(c->tabBarItem(), &TabBarItem::changed, this, &TabBarController::rebuildTabs, Qt::UniqueConnection);
    }
    if (old && isShown())
        old->endAppearance(false, animated);
    // Screens present in both lists stay children; only the dropped ones are released.
    for (ViewController *c : previous)
        if (!controllers.contains(c))
            releaseChild(c);
    rebuildTabs();
    // m_selected was reset to -1, so selecting 0 is not skipped as a repeat even when the first
    // screen is unchanged.
    if (!controllers.isEmpty())
        setSelectedIndex(0);
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_controllers.size() || index == m_selected)
        return;
    ViewController *old = selectedViewController();
    ViewController *next = m_controllers[index];
    const bool shown = isShown();
    if (shown) {
        if (old)
            old->beginAppearance(false, false);
        next->beginAppearance(true, false);
    }
    m_selected = index;
    next->view();
    next->show();
    next->raise();
    if (old)
        old->hide();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setBackgroundColor(i == m_selected ? kSelectedTab : Qt::transparent);
    layoutChildren();
    if (shown) {
        if (old)
            old->endAppearance(false, false);
        next->endAppearance(true, false);
    }
}

void TabBarController::userSelected(int index)
{
    // value() returns null both for an index out of range and for a deleted screen, and either one
    // ends the tap.
    ViewController *c = m_controllers.value(index);
    if (!c || (m_delegate && !m_delegate->shouldSelectViewController(this, c)))
        return;
    setSelectedIndex(index);
    if (m_delegate)
        m_delegate->didSelectViewController(this, c);
}

void TabBarController::rebuildTabs()
{
    for (Button *b : m_buttons) {
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    for (int i = 0; i < m_controllers.size(); ++i) {
        ViewController *c = m_controllers[i];
        auto *b = new Button(Button::Custom, m_tabBar);
        // A deleted screen still gets an empty tab, so button indexes stay aligned with
        // m_controllers.
        b->setTitle(c ? c->tabBarItem()->title() : QString());
        QImage image = c ? c->tabBarItem()->image() : QImage();
        if (!image.isNull())
            image = image.scaled(kTabImageSize, kTabImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        b->setImage(image);
        b->setImageNaturalSize(true);
        b->setImageAboveTitle(true);
        QFont font = b->font();
        font.setPixelSize(kTabTitlePixels);
        b->setFont(font);
        b->setTitleColor(kTabTitle);
        b->setBackgroundColor(i == m_selected ? kSelectedTab : Qt::transparent);
        b->show();
        // The lambda captures the index by value; the buttons are rebuilt whenever the controller
        // list is replaced, which keeps those indexes current.
        connect(b, &QAbstractButton::clicked, this, [this, i] { userSelected(i); });
        m_buttons << b;
    }
    layoutChildren();
}

void TabBarController::layoutChildren()
{
    m_tabBar->setGeometry(0, height() - kTabBarHeight, width(), kTabBarHeight);
    m_tabBar->raise();
    const int count = int(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        // Integer edges share out the remainder: 320 pixels across 3 tabs gives edges 0, 106, 213
        // and 320, so the widths are 106, 107 and 107.
        const int left = width() * i / count;
        const int right = width() * (i + 1) / count;
        m_buttons[i]->setGeometry(left, 0, right - left, kTabBarHeight);
    }
    if (ViewController *c = selectedViewController())
        c->setGeometry(0, 0, width(), height() - kTabBarHeight);
}

void TabBarController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutChildren();
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    ViewController *c = selectedViewController();
    // Rotation follows the selected screen; with no screen selected, the base class decides.
    return c ? c->shouldAutorotateToInterfaceOrientation(orientation)
             : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace platform
