/*
 * Builds every storage path from home, which environment variables can redirect, and finds bundle
 * resources relative to the running executable. The folder getters only append fixed names, so
 * MARLOW_HOME moves them all together. serverRoot chooses between Documents and the Wi-Fi disk
 * from the stored system version. ensureLayout creates the folders the others name.
 */
#include "platform/Paths.h"

#include <QRandomGenerator>

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString envPath(const char *name)
{
    // An unset variable and an empty one both count as absent.
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        return {};
    QString p = QString::fromLocal8Bit(v);
    // Example: "/srv/m//" becomes "/srv/m"; "/" stays "/".
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication the link /proc/self/exe is read instead; readlink does not
    // terminate the text, so n bounds it.
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
}

} // namespace

QString Paths::home()
{
    QString p = envPath("MARLOW_HOME");
    if (!p.isEmpty())
        return p;
    p = envPath("XDG_DATA_HOME");
    if (p.isEmpty())
        p = QDir::homePath() + "/.local/share";
    return p + "/marlow";
}

QString Paths::documents() { return home() + "/Documents"; }

QString Paths::partialBeside(const QString &path)
{
    // Example: "/a/b/" gives "/a/" plus the prefix plus 64 random bits in hex. A path without "/"
    // gives a bare relative name.
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    // Not the target's name: a long one would leave no room for the prefix.
    return clean.left(clean.lastIndexOf('/') + 1) + QLatin1String(kBuildPrefix) +
           QString::number(QRandomGenerator::global()->generate64(), 16);
}
QString Paths::library() { return home() + "/Library"; }
QString Paths::caches() { return home() + "/Library/Caches"; }
QString Paths::preferences() { return home() + "/Library/Preferences"; }
QString Paths::tmp() { return home() + "/tmp"; }
QString Paths::catalogFolder() { return documents() + '/' + kCatalogFolderName; }
QString Paths::wifiDisk() { return home() + '/' + kWifiDiskFolder; }

bool Paths::twoDisks()
{
    return Settings::systemVersion() >= kTwoDiskSystemVersion;
}

QString Paths::serverRoot()
{
    return twoDisks() ? wifiDisk() : documents();
}

QString Paths::resources()
{
    QString p = envPath("MARLOW_RESOURCES");
    if (!p.isEmpty())
        return p;
    const QString exe = executableDir();
    // The build tree and an install both keep them under share/; a bare resources/ folder next
    // to bin/ is the fallback for a hand-made layout.
    for (const QString &candidate : {exe + "/../share/marlow/resources", exe + "/../resources"}) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    // When neither candidate exists, the share path is still returned, so resource() reports files
    // there as missing.
    return QDir::cleanPath(exe + "/../share/marlow/resources");
}

QString Paths::resource(const QString &name)
{
    // Any "..", even one inside "a..b", is refused so that a name cannot step out of the resources
    // folder.
    if (name.isEmpty() || name.contains("..") )
        return {};
    const QString p = resources() + '/' + name;
    return QFileInfo(p).isFile() ? p : QString();
}

void Paths::ensureLayout()
{
    QDir d;
    // mkpath also creates missing parents, so home and Library come along.
    for (const QString &p : {documents(), caches(), preferences(), tmp()})
        d.mkpath(p);
}
