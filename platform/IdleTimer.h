#pragma once

// The idle timer stand-in: whether the application keeps the device from sleeping. A desktop
// has nothing to keep awake, so it is a state that tests read.
class IdleTimer
{
public:
    static void setDisabled(bool disabled);
    static bool isDisabled();
};
