#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// One prepared statement, finalized when it goes out of scope. Every value is bound, never
// spliced into the SQL text.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    int prepareResult() const { return m_prepareResult; }

    // Indexes start at 1, as in SQLite.
    SqliteStatement &bind(int index, const QString &text);
    SqliteStatement &bind(int index, double value);
    SqliteStatement &bind(int index, int value);
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bindBlob(int index, const QByteArray &data); // empty data binds NULL
    SqliteStatement &bindNull(int index);

    int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    bool next() { return step() == SQLITE_ROW; }
    void reset();

    // Columns start at 0. NULL reads as "" / 0 / empty data.
    QString text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_prepareResult = SQLITE_OK;
};

// Owns one connection; closing it is this type's job alone.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection() { close(); }
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens in serialized mode, so one connection serves every thread.
    int open(const QString &path);
    void close();
    sqlite3 *get() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    QString errorMessage() const;

private:
    sqlite3 *m_db = nullptr;
};

// A savepoint: nests, and is rolled back unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(sqlite3 *db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    bool commit();

private:
    sqlite3 *m_db;
    bool m_open = false;
};
