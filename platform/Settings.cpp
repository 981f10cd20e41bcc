/*
 * Resolves each key from its MARLOW_ environment variable first, otherwise from a property list
 * cached in memory under a mutex. setValue updates the cache and writes the whole dictionary back,
 * and the typed getters parse value() with their own defaults.
 */
#include "platform/Settings.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDir>

#include <mutex>

namespace {

const char kSettingsFile[] = "marlow.plist";

std::mutex settingsMutex; // guards the cache below
QString cachedPath;
QVariantMap cachedValues;

QVariantMap &valuesLocked()
{
    const QString path = Settings::filePath();
    // The file is reread whenever its path changes, such as a new home folder, or after reload()
    // empties cachedPath; filePath() always ends in the file name, so a cleared path never
    // matches.
    if (path != cachedPath) {
        cachedPath = path;
        cachedValues = PropertyList::readDictionary(path);
    }
    return cachedValues;
}

} // namespace

QString Settings::filePath()
{
    return Paths::preferences() + '/' + kSettingsFile;
}

QString Settings::environmentName(const QString &key)
{
    QString name = "MARLOW_";
    // Each upper-case letter gets an underscore before it: systemVersion becomes
    // MARLOW_SYSTEM_VERSION.
    for (QChar c : key) {
        if (c.isUpper())
            name += '_';
        name += c.toUpper();
    }
    return name;
}

QString Settings::value(const QString &key, const QString &defaultValue)
{
    const QByteArray env = qgetenv(environmentName(key).toLatin1().constData());
    // An empty variable counts as unset and falls through to the file.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    std::lock_guard<std::mutex> lock(settingsMutex);
    const QVariantMap &values = valuesLocked();
    auto it = values.find(key);
    if (it == values.end())
        return defaultValue;
    return it->toString();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    QVariantMap &values = valuesLocked();
    values.insert(key, value);
    QDir().mkpath(Paths::preferences());
    // Environment overrides are not written, only the file's keys plus this one.
    PropertyList::writeDictionary(cachedPath, values);
}

void Settings::reload()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    cachedPath.clear();
    cachedValues.clear();
}

double Settings::systemVersion()
{
    bool ok = false;
    const double v = value("systemVersion").toDouble(&ok);
    return ok ? v : 6.0;
}

int Settings::idiom()
{
    const QString v = value("idiom");
    // Only the exact text 0 selects the phone idiom; unset or any other text gives 1.
    if (v == "0")
        return 0;
    return 1;
}

QString Settings::language()
{
    QString v = value("language");
    if (v.isEmpty()) {
        const QString lang = QString::fromLocal8Bit(qgetenv("LANG"));
        v = lang.startsWith("zh") ? "zh-Hans" : "en";
    }
    return v;
}

QString Settings::wifiInterface() { return value("wifiInterface"); }
QString Settings::logFile() { return value("logFile"); }
