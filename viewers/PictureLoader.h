#pragma once

#include <QHash>
#include <QList>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The image viewer's pictures: each file decoded once, at the size it is shown at (scaled while
// decoding), and kept while its page is near; the pages beside the current one are decoded
// ahead on worker threads (two where the machine has two cores) so that paging finds them
// ready. Called on the main thread; the workers' results arrive there as pictureReady.
class PictureLoader : public QObject
{
    Q_OBJECT
public:
    explicit PictureLoader(QObject *parent = nullptr);
    ~PictureLoader() override; // stops the workers and waits for them

    // The file's size as shown (EXIF orientation applied), from its header; remembered.
    QSize shownSize(const QString &path);
    // A picture of the file at least as large as box (pixels) or at its full size: from the
    // cache, from the worker when it is decoding one (waiting for it), else decoded here. A null
    // image for a file that does not decode. Every call that could not take a ready picture
    // counts as a wait.
    QImage picture(const QString &path, const QSize &box);
    // The cached picture when it covers the box, else a null image; never decodes.
    QImage cached(const QString &path, const QSize &box) const;
    // Decodes on the worker, ahead of the other requests when urgent; pictureReady follows.
    void request(const QString &path, const QSize &box, bool urgent = false);
    // Forgets the requests that have not started.
    void cancelRequests();
    // Drops the pictures of every other file.
    void keepOnly(const QStringList &paths);
    // True while the workers have nothing to do.
    bool idle() const;
    int waits() const { return m_waits; }

signals:
    void pictureReady(const QString &path);

private:
    struct Entry
    {
        QImage picture;
        QSize box;        // what it was decoded for
        bool failed = false;
    };
    struct Request
    {
        QString path;
        QSize box;
    };

    static bool covers(const Entry &entry, const QSize &box);
    static bool covers(const Request &running, const QString &path, const QSize &box);
    bool runningFor(const QString &path, const QSize &box) const;
    QImage decode(const QString &path, const QSize &box);
    void run();

    QHash<QString, QSize> m_sizes; // main thread only
    int m_waits = 0;               // main thread only

    // Shared with the worker, guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    QHash<QString, Entry> m_cache;
    std::deque<Request> m_queue;
    QList<Request> m_running; // what the workers decode now
    bool m_quit = false;
    std::vector<std::thread> m_workers;
};
