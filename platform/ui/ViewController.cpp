/*
 * Implements a screen's life cycle. view() loads the view lazily. adoptChild and releaseChild move
 * child screens in and out while remembering who owned them. Appearance calls come in begin/end
 * pairs that each screen forwards to shownChildren, and m_appeared turns repeats into no-ops.
 * Presenting a screen reparents it to the window, sizes it by presentation style and makes it
 * follow the window's resizes. Dismissal reverses each step and then hands the screen back to its
 * owner or deletes it.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <QEvent>

namespace platform {

namespace {
constexpr double kPresentSeconds = 0.3;
constexpr QSize kFormSheetSize{540, 620};
constexpr int kPageSheetWidth = 768;
} // namespace

ViewController::ViewController(QWidget *parent)
    : QWidget(parent), m_navigationItem(new NavigationItem(this)), m_tabBarItem(new TabBarItem(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
}

// A presented screen is a child of the window, not of this widget, so it would outlive this screen
// unless it is released here. One still parented here is deleted with it anyway.
ViewController::~ViewController()
{
    // A screen still presented from this one goes with it.
    if (m_modal && m_modal->parentWidget() != this)
        releaseChild(m_modal);
}

QWidget *ViewController::view()
{
    // m_loading guards against re-entry. A loadView that calls view() gets whatever view is set so
    // far instead of recursing.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        // An override that sets no view still gets a transparent View, so m_view is never null
        // after this.
        if (!m_view)
            setView(new View(this));
        m_view->setGeometry(rect());
        // The view is lowered below the screen's other child widgets.
        m_view->lower();
        m_view->show();
        m_loading = false;
        // viewDidLoad runs after m_loading is cleared, so it can call view() and get the loaded
        // view.
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    auto *plain = new View(this);
    plain->setBackgroundColor(Qt::white);
    setView(plain);
}

void ViewController::setView(QWidget *view)
{
    m_view = view;
    // The view is reparented into this screen, so it is laid out and shown with it.
    if (view && view->parentWidget() != this)
        view->setParent(this);
}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    m_navigationItem->setTitle(title);
    // A tab item with a title of its own keeps it, while an empty one takes the screen title.
    if (m_tabBarItem->title().isEmpty() || m_tabBarItem->title() == m_title)
        m_tabBarItem->setTitle(title);
    emit titleChanged();
}

QList<BarButtonItem *> ViewController::toolbarItems() const
{
    return BarButtonItem::live(m_toolbarItems);
}

void ViewController::setToolbarItems(const QList<BarButtonItem *> &items, bool animated)
{
    Q_UNUSED(animated);
    // Old items missing from the new list are deleted later. Items passed again survive and are
    // re-added.
    for (const auto &old : m_toolbarItems)
        if (old && !items.contains(old.data()))
            old->deleteLater();
    m_toolbarItems.clear();
    for (BarButtonItem *item : items) {
        // The screen becomes each item's QObject parent, so the items are deleted with it.
        item->setParent(this);
        m_toolbarItems << item;
    }
    emit toolbarItemsChanged();
}

NavigationController *ViewController::navigationController() const
{
    // Walks up the parent chain, so a screen nested several containers deep still finds the
    // nearest navigation controller.
    for (ViewController *p = m_parentController; p; p = p->m_parentController)
        if (auto *nav = qobject_cast<NavigationController *>(p))
            return nav;
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (ViewController *p = m_parentController; p; p = p->m_parentController)
        if (auto *tabs = qobject_cast<TabBarController *>(p))
            return tabs;
    return nullptr;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // By default only portrait is allowed, so Window::rotateTo refuses any other orientation
    // unless a subclass overrides this.
    return orientation == Portrait;
}

void ViewController::beginAppearance(bool appearing, bool animated)
{
    // The view is loaded first, so viewWillAppear can rely on it.
    view();
    // m_appeared flips only in endAppearance. A begin that matches the current state does nothing,
    // so begin and end must be called in pairs.
    if (appearing == m_appeared)
        return;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    for (ViewController *child : shownChildren())
        child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool appearing, bool animated)
{
    if (appearing == m_appeared)
        return;
    // Set before the callbacks, so isShown already reports the new state inside viewDidAppear and
    // viewDidDisappear.
    m_appeared = appearing;
    if (appearing)
        viewDidAppear(animated);
    else
        viewDidDisappear(animated);
    for (ViewController *child : shownChildren())
        child->endAppearance(appearing, animated);
}

void ViewController::adoptChild(ViewController *child)
{
    // A child already parented here keeps its earlier owner record.
    if (child->parentWidget() != this) {
        child->m_hadOwner = child->parentWidget() != nullptr;
        child->m_owner = child->parentWidget();
        child->setParent(this);
    }
    child->m_parentController = this;
}

void ViewController::releaseChild(ViewController *child)
{
    if (!child)
        return;
    // Example: a screen created with parent P and later released goes back to P, hidden. One
    // created with no parent, or whose owner has since been deleted, is deleted later.
    child->hide();
    child->m_parentController = nullptr;
    child->m_presenting = nullptr;
    if (child->m_hadOwner && child->m_owner) {
        child->setParent(child->m_owner);
        child->hide();
    } else {
        child->deleteLater();
    }
}

// Sheets are smaller than the host only on tablets. A form sheet is 540x620, centred and cut to
// the host size, so a 1024x768 host gives (242, 74, 540, 620). A page sheet is at most 768 wide,
// full height and centred.
QRect ViewController::presentedFrame(const QSize &host) const
{
    if (Idiom::isTablet() && m_presentationStyle == FormSheet) {
        const QSize s = kFormSheetSize.boundedTo(host);
        return QRect(QPoint((host.width() - s.width()) / 2, (host.height() - s.height()) / 2), s);
    }
    if (Idiom::isTablet() && m_presentationStyle == PageSheet) {
        const int w = std::min(kPageSheetWidth, host.width());
        return QRect((host.width() - w) / 2, 0, w, host.height());
    }
    return QRect(QPoint(0, 0), host);
}

void ViewController::presentModalViewController(ViewController *controller, bool animated)
{
    if (!controller || controller == this)
        return;
    // Only one screen is presented at a time, so the previous one is dismissed first, without
    // animation.
    if (m_modal)
        dismissModalViewControllerAnimated(false);
    QWidget *host = window();
    controller->m_hadOwner = controller->parentWidget() != nullptr;
    controller->m_owner = controller->parentWidget();
    // Parented to the top-level window, so it can cover the whole window and not just this screen.
    controller->setParent(host);
    controller->m_presenting = this;
    m_modal = controller;
    // The presented screen filters the host's events so it can follow its size. Dismissal removes
    // the filter.
    host->installEventFilter(controller);

    const QRect frame = controller->presentedFrame(host->size());
    // Only a presentation that covers the whole host makes the presenter disappear. A tablet sheet
    // leaves the presenter shown.
    const bool covers = frame.size() == host->size();
    controller->view();
    if (covers)
        beginAppearance(false, animated);
    controller->beginAppearance(true, animated);
    QRect start = frame;
    // An animated presentation starts just below the host's bottom edge and slides up into place
    // over 0.3 s.
    if (animated)
        start.moveTop(host->height());
    controller->setGeometry(start);
    controller->show();
    controller->raise();
    ViewAnimation::animateFrame(controller, frame, animated ? kPresentSeconds : 0);
    if (covers)
        endAppearance(false, animated);
    controller->endAppearance(true, animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    ViewController *presented = m_modal;
    if (!presented) {
        // When called on a presented screen or a screen inside it, this walks up to the nearest
        // ancestor that was presented.
        for (ViewController *p = this; p && !presented; p = p->m_parentController)
            if (p->m_presenting)
                presented = p;
    }
    if (!presented || !presented->m_presenting)
        return;
    ViewController *presenter = presented->m_presenting;
    if (presented->m_modal)
        presented->dismissModalViewControllerAnimated(false);
    // Compared with the host's current size, so a sheet that fills a small host also counts as
    // covering it.
    const bool covered = presented->geometry().size() == presented->parentWidget()->size();
    presented->beginAppearance(false, animated);
    if (covered)
        presenter->beginAppearance(true, animated);
    presented->parentWidget()->removeEventFilter(presented);
    presented->hide();
    presented->endAppearance(false, animated);
    if (covered)
        presenter->endAppearance(true, animated);
    // Cleared before releaseChild, which may delete the presented screen.
    presenter->m_modal = nullptr;
    releaseChild(presented);
}

void ViewController::resizeEvent(QResizeEvent *)
{
    // The view keeps the screen's size. A view moved up keeps its negative y, while one moved down
    // snaps back to 0.
    if (m_view)
        m_view->setGeometry(QRect(QPoint(0, m_view->y() > 0 ? 0 : m_view->y()), size()));
}

// Only the host window's resizes matter, and only while this screen is presented. The event is
// never consumed.
bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A presented screen follows its window's size (rotation, resizing).
    if (event->type() == QEvent::Resize && m_presenting && watched == parentWidget())
        setGeometry(presentedFrame(parentWidget()->size()));
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
