#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The local Wi-Fi reachability service and interface list, over getifaddrs. The Wi-Fi
// interface is the setting wifiInterface (MARLOW_WIFI_INTERFACE), else the first wireless
// interface (/sys/class/net/*/wireless), else the interface of the default route.
class Reachability
{
public:
    static constexpr int kNotReachable = 0;
    static constexpr int kReachableViaWiFi = 1;

    static QString wifiInterface();
    // kReachableViaWiFi when the Wi-Fi interface is up, running and has an IPv4 address.
    static int localWifiStatus();
    // (interface name, dotted IPv4 address) in the order the system lists them.
    static QList<QPair<QString, QString>> ipv4Addresses();
};
