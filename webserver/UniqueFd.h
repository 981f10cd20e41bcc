#pragma once

// Owns one file descriptor (a socket or an open file) and closes it when it goes. The only
// place in the web server that calls close().
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();          // gives up ownership, returns the descriptor
    void reset(int fd = -1); // closes the held descriptor, takes fd

private:
    int m_fd = -1;
};
