// `marlow FILE` while a Marlow runs: the second process hands the file to the first and ends;
// the first takes it into its storage as an activation does.
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 30000;

QProcessEnvironment environmentFor(const TempHome &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLOW_HOME", home.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}
} // namespace

class HandOverTest : public TempHomeTest
{
};

TEST_F(HandOverTest, ASecondMarlowHandsItsFileToTheRunningOneAndEnds)
{
    QProcess first;
    first.setProcessEnvironment(environmentFor(home));
    first.start(MARLOW_BINARY, {"--headless"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.canReadLine() || first.state() == QProcess::NotRunning; }, kWaitMs));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();
    const QByteArray address = first.readLine().trimmed();
    EXPECT_TRUE(address.startsWith("Http://")) << address.constData();

    QTemporaryDir elsewhere;
    const QString handed = elsewhere.filePath("letter.txt");
    {
        QFile file(handed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Dear Marlow");
    }
    QProcess second;
    second.setProcessEnvironment(environmentFor(home));
    second.start(MARLOW_BINARY, {handed});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty()) << "the second one never serves";

    const QString arrived = home.documents() + "/letter.txt";
    QFile stored(arrived);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("Dear Marlow"));
    EXPECT_FALSE(QFileInfo::exists(home.documents() + "/Inbox")) << "the Inbox is emptied and removed";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
}
