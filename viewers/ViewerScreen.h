#pragma once

namespace platform {
class NavigationController;
}

// What every full-screen viewer does alike on the navigation stack.
namespace ViewerScreen {

// On appearing: the list's toolbar is not the viewer's, the title bar shows, dark and
// see-through over the content. No stack: nothing.
void showBars(platform::NavigationController *nav, bool animated);

// The screen lock's rule for a turn of the device: locked, only the orientation it was locked
// in; unlocked, any, and the newest is the one a lock keeps.
bool allowsOrientation(int screenLock, int &screenLockV, int orientation);

} // namespace ViewerScreen
