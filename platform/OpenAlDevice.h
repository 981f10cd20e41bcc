#pragma once

#include <memory>

// OpenAL 1.19 names its handles after these structures.
struct ALCdevice_struct;
struct ALCcontext_struct;

// The process's one OpenAL output: the default device with one context, made current for the
// whole process. Everything that plays sound shares it; it closes when the last user lets go.
class OpenAlDevice
{
public:
    // The shared output, opened on first use; null when no device opens (logged).
    static std::shared_ptr<OpenAlDevice> shared();

private:
    struct Key { explicit Key() = default; }; // only shared() makes one

public:
    explicit OpenAlDevice(Key) {}
    ~OpenAlDevice();
    OpenAlDevice(const OpenAlDevice &) = delete;
    OpenAlDevice &operator=(const OpenAlDevice &) = delete;

private:
    struct DeviceClose { void operator()(ALCdevice_struct *p) const; };
    struct ContextDestroy { void operator()(ALCcontext_struct *p) const; };

    std::unique_ptr<ALCdevice_struct, DeviceClose> m_device;
    std::unique_ptr<ALCcontext_struct, ContextDestroy> m_context; // freed before the device
};
