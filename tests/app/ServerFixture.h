#pragma once

#include "TestHttpClient.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "support/TempHome.h"
#include "webserver/httpServerEx.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>
#include <thread>

// A fresh home with an open catalog and the application's server listening on a free loopback
// port, polled by its own thread until the test ends (pass or fail).
class ServerFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        server = std::make_unique<httpServerEx>();
        root = QFile::decodeName(server->rootPath);
        QDir().mkpath(root);
        snprintf(server->bindAddress, sizeof server->bindAddress, "127.0.0.1");
        ASSERT_EQ(server->startListen(0, "127.0.0.1"), 1);
        port = server->listenPort();
        ASSERT_GT(port, 0);
        startPolling();
    }

    void startPolling()
    {
        run = 1;
        server->runFlag = &run;
        poller = std::thread([this] {
            while (run.load())
                server->pollOnce();
            server->closeAll();
        });
    }

    // Stops the server as the application does (the delegate forgets the unlocks when it hears
    // of the stop) and starts it again on a new port.
    void restartServer()
    {
        run = 0;
        poller.join();
        server->forgetUnlocks();
        ASSERT_EQ(server->startListen(0, "127.0.0.1"), 1);
        port = server->listenPort();
        startPolling();
    }

    void TearDown() override
    {
        run = 0;
        if (poller.joinable())
            poller.join();
        server.reset();
        fileInfo::setInstance(nullptr);
    }

    // Writes a file below the server's root; returns its full path.
    QString putFile(const QString &relative, const QByteArray &content = "x")
    {
        const QString full = root + relative;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return full;
    }

    // Gives a folder below the root a password, as the file browser stores it.
    void lockFolder(const QString &relative, const QString &password)
    {
        QDir().mkpath(root + relative);
        fileInfoCell item;
        item.initWithPath(root + relative);
        item.load();
        item.password = password;
        if (catalog.testFile(item.fullPath))
            catalog.save(item);
        else
            catalog.add(item);
    }

    TestHttpClient client() const { return TestHttpClient(port); }

    fileInfo catalog;
    std::unique_ptr<httpServerEx> server;
    QString root;
    int port = 0;
    std::atomic<int> run{0};
    std::thread poller;
};
