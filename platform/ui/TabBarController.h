#pragma once

#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class TabBarControllerDelegate;
class View;

// Screens side by side behind a tab bar at the bottom; each tab shows its screen's tab bar item
// (title and picture).
class TabBarController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kTabBarHeight = 49;

    explicit TabBarController(QWidget *parent = nullptr);

    // Takes the screens (see ViewController on ownership); the first is selected.
    void setViewControllers(const QList<ViewController *> &controllers, bool animated = false);
    QList<ViewController *> viewControllers() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;
    void setDelegate(TabBarControllerDelegate *delegate) { m_delegate = delegate; }
    TabBarControllerDelegate *delegate() const { return m_delegate; }
    // The tab's button, for the user's taps.
    Button *tabButton(int index) const;
    QWidget *tabBar() const;

    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    QList<ViewController *> shownChildren() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTabs();
    void layoutChildren();
    void userSelected(int index);

    QList<QPointer<ViewController>> m_controllers;
    QList<Button *> m_buttons;
    View *m_tabBar;
    int m_selected = -1;
    TabBarControllerDelegate *m_delegate = nullptr;
};

} // namespace platform
