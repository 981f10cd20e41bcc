#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

// A connected pair of sockets: the server end goes into a connection table, the client end
// sends the input in chunks of the given size, shuts its writing down and reads (and drops)
// everything that comes back until the server closes.
class SocketPair
{
public:
    SocketPair() { m_ok = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) == 0; }
    ~SocketPair()
    {
        if (m_client.joinable())
            m_client.join();
        if (m_ok)
            close(m_fds[1]);
    }
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;

    bool ok() const { return m_ok; }
    int serverEnd() const { return m_fds[0]; } // owned by whoever takes it
    void play(std::string bytes, size_t chunk)
    {
        const int fd = m_fds[1];
        m_client = std::thread([fd, bytes = std::move(bytes), chunk] {
            std::thread drain([fd] {
                char buffer[65536];
                while (read(fd, buffer, sizeof buffer) > 0) {
                }
            });
            for (size_t at = 0; at < bytes.size(); at += chunk) {
                if (send(fd, bytes.data() + at, std::min(chunk, bytes.size() - at), MSG_NOSIGNAL) <= 0)
                    break;
            }
            shutdown(fd, SHUT_WR);
            drain.join();
        });
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
    std::thread m_client;
};
