#pragma once

#include "platform/ui/TabBarControllerDelegate.h"
#include "webserver/ServerMsgSink.h"

#include <QObject>
#include <QPointer>
#include <QString>


#include <atomic>
#include <memory>
#include <thread>

class AudioFilePlayer;
class fileInfo;
class httpServerEx;
class FileManager;
class MsgClass;
class PlayerScreen;
class WifiPage;
struct ServerNotice;

namespace platform {
class NavigationController;
class TabBarController;
class ViewController;
class Window;
} // namespace platform

// The application delegate: lays out the storage, opens the catalog, migrates the user's files
// once to the two-disk layout, takes in handed-over files, owns the server's run flag, starts
// the server thread and turns its notifications into calls on the pages, on the main thread.
// The pages are reached through the interfaces they implement; a page that is not there
// (headless, or before the window is built) is simply not told.
class LanternAppDelegate : public QObject, public ServerMsgSink, public platform::TabBarControllerDelegate
{
    Q_OBJECT

public:
    explicit LanternAppDelegate(httpServerEx *server, QObject *parent = nullptr);
    ~LanternAppDelegate() override;

    // The delegate that launching made current; null before.
    static LanternAppDelegate *instance();

    // Launch steps; with a window also the arrival sound, the four tabs and the window.
    void applicationDidFinishLaunching(bool withWindow = false);
    void applicationDidBecomeActive();    // Inbox intake and the run count
    // Files handed over while running (`marlow FILE` a second time): taken in as at an
    // activation; My Files lists them when it shows their folder; the window comes forward, or
    // asks for attention where the window manager keeps the focus elsewhere.
    void filesHandedOver();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    void waitAtNet();   // starts the server thread running showWait
    // The Wi-Fi switch, for the window's page and the headless start alike: on starts the
    // server thread, off asks it to stop; either is kept in "wifistatus" for the next start.
    void turnServerOn();
    void turnServerOff();
    bool serverWasOn() const; // "wifistatus" says on
    // Waits for a server thread that has reported it stopped (16) or found no network (15) to
    // end, so nothing it uses goes away under it. Never call it while the server runs.
    void joinServerThread();
    // Clears the run flag and serves the main thread's events until the server thread ended.
    void stopServer();
    void showWait();    // the server thread's body; returns when the server stopped
    void onMsg(MsgClass &msg) override; // main thread, while the server thread waits
    void deliver(const ServerNotice &notice); // onMsg's action on the typed notice
    void didSelectViewController(platform::TabBarController *tabs, platform::ViewController *controller) override;

    httpServerEx *server() const { return m_server; }

    // --- fields ---
    std::unique_ptr<fileInfo> database;
    QString settingsPath;            // Documents/config.dat, built by the process entry
    std::unique_ptr<platform::Window> window;
    QPointer<platform::NavigationController> nav;
    QPointer<platform::TabBarController> tabBarController;
    // Pages live as long as the window (or, headless, as the process entry's stand-in).
    WifiPage *m_start = nullptr;         // the Wi-Fi page
    long long m_shownTransfer = 0;       // the transfer the Wi-Fi page shows: the latest begun
    FileManager *m_fileManager = nullptr; // the My Files page
    QPointer<platform::ViewController> m_servers; // the Servers page
    PlayerScreen *m_player = nullptr;    // the video player screen while one is open
    std::unique_ptr<AudioFilePlayer> m_music; // the arrival sound
    std::unique_ptr<AudioFilePlayer> m_click; // the lists' refusal click
    // The server's run flag: written on the main thread, read by the server thread.
    std::atomic<int> m_netStatus_t{0};
    int m_sound_t = 0;
    long runCount = 0;

private:
    void loadArrivalSound();
    void buildTabs();
    void createWifiDisk();
    void copyFirstRunHelp();
    void openCatalog();
    void migrateToTwoDisks();
    void removeOldSettings();
    void takeInInbox();
    void countRun();

    httpServerEx *m_server; // the process-wide server object, owned by the process entry
    std::thread m_serverThread;
    std::atomic<bool> m_serverRunning{false}; // set by waitAtNet, cleared by the thread's end
};
