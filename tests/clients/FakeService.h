#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One of the fake cloud services of tools/ on a free loopback port for one test: started by
// start(), stopped by the destructor. Its files live in root(); every request it answered is a
// line of requests().
class FakeService
{
public:
    explicit FakeService(const QString &script) : m_script(script) {}
    ~FakeService()
    {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    bool start(const QStringList &arguments = {})
    {
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QDir().mkpath(root());
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(python, QStringList{QStringLiteral(MARLOW_TOOLS_DIR "/") + m_script, QStringLiteral("--root"),
                                             root(), QStringLiteral("--log"), logFile()} + arguments);
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray line;
        while (timer.elapsed() < 10000 && !line.contains('\n')) {
            m_process->waitForReadyRead(200);
            line += m_process->readAllStandardOutput();
        }
        if (!line.startsWith("PORT "))
            return false;
        m_port = line.mid(5).trimmed().toInt();
        return m_port > 0;
    }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString logFile() const { return m_dir.path() + QStringLiteral("/requests.log"); }
    QStringList requests() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : requests())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QString put(const QString &relative, const QByteArray &content) const
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
    QString dir() const { return m_dir.path(); }

private:
    QString m_script;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// Waits on the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Starts the list's queue and waits for the run's end and the listing that follows it.
template <typename List>
bool runQueue(List &list, int milliseconds = 20000)
{
    list.executeStart();
    return waitFor([&] { return list.execute_t == 0 && list.list_t == 0; }, milliseconds);
}
