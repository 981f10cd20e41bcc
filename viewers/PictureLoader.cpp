/*
 * Decodes pictures scaled to a requested box and keeps one per file, either on worker threads fed
 * from a queue or on the caller's thread. request queues a job unless the cache or a running job
 * already covers the box. run takes jobs, decodes with the lock released, stores the result if it
 * improves the entry, and posts pictureReady. picture waits on m_done while a worker decodes a
 * covering box, and otherwise decodes itself. The cache, queue, running list and quit flag are
 * shared under m_mutex, while m_sizes and m_waits are used without it.
 */
#include "viewers/PictureLoader.h"

#include "platform/Images.h"

#include <algorithm>

namespace {
constexpr unsigned kMostWorkers = 2;
}

PictureLoader::PictureLoader(QObject *parent) : QObject(parent)
{
    // hardware_concurrency can report 0 when unknown; the clamp turns that into one worker and
    // caps larger machines, e.g. 8 cores gives kMostWorkers, 2.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
    for (unsigned i = 0; i < workers; ++i)
        m_workers.emplace_back(&PictureLoader::run, this);
}

PictureLoader::~PictureLoader()
{
    {
        // Quitting and emptying the queue under the lock means a waking worker returns at its quit
        // check; a worker mid-decode finishes that decode first, so join can wait for one decode.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

// A running job serves a request for the same file when its box is at least as wide and as tall,
// e.g. 800x600 covers 400x300 but not 1000x300.
bool PictureLoader::covers(const Request &running, const QString &path, const QSize &box)
{
    return running.path == path && running.box.width() >= box.width() && running.box.height() >= box.height();
}

bool PictureLoader::runningFor(const QString &path, const QSize &box) const
{
    return std::any_of(m_running.cbegin(), m_running.cend(), [&](const Request &r) { return covers(r, path, box); });
}

QSize PictureLoader::shownSize(const QString &path)
{
    auto it = m_sizes.constFind(path);
    if (it != m_sizes.constEnd())
        return *it;
    const QSize size = Images::shownSize(path);
    m_sizes.insert(path, size);
    return size;
}

bool PictureLoader::covers(const Entry &entry, const QSize &box)
{
    // A failed entry covers every box, so request and picture do not decode that file again until
    // keepOnly drops it.
    if (entry.failed)
        return true;
    // A picture decoded for a box (or at its full size, which a larger box also gets) serves
    // every box inside it.
    return entry.box.width() >= box.width() && entry.box.height() >= box.height();
}

QImage PictureLoader::decode(const QString &path, const QSize &box)
{
    return Images::readFileScaled(path, box);
}

QImage PictureLoader::cached(const QString &path, const QSize &box) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.constFind(path);
    return it != m_cache.constEnd() && covers(*it, box) ? it->picture : QImage();
}

QImage PictureLoader::picture(const QString &path, const QSize &box)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_cache.constFind(path);
    if (it != m_cache.constEnd() && covers(*it, box))
        return it->picture;
    ++m_waits;
    // The recheck after waking matters because a wake caused by m_quit can leave no covering
    // entry, in which case the call falls through to decoding here.
    if (runningFor(path, box)) {
        m_done.wait(lock, [&] { return !runningFor(path, box) || m_quit; });
        it = m_cache.constFind(path);
        if (it != m_cache.constEnd() && covers(*it, box))
            return it->picture;
    }
    lock.unlock();
    const QImage image = decode(path, box);
    lock.lock();
    Entry &entry = m_cache[path];
    // m_cache[path] makes a default entry whose invalid box covers nothing, so a new file is
    // always stored; an existing covering picture, e.g. a larger one a worker stored meanwhile, is
    // kept.
    if (!covers(entry, box) || entry.picture.isNull()) {
        entry.picture = image;
        entry.box = box;
        entry.failed = image.isNull();
    }
    return image;
}

void PictureLoader::request(const QString &path, const QSize &box, bool urgent)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_cache.constFind(path);
        if (it != m_cache.constEnd() && covers(*it, box))
            return;
        if (runningFor(path, box))
            return;
        // Any queued job for the same file is replaced, so the queue holds at most one job per
        // file and the latest box and priority win.
        for (auto q = m_queue.begin(); q != m_queue.end(); ++q) {
            if (q->path == path) {
                m_queue.erase(q);
                break;
            }
        }
        if (urgent)
            m_queue.push_front({path, box});
        else
            m_queue.push_back({path, box});
    }
    m_wake.notify_one();
}

void PictureLoader::cancelRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Decodes already running still finish, store their result and emit pictureReady.
    m_queue.clear();
}

void PictureLoader::keepOnly(const QStringList &paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the cache is trimmed; a queued or running job for a dropped file still stores its
    // picture when it finishes.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (paths.contains(it.key()))
            ++it;
        else
            it = m_cache.erase(it);
    }
}

bool PictureLoader::idle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && m_running.isEmpty();
}

void PictureLoader::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        const Request job = m_queue.front();
        m_queue.pop_front();
        m_running.append(job);
        // m_running records the job during the unlocked decode so request and picture see the file
        // as in progress.
        lock.unlock();
        const QImage image = decode(job.path, job.box);
        lock.lock();
        Entry &entry = m_cache[job.path];
        if (entry.picture.isNull() || !covers(entry, job.box)) {
            entry.picture = image;
            entry.box = job.box;
            entry.failed = image.isNull();
        }
        for (qsizetype i = 0; i < m_running.size(); ++i) {
            if (m_running[i].path == job.path && m_running[i].box == job.box) {
                m_running.removeAt(i);
                break;
            }
        }
        m_done.notify_all();
        // Queued to the loader's thread, so pictureReady is emitted there and not on the worker.
        QMetaObject::invokeMethod(this, [this, path = job.path] { emit pictureReady(path); }, Qt::QueuedConnection);
    }
}
