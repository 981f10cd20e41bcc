#pragma once

// The status bar stand-in: the style the application asked for. A desktop window has no status
// bar, so it is a state that tests read.
class StatusBar
{
public:
    static void setStyle(int style, bool animated);
    static int style();
};
