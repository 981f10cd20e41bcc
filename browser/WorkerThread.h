#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs the jobs given to it in order. Giving a job never waits: a job that
// comes while another runs waits its turn on this thread, not on the caller's. The destructor
// lets the job in hand finish and drops those not started.
class WorkerThread
{
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    void post(std::function<void()> job);
    // Whether a job runs or waits (for tests and for the end of a screen).
    bool busy() const;

private:
    void run();
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false; // a job is in hand
    bool m_stopping = false;
    std::thread m_thread; // started with the first job
};
