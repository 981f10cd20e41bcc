/*
 * Counts begun tasks in one process-wide atomic that begin increments.
 */
#include "platform/BackgroundTask.h"

#include <atomic>

namespace {
std::atomic<int> tasks{0};
}

int BackgroundTask::begin()
{
    return ++tasks;
}

int BackgroundTask::begun()
{
    return tasks;
}
