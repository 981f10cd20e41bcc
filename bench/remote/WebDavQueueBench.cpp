// WebDAV transfers the way the window makes them: a server file pasted into a folder of My
// Files runs through My Files' queue, which asks the account's browser to download it, and a
// local file pasted into the browser runs through the browser's queue. Against Apache mod_dav
// on loopback, 1 GiB each way beside curl's GET and PUT in the same run (goal: at most 1.2),
// and the peak memory meanwhile (goal: under 150 MiB). Each round times both twice, in the
// order Marlow, curl, curl, Marlow or the reverse, so that neither always meets the disk
// first; a round's ratio is its sums', and the figure is the median over rounds
// (MARLOW_BENCH_ROUNDS, 3 by default). MARLOW_BENCH_MIB makes the file smaller for a look.
#include "BenchMeasures.h"
#include "browser/FileManager.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "remote/fileServerwebdav.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DavServer.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench pass");
const qint64 kBigFile = bench::bigFileBytes();
const int kRounds = bench::rounds();
const QString kName = QStringLiteral("big.bin");

bool idle(const fileListBase &list)
{
    return list.execute_t == 0 && list.list_t == 0 && list.list_t1 == 0;
}

// Runs the application's event loop until the list is idle again (its run ended and the
// listing after it came back), as a user would wait for it.
double runQueue(fileListBase &list)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QObject::connect(&list, &fileListBase::listFinished, &loop, [&] {
        if (idle(list))
            loop.quit();
    });
    list.executeStart();
    if (!idle(list))
        loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

void waitIdle(fileListBase &list)
{
    while (!idle(list))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

fileListBase::Item listed(fileListBase &list, const QString &name)
{
    for (const auto &group : list.shownGroups())
        for (const auto &item : group)
            if (item->fullName == name)
                return item;
    return nullptr;
}
} // namespace

