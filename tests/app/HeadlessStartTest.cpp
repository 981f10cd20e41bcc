// The server thread as the delegate runs it: switched on as the Wi-Fi page does, stopped by
// clearing the run flag, even when the stop is asked for before the server listens.
#include "TestHttpClient.h"
#include "app/HeadlessStart.h"
#include "app/LanternAppDelegate.h"
#include "catalog/fileInfo.h"
#include "support/TempHome.h"
#include "webserver/ServerMsg.h"
#include "webserver/httpServerEx.h"

#include <QEventLoop>
#include <QFile>
#include <QUrl>

#include <memory>
#include <thread>

class HeadlessStartTest : public TempHomeTest
{
};

TEST_F(HeadlessStartTest, StopAskedBeforeListeningEndsWithTheServerStopped)
{
    httpServerEx server;
    LanternAppDelegate delegate(&server);
    delegate.applicationDidFinishLaunching();
    HeadlessStart start(&delegate);
    delegate.m_start = &start;

    int exitCode = -1;
    QEventLoop loop;
    QObject::connect(&start, &HeadlessStart::finished, &loop, [&](int code) {
        exitCode = code;
        loop.quit();
    });
    start.netTurnOn();
    EXPECT_EQ(start.m_netOn, -1);
    EXPECT_EQ(delegate.database->getValue("wifistatus"), QString("on"));
    start.stop(); // the thread is still looking for the network or opening its port
    loop.exec();
    delegate.joinServerThread();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(start.m_netOn, 0);
    EXPECT_EQ(start.m_ipString, QString(""));
    EXPECT_EQ(delegate.m_netStatus_t.load(), 0);
    EXPECT_EQ(server.maxSocket.load(), 0) << "every connection closed";
    // Stopping the process is not the user switching Wi-Fi transfer off.
    EXPECT_EQ(delegate.database->getValue("wifistatus"), QString("on"));
}

TEST_F(HeadlessStartTest, ServerListensThenStopsOnTheRunFlag)
{
    httpServerEx server;
    LanternAppDelegate delegate(&server);
    delegate.applicationDidFinishLaunching();
    HeadlessStart start(&delegate);
    delegate.m_start = &start;

    QEventLoop loop;
    QString address;
    QObject::connect(&start, &HeadlessStart::finished, &loop, &QEventLoop::quit);
    // Once the address is out the page is on; the user switches off from there.
    QObject::connect(&start, &HeadlessStart::listening, &loop, [&](const QString &line) {
        address = line;
        EXPECT_EQ(start.m_netOn, 1);
        start.stop();
    });
    start.netTurnOn();
    loop.exec();
    delegate.joinServerThread();

    EXPECT_TRUE(address.startsWith("Http://127.0.0.1")) << qPrintable(address);
    EXPECT_EQ(start.m_netOn, 0);
    EXPECT_EQ(server.maxSocket.load(), 0);
}

TEST_F(HeadlessStartTest, TransfersNotifyTheDelegateOnTheMainThread)
{
    httpServerEx server;
    LanternAppDelegate delegate(&server);
    delegate.applicationDidFinishLaunching();
    HeadlessStart start(&delegate);
    delegate.m_start = &start;

    // The browser side runs on a thread of its own: every notification of its transfers waits
    // for this (the main) thread's event loop.
    const QByteArray content(2500000, 'm');
    QByteArray downloaded;
    std::thread browser;
    QEventLoop loop;
    QObject::connect(&start, &HeadlessStart::finished, &loop, &QEventLoop::quit);
    QObject::connect(&start, &HeadlessStart::listening, &loop, [&](const QString &line) {
        const int port = QUrl(line.toLower()).port(80);
        browser = std::thread([&, port] {
            TestHttpClient client(port);
            client.post("/recvfile.html", {{"file1", "big.bin", content}});
            downloaded = client.get("/big.bin").body;
            QMetaObject::invokeMethod(&start, [&] { start.stop(); }, Qt::QueuedConnection);
        });
    });
    start.netTurnOn();
    loop.exec();
    browser.join();
    delegate.joinServerThread();

    EXPECT_EQ(downloaded, content);
    QFile stored(QFile::decodeName(server.rootPath) + "big.bin");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.size(), content.size());
    EXPECT_EQ(start.m_netOn, 0);
}
