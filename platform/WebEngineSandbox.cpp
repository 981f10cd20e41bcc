/*
 * Turns off the web engine's sandbox when the process runs as root, by setting the environment
 * variable the engine reads at startup, unless that variable is already set, and logs that it did.
 */
#include "platform/WebEngineSandbox.h"

#include "platform/SystemLog.h"

#include <QtGlobal>

#include <unistd.h>

namespace {
constexpr unsigned kRoot = 0;
const char kLogDisabled[] = "running as root: the web view's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)";
} // namespace

bool WebEngineSandbox::mustDisable(unsigned effectiveUser, bool variableSet)
{
    // A variable already set, to any value, is left alone, so prepare changes nothing and returns
    // false.
    return effectiveUser == kRoot && !variableSet;
}

bool WebEngineSandbox::prepare()
{
    if (!mustDisable(unsigned(::geteuid()), qEnvironmentVariableIsSet(kVariable)))
        return false;
    qputenv(kVariable, "1");
    systemLog(QString::fromLatin1(kLogDisabled));
    return true;
}
