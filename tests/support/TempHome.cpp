/*
 * Points MARLOW_HOME at a fresh temporary folder for one test, creating the folder layout, and
 * puts the earlier value back when the object is destroyed.
 */
#include "support/TempHome.h"

#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempHome::TempHome()
{
    // Whether the variable is set is kept apart from its value, so a variable set to an empty
    // value is restored as set rather than unset.
    m_hadPrevious = qEnvironmentVariableIsSet("MARLOW_HOME");
    m_previous = qgetenv("MARLOW_HOME");
    qputenv("MARLOW_HOME", QFile::encodeName(m_dir.path()));
    // Settings is reloaded so it reads from the new home. The destructor reloads it again after
    // restoring the variable.
    Settings::reload();
    Paths::ensureLayout();
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("MARLOW_HOME", m_previous);
    else
        qunsetenv("MARLOW_HOME");
    Settings::reload();
}

QString TempHome::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString full = path() + '/' + relative;
    // Missing folders are created. If the open fails, nothing is written, but the path is still
    // returned.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return full;
}
