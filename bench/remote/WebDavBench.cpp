// WebDAV against Apache mod_dav on loopback, each figure beside its peer in the same run:
// a 1 GiB upload and download against curl's PUT and GET (goal: at most 1.2 each), Marlow's
// peak memory meanwhile (goal: under 150 MiB), and a folder of 5,000 entries listed against
// curl's PROPFIND piped into xmllint (goal: at most 2). Ratios are medians over rounds
// (MARLOW_BENCH_ROUNDS, 3 by default) on a machine that may be busy with other work.
#include "BenchMeasures.h"
#include "catalog/fileInfoCell.h"
#include "clients/WebDAV.h"
#include "support/DavServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench pass");
const qint64 kBigFile = bench::bigFileBytes();
constexpr int kEntries = 5000;
const int kRounds = bench::rounds();
const int kListRounds = 2 * kRounds + 1;

// Ends the event loop at each answer: a real loop, as the application runs (QTest's waiting
// sleeps between rounds, which starves the transfer thread's hand-over).
struct Recorder : WebDAVDelegate {
    QString result;
    QEventLoop *loop = nullptr;
    void listDirSuccess(const QList<Item> &items) override { result = QStringLiteral("list %1").arg(items.size()); done(); }
    void listDirFailed(const QString &e) override { result = QStringLiteral("failed ") + e; done(); }
    void uploadFileSuccess(const Item &, const Item &) override { result = QStringLiteral("up"); done(); }
    void uploadFileFailed(const Item &, const QString &e) override { result = QStringLiteral("failed ") + e; done(); }
    void downloadFileSuccess(const Item &, const QString &) override { result = QStringLiteral("down"); done(); }
    void downloadFileFailed(const Item &, const QString &, const QString &e) override
    {
        result = QStringLiteral("failed ") + e;
        done();
    }
    void done()
    {
        if (loop)
            loop->quit();
    }
};

double run(WebDAV &client, Recorder &recorder, const std::function<void()> &start)
{
    recorder.result.clear();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    recorder.loop = &loop;
    start();
    if (recorder.result.isEmpty())
        loop.exec();
    recorder.loop = nullptr;
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (recorder.result.startsWith(QLatin1String("failed")))
        std::printf("  Marlow: %s\n", qPrintable(recorder.result));
    (void)client;
    return seconds;
}

} // namespace

