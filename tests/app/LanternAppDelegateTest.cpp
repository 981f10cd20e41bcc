// The delegate's launch and activation steps on a fresh home folder, and the notifications it
// hands to the Wi-Fi page.
#include "app/HeadlessStart.h"
#include "app/LanternAppDelegate.h"
#include "catalog/fileInfo.h"
#include "platform/Settings.h"
#include "support/TempHome.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "webserver/httpServerEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Sets a settings override for one test and takes it back afterwards.
class ScopedSetting
{
public:
    // Sets the environment variable, then reloads Settings so that values read through it see the
    // override.
    ScopedSetting(const char *name, const QByteArray &value) : m_name(name)
    {
        qputenv(name, value);
        Settings::reload();
    }
    // Removes the variable and reloads, so the next test starts from the defaults.
    ~ScopedSetting()
    {
        qunsetenv(m_name);
        Settings::reload();
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the object; string literals do.
    const char *m_name;
};

} // namespace

class LanternAppDelegateTest : public TempHomeTest
{
protected:
    // A process start: the server object, then the delegate's launch and first activation.
    std::unique_ptr<LanternAppDelegate> launch()
    {
        // Servers stay in the fixture so that each outlives the delegate built on it; a test that
        // launches twice keeps both.
        servers.push_back(std::make_unique<httpServerEx>());
        auto delegate = std::make_unique<LanternAppDelegate>(servers.back().get());
        delegate->applicationDidFinishLaunching();
        delegate->applicationDidBecomeActive();
        return delegate;
    }

    // The Wi-Fi disk without a trailing slash, unlike the server's rootPath.
    QString wifiDisk() const { return home.path() + "/Library/Caches/MarlowData"; }
    bool exists(const QString &path) const { return QFileInfo::exists(path); }
    QByteArray read(const QString &path) const
    {
        QFile f(path);
        // A missing file reads as "<missing>", so a comparison fails with a readable value.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    std::vector<std::unique_ptr<httpServerEx>> servers;
};

TEST_F(LanternAppDelegateTest, FirstRunFromFiveMovesDocumentsButTheProtectedNames)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "6.0");
    home.writeFile("Documents/report.txt", "report");
    home.writeFile("Documents/album/one.jpg", "jpeg");
    home.writeFile("Documents/config.dat", "settings");
    home.writeFile("Documents/config.inf", "legacy");
    home.writeFile("Documents/cpcache/x.jpg", "thumb");
    home.writeFile("Documents/admob", "ads");
    // A first run at 6.0 with files and protected names already in Documents.
    auto delegate = launch();

    EXPECT_EQ(read(wifiDisk() + "/report.txt"), QByteArray("report"));
    EXPECT_EQ(read(wifiDisk() + "/album/one.jpg"), QByteArray("jpeg"));
    EXPECT_FALSE(exists(home.documents() + "/report.txt"));
    // Each protected name stays in Documents and is not copied to the Wi-Fi disk.
    for (const char *kept : {"config.dat", "config.inf", "cpcache", "admob", "[QZRV]db"}) {
        EXPECT_TRUE(exists(home.documents() + "/" + kept)) << kept;
        EXPECT_FALSE(exists(wifiDisk() + "/" + kept)) << kept;
    }
    // The migration is recorded in the database, which is what keeps later launches from moving
    // files again.
    EXPECT_EQ(delegate->database->getValue("5.0fileMoved"), QString("yes"));
    // The first-run help picture lands on the Wi-Fi disk.
    EXPECT_TRUE(exists(wifiDisk() + "/USB Help.jpg"));
    EXPECT_FALSE(exists(home.documents() + "/USB Help.jpg"));
}

TEST_F(LanternAppDelegateTest, SecondRunFromFiveMovesNothing)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "5.0");
    // The first launch runs the migration, and reset destroys its delegate straight away; files
    // written after that must stay put.
    launch().reset();
    home.writeFile("Documents/later.txt", "later");
    auto delegate = launch();
    EXPECT_TRUE(exists(home.documents() + "/later.txt"));
    EXPECT_FALSE(exists(wifiDisk() + "/later.txt"));
}

TEST_F(LanternAppDelegateTest, BeforeFiveEverythingStaysInDocuments)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "4.3");
    home.writeFile("Documents/report.txt", "report");
    auto delegate = launch();
    EXPECT_TRUE(exists(home.documents() + "/report.txt"));
    EXPECT_TRUE(exists(home.documents() + "/USB Help.jpg"));
    // Before 5.0 the migration flag is never written.
    EXPECT_EQ(delegate->database->getValue("5.0fileMoved"), QString(""));
    EXPECT_EQ(QFile::decodeName(delegate->server()->rootPath), home.documents() + "/");
    // The Wi-Fi disk is created at every launch all the same.
    EXPECT_TRUE(QFileInfo(wifiDisk()).isDir());
}

TEST_F(LanternAppDelegateTest, ChineseLocalizationCopiesTheChineseHelpPicture)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "6.0");
    ScopedSetting language("MARLOW_LANGUAGE", "zh-Hans");
    auto delegate = launch();
    // With the zh-Hans language, the Chinese-named help picture is copied instead of the English
    // one.
    EXPECT_TRUE(exists(wifiDisk() + "/如何使用USB传输.jpg"));
    EXPECT_FALSE(exists(wifiDisk() + "/USB Help.jpg"));
}

