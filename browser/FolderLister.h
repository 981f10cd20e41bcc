#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class fileInfoCell;

// What one listing made: the groups of items, their titles, and nonzero when it succeeded.
// Made on the list thread and handed to the main thread whole, as a value.
struct Listing {
    QList<QList<std::shared_ptr<fileInfoCell>>> groups;
    QStringList titles;
    int result = 0;
};

// The list thread of a folder list. It runs one listing at a time and hands its result to the
// main thread; the main thread never reads what the list thread is writing. A listing that is
// made by asynchronous requests on the main thread (a server's) waits on the list thread for
// listed() through listOnMainThread. The class whose listing runs calls stop() in its
// destructor, so a listing never meets a half-destroyed list.
class FolderLister
{
public:
    using Make = std::function<Listing()>;            // on the list thread
    using Take = std::function<void(const Listing &)>; // on the main thread

    explicit FolderLister(QObject *owner) : m_owner(owner) {}
    ~FolderLister() { stop(); }
    FolderLister(const FolderLister &) = delete;
    FolderLister &operator=(const FolderLister &) = delete;

    // A new list thread runs make; its value goes to take on the main thread while the owner
    // lives. Call after the previous listing has been taken.
    void start(Make make, Take take);
    // Lets a listing that waits for the main thread go, and waits for the list thread to end.
    void stop();
    bool stopped() const;

    // On the list thread: start runs on the main thread, then this waits until listed() tells
    // how the listing ended; false when it failed or the list stopped.
    bool listOnMainThread(const std::function<void()> &start);
    // On the main thread: the end of the listing that waits, if one does; keep runs first,
    // under the lock, to leave what was listed where the list thread will read it. False when
    // no listing was waiting (keep did not run).
    bool listed(bool ok, const std::function<void()> &keep = {});

private:
    QPointer<QObject> m_owner;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_done;
    bool m_waiting = false;
    bool m_finished = false;
    bool m_ok = false;
    bool m_stopped = false;
};