using namespace bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    DavServer dav(DavServer::Apache);
    if (!dav.start(kUser, kPassword)) {
        std::printf("Apache did not start: %s\n", qPrintable(dav.why()));
        return 1;
    }
    const QString auth = QStringLiteral("'%1:%2'").arg(kUser, kPassword);
    const QString base = dav.urlTemplate() + kUser;

    WebDAV client(kUser, kPassword);
    Recorder recorder;
    client.delegate = &recorder;
    client.kURLTemplate = dav.urlTemplate();
    client.setDefaultPath(scratch.path() + QStringLiteral("/list"));
    run(client, recorder, [&] { client.listDir(QStringLiteral("/")); }); // the login
    const double baseline = peakMiB();

    // 1 GiB each way, in alternating rounds; each timed step starts with the disk's queue
    // flushed and the same memory at hand (prepareForWrite).
    const QString big = scratch.path() + QStringLiteral("/big.bin");
    {
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'm');
        for (qint64 done = 0; done < kBigFile; done += chunk.size())
            file.write(chunk);
    }
    auto local = std::make_shared<fileInfoCell>();
    local->initWithPath(big);
    auto remote = std::make_shared<fileInfoCell>();
    remote->initWithServer(QStringLiteral("webdev"), QStringLiteral("/marlow.bin"));
    remote->size = long(kBigFile); // as a listing gives it
    const QString back = scratch.path() + QStringLiteral("/back.bin");
    std::vector<double> up, down;
    bool intact = true;
    double peakUp = 0;
    for (int round = 0; round < kRounds; ++round) {
        // New files each round: Apache answers an overwrite with 204, which counts as a failure.
        QFile::remove(dav.userFolder() + QStringLiteral("/marlow.bin"));
        QFile::remove(dav.userFolder() + QStringLiteral("/curl.bin"));
        // Who goes first alternates: the first of a pair may find the disk busier.
        const bool marlowFirst = round % 2 == 0;
        double upMarlow = 0, upCurl = 0, downMarlow = 0, downCurl = 0;
        const double cpuSelf = cpuSeconds(RUSAGE_SELF) - preparedSeconds, cpuChildren = cpuSeconds(RUSAGE_CHILDREN);
        for (int turn = 0; turn < 2; ++turn) {
            prepareForWrite(dav.userFolder(), kBigFile);
            if ((turn == 0) == marlowFirst) {
                upMarlow = run(client, recorder, [&] { client.uploadFile(local, QStringLiteral("/marlow.bin")); });
                peakUp = std::max(peakUp, peakMiB());
            } else {
                upCurl = shell(QStringLiteral("curl -sf -u %1 -T '%2' '%3/curl.bin'").arg(auth, big, base));
            }
        }
        for (int turn = 0; turn < 2; ++turn) {
            prepareForWrite(scratch.path(), kBigFile);
            if ((turn == 0) == marlowFirst) {
                downMarlow = run(client, recorder, [&] { client.downloadFile(remote, back); });
                intact = intact && QFileInfo(back).size() == kBigFile;
            } else {
                downCurl = shell(QStringLiteral("curl -sf -u %1 -o '%2' '%3/curl.bin'").arg(auth, back, base));
            }
            QFile::remove(back);
        }
        std::printf("  round %d: processor time Marlow %.2f s, curl %.2f s\n", round + 1,
                    cpuSeconds(RUSAGE_SELF) - preparedSeconds - cpuSelf, cpuSeconds(RUSAGE_CHILDREN) - cpuChildren);
        up.push_back(upMarlow / upCurl);
        down.push_back(downMarlow / downCurl);
        std::printf("  round %d: upload Marlow %.2f s, curl PUT %.2f s; download Marlow %.2f s, curl GET %.2f s\n",
                    round + 1, upMarlow, upCurl, downMarlow, downCurl);
    }
    const double peak = peakMiB();
    QFile::remove(big);
    QFile::remove(dav.userFolder() + QStringLiteral("/marlow.bin"));
    QFile::remove(dav.userFolder() + QStringLiteral("/curl.bin"));

    std::printf("upload 1 GiB against curl PUT: ratio median %.2f (%s) (goal <= 1.2)\n", median(up), qPrintable(spread(up)));
    std::printf("download 1 GiB against curl GET: ratio median %.2f (%s) (goal <= 1.2)%s\n", median(down),
                qPrintable(spread(down)), intact ? "" : " FILE NOT INTACT");
    std::printf("peak memory: %.0f MiB after the uploads, %.0f MiB after the downloads (%.0f MiB before; goal < 150 MiB)\n",
                peakUp, peak, baseline);

    // A folder of 5,000 entries.
    dav.mkdir(QStringLiteral("many"));
    for (int i = 0; i < kEntries; ++i)
        dav.put(QStringLiteral("many/file number %1 é.txt").arg(i, 5, 10, QLatin1Char('0')), "x");
    std::vector<double> lists;
    for (int round = 0; round < kListRounds; ++round) {
        const double listMarlow = run(client, recorder, [&] { client.listDir(QStringLiteral("/many/")); });
        if (recorder.result != QStringLiteral("list %1").arg(kEntries))
            std::printf("  Marlow listed: %s\n", qPrintable(recorder.result));
        const double listPeer = shell(QStringLiteral("curl -sf -u %1 -X PROPFIND -H 'Depth: 1' -H "
                                                     "'Content-Type: application/xml' --data '%2' '%3/many/' "
                                                     "| xmllint --noout -")
                                          .arg(auth, QString::fromUtf8(WebDAV::kPropfindBody), base));
        lists.push_back(listMarlow / listPeer);
        std::printf("  round %d: list Marlow %.3f s, curl PROPFIND + xmllint %.3f s\n", round + 1, listMarlow, listPeer);
    }
    std::printf("list 5,000 entries against curl PROPFIND + xmllint: ratio median %.2f (%s) (goal <= 2)\n",
                median(lists), qPrintable(spread(lists)));
    return 0;
}
