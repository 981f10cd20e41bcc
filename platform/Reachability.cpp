/*
 * Picks the Wi-Fi interface by falling back from the wifiInterface setting, to the first interface
 * with a wireless entry under /sys/class/net, to the interface holding the default route in
 * /proc/net/route. localWifiStatus then walks the getifaddrs list for an IPv4 entry of that name
 * whose flags say up and running. ipv4Addresses walks the same list to name every IPv4 address.
 * Each walk takes its own InterfaceList, which frees the list when the walk ends.
 */
#include "platform/Reachability.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

constexpr char kSysNet[] = "/sys/class/net";
constexpr char kWirelessEntry[] = "wireless";
constexpr char kRouteTable[] = "/proc/net/route";
constexpr char kDefaultDestination[] = "00000000";

// Owns the list getifaddrs hands out.
class InterfaceList
{
public:
    // A failed getifaddrs leaves the list null, so any walk over first() ends at once and finds
    // nothing.
    InterfaceList() { if (getifaddrs(&m_list) != 0) m_list = nullptr; }
    ~InterfaceList() { if (m_list) freeifaddrs(m_list); }
    InterfaceList(const InterfaceList &) = delete;
    InterfaceList &operator=(const InterfaceList &) = delete;
    const ifaddrs *first() const { return m_list; }

private:
    ifaddrs *m_list = nullptr;
};

QString firstWirelessInterface()
{
    // Sorted by name, so with several wireless interfaces the alphabetically first wins: wlan0
    // before wlp2s0.
    const QStringList names = QDir(kSysNet).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (QFileInfo::exists(QString(kSysNet) + '/' + name + '/' + kWirelessEntry))
            return name;
    }
    return QString();
}

QString defaultRouteInterface()
{
    QFile file(kRouteTable);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.readLine(); // column titles
    while (!file.atEnd()) {
        // Fields are whitespace separated; simplified() squeezes runs of spaces and tabs to one
        // space, so column 0 is the interface name and column 1 the destination.
        const QList<QByteArray> columns = file.readLine().simplified().split(' ');
        if (columns.size() > 1 && columns[1] == kDefaultDestination)
            return QString::fromLatin1(columns[0]);
    }
    return QString();
}

QString dottedAddress(const sockaddr *address)
{
    char text[INET_ADDRSTRLEN] = {0};
    const auto *in = reinterpret_cast<const sockaddr_in *>(address);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

} // namespace

QString Reachability::wifiInterface()
{
    const QString configured = Settings::wifiInterface();
    if (!configured.isEmpty())
        return configured;
    const QString wireless = firstWirelessInterface();
    if (!wireless.isEmpty())
        return wireless;
    return defaultRouteInterface();
}

int Reachability::localWifiStatus()
{
    const QString wifi = wifiInterface();
    if (wifi.isEmpty())
        return kNotReachable;
    const QByteArray name = wifi.toLocal8Bit();
    InterfaceList list;
    for (const ifaddrs *it = list.first(); it; it = it->ifa_next) {
        // getifaddrs lists an interface once per address, so entries of other families are
        // skipped; an interface with no IPv4 address counts as not reachable.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || name != it->ifa_name)
            continue;
        if ((it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING))
            return kReachableViaWiFi;
    }
    return kNotReachable;
}

QList<QPair<QString, QString>> Reachability::ipv4Addresses()
{
    QList<QPair<QString, QString>> result;
    InterfaceList list;
    for (const ifaddrs *it = list.first(); it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        result.append({QString::fromLocal8Bit(it->ifa_name), dottedAddress(it->ifa_addr)});
    }
    return result;
}
