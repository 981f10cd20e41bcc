#pragma once

#include "MsgRecorder.h"
#include "ProbeServer.h"
#include "ServerRunner.h"
#include "TestClient.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

// A storage root in a fresh home folder, a ProbeServer on it and a runner; the server is
// started by start() and always stopped when the test ends.
class WebServerFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        root = home.path().toStdString() + "/root/";
        QDir().mkpath(QString::fromStdString(root));
        server = std::make_unique<ProbeServer>(root);
    }
    void TearDown() override { runner.reset(); }

    void start()
    {
        runner = std::make_unique<ServerRunner>(*server);
        ASSERT_TRUE(runner->listening());
    }
    // Stops the server so that its recorded calls can be read.
    void stop() { runner->stop(); }
    int port() const { return runner->port(); }

    std::string write(const std::string &relative, const std::string &content)
    {
        return home.writeFile(QString::fromStdString("root/" + relative),
                              QByteArray::fromStdString(content)).toStdString();
    }
    std::string read(const std::string &relative) const
    {
        QFile file(QString::fromStdString(root + relative));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }
    bool exists(const std::string &relative) const
    {
        return QFileInfo::exists(QString::fromStdString(root + relative));
    }
    QStringList entries(const std::string &relative) const
    {
        return QDir(QString::fromStdString(root + relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    HttpResponse get(const std::string &target, const std::string &headers = "")
    {
        return exchange(port(), getRequest(target, headers));
    }

    MsgRecorder messages;
    std::string root;
    std::unique_ptr<ProbeServer> server;
    std::unique_ptr<ServerRunner> runner;
};
