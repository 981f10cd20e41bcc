/*
 * Wraps the SQLite C API in owning classes. SqliteConnection owns a database handle,
 * SqliteStatement prepares and finalizes one statement, and SqliteTransaction holds a named
 * savepoint that rolls back unless committed. A statement that failed to prepare keeps a null
 * handle. Binds, step and reset then do nothing or return SQLITE_MISUSE, so chained calls need no
 * checks in between.
 */
#include "catalog/SqliteStatement.h"

#include <QFile>

namespace {
// How long a statement waits for a lock held by another connection (the benchmark's, a test's).
constexpr int kBusyTimeoutMs = 5000;
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    // A null database gives SQLITE_MISUSE without calling SQLite; the code is kept in
    // m_prepareResult.
    m_prepareResult = db ? sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) : SQLITE_MISUSE;
    if (m_prepareResult != SQLITE_OK)
        m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text)
{
    if (m_stmt) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed at the end of this
        // block.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, double value)
{
    if (m_stmt)
        sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, int value)
{
    if (m_stmt)
        sqlite3_bind_int(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, const QByteArray &data)
{
    if (!m_stmt)
        return *this;
    // An empty array is stored as NULL, not as a zero-length blob; blob() reads both back as an
    // empty array.
    if (data.isEmpty())
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_blob(m_stmt, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
    return *this;
}

int SqliteStatement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

void SqliteStatement::reset()
{
    if (m_stmt) {
        // Bindings are cleared as well, so the next use starts with every parameter NULL.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

QString SqliteStatement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column reads as an empty string, the same as empty text.
    if (!p)
        return QStringLiteral("");
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

double SqliteStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

qint64 SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QByteArray SqliteStatement::blob(int column) const
{
    const void *p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p && n > 0 ? QByteArray(static_cast<const char *>(p), n) : QByteArray();
}

int SqliteConnection::open(const QString &path)
{
    // Reopening closes the earlier handle first; on failure the handle SQLite may still return is
    // closed too.
    close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        close();
        return rc;
    }
    // Waits up to 5 seconds for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return rc;
}

void SqliteConnection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

QString SqliteConnection::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database");
}

SqliteTransaction::SqliteTransaction(sqlite3 *db) : m_db(db)
{
    // A savepoint nests inside an outer transaction and starts one when there is none.
    m_open = db && sqlite3_exec(db, "SAVEPOINT catalog_change", nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is needed to
        // end it.
        sqlite3_exec(m_db, "ROLLBACK TO catalog_change", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "RELEASE catalog_change", nullptr, nullptr, nullptr);
    }
}

bool SqliteTransaction::commit()
{
    if (!m_open)
        return false;
    // m_open is cleared first, so the destructor never rolls back after a commit attempt, even one
    // whose RELEASE failed.
    m_open = false;
    return sqlite3_exec(m_db, "RELEASE catalog_change", nullptr, nullptr, nullptr) == SQLITE_OK;
}
