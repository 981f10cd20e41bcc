/*
 * Gives the web viewer and the text reader the same bars on appearing and the same screen-lock
 * rule for turning the device.
 */
#include "viewers/ViewerScreen.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace ViewerScreen {

void showBars(platform::NavigationController *nav, bool animated)
{
    if (!nav)
        return;
    nav->setToolbarHidden(true, animated);
    nav->setNavigationBarHidden(false, animated);
    nav->navigationBar()->setBarStyle(platform::NavigationBar::BlackTranslucent);
}

bool allowsOrientation(int screenLock, int &screenLockV, int orientation)
{
    if (screenLock)
        return orientation == screenLockV;
    // Unlocked, each turn is remembered, so a later lock holds the latest one.
    screenLockV = orientation;
    return true;
}

} // namespace ViewerScreen
