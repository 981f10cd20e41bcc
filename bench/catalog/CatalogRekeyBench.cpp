// Re-keying 10,000 records below a folder in a catalog of 100,000, against the
// same work done by one hand-written statement over the same rows, in the same run.
#include "catalog/fileInfo.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

constexpr int kTotalRecords = 100000;
constexpr int kBelowFolder = 10000;
const char kFolderA[] = "/bench/docs/a";
const char kFolderB[] = "/bench/docs/b";

// A catalog of kTotalRecords rows in one temporary home. It is opened both through fileInfo and as
// a raw connection to the same database file, so both benchmarks edit the same rows.
struct Catalog {
    QTemporaryDir home;
    fileInfo catalog;
    SqliteConnection raw;

    Catalog()
    {
        // Set before ensureLayout and open, so the layout and the catalog file are made inside the
        // temporary folder.
        qputenv("MARLOW_HOME", QFile::encodeName(home.path()));
        Paths::ensureLayout();
        catalog.open("fileInfo.fdd");
        raw.open(catalog.databasePath());
        // One transaction around all 100,000 inserts.
        SqliteTransaction t(raw.get());
        SqliteStatement insert(raw.get(),
            "INSERT INTO datas (path,contentlen,contentpos,lastuse,server,username,password,owner,rank,"
            "cleared) VALUES (?,'','',0,'','','','',0,0)");
        for (int i = 0; i < kTotalRecords; ++i) {
            QString path;
            // The first 10,000 paths lie under kFolderA, e.g. i = 123 gives
            // /bench/docs/a/sub23/file123.txt. Of the rest, every third is under /bench/docs/ab,
            // which starts with the same text but is not below the folder, so a re-key must leave
            // those rows alone.
            if (i < kBelowFolder)
                path = QString("%1/sub%2/file%3.txt").arg(kFolderA).arg(i % 50).arg(i);
            else if (i % 3 == 0)
                path = QString("%1b/near%2.txt").arg(kFolderA).arg(i); // a sibling sharing the prefix
            else
                path = QString("/bench/other%1/file%2.mp4").arg(i % 997).arg(i);
            insert.bind(1, path);
            insert.step();
            insert.reset();
        }
        t.commit();
    }
};

Catalog &shared()
{
    // Built once on the first call and shared by both benchmarks, so the setup is never timed.
    static Catalog c;
    return c;
}

void BM_updateSubfolder(benchmark::State &state)
{
    Catalog &c = shared();
    // Iterations alternate A to B and B to A, so each one moves the same 10,000 rows.
    bool forward = true;
    for (auto _ : state) {
        c.catalog.updateSubfolder(forward ? kFolderA : kFolderB, forward ? kFolderB : kFolderA);
        forward = !forward;
    }
    // After an odd number of iterations the rows sit under B; this moves them back so the next
    // benchmark starts with them under A.
    if (!forward)
        c.catalog.updateSubfolder(kFolderB, kFolderA);
}

void BM_handWrittenUpdate(benchmark::State &state)
{
    Catalog &c = shared();
    bool forward = true;
    auto run = [&](const QString &from, const QString &to) {
        // The range runs from "from/" up to "from0"; '0' is the character right after '/', so only
        // paths below the folder match. /bench/docs/ab/… sorts above because 'b' > '0'. substr
        // keeps what follows "from/", so /bench/docs/a/sub3/file3.txt becomes
        // /bench/docs/b/sub3/file3.txt.
        SqliteStatement stmt(c.raw.get(),
            "UPDATE datas SET path = ?3 || substr(path, length(?1) + 1)"
            " WHERE path >= ?1 AND path < ?2");
        stmt.bind(1, from + '/').bind(2, from + '0').bind(3, to + '/');
        stmt.step();
    };
    for (auto _ : state) {
        run(forward ? kFolderA : kFolderB, forward ? kFolderB : kFolderA);
        forward = !forward;
    }
    if (!forward)
        run(kFolderB, kFolderA);
}

// Each benchmark repeats for at least two seconds of iterations, and its times are reported in
// milliseconds.
BENCHMARK(BM_updateSubfolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_handWrittenUpdate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    // Records each run's adjusted real time under its name while still printing the usual console
    // output.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // MinTime(2.0) adds the min_time suffix to each run name; an absent key reads as 0 through
    // operator[].
    const double ours = reporter.seconds["BM_updateSubfolder/min_time:2.000"];
    const double peer = reporter.seconds["BM_handWrittenUpdate/min_time:2.000"];
    // The ratio is printed only when the hand-written time is above zero, e.g. 6 ms against 2 ms
    // gives 3.00, the goal's limit.
    if (peer > 0)
        std::printf("catalog re-key of %d records in %d: %.2f ms, hand-written UPDATE %.2f ms, ratio %.2f (goal <= 3)\n",
                    kBelowFolder, kTotalRecords, ours, peer, ours / peer);
    benchmark::Shutdown();
    return 0;
}