TEST_F(LanternAppDelegateTest, HelpPictureOnlyOnTheFirstRun)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "6.0");
    launch().reset();
    // Deleting the picture after the first run; a second launch does not put it back.
    QFile::remove(wifiDisk() + "/USB Help.jpg");
    auto delegate = launch();
    EXPECT_FALSE(exists(wifiDisk() + "/USB Help.jpg"));
}

TEST_F(LanternAppDelegateTest, OldSettingsFileIsRemoved)
{
    // A config.plist in Documents is deleted at launch.
    home.writeFile("Documents/config.plist", "old");
    auto delegate = launch();
    EXPECT_FALSE(exists(home.documents() + "/config.plist"));
}

TEST_F(LanternAppDelegateTest, InboxFileWithATakenNameGetsAFreeName)
{
    // Before 5.0, so that the first run's migration leaves Documents as it is.
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "4.3");
    home.writeFile("Documents/a.txt", "mine");
    home.writeFile("Documents/Inbox/a.txt", "handed over");
    home.writeFile("Documents/Inbox/b.txt", "another");
    auto delegate = launch();
    EXPECT_EQ(read(home.documents() + "/a.txt"), QByteArray("mine"));
    // Inbox files move up into Documents; a taken name gets " 1" before its extension, and the
    // mover's own file is untouched.
    EXPECT_EQ(read(home.documents() + "/a 1.txt"), QByteArray("handed over"));
    EXPECT_EQ(read(home.documents() + "/b.txt"), QByteArray("another"));
    // The Inbox folder is removed once it is empty.
    EXPECT_FALSE(exists(home.documents() + "/Inbox"));
}

TEST_F(LanternAppDelegateTest, AnInboxEntryThatCannotBeTakenInStaysInTheInbox)
{
    ScopedSetting version("MARLOW_SYSTEM_VERSION", "4.3");
    home.writeFile("Documents/Inbox/a.txt", "handed over");
    // A pipe cannot be copied: what is in the Inbox is the only copy there is of what was handed over.
    ASSERT_EQ(mkfifo(QFile::encodeName(home.documents() + "/Inbox/lost.pipe").constData(), 0600), 0);
    auto delegate = launch();
    EXPECT_EQ(read(home.documents() + "/a.txt"), QByteArray("handed over"));
    // The entry that could not be copied stays, and so does the Inbox holding it.
    EXPECT_TRUE(exists(home.documents() + "/Inbox/lost.pipe"));
    EXPECT_FALSE(exists(home.documents() + "/Inbox/a.txt")) << "what was taken in leaves the Inbox";
}

TEST_F(LanternAppDelegateTest, RunCountIsCountedAndStopsAt20000)
{
    auto delegate = launch();
    // Each activation adds one to runCount and stores it under "runcount".
    EXPECT_EQ(delegate->runCount, 1);
    EXPECT_EQ(delegate->database->getValue("runcount"), QString("1"));
    delegate->database->setKey("runcount", "19999");
    delegate->applicationDidBecomeActive();
    // 19999 + 1 gives 20000 in memory, but the stored value is not updated past 19999.
    EXPECT_EQ(delegate->runCount, 20000);
    EXPECT_EQ(delegate->database->getValue("runcount"), QString("19999"));
    delegate->database->setKey("runcount", "not a number");
    delegate->applicationDidBecomeActive();
    // An unreadable stored count restarts at 1.
    EXPECT_EQ(delegate->runCount, 1);
}

TEST_F(LanternAppDelegateTest, NotificationsAreDeliveredOnlyAfterLaunching)
{
    servers.push_back(std::make_unique<httpServerEx>());
    LanternAppDelegate delegate(servers.back().get());
    // HeadlessStart is what receives the Wi-Fi page's notifications through m_start.
    HeadlessStart start(&delegate);
    delegate.m_start = &start;
    // A writable buffer, as postServerMsg takes a non-const text.
    char line[] = "Http://127.0.0.1:8080";
    // Before launch, no sink is registered, so the message is dropped.
    postServerMsg(kMsgListening, line);
    EXPECT_EQ(start.m_netOn, 0) << "dropped before launching";

    delegate.applicationDidFinishLaunching();
    // Launching registers the delegate as the receiver of server messages and sets the network
    // status to 1, with the sound flag at 0.
    EXPECT_EQ(serverMsgSink(), &delegate);
    EXPECT_EQ(delegate.m_netStatus_t.load(), 1);
    EXPECT_EQ(delegate.m_sound_t, 0);
    postServerMsg(kMsgListening, line);
    EXPECT_EQ(start.m_netOn, 1);
    EXPECT_EQ(start.m_ipString, QString("Http://127.0.0.1:8080"));
    // A deletion notice carries a text the receiver frees.
    postServerMsg(kMsgFileDeleted, strdup("gone.txt"));
    // A stop notice clears both the network flag and the shown address.
    postServerMsg(kMsgStopped, nullptr);
    EXPECT_EQ(start.m_netOn, 0);
    EXPECT_EQ(start.m_ipString, QString(""));
}
