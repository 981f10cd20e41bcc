#include "platform/IdleTimer.h"

#include <atomic>

namespace {
std::atomic<bool> disabledFlag{false};
}

void IdleTimer::setDisabled(bool disabled)
{
    disabledFlag = disabled;
}

bool IdleTimer::isDisabled()
{
    return disabledFlag;
}
