#pragma once

#include <cstdio>

// Owns one stdio stream and closes it when it goes. The only place in the web server that
// calls fclose().
class UniqueFile
{
public:
    UniqueFile() = default;
    UniqueFile(const char *path, const char *mode); // fopen; check valid()
    explicit UniqueFile(FILE *file) : m_file(file) {} // takes the stream (may be null)
    UniqueFile(UniqueFile &&other) noexcept : m_file(other.m_file) { other.m_file = nullptr; }
    UniqueFile &operator=(UniqueFile &&other) noexcept;
    ~UniqueFile();
    UniqueFile(const UniqueFile &) = delete;
    UniqueFile &operator=(const UniqueFile &) = delete;

    FILE *get() const { return m_file; }
    bool valid() const { return m_file != nullptr; }
    int close(); // 1 when the stream was flushed and closed cleanly, else 0

private:
    FILE *m_file = nullptr;
};
