#pragma once

#include <QString>

// Told which disk the user chose: "disk" (the Wi-Fi disk) or "icloud" (the USB disk).
class diskSelectControllerDelegate
{
public:
    virtual ~diskSelectControllerDelegate() = default;
    virtual void diskSelectControllerOpen(const QString &disk) = 0;
};
