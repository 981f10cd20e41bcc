/*
 * Opens the default OpenAL output device and makes one new context on it current. The destructor
 * undoes this in reverse order: context first, then device.
 */
#include "platform/AlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {
constexpr float kNeutral = 1.0f;
}

AlDevice::AlDevice()
{
    m_device = alcOpenDevice(nullptr);
    if (!m_device)
        return;
    m_context = alcCreateContext(m_device, nullptr);
    if (m_context)
        alcMakeContextCurrent(m_context);
}

AlDevice::~AlDevice()
{
    if (m_context) {
        // The current context is cleared before it is destroyed so that no destroyed context stays
        // current.
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
}

void AlDevice::setNeutralDoppler()
{
    if (!m_context)
        return;
    alSpeedOfSound(kNeutral);
    alDopplerVelocity(kNeutral);
    alDopplerFactor(kNeutral);
}
