#pragma once

#include <QString>

// The document interaction controller's open-in menu: the desktop's own chooser (xdg-open)
// hands the file to the application the user picks or prefers.
namespace DocumentInteraction {
// True when an opener exists and took the file; false says no other application can open it.
bool openInOtherApplication(const QString &path);
} // namespace DocumentInteraction
