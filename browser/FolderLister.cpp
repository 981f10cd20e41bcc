/*
 * Runs each folder listing on a std::thread and hands its result to the main thread. A listing
 * made by main-thread requests can also block its thread until listed() reports. m_lock guards the
 * four flags, and m_done wakes the waiting thread; once stop() sets m_stopped, start and
 * listOnMainThread refuse more work.
 */
#include "browser/FolderLister.h"

#include "platform/MainThread.h"

void FolderLister::start(Make make, Take take)
{
    if (stopped())
        return;
    // The earlier listing has been taken, so its thread is ending.
    if (m_thread.joinable())
        m_thread.join();
    QPointer<QObject> owner = m_owner;
    // The owner is held as a QPointer, so take runs only while the owner still exists.
    m_thread = std::thread([owner, make = std::move(make), take = std::move(take)] {
        Listing listing = make();
        performOnMainThread([owner, take, listing = std::move(listing)] {
            if (owner)
                take(listing);
        });
    });
}

void FolderLister::stop()
{
    {
        std::lock_guard<std::mutex> locked(m_lock);
        m_stopped = true;
    }
    m_done.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool FolderLister::stopped() const
{
    std::lock_guard<std::mutex> locked(m_lock);
    return m_stopped;
}

bool FolderLister::listOnMainThread(const std::function<void()> &start)
{
    {
        std::lock_guard<std::mutex> locked(m_lock);
        if (m_stopped)
            return false;
        // The flags are reset under the lock before the main thread can call listed().
        m_waiting = true;
        m_finished = false;
        m_ok = false;
    }
    QPointer<QObject> owner = m_owner;
    performOnMainThread([owner, start] {
        if (owner)
            start();
    });
    std::unique_lock<std::mutex> locked(m_lock);
    // Wakes on listed() or stop(); a stop returns false even if listed() reported success.
    m_done.wait(locked, [this] { return m_finished || m_stopped; });
    m_waiting = false;
    return !m_stopped && m_ok;
}

bool FolderLister::listed(bool ok, const std::function<void()> &keep)
{
    {
        std::lock_guard<std::mutex> locked(m_lock);
        // A listed() with no waiting listing, or a second one for the same listing, returns false
        // and runs nothing.
        if (!m_waiting || m_finished)
            return false;
        if (keep)
            keep();
        m_ok = ok;
        m_finished = true;
    }
    m_done.notify_all();
    return true;
}
