#pragma once

#include <atomic>
#include <vector>

class NetClass;

constexpr int kHttpPort = 80;
constexpr int kFirstSparePort = 8080;
constexpr int kLastSparePort = 8089;
constexpr int kWifiChecks = 15;
constexpr int kWifiCheckIntervalMs = 1000;

// What the server thread tries; the defaults are the product's.
struct ServerThreadOptions
{
    std::vector<int> ports;  // empty: 80, then 8080 to 8089
    int wifiChecks = kWifiChecks;
    int wifiCheckIntervalMs = kWifiCheckIntervalMs;
};

// The server thread's body (the delegate's showWait:): waits for Wi-Fi, listens on the first
// port that opens on the Wi-Fi interface's address (getLocalAddress; never on every address), posts 14 with the address line (or 15 and returns), sets runFlag to 1, polls
// until runFlag is 0, closes everything and posts 16. Runs on the caller's thread.
void runServerThread(NetClass &server, std::atomic<int> &runFlag,
                     const ServerThreadOptions &options = ServerThreadOptions());
