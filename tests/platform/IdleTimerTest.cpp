// The idle timer holds the desktop's screensaver off through the session bus: a private bus
// (dbus-run-session) with a screensaver of our own on it that records the calls.
#include "platform/IdleTimer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The desktop's side, answering on a connection and a thread of its own so that the timer's
// blocking calls are answered while the main thread waits.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::mutex lock;
    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        std::lock_guard guard(lock);
        calls << QStringLiteral("Inhibit %1 %2").arg(application, reason.isEmpty() ? "-" : "reason");
        return 7;
    }
    void UnInhibit(uint cookie)
    {
        std::lock_guard guard(lock);
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }
};

QStringList callsOf(FakeScreenSaver &saver)
{
    std::lock_guard guard(saver.lock);
    return saver.calls;
}

} // namespace

TEST(IdleTimerBus, DisabledHoldsTheScreenSaverUntilEnabledAgain)
{
    ASSERT_FALSE(qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) << "run under dbus-run-session";
    // Before a screensaver exists: the state changes and nothing is held.
    IdleTimer::setDisabled(true);
    EXPECT_TRUE(IdleTimer::isDisabled());
    EXPECT_FALSE(IdleTimer::isInhibiting());
    IdleTimer::setDisabled(false);

    QThread desktop;
    desktop.start();
    FakeScreenSaver saver;
    saver.moveToThread(&desktop);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    ASSERT_TRUE(bus.registerObject(IdleTimer::kPath, &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(IdleTimer::kService));

    IdleTimer::setDisabled(true);
    IdleTimer::setDisabled(true); // held once, not twice
    EXPECT_TRUE(IdleTimer::isInhibiting());
    EXPECT_EQ(callsOf(saver), QStringList({"Inhibit Marlow reason"}));
    IdleTimer::setDisabled(false);
    IdleTimer::setDisabled(false);
    EXPECT_FALSE(IdleTimer::isInhibiting());
    EXPECT_EQ(callsOf(saver), QStringList({"Inhibit Marlow reason", "UnInhibit 7"}));

    bus.unregisterService(IdleTimer::kService);
    bus.unregisterObject(IdleTimer::kPath);
    QDBusConnection::disconnectFromBus("desktop");
    desktop.quit();
    desktop.wait();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "IdleTimerTest.moc"
