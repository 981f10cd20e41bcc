#pragma once

#include "webserver/ServerMsgSink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class fileInfo;
class httpServerEx;
class MsgClass;

// The application delegate: lays out the storage, opens the catalog, migrates the user's files
// once to the two-disk layout, takes in handed-over files, owns the server's run flag, starts
// the server thread and turns its notifications into calls on the pages, on the main thread.
// The pages are reached by their operation names, so a page that is not there yet (or lacks an
// operation) only costs a log line.
class LanternAppDelegate : public QObject, public ServerMsgSink
{
    Q_OBJECT

public:
    explicit LanternAppDelegate(httpServerEx *server, QObject *parent = nullptr);
    ~LanternAppDelegate() override;

    // The delegate that launching made current; null before.
    static LanternAppDelegate *instance();

    void applicationDidFinishLaunching(); // launch steps; windows come with the pages
    void applicationDidBecomeActive();    // Inbox intake and the run count
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    void waitAtNet();   // starts the server thread running showWait
    // Waits for a server thread that has reported it stopped (16) or found no network (15) to
    // end, so nothing it uses goes away under it. Never call it while the server runs.
    void joinServerThread();
    void showWait();    // the server thread's body; returns when the server stopped
    void onMsg(MsgClass &msg) override; // main thread, while the server thread waits

    httpServerEx *server() const { return m_server; }

    // --- fields ---
    std::unique_ptr<fileInfo> database;
    QString settingsPath;            // Documents/config.dat, built by the process entry
    QPointer<QObject> m_start;       // the Wi-Fi page
    QPointer<QObject> m_fileManager; // the My Files page
    QPointer<QObject> m_servers;     // the Servers page
    QPointer<QObject> m_player;      // the video player screen while one is open
    QPointer<QObject> m_music;       // the arrival sound's player
    // The server's run flag: written on the main thread, read by the server thread.
    std::atomic<int> m_netStatus_t{0};
    int m_sound_t = 0;
    long runCount = 0;

private:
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
