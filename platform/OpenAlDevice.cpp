/*
 * Opens the default OpenAL device and makes a context current, at most one live instance at a
 * time. shared hands back the live instance through a weak pointer, or builds a new one under the
 * mutex. When the last user lets go, the next call reopens the device.
 */
#include "platform/OpenAlDevice.h"

#include "platform/SystemLog.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>

namespace {

std::mutex sharedMutex; // guards sharedDevice
std::weak_ptr<OpenAlDevice> sharedDevice;

} // namespace

void OpenAlDevice::DeviceClose::operator()(ALCdevice *p) const { alcCloseDevice(p); }

void OpenAlDevice::ContextDestroy::operator()(ALCcontext *p) const
{
    // Clears the current context first so OpenAL is not left pointing at a destroyed one.
    if (alcGetCurrentContext() == p)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(p);
}

OpenAlDevice::~OpenAlDevice()
{
    // The context is freed before the device it was made on.
    m_context.reset();
    m_device.reset();
}

std::shared_ptr<OpenAlDevice> OpenAlDevice::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (auto device = sharedDevice.lock())
        return device;
    auto device = std::make_shared<OpenAlDevice>(Key());
    device->m_device.reset(alcOpenDevice(nullptr));
    if (!device->m_device) {
        systemLog("OpenAL: no audio device opens");
        // Returning drops device, whose destructor frees whatever was opened so far.
        return nullptr;
    }
    device->m_context.reset(alcCreateContext(device->m_device.get(), nullptr));
    if (!device->m_context || !alcMakeContextCurrent(device->m_context.get())) {
        systemLog("OpenAL: no context on the audio device");
        return nullptr;
    }
    sharedDevice = device;
    return device;
}
