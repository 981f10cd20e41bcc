/*
 * Hands server-side messages to a sink that the main thread sets, and finds a local IPv4 address
 * for the device. The sink sits in an atomic pointer because the main thread sets it while the
 * server thread reads it. postServerMsg runs the sink's onMsg on the main thread and waits for it
 * to finish, so the message built on its stack stays valid for the whole call. With no sink set,
 * the buffer is freed at once and nothing is delivered.
 */
#include "webserver/ServerMsg.h"

#include "platform/MainThread.h"
#include "platform/Reachability.h"
#include "webserver/CHelpers.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsgSink.h"

#include <QByteArray>

#include <atomic>
#include <cstring>

namespace {

constexpr char kPrivateNetPrefix[] = "192.";

std::atomic<ServerMsgSink *> currentSink{nullptr}; // set on the main thread, read by the server thread

} // namespace

void setServerMsgSink(ServerMsgSink *sink)
{
    currentSink.store(sink);
}

ServerMsgSink *serverMsgSink()
{
    return currentSink.load();
}

void postServerMsg(int msg, void *buffer)
{
    MsgClass message;
    message.msg = msg;
    message.buffer = buffer;
    ServerMsgSink *sink = currentSink.load();
    if (!sink) {
        message.freeBuffer();
        return;
    }
    // The reference capture is valid because the call waits until onMsg has returned.
    performOnMainThreadAndWait([sink, &message] { sink->onMsg(message); });
}

int getLocalAddress(char *out, int capacity)
{
    if (capacity > 0)
        out[0] = 0;
    const QString wifi = Reachability::wifiInterface();
    QByteArray found;
    QByteArray lastPrivate;
    for (const auto &entry : Reachability::ipv4Addresses()) {
        if (!wifi.isEmpty() && entry.first == wifi)
            found = entry.second.toLatin1();
        // The last address with the private prefix is the fallback when no address belongs to the
        // Wi-Fi interface. The function returns 1 only when some address was found.
        if (entry.second.startsWith(QLatin1String(kPrivateNetPrefix)))
            lastPrivate = entry.second.toLatin1();
    }
    if (found.isEmpty())
        found = lastPrivate;
    copyText(out, capacity, found.constData());
    return found.isEmpty() ? 0 : 1;
}
