/*
 * Runs a callable on the Qt application's thread by queuing it to the application object. When no
 * application exists, it runs the callable directly under a mutex, so calls do not overlap.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {
std::mutex directCallMutex; // serialises direct calls when no event loop exists
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void performOnMainThreadAndWait(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        if (!app) {
            std::lock_guard<std::mutex> lock(directCallMutex);
            fn();
        } else {
            fn();
        }
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void performOnMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        std::lock_guard<std::mutex> lock(directCallMutex);
        fn();
        return;
    }
    // Even on the main thread the call is queued, and it runs only once control returns to the
    // event loop.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
