#pragma once
// The measures both WebDAV benchmarks take: rounds from the environment, medians and spreads,
// processor time, peak memory, a flushed disk and a timed peer command.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace bench {
// MARLOW_BENCH_MIB makes the file smaller for a quick look; MARLOW_BENCH_ROUNDS sets the rounds.
inline qint64 bigFileBytes()
{
    const int mib = qEnvironmentVariableIntValue("MARLOW_BENCH_MIB");
    return mib > 0 ? qint64(mib) << 20 : qint64(1) << 30;
}

inline int rounds()
{
    const int wanted = qEnvironmentVariableIntValue("MARLOW_BENCH_ROUNDS");
    return wanted > 0 ? wanted : 3;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline QString spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? QString()
                          : QStringLiteral("%1 to %2 over %3 rounds")
                                .arg(values.front(), 0, 'f', 2)
                                .arg(values.back(), 0, 'f', 2)
                                .arg(values.size());
}

inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes still queued for the disk land now, before the next timed step.
inline void flushDisk()
{
    QProcess::execute(QStringLiteral("sync"), {});
}

// Before a timed step that writes `bytes`: a scratch file of that size is written in `folder`
// and removed, and the disk flushed. In a virtual machine the first write into memory the
// guest has handed back costs several times a write into memory just freed, and it fell on
// whichever transfer came first after a pause (the second of a pair ran up to five times
// faster, Marlow or curl alike); this way each timed step starts with the same memory at hand.
// The processor time prepareForWrite took in this process, so that the figures leave it out.
inline double preparedSeconds = 0;

inline void prepareForWrite(const QString &folder, qint64 bytes)
{
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const QString scratch = folder + QStringLiteral("/.bench-scratch");
    {
        QFile file(scratch);
        if (file.open(QIODevice::WriteOnly)) {
            const QByteArray chunk(1 << 20, 's');
            for (qint64 done = 0; done < bytes; done += chunk.size())
                file.write(chunk);
        }
    }
    QFile::remove(scratch);
    preparedSeconds += cpuSeconds(RUSAGE_SELF) - cpuBefore;
    flushDisk();
}

// Peak resident memory of this process so far, in MiB.
inline double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Runs a peer's command line; its wall time in seconds.
inline double shell(const QString &command)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::printf("  peer failed: %s\n", process.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e9;
}
} // namespace bench
