#pragma once

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

// A fresh home folder with an open catalog published as the process-wide one, and a second,
// raw connection to the same file for checking what was really stored.
class CatalogTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        ASSERT_EQ(raw.open(catalog.databasePath()), SQLITE_OK);
    }
    void TearDown() override { fileInfo::setInstance(nullptr); }

    qint64 count(const char *sql, const QString &arg = QString())
    {
        SqliteStatement stmt(raw.get(), sql);
        if (!arg.isNull())
            stmt.bind(1, arg);
        return stmt.next() ? stmt.integer(0) : -1;
    }
    QString column(const char *sql, const QString &arg)
    {
        SqliteStatement stmt(raw.get(), sql);
        stmt.bind(1, arg);
        return stmt.next() ? stmt.text(0) : QStringLiteral("<none>");
    }
    // A record for a path, as a file item would add it.
    void addRecord(const QString &path, const QString &password = QString())
    {
        fileInfoCell item;
        item.fullPath = path;
        item.password = password.isNull() ? QStringLiteral("") : password;
        catalog.add(item);
    }
    QString makeFile(const QString &relative, const QByteArray &content = "x")
    {
        return home.writeFile(relative, content);
    }

    fileInfo catalog;
    SqliteConnection raw;
};
