#include "webserver/ServerThread.h"

#include "platform/Reachability.h"
#include "webserver/CHelpers.h"
#include "webserver/MsgClass.h"
#include "webserver/NetClass.h"
#include "webserver/ServerMsg.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr char kAddressLine80[] = "Http://%s";
constexpr char kAddressLinePort[] = "Http://%s:%d";
constexpr int kAddressSize = 32;
constexpr int kAddressLineSize = 64;

int waitForWifi(const ServerThreadOptions &options)
{
    for (int check = 1;; ++check) {
        if (Reachability::localWifiStatus() == Reachability::kReachableViaWiFi)
            return 1;
        if (check >= options.wifiChecks)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(options.wifiCheckIntervalMs));
    }
}

// Listens on the first port that opens and writes its address line; 0 when none opens.
int listenOnFirstFree(NetClass &server, const ServerThreadOptions &options, const char *address,
                      char *line)
{
    std::vector<int> ports = options.ports;
    if (ports.empty()) {
        ports.push_back(kHttpPort);
        for (int port = kFirstSparePort; port <= kLastSparePort; ++port)
            ports.push_back(port);
    }
    for (int port : ports) {
        if (!server.startListen(port, address))
            continue;
        if (port == kHttpPort)
            snprintf(line, kAddressLineSize, kAddressLine80, address);
        else
            snprintf(line, kAddressLineSize, kAddressLinePort, address, port);
        return 1;
    }
    return 0;
}

} // namespace

void runServerThread(NetClass &server, std::atomic<int> &runFlag, const ServerThreadOptions &options)
{
    if (!waitForWifi(options)) {
        postServerMsg(kMsgNoNetwork, nullptr);
        return;
    }
    server.prepareToServe();
    char address[kAddressSize];
    // Only the chosen interface's address is listened on (the one the page shows): a laptop
    // on a café's network does not open the storage to every other network it is on. With
    // no address there is nothing to listen on.
    if (!getLocalAddress(address, sizeof address)) {
        postServerMsg(kMsgNoNetwork, nullptr);
        return;
    }
    copyText(server.bindAddress, kConnAddressSize, address);
    char line[kAddressLineSize];
    if (!listenOnFirstFree(server, options, address, line)) {
        postServerMsg(kMsgNoNetwork, nullptr);
        return;
    }
    postServerMsg(kMsgListening, line);
    runFlag.store(1);
    server.runFlag = &runFlag;
    while (runFlag.load() != 0)
        server.pollOnce();
    server.closeAll();
    server.runFlag = nullptr;
    postServerMsg(kMsgStopped, nullptr);
}
