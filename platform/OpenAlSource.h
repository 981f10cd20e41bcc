#pragma once

#include <vector>

// One OpenAL source and the buffers it streams through, on the current context
// (OpenAlDevice). The source is stopped and emptied before anything is deleted.
class OpenAlSource
{
public:
    explicit OpenAlSource(int bufferCount);
    ~OpenAlSource();
    OpenAlSource(const OpenAlSource &) = delete;
    OpenAlSource &operator=(const OpenAlSource &) = delete;

    // False when the source or its buffers could not be made.
    bool isValid() const { return m_valid; }
    unsigned source() const { return m_source; }
    const std::vector<unsigned> &buffers() const { return m_buffers; }

private:
    unsigned m_source = 0;
    std::vector<unsigned> m_buffers;
    bool m_valid = false;
};
