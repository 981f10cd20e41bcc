/*
 * Holds the last requested style in an atomic; animated is ignored.
 */
#include "platform/StatusBar.h"

#include <atomic>

namespace {
std::atomic<int> currentStyle{0};
}

void StatusBar::setStyle(int style, bool animated)
{
    (void)animated;
    currentStyle = style;
}

int StatusBar::style()
{
    return currentStyle;
}
