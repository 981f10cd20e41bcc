#include "platform/OpenAlSource.h"

#include <AL/al.h>

#include <cstddef>

// Clears any pending error so the check below sees only alGenSources' result.
OpenAlSource::OpenAlSource(int bufferCount)
{
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        // m_valid stays false, and with m_source at zero the destructor skips the source.
        m_source = 0;
        return;
    }
    m_buffers.resize(std::size_t(bufferCount));
    alGenBuffers(bufferCount, m_buffers.data());
    // The source is kept and deleted by the destructor; m_valid stays false.
    if (alGetError() != AL_NO_ERROR) {
        m_buffers.clear();
        return;
    }
    m_valid = true;
}

OpenAlSource::~OpenAlSource()
{
    if (m_source) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0); // a queued buffer cannot be deleted
        alDeleteSources(1, &m_source);
    }
    if (!m_buffers.empty())
        alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
}
