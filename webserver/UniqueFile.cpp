/*
 * Wraps one stdio stream: an empty or null path opens nothing, close() runs fclose once and nulls
 * the pointer, and move assignment closes its old stream first.
 */
#include "webserver/UniqueFile.h"

UniqueFile::UniqueFile(const char *path, const char *mode)
    : m_file(path && path[0] ? fopen(path, mode) : nullptr)
{
}

UniqueFile::~UniqueFile()
{
    close();
}

int UniqueFile::close()
{
    if (!m_file)
        return 0;
    const int result = fclose(m_file);
    m_file = nullptr;
    return result == 0 ? 1 : 0;
}

UniqueFile &UniqueFile::operator=(UniqueFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_file = other.m_file;
        other.m_file = nullptr;
    }
    return *this;
}
