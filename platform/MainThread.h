#pragma once

#include <functional>

// Perform-on-main-thread stand-ins. With a running Qt application the call is queued to the
// application object; on the main thread itself, or when no application exists (library tests),
// it runs directly on the caller's thread, one call at a time.
bool isMainThread();
void performOnMainThreadAndWait(const std::function<void()> &fn);
void performOnMainThread(std::function<void()> fn);
