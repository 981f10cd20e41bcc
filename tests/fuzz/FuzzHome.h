#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// A home folder of the process's own under /tmp, made once and published through MARLOW_HOME,
// so that targets which touch files never reach the user's.
inline const std::string &fuzzHome()
{
    static const std::string home = [] {
        char pattern[] = "/tmp/marlow-fuzz.XXXXXX";
        const char *made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        setenv("MARLOW_HOME", path.c_str(), 1);
        return path;
    }();
    return home;
}

// Reads the input as a sequence of small fields: a byte, or a text cut at a separator.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The bytes up to the next separator (consumed, not returned), or to the end.
    std::string text(char separator = '\x1F')
    {
        std::string out;
        while (m_at < m_size && char(m_data[m_at]) != separator)
            out += char(m_data[m_at++]);
        if (m_at < m_size)
            ++m_at;
        return out;
    }
    std::string rest()
    {
        std::string out(reinterpret_cast<const char *>(m_data) + m_at, m_size - m_at);
        m_at = m_size;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};
