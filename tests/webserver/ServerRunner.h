#pragma once

#include <atomic>
#include <thread>

class NetClass;

// Runs a server object on 127.0.0.1, on a free port of its own, in a thread of its own, and
// stops it (run flag cleared, thread joined, everything closed) when it goes, pass or fail.
class ServerRunner
{
public:
    explicit ServerRunner(NetClass &server);
    ~ServerRunner();
    ServerRunner(const ServerRunner &) = delete;
    ServerRunner &operator=(const ServerRunner &) = delete;

    int port() const { return m_port; }
    bool listening() const { return m_port > 0; }
    void stop();

private:
    NetClass &m_server;
    std::atomic<int> m_run{1}; // written by the test thread, read by the server thread
    std::thread m_thread;
    int m_port = 0;
};
