// marlow-bench-server ROOT [PORT]: serves ROOT with the application's web server (its pages,
// icons, thumbnails and folder passwords, with a catalog in a temporary home folder) on
// 127.0.0.1 (PORT, or a free one), prints "PORT <n>" once it listens, and serves until SIGINT
// or SIGTERM. Transfer notifications are on and go to a sink that drops them.
#include "catalog/fileInfo.h"
#include "platform/Paths.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/ServerMsgSink.h"
#include "webserver/httpServerEx.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kLoopback[] = "127.0.0.1";

std::atomic<int> running{1}; // cleared by the signal handler

void onSignal(int)
{
    running.store(0);
}

class DropSink : public ServerMsgSink
{
public:
    void onMsg(MsgClass &msg) override { msg.freeBuffer(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s ROOT [PORT]\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    qputenv("MARLOW_HOME", QFile::encodeName(home.path()));
    Paths::ensureLayout();
    fileInfo catalog;
    catalog.open("fileInfo.fdd");
    fileInfo::setInstance(&catalog);

    DropSink sink;
    setServerMsgSink(&sink);
    httpServerEx server;
    server.notify = 1;
    server.logInfo = 0; // the log would measure stderr, not the server
    snprintf(server.rootPath, kTextSize, "%s/", argv[1]);
    snprintf(server.bindAddress, sizeof server.bindAddress, "%s", kLoopback);
    const int port = argc > 2 ? atoi(argv[2]) : 0;
    if (!server.startListen(port, kLoopback)) {
        fprintf(stderr, "cannot listen on %d\n", port);
        return 1;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    printf("PORT %d\n", server.listenPort());
    fflush(stdout);
    server.runFlag = &running;
    while (running.load() != 0)
        server.pollOnce();
    server.closeAll();
    setServerMsgSink(nullptr);
    fileInfo::setInstance(nullptr);
    return 0;
}
