/*
 * Keeps the kind-to-browser tables that the clients fill at start-up, and names, icons and sizes
 * for the server list. Every table lives in one Registry behind one mutex. makeServerCon looks up
 * the record's factory, then adds what every kind shares: credentials, a temporary folder, the
 * record's link to the browser and the row as listener.
 */
#include "remote/ServerKinds.h"

#include "catalog/serverInfoCell.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "remote/fileServerBase.h"
#include "remote/fileServerBaseDelegate.h"

#include <QHash>
#include <QMutex>

namespace ServerKinds {

namespace {
const QString kIconPattern = QStringLiteral("%1.png");
// The browser's temporary folder, e.g. "<home>/tmp/server_7/" for tag 7.
const QString kTempPattern = QStringLiteral("%1/tmp/server_%2/");
const QString kBytes = QStringLiteral("bytes");
constexpr qint64 kGiB = qint64(1) << 30;
constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kKiB = qint64(1) << 10;

// Registering a kind again replaces its earlier entry, as QHash::insert does.
struct Registry {
    QMutex lock;
    QHash<QString, Factory> factories;
    QHash<QString, AddPage> pages;
    QHash<QString, QString> passwordNotes;
};

Registry &registry()
{
    // A function-local static, built on first use, so registration from other files at start-up
    // finds it ready.
    static Registry shared;
    return shared;
}
} // namespace

QList<QString> addList()
{
    return {kDropbox, kGdoc, kIdisk, kMydiskse, kWebdav, kFilesanywhere, kKanbox};
}

QString shownName(const QString &kind)
{
    static const QHash<QString, QString> names = {
        {kDropbox, QStringLiteral("Dropbox")},
        {kGdoc, QStringLiteral("Google Docs")},
        {kIdisk, QStringLiteral("MobileMe iDisk")},
        {kBoxnet, QStringLiteral("box.net")},
        {kMydiskse, QStringLiteral("mydisk.se")},
        {kWebdav, QStringLiteral("Any WebDAV Server")},
        {kFilesanywhere, QStringLiteral("filesanywhere")},
        {kKanbox, QStringLiteral("Kanbox")},
    };
    // An unknown kind gives "".
    return names.value(kind, QStringLiteral(""));
}

QString icon(const QString &kind)
{
    return kIconPattern.arg(kind);
}

void registerFactory(const QString &kind, Factory factory)
{
    QMutexLocker locked(&registry().lock);
    registry().factories.insert(kind, std::move(factory));
}

bool hasFactory(const QString &kind)
{
    QMutexLocker locked(&registry().lock);
    return registry().factories.contains(kind);
}

void clearFactories()
{
    QMutexLocker locked(&registry().lock);
    registry().factories.clear();
    // Empties all three tables, not only the factories.
    registry().pages.clear();
    registry().passwordNotes.clear();
}

void registerAddPage(const QString &kind, AddPage page)
{
    QMutexLocker locked(&registry().lock);
    registry().pages.insert(kind, std::move(page));
}

AddPage addPage(const QString &kind)
{
    QMutexLocker locked(&registry().lock);
    // An unknown kind gives an empty std::function, which callers test before calling.
    return registry().pages.value(kind);
}

void registerPasswordNote(const QString &kind, const QString &note)
{
    QMutexLocker locked(&registry().lock);
    registry().passwordNotes.insert(kind, note);
}

QString passwordNote(const QString &kind)
{
    QMutexLocker locked(&registry().lock);
    return registry().passwordNotes.value(kind, QStringLiteral(""));
}

fileServerBase *makeServerCon(serverInfoCell &record, QWidget *parent)
{
    // The factory is copied under the lock and called outside it: QMutex is not recursive, so a
    // factory that touched the registry would otherwise deadlock.
    Factory factory;
    {
        QMutexLocker locked(&registry().lock);
        factory = registry().factories.value(record.server);
    }
    if (!factory)
        return nullptr;
    fileServerBase *browser = factory(record, parent);
    if (!browser)
        return nullptr;
    // The shared settings are applied after the factory, so factories set only what is special to
    // their kind.
    browser->m_username = record.nameToSend();
    browser->m_password = record.password;
    browser->setDefaultPath(kTempPattern.arg(Paths::home(), record.tag));
    record.con = browser;
    // The row listens only when its view implements fileServerBaseDelegate.
    if (auto *row = dynamic_cast<fileServerBaseDelegate *>(record.cell.data()))
        browser->addDelegate(row);
    return browser;
}

QString formatSize(qint64 n)
{
    // Comparisons are strict: exactly 1 GiB (1073741824) is "1024 MB", while 1536 MiB truncates to
    // "1 GB".
    if (n > kGiB)
        return QStringLiteral("%1 GB").arg(n / kGiB);
    if (n > kMiB)
        return QStringLiteral("%1 MB").arg(n / kMiB);
    if (n > kKiB)
        return QStringLiteral("%1 KB").arg(n / kKiB);
    // At or under 1024 bytes the raw count is shown, e.g. "1024 bytes" with the localized word.
    return QStringLiteral("%1 %2").arg(n).arg(localizedString(kBytes));
}

} // namespace ServerKinds
