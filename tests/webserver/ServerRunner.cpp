#include "ServerRunner.h"

#include "webserver/NetClass.h"

#include <cstring>

namespace {
constexpr char kLoopback[] = "127.0.0.1";
}

ServerRunner::ServerRunner(NetClass &server) : m_server(server)
{
    strcpy(m_server.bindAddress, kLoopback);
    if (!m_server.startListen(0, kLoopback))
        return;
    m_port = m_server.listenPort();
    m_server.runFlag = &m_run;
    m_thread = std::thread([this] {
        while (m_run.load() != 0)
            m_server.pollOnce();
        m_server.closeAll();
    });
}

ServerRunner::~ServerRunner()
{
    stop();
}

void ServerRunner::stop()
{
    m_run.store(0);
    if (m_thread.joinable())
        m_thread.join();
    m_server.runFlag = nullptr;
}
