#pragma once

struct ALCdevice_struct;
struct ALCcontext_struct;

// The default OpenAL output device with one context made current. Closed at destruction.
class AlDevice
{
public:
    AlDevice();
    ~AlDevice();
    AlDevice(const AlDevice &) = delete;
    AlDevice &operator=(const AlDevice &) = delete;

    // False when no device could be opened (the sound is then silent, nothing else fails).
    bool isOpen() const { return m_context != nullptr; }
    // Speed of sound, Doppler velocity and Doppler factor, all 1.0.
    void setNeutralDoppler();

private:
    ALCdevice_struct *m_device = nullptr;
    ALCcontext_struct *m_context = nullptr;
};
