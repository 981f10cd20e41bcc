#pragma once

// The home of one browser benchmark run: a temporary home folder for a phone, its layout and
// its catalog, and the process's peak memory.
#include "catalog/fileInfo.h"
#include "platform/Paths.h"

#include <QFile>
#include <QTemporaryDir>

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
