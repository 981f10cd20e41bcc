/*
 * Interface for a tab bar controller's delegate. It may veto a tab the user taps (allowed unless
 * overridden) and is told of the choice afterwards.
 */
#pragma once

namespace platform {

class TabBarController;
class ViewController;

// Told of the user's choice of tab.
class TabBarControllerDelegate
{
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController *tabs, ViewController *controller)
    {
        (void)tabs;
        (void)controller;
        return true;
    }
    virtual void didSelectViewController(TabBarController *tabs, ViewController *controller) = 0;
};

} // namespace platform