using namespace bench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TempHome home;
    QApplication app(argc, argv);
    fileInfo catalog;
    if (!catalog.open(QStringLiteral("fileInfo.fdd")))
        return 1;
    fileInfo::setInstance(&catalog);
    DavServer dav(DavServer::Apache);
    if (!dav.start(kUser, kPassword)) {
        std::printf("Apache did not start: %s\n", qPrintable(dav.why()));
        return 1;
    }
    const QString auth = QStringLiteral("'%1:%2'").arg(kUser, kPassword);
    const QString base = dav.urlTemplate() + kUser;
    // The server's copy, written in place (owned by the server's user).
    const QString onServer = dav.put(kName, QByteArray());
    {
        QFile file(onServer);
        file.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 20, 'm');
        for (qint64 done = 0; done < kBigFile; done += chunk.size())
            file.write(chunk);
    }

    const QString downFolder = home.documents() + QStringLiteral("/down");
    QDir().mkpath(downFolder);
    auto window = std::make_unique<platform::Window>();
    // My Files on the folder the download lands in, with the account's browser opened above it
    // as a tap on its row opens it: it lists the root.
    auto *files = new FileManager(window.get());
    files->setStartPath(downFolder);
    auto *stack = new platform::NavigationController(files, window.get());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    waitIdle(*files);
    auto *browser = new fileServerwebdav(window.get());
    browser->setUsername(kUser, kPassword);
    browser->setServerUrl(dav.urlTemplate());
    browser->setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
    browser->relistAtViewWillAppear = 0;
    stack->pushViewController(browser, false);
    waitIdle(*browser);
    const fileListBase::Item remote = listed(*browser, kName);
    if (!remote) {
        std::printf("the browser did not list %s\n", qPrintable(kName));
        return 1;
    }
    const double baseline = peakMiB();

    const QString upFile = home.documents() + QStringLiteral("/up.bin");
    QFile::copy(onServer, upFile);
    auto upItem = std::make_shared<fileInfoCell>();
    upItem->initWithPath(upFile);

    const QString downTarget = downFolder + QLatin1Char('/') + kName;
    const QString upTarget = dav.userFolder() + QStringLiteral("/up.bin");
    bool intact = true;
    auto downloadMarlow = [&] {
        files->queueEntry(browser, fileListBase::kActDownload, remote, downFolder);
        const double seconds = runQueue(*files);
        intact = intact && QFileInfo(downTarget).size() == kBigFile && files->errorFiles.isEmpty();
        return seconds;
    };
    auto downloadCurl = [&] {
        return shell(QStringLiteral("curl -sf -u %1 -o '%2' '%3/%4'").arg(auth, downTarget, base, kName));
    };
    auto uploadMarlow = [&] {
        browser->queueEntry(files, fileListBase::kActUpload, upItem, QStringLiteral("/"));
        const double seconds = runQueue(*browser);
        intact = intact && QFileInfo(upTarget).size() == kBigFile && browser->errorFiles.isEmpty();
        return seconds;
    };
    auto uploadCurl = [&] {
        return shell(QStringLiteral("curl -sf -u %1 -T '%2' '%3/up.bin'").arg(auth, upFile, base));
    };
    // Times Marlow's and the peer's transfer twice each in mirrored order, each into a place
    // freed and flushed before it starts; the sums in seconds.
    auto pair = [&](const std::function<double()> &marlow, const std::function<double()> &peer,
                    const QString &target, bool marlowFirst, double &marlowSum, double &peerSum) {
        marlowSum = peerSum = 0;
        for (int turn = 0; turn < 4; ++turn) {
            QFile::remove(target);
            prepareForWrite(QFileInfo(target).absolutePath(), kBigFile);
            const bool marlowTurn = (turn == 0 || turn == 3) == marlowFirst;
            (marlowTurn ? marlowSum : peerSum) += (marlowTurn ? marlow : peer)();
        }
        QFile::remove(target);
    };

    std::vector<double> down, up;
    for (int round = 0; round < kRounds; ++round) {
        const bool marlowFirst = round % 2 == 0;
        double downMarlow = 0, downCurl = 0, upMarlow = 0, upCurl = 0;
        const double cpuSelf = cpuSeconds(RUSAGE_SELF) - preparedSeconds, cpuChildren = cpuSeconds(RUSAGE_CHILDREN);
        pair(downloadMarlow, downloadCurl, downTarget, marlowFirst, downMarlow, downCurl);
        pair(uploadMarlow, uploadCurl, upTarget, marlowFirst, upMarlow, upCurl);
        std::printf("  round %d: processor time Marlow %.2f s, curl %.2f s\n", round + 1,
                    cpuSeconds(RUSAGE_SELF) - preparedSeconds - cpuSelf, cpuSeconds(RUSAGE_CHILDREN) - cpuChildren);
        down.push_back(downMarlow / downCurl);
        up.push_back(upMarlow / upCurl);
        std::printf("  round %d (twice each): download Marlow %.2f s, curl GET %.2f s; upload Marlow %.2f s, curl PUT %.2f s\n",
                    round + 1, downMarlow, downCurl, upMarlow, upCurl);
    }
    const double peak = peakMiB();
    QFile::remove(upFile);
    QFile::remove(onServer);
    std::printf("window queue, download %lld MiB against curl GET: ratio median %.2f (%s) (goal <= 1.2)%s\n",
                kBigFile >> 20, median(down), qPrintable(spread(down)), intact ? "" : " NOT INTACT");
    std::printf("window queue, upload %lld MiB against curl PUT: ratio median %.2f (%s) (goal <= 1.2)\n",
                kBigFile >> 20, median(up), qPrintable(spread(up)));
    std::printf("peak memory: %.0f MiB (%.0f MiB before the transfers; goal < 150 MiB)\n", peak, baseline);
    window.reset();
    fileInfo::setInstance(nullptr);
    return 0;
}
