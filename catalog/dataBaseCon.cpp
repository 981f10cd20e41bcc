/*
 * Places the catalog database in the catalog folder and opens it. The first open copies the
 * bundled file there if it is absent, then opens the connection, switches it to WAL journaling and
 * runs the catalog schema script. A failed copy is ignored, a failed open is logged and returns
 * false, and a schema failure is only logged while open still returns true.
 */
#include "catalog/dataBaseCon.h"

#include "catalog/CatalogSchema.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>

QString dataBaseCon::databaseFolder()
{
    return Paths::catalogFolder();
}

void dataBaseCon::createEditableCopyOfDatabaseIfNeeded(const QString &name)
{
    const QString target = databaseFolder() + '/' + name;
    // An existing file is never overwritten, so a later open keeps the records already stored.
    if (QFile::exists(target))
        return;
    QDir().mkpath(databaseFolder());
    const QString shipped = Paths::resource(name);
    if (!shipped.isEmpty() && QFile::copy(shipped, target))
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

bool dataBaseCon::open(const QString &name)
{
    createEditableCopyOfDatabaseIfNeeded(name);
    m_path = databaseFolder() + '/' + name;
    if (database.open(m_path) != SQLITE_OK) {
        systemLogf("Error: failed to open database with message '%s'.", qPrintable(database.errorMessage()));
        return false;
    }
    // WAL lets readers on other threads go on while one thread writes.
    sqlite3_exec(database.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    char *error = nullptr;
    if (sqlite3_exec(database.get(), kCatalogSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        systemLogf("Error: failed to prepare statement with message '%s'.", error ? error : "");
        sqlite3_free(error);
    }
    return true;
}

bool dataBaseCon::close()
{
    database.close();
    return true;
}
