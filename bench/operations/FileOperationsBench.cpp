// Copy and paste through a list's queue of a folder of 2,000 small files and of one 2 GiB file,
// against `cp -r` of the same; ZIP of 500 MiB of mixed files through the list against `zip -r`
// at the same level, and unzip of the archive against `unzip`. Each pair runs three times,
// alternating, and the medians are compared, so the page cache favours neither side.
#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSmallFiles = 2000;
// 2 << 30 bytes is 2 GiB; main writes it as 2 GiB / 16 MiB = 128 copies of one block.
constexpr qint64 kBigFile = qint64(2) << 30;
constexpr int kMixedFiles = 50;
// Split over kMixedFiles, each part gets 500 MiB / 50 = 10 MiB.
constexpr qint64 kMixedBytes = qint64(500) << 20;
// With four runs, median() returns the third smallest value, the upper of the two middle ones.
constexpr int kRuns = 4;
// The goals are upper bounds on ours / peer that report() checks.
constexpr double kSmallGoal = 1.5;
constexpr double kBigGoal = 1.1;
constexpr double kZipGoal = 1.2;
constexpr double kUnzipGoal = 1.2;

// Takes the vector by value so sorting leaves the caller's vector alone; it needs at least one
// value, since it indexes element size() / 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    // Elapsed nanoseconds divided by 1e9, so 1,500,000,000 ns reads as 1.5 s.
    return double(clock.nsecsElapsed()) / 1e9;
}

// Blocks until the program exits, with no timeout; its standard output is discarded, and a nonzero
// exit code is only reported on stderr, so the benchmark carries on.
void run(const QString &program, const QStringList &arguments, const QString &cwd = QString())
{
    QProcess process;
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
}

// The file is truncated and written in one call; QFile closes it when it goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// Runs the event loop until done, looking every few milliseconds; the loop sleeps in between,
// so the measured work has the processor to itself.
void waitFor(const std::function<bool()> &done)
{
    // Checked once up front so a condition already met returns without starting a loop or timer.
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Every 2 ms the lambda rechecks done and quits the loop once it holds.
    poll.start(2);
    loop.exec();
}

// A shown list on a folder, listed once.
struct Screen {
    explicit Screen(const QString &folder)
    {
        list = new StorageList(folder, &window);
        list->relistAtViewWillAppear = 0;
        window.setRootViewController(new platform::NavigationController(list, &window));
        window.makeKeyAndVisible();
        relist();
    }
    void relist()
    {
        bool done = false;
        // Connected before listStart so a listFinished emitted during listStart itself is still
        // caught, and disconnected afterwards so later listings never write to this call's
        // finished local.
        auto connection = QObject::connect(list, &fileListBase::listFinished, [&] { done = true; });
        list->listStart();
        waitFor([&] { return done; });
        QObject::disconnect(connection);
    }
    // Looks an entry up by full name among the shown groups; nullptr when none matches.
    fileListBase::Item item(const QString &name) const
    {
        for (const auto &group : list->shownGroups())
            for (const auto &entry : group)
                if (entry->fullName == name)
                    return entry;
        return nullptr;
    }
    platform::Window window;
    StorageList *list;
};

// Copy then paste of one entry of the screen's folder into a folder below it, as the toolbar
// does, until the queue's run ends.
double pasteSeconds(Screen &screen, const QString &name, const QString &into)
{
    // Relisted first so the entries reflect the folder as it is now, after earlier runs made and
    // removed their into and cp folders.
    screen.relist();
    // Selects just the named entry; every other one, the into folders included, is cleared.
    for (const auto &group : screen.list->shownGroups())
        for (const auto &entry : group)
            entry->sel_t = entry->fullName == name ? 1 : 0;
    screen.list->edit_t = 1;
    screen.list->onCopy();
    // The paste target: the into folder with a trailing slash.
    screen.list->m_folderList = {into + '/'};
    // Only the paste and the queue's run are timed; the relisting that follows is waited for
    // outside the clock, so it is not counted.
    const double took = seconds([&] {
        screen.list->onPaste();
        waitFor([&] { return screen.list->execute_t == 0; });
    });
    waitFor([&] { return screen.list->list_t == 0; });
    // Cleared so no target is left over for the next call.
    screen.list->m_folderList.clear();
    return took;
}

