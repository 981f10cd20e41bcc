/*
 * Keeps a stack of screens as weak pointers and shows the top one in contentRect, between the bar
 * and the toolbar. Push, pop and setViewControllers update the stack, then call showTop. showTop
 * gives the bar the top screen's item with a back title taken from the screen below, rebinds the
 * toolbar to the top's items and lays everything out. Appearance callbacks bracket each change
 * only while this controller is shown. Screens that leave the stack reach releaseChild after their
 * end callbacks.
 */
#include "platform/ui/NavigationController.h"

#include "platform/Localizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewAnimation.h"

namespace platform {

NavigationController::NavigationController(ViewController *root, QWidget *parent)
    : ViewController(parent), m_bar(new NavigationBar(this)), m_toolbar(new Toolbar(this))
{
    m_toolbar->hide();
    // The bar's back button pops one screen; popViewControllerAnimated does nothing when only the
    // root is left.
    connect(m_bar, &NavigationBar::backRequested, this, [this] { popViewControllerAnimated(true); });
    if (root)
        pushViewController(root, false);
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> out;
    // Entries whose controller has been destroyed are skipped, so callers see only live screens.
    for (const auto &c : m_stack)
        if (c)
            out << c.data();
    return out;
}

ViewController *NavigationController::topViewController() const
{
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.last();
}

ViewController *NavigationController::visibleViewController() const
{
    ViewController *top = topViewController();
    // This controller's own modal wins, then the top screen's modal, then the top screen itself.
    if (modalViewController())
        return modalViewController();
    return top && top->modalViewController() ? top->modalViewController() : top;
}

QList<ViewController *> NavigationController::shownChildren() const
{
    ViewController *top = topViewController();
    return top ? QList<ViewController *>{top} : QList<ViewController *>{};
}

QRect NavigationController::contentRect() const
{
    QRect r = rect();
    if (!m_barHidden)
        r.setTop(NavigationBar::kHeight);
    if (!m_toolbarHidden)
        r.setBottom(height() - Toolbar::kHeight - 1);
    return r;
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // A null controller or one already on the stack is ignored, so no screen appears twice.
    if (!controller || viewControllers().contains(controller))
        return;
    ViewController *previous = topViewController();
    adoptChild(controller);
    controller->view();
    const bool shown = isShown();
    if (shown) {
        if (previous)
            previous->beginAppearance(false, animated);
        controller->beginAppearance(true, animated);
    }
    m_stack << controller;
    showTop();
    const QRect frame = contentRect();
    QRect start = frame;
    // An animated push over an existing screen starts one content width to the right and slides in
    // over kPushSeconds. Otherwise the duration is 0 and the frame is set at once.
    if (animated && previous)
        start.moveLeft(frame.width());
    controller->setGeometry(start);
    controller->show();
    controller->raise();
    // The bar and toolbar are raised after the new screen so a sliding screen passes beneath them.
    m_bar->raise();
    m_toolbar->raise();
    ViewAnimation::animateFrame(controller, frame, animated && previous ? kPushSeconds : 0);
    if (previous)
        previous->hide();
    if (shown) {
        if (previous)
            previous->endAppearance(false, animated);
        controller->endAppearance(true, animated);
    }
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    if (list.size() < 2)
        return nullptr;
    ViewController *top = list.last();
    // Pops by returning to the second-to-last screen; the caller receives the screen that was on
    // top.
    popToViewController(list[list.size() - 2], animated);
    return top;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    if (!list.isEmpty())
        popToViewController(list.first(), animated);
}

void NavigationController::popToViewController(ViewController *controller, bool animated)
{
    const auto list = viewControllers();
    const qsizetype index = list.indexOf(controller);
    // A controller not on the stack, or already on top, leaves everything unchanged.
    if (index < 0 || index == list.size() - 1)
        return;
    ViewController *top = list.last();
    const bool shown = isShown();
    if (shown) {
        top->beginAppearance(false, animated);
        controller->beginAppearance(true, animated);
    }
    // The stack is cut before showTop so the bar and toolbar follow the new top. The controllers
    // above it are released only after their end callbacks.
    m_stack = m_stack.mid(0, index + 1);
    controller->setGeometry(contentRect());
    controller->show();
    top->hide();
    showTop();
    if (shown) {
        top->endAppearance(false, animated);
        controller->endAppearance(true, animated);
    }
    for (qsizetype i = index + 1; i < list.size(); ++i)
        releaseChild(list[i]);
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers, bool animated)
{
    const auto old = viewControllers();
    ViewController *oldTop = topViewController();
    const bool shown = isShown();
    // value() gives nullptr for an empty list, so the old top gets its disappearance whenever it
    // is not the new last controller.
    if (shown && oldTop && oldTop != controllers.value(controllers.size() - 1))
        oldTop->beginAppearance(false, animated);
    m_stack.clear();
    for (ViewController *c : controllers) {
        adoptChild(c);
        c->view();
        // Every new controller starts hidden; only the new top is shown below, with the content
        // frame.
        c->hide();
        m_stack << c;
    }
    ViewController *top = topViewController();
    if (top) {
        if (shown && top != oldTop)
            top->beginAppearance(true, animated);
        top->setGeometry(contentRect());
        top->show();
    }
    showTop();
    if (shown && oldTop && oldTop != top)
        oldTop->endAppearance(false, animated);
    if (shown && top && top != oldTop)
        top->endAppearance(true, animated);
    // Old controllers kept in the new list stay adopted; the rest are released.
    for (ViewController *c : old)
        if (!controllers.contains(c))
            releaseChild(c);
}

void NavigationController::showTop()
{
    const auto list = viewControllers();
    ViewController *top = topViewController();
    QString back;
    if (list.size() > 1) {
        NavigationItem *below = list[list.size() - 2]->navigationItem();
        // Back title: the screen below's backButtonTitle, else its title, else the localized
        // "Back".
        back = below->backButtonTitle().isEmpty() ? below->title() : below->backButtonTitle();
        if (back.isEmpty())
            back = localizedString(QStringLiteral("Back"));
    }
    m_bar->setItem(top ? top->navigationItem() : nullptr, back);
    // Without this, a screen no longer on top could still replace the toolbar's items.
    if (m_toolbarConnection)
        disconnect(m_toolbarConnection);
    if (top) {
        m_toolbar->setItems(top->toolbarItems());
        m_toolbarConnection = connect(top, &ViewController::toolbarItemsChanged, this,
                                      [this, top] { m_toolbar->setItems(top->toolbarItems()); });
    } else {
        m_toolbar->setItems({});
    }
    layoutChildren();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // The change is immediate; the animated flag has no effect here.
    Q_UNUSED(animated);
    m_barHidden = hidden;
    layoutChildren();
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated);
    m_toolbarHidden = hidden;
    layoutChildren();
}

void NavigationController::layoutChildren()
{
    m_bar->setGeometry(0, 0, width(), NavigationBar::kHeight);
    m_bar->setVisible(!m_barHidden);
    m_toolbar->setGeometry(0, height() - Toolbar::kHeight, width(), Toolbar::kHeight);
    m_toolbar->setVisible(!m_toolbarHidden);
    if (ViewController *top = topViewController())
        top->setGeometry(contentRect());
    m_bar->raise();
    m_toolbar->raise();
}

void NavigationController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // The top's running frame animation is finished before layoutChildren sets the frame for the
    // new size.
    if (ViewController *top = topViewController())
        ViewAnimation::finish(top);
    layoutChildren();
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    ViewController *top = topViewController();
    // The top screen decides rotation; with an empty stack the base rule applies.
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace platform
