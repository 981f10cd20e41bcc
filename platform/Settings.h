#pragma once

#include <QString>
#include <QVariant>

// Settings of the platform stand-ins, kept in Library/Preferences/marlow.plist in the home
// folder. An environment variable overrides each key: MARLOW_ followed by the key in upper
// snake case (systemVersion -> MARLOW_SYSTEM_VERSION). Safe from every thread.
class Settings
{
public:
    static QString value(const QString &key, const QString &defaultValue = QString());
    static void setValue(const QString &key, const QVariant &value);
    static QString environmentName(const QString &key);
    static QString filePath();

    static double systemVersion(); // default 6.0
    static int idiom();            // 0 phone, 1 tablet; default 1 on a desktop
    static QString language();     // "en" or "zh-Hans"; default from LANG
    static QString wifiInterface(); // "" when unset (the reachability stand-in picks one)
    static QString logFile();      // "" when unset

    // Forgets the cached file (tests that switch home folders call it).
    static void reload();
};