void report(const char *what, double ours, double peer, const char *peerName, double goal)
{
    // The ratio is ours over peer: 3.00 s against 2.50 s gives 1.20, which prints ok under a goal
    // of 1.5; anything above the goal prints OVER.
    std::printf("%-44s marlow %7.2f s  %-8s %7.2f s  ratio %.2f (goal <= %.1f) %s\n", what, ours, peerName, peer,
                ours / peer, goal, ours / peer <= goal ? "ok" : "OVER");
    // Flushed so each line shows as soon as it is reported, even when stdout is piped.
    std::fflush(stdout);
}

void compareCopy(Screen &screen, const QString &root, const QString &name, const char *what, double goal)
{
    std::vector<double> ours, peer;
    // Each run gets fresh into<i> and cp<i> folders under root; even runs paste first and copy
    // with cp second, odd runs the reverse.
    for (int i = 0; i < kRuns; ++i) {
        const QString into = root + QStringLiteral("/into%1").arg(i);
        QDir().mkpath(into);
        const QString cpInto = root + QStringLiteral("/cp%1").arg(i);
        QDir().mkpath(cpInto);
        // cp copies the same source, root/name, into cpInto.
        const auto peerRun = [&] { peer.push_back(seconds([&] { run("cp", {"-r", root + '/' + name, cpInto + '/'}); })); };
        // Turns alternate, so the one that goes second is not always the one the writeback of
        // the first slows down.
        if (i % 2)
            peerRun();
        ours.push_back(pasteSeconds(screen, name, into));
        if (!(i % 2))
            peerRun();
        // Both copies are removed and the disk synced, so the next run starts without this run's
        // writes pending.
        QDir(into).removeRecursively();
        QDir(cpInto).removeRecursively();
        run("sync", {});
    }
    report(what, median(ours), median(peer), "cp -r", goal);
}

