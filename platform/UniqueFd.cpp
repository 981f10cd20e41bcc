/*
 * Holds one descriptor, -1 for none; release hands it off without closing, so a move leaves the
 * source empty and only one owner closes it.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

UniqueFd::~UniqueFd()
{
    reset();
}

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::close()
{
    if (m_fd < 0)
        return false;
    const int fd = release();
    return ::close(fd) == 0;
}
