/*
 * Runs queued jobs one at a time on a thread started by the first post. post appends each job
 * under m_lock and wakes run, which pops the jobs in order. The destructor sets m_stopping, drops
 * queued jobs and joins.
 */
#include "browser/WorkerThread.h"

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard<std::mutex> locked(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> locked(m_lock);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

bool WorkerThread::busy() const
{
    std::lock_guard<std::mutex> locked(m_lock);
    return m_running || !m_jobs.empty();
}

void WorkerThread::run()
{
    std::unique_lock<std::mutex> locked(m_lock);
    for (;;) {
        m_wake.wait(locked, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // The lock is unlocked while the job runs, so post and busy never wait on it.
        locked.unlock();
        job();
        locked.lock();
        m_running = false;
    }
}
