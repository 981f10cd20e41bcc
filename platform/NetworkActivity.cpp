/*
 * Stores the indicator state in one atomic flag that any thread may set or read.
 */
#include "platform/NetworkActivity.h"

#include <atomic>

namespace {
std::atomic<bool> shown{false};
}

void NetworkActivity::setVisible(bool visible)
{
    shown = visible;
}

bool NetworkActivity::isVisible()
{
    return shown;
}
