#pragma once

// The home of one browser benchmark run: a temporary home folder for a phone, its layout and
// its catalog, and the process's peak memory.
#include "catalog/fileInfo.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <sys/resource.h>

class BenchHome
{
public:
    // Before the QApplication: the settings are read from the environment from then on.
    BenchHome()
    {
        qputenv("MARLOW_HOME", QFile::encodeName(m_dir.path()));
        qputenv("MARLOW_IDIOM", "0");
    }
    ~BenchHome() { fileInfo::setInstance(nullptr); }
    BenchHome(const BenchHome &) = delete;
    BenchHome &operator=(const BenchHome &) = delete;

    // After the QApplication: the storage folders and the catalog.
    void open()
    {
        Paths::ensureLayout();
        m_catalog.open("fileInfo.fdd");
        fileInfo::setInstance(&m_catalog);
    }
    QString path() const { return m_dir.path(); }

    static double peakMiB()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    }

private:
    QTemporaryDir m_dir;
    fileInfo m_catalog;
};

// The longest pause of the main thread: a 1 ms timer that notes the time between its turns.
class GapMeter
{
public:
    GapMeter()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_tick.start(kTickMs);
    }
    void stop() { m_tick.stop(); }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    static constexpr int kTickMs = 1;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
