#pragma once

#include "catalog/SqliteStatement.h"

#include <QString>

// Opens and closes the catalog's one SQLite connection.
class dataBaseCon
{
public:
    dataBaseCon() = default;
    virtual ~dataBaseCon() = default;
    dataBaseCon(const dataBaseCon &) = delete;
    dataBaseCon &operator=(const dataBaseCon &) = delete;

    // The folder of the catalog: Documents/[QZRV]db in the home folder.
    static QString databaseFolder();
    // Copies the bundle's empty database of that name into the catalog folder when the file is
    // missing there. Errors are ignored.
    void createEditableCopyOfDatabaseIfNeeded(const QString &name);
    // The above, then opens the file; true when SQLite opened it.
    bool open(const QString &name);
    bool close();

    QString databasePath() const { return m_path; }

protected:
    SqliteConnection database; // shared by every thread (serialized mode)
    QString m_path;
};
