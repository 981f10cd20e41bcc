#pragma once

// WebEngine's sandbox cannot start for root: Chromium then ends the whole process the first
// time a page opens. Run before the application object is made, so the engine reads it.
class WebEngineSandbox
{
public:
    static constexpr char kVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";

    // Whether the sandbox must be turned off: running as root with the variable not set.
    [[nodiscard]] static bool mustDisable(unsigned effectiveUser, bool variableSet);
    // Sets the variable (and logs it) when mustDisable says so for this process; true if set.
    static bool prepare();
};
