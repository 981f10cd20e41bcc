#pragma once

// Owns one file descriptor (a socket or an open file) and closes it when it goes. The only
// place that calls close().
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
    // Closes now and says whether the close succeeded (a written file's last errors show here).
    bool close();

private:
    int m_fd = -1;
};