QByteArray mixedContent(int index, qint64 size)
{
    QByteArray data(size, '\0');
    // Seeded with index + 1, so the same index always yields the same bytes.
    QRandomGenerator random(quint32(index + 1));
    // index % 3 picks the kind: parts 0, 3, 6 and so on are random, 1, 4, 7 text, 2, 5, 8
    // patterned.
    switch (index % 3) {
    case 0: // photos and movies: already compressed
        // Fills four random bytes at a time; a tail shorter than four would stay zero, but 10 MiB
        // and 16 MiB are both multiples of four.
        for (qsizetype i = 0; i + 4 <= data.size(); i += 4) {
            const quint32 word = random.generate();
            memcpy(data.data() + i, &word, 4);
        }
        break;
    case 1: { // text
        static const char *const words[] = {"file ", "folder ", "marlow ", "transfer ", "queue ", "the ", "of ",
                                            "and ", "zip\n", "picture ", "music ", "note "};
        qsizetype at = 0;
        while (at < data.size()) {
            // bounded(12) draws 0 to 11, one index for each of the twelve words.
            const char *word = words[random.bounded(12)];
            // The last word is cut to the space left, so the buffer ends exactly full.
            const qsizetype n = std::min<qsizetype>(qsizetype(strlen(word)), data.size() - at);
            memcpy(data.data() + at, word, size_t(n));
            at += n;
        }
        break;
    }
    default: // documents: runs of structure with some noise
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char((i % 97 < 60) ? (i % 13) : random.bounded(256));
        break;
    }
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // "copy" or "zip" runs one half alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The temporary home and everything under it is removed when main returns.
    QTemporaryDir home(QDir::tempPath() + "/marlow-bench-ops-XXXXXX");
    // Set before the layout is made and the catalog opened; root, below, lies inside this
    // temporary folder.
    qputenv("MARLOW_HOME", QFile::encodeName(home.path()));
    Paths::ensureLayout();
    fileInfo catalog;
    catalog.open("fileInfo.fdd");
    // Registered as the shared catalog instance; reset to nullptr at the end while catalog is
    // still alive.
    fileInfo::setInstance(&catalog);
    const QString root = home.path() + "/Documents/bench";
    // Skipped when the argument is zip.
    if (only != "zip") {
    QDir().mkpath(root + "/many");
    // File i holds 1000 + (i * 37) % 7000 bytes of one letter, 1,000 to 7,999 bytes; file 200 gets
    // 1000 + 400 = 1,400 bytes of 's'.
    for (int i = 0; i < kSmallFiles; ++i)
        writeFile(root + QStringLiteral("/many/file%1.bin").arg(i), QByteArray(1000 + (i * 37) % 7000, char('a' + i % 26)));
    {
        QFile big(root + "/big.bin");
        big.open(QIODevice::WriteOnly);
        const QByteArray block = mixedContent(0, qint64(16) << 20);
        for (qint64 written = 0; written < kBigFile; written += block.size())
            big.write(block);
    }
    // Synced so the setup's writes do not land during the timed runs.
    run("sync", {});
    {
        // Scoped so the screen's window and list are gone before the sources are removed.
        Screen screen(root);
        compareCopy(screen, root, "many", "copy+paste, folder of 2,000 small files", kSmallGoal);
        compareCopy(screen, root, "big.bin", "copy+paste, one 2 GiB file", kBigGoal);
    }
    QFile::remove(root + "/big.bin");
    QDir(root + "/many").removeRecursively();
    }
    if (only == "copy")
        return 0;

    const QString mixed = root + "/mixed";
    QDir().mkpath(mixed);
    for (int i = 0; i < kMixedFiles; ++i)
        writeFile(mixed + QStringLiteral("/part%1.dat").arg(i, 2, 10, QChar('0')), mixedContent(i, kMixedBytes / kMixedFiles));
    run("sync", {});
    std::vector<double> zipOurs, zipPeer, unzipOurs, unzipPeer;
    {
        Screen screen(mixed);
        for (int i = 0; i < kRuns; ++i) {
            screen.relist();
            for (const auto &group : screen.list->shownGroups())
                for (const auto &entry : group)
                    entry->sel_t = entry->fullName.endsWith(".dat") ? 1 : 0;
            bool zipped = false;
            // Connected before onZip, for the same reason as in relist.
            auto connection = QObject::connect(screen.list, &fileListBase::operationFinished, [&] { zipped = true; });
            zipOurs.push_back(seconds([&] {
                screen.list->onZip();
                waitFor([&] { return zipped; });
            }));
            QObject::disconnect(connection);
            const QString peerZip = root + "/peer.zip";
            const QStringList parts = QDir(mixed).entryList({"*.dat"}, QDir::Files, QDir::Name);
            // zip runs with mixed as its working directory on the same names, sorted, so its
            // entries carry bare file names; level 6 is the one the report names.
            zipPeer.push_back(seconds([&] { run("zip", QStringList{"-q", "-r", "-6", peerZip} + parts, mixed); }));
            QFile::remove(peerZip);
            // Unzip of what the list wrote, through the list, against unzip of the same archive.
            waitFor([&] { return screen.list->list_t == 0; });
            // Looked up after the listing above is back, from which mixed.zip is taken.
            const auto archive = screen.item("mixed.zip");
            bool unzipped = false;
            connection = QObject::connect(screen.list, &fileListBase::operationFinished, [&] { unzipped = true; });
            unzipOurs.push_back(seconds([&] {
                screen.list->unzipFile(archive);
                waitFor([&] { return unzipped; });
            }));
            QObject::disconnect(connection);
            const QString peerOut = root + "/peer-out";
            // unzip reads the archive the list wrote, since the peer's was removed already, so
            // both sides unpack the same bytes.
            unzipPeer.push_back(seconds([&] { run("unzip", {"-q", mixed + "/mixed.zip", "-d", peerOut}); }));
            waitFor([&] { return screen.list->list_t == 0; });
            QDir(peerOut).removeRecursively();
            // Removes the list's extracted folder and its archive so the next run zips into an
            // empty slate.
            QDir(mixed + "/mixed").removeRecursively();
            QFile::remove(mixed + "/mixed.zip");
            run("sync", {});
        }
    }
    report("ZIP of 500 MiB of mixed files (level 6)", median(zipOurs), median(zipPeer), "zip -r", kZipGoal);
    report("unzip of that archive", median(unzipOurs), median(unzipPeer), "unzip", kUnzipGoal);
    // Reset before catalog goes out of scope.
    fileInfo::setInstance(nullptr);
    return 0;
}
