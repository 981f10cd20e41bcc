/*
 * Keeps the desktop screensaver off while the idle timer is disabled, through Inhibit and
 * UnInhibit calls on the session bus. setDisabled acts only when the flag actually changes. The
 * cookie the service returns is kept under a mutex, and it alone shows that the screensaver is
 * held.
 */
#include "platform/IdleTimer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <atomic>
#include <mutex>
#include <optional>

const QString IdleTimer::kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString IdleTimer::kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInhibit = QStringLiteral("Inhibit");
const QString kUnInhibit = QStringLiteral("UnInhibit");
const QString kApplication = QStringLiteral("Marlow");
const QString kReason = QStringLiteral("Keeping the screen on");
// A desktop without a screensaver answers at once; a stuck one must not hold the window long.
constexpr int kCallTimeoutMs = 2000;

std::atomic<bool> disabledFlag{false};
std::mutex cookieLock;              // guards cookie
std::optional<uint> cookie;         // while the screensaver is held

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(IdleTimer::kService, IdleTimer::kPath, kInterface, method);
}

void inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(kInhibit);
    call << kApplication << kReason;
    // This call blocks for up to kCallTimeoutMs. Without a valid reply no cookie is stored, so
    // isDisabled can be true while isInhibiting is false.
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return;
    std::lock_guard guard(cookieLock);
    cookie = reply.value();
}

void release()
{
    std::optional<uint> held;
    {
        std::lock_guard guard(cookieLock);
        // The cookie is taken out under the lock, and the bus call is made after the lock is
        // released. A second release finds no cookie and returns.
        held.swap(cookie);
    }
    if (!held)
        return;
    QDBusMessage call = screenSaverCall(kUnInhibit);
    call << *held;
    QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

} // namespace

void IdleTimer::setDisabled(bool disabled)
{
    if (disabledFlag.exchange(disabled) == disabled)
        return;
    if (disabled)
        inhibit();
    else
        release();
}

bool IdleTimer::isDisabled()
{
    return disabledFlag;
}

bool IdleTimer::isInhibiting()
{
    std::lock_guard guard(cookieLock);
    return cookie.has_value();
}
