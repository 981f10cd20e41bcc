#pragma once

#include "platform/ui/ViewController.h"

namespace platform {

class NavigationBar;
class Toolbar;

// A stack of screens under a navigation bar, with an optional toolbar at the bottom that
// shows the top screen's toolbar items.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    static constexpr double kPushSeconds = 0.3;

    explicit NavigationController(ViewController *root = nullptr, QWidget *parent = nullptr);

    void pushViewController(ViewController *controller, bool animated);
    // Pops the top screen (never the root); returns it, or nullptr. See ViewController on ownership.
    ViewController *popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    void popToViewController(ViewController *controller, bool animated);
    void setViewControllers(const QList<ViewController *> &controllers, bool animated = false);
    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    ViewController *visibleViewController() const;

    NavigationBar *navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar *toolbar() const { return m_toolbar; }
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // The area the top screen fills.
    QRect contentRect() const;

    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    QList<ViewController *> shownChildren() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTop();
    void layoutChildren();

    QList<QPointer<ViewController>> m_stack;
    NavigationBar *m_bar;
    Toolbar *m_toolbar;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;
    QMetaObject::Connection m_toolbarConnection;
};

} // namespace platform
