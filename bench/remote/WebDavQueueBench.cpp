// WebDAV transfers the way the window makes them: a server file pasted into a local folder
// runs through the local list's queue, which asks the account's browser to download it, and a
// local file pasted into the browser runs through the browser's queue. Against Apache mod_dav
// on loopback, 1 GiB each way beside curl's GET and PUT in the same run (goal: at most 1.2),
// and the peak memory meanwhile (goal: under 150 MiB). Ratios are medians over rounds
// (MARLOW_BENCH_ROUNDS, 3 by default); MARLOW_BENCH_MIB makes the file smaller for a look.
#include "BenchMeasures.h"
#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "clients/fileServerwebdav.h"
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
#include <memory>
#include <vector>

namespace {
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench pass");
const qint64 kBigFile = bench::bigFileBytes();
const int kRounds = bench::rounds();
const QString kName = QStringLiteral("big.bin");

// Runs the application's event loop until the list is idle again (its run ended and the
// listing after it came back), as a user would wait for it.
double runQueue(fileListBase &list)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QObject::connect(&list, &fileListBase::listFinished, &loop, [&] {
        if (list.execute_t == 0 && list.list_t == 0)
            loop.quit();
    });
    list.executeStart();
    if (list.execute_t != 0 || list.list_t != 0)
        loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

void waitIdle(fileListBase &list)
{
    if (list.execute_t == 0 && list.list_t == 0)
        return;
    QEventLoop loop;
    QObject::connect(&list, &fileListBase::listFinished, &loop, [&] {
        if (list.execute_t == 0 && list.list_t == 0)
            loop.quit();
    });
    loop.exec();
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

    auto window = std::make_unique<platform::Window>();
    auto *stack = new platform::NavigationController(nullptr, window.get());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    // The account's browser, opened as a tap on its row opens it: it lists the root.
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
    const QString downFolder = home.documents() + QStringLiteral("/down");
    QDir().mkpath(downFolder);
    auto *local = new StorageList(downFolder, window.get());
    local->relistAtViewWillAppear = 0;
    local->listStart();
    waitIdle(*local);
    const double baseline = peakMiB();

    const QString upFile = home.documents() + QStringLiteral("/up.bin");
    QFile::copy(onServer, upFile);
    auto upItem = std::make_shared<fileInfoCell>();
    upItem->initWithPath(upFile);

    std::vector<double> down, up;
    bool intact = true;
    for (int round = 0; round < kRounds; ++round) {
        const bool marlowFirst = round % 2 == 0;
        double downMarlow = 0, downCurl = 0, upMarlow = 0, upCurl = 0;
        const double cpuSelf = cpuSeconds(RUSAGE_SELF), cpuChildren = cpuSeconds(RUSAGE_CHILDREN);
        for (int turn = 0; turn < 2; ++turn) {
            QFile::remove(downFolder + QLatin1Char('/') + kName);
            flushDisk();
            if ((turn == 0) == marlowFirst) {
                local->queueEntry(browser, fileListBase::kActDownload, remote, downFolder);
                downMarlow = runQueue(*local);
                intact = intact && QFileInfo(downFolder + QLatin1Char('/') + kName).size() == kBigFile &&
                         local->errorFiles.isEmpty();
            } else {
                downCurl = shell(QStringLiteral("curl -sf -u %1 -o '%2/curl.bin' '%3/%4'").arg(auth, downFolder, base, kName));
                QFile::remove(downFolder + QStringLiteral("/curl.bin"));
            }
        }
        QFile::remove(downFolder + QLatin1Char('/') + kName);
        for (int turn = 0; turn < 2; ++turn) {
            QFile::remove(dav.userFolder() + QStringLiteral("/up.bin"));
            QFile::remove(dav.userFolder() + QStringLiteral("/curl-up.bin"));
            flushDisk();
            if ((turn == 0) == marlowFirst) {
                browser->queueEntry(local, fileListBase::kActUpload, upItem, QStringLiteral("/"));
                upMarlow = runQueue(*browser);
                intact = intact && QFileInfo(dav.userFolder() + QStringLiteral("/up.bin")).size() == kBigFile &&
                         browser->errorFiles.isEmpty();
            } else {
                upCurl = shell(QStringLiteral("curl -sf -u %1 -T '%2' '%3/curl-up.bin'").arg(auth, upFile, base));
            }
        }
        std::printf("  round %d: processor time Marlow %.2f s, curl %.2f s\n", round + 1,
                    cpuSeconds(RUSAGE_SELF) - cpuSelf, cpuSeconds(RUSAGE_CHILDREN) - cpuChildren);
        down.push_back(downMarlow / downCurl);
        up.push_back(upMarlow / upCurl);
        std::printf("  round %d: download Marlow %.2f s, curl GET %.2f s; upload Marlow %.2f s, curl PUT %.2f s\n",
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
