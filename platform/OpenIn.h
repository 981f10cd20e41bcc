#pragma once

#include <QString>

// The document interaction controller's stand-in: hands a file to the desktop's own
// application for its type (xdg-mime's default, started through xdg-open).
class OpenIn
{
public:
    // The desktop entry that opens files of this one's type, "" when there is none (or no
    // xdg-utils). Runs xdg-mime; costs a process start.
    static QString defaultApplication(const QString &path);
    // Starts that application on the file; false when there is none or it could not start.
    [[nodiscard]] static bool open(const QString &path);
};
