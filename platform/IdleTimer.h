#pragma once

#include <QString>

// The idle timer stand-in: whether the application keeps the device from sleeping. On the
// desktop, while disabled it holds the screensaver off through the session bus's
// org.freedesktop.ScreenSaver (Inhibit, and UnInhibit with its cookie once enabled again).
// Without a session bus or a screensaver service on it, it is only a state that tests read.
// Main thread.
class IdleTimer
{
public:
    static const QString kService;
    static const QString kPath;

    static void setDisabled(bool disabled);
    static bool isDisabled();
    // The screensaver is held now: the service gave a cookie that has not been handed back.
    static bool isInhibiting();
};
