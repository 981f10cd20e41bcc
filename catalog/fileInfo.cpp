/*
 * Implements the catalog's reads and writes on three tables: file and folder records keyed by
 * path, remote accounts keyed by server, user name and URL, and key-value settings. Each method
 * prepares its own statement, binds every value, and logs errors instead of returning them, mostly
 * through CATALOG_WRITE. Check-then-write sequences and re-keys run under the recursive mutex, so
 * a method holding it may call others that take it again. Writers that change the set of records
 * raise the used flag. User names and passwords pass through the cipher, and account extras are
 * packed into the password column as marked fields.
 */
#include "catalog/fileInfo.h"

#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "platform/Images.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDateTime>

#include <chrono>
#include <thread>

namespace {

const char kPrepareError[] = "Error: failed to prepare statement with message '%s'.";
const char kInsertError[] = "Error: failed to insert into the database with message '%s'.";

// Credential blob markers.
const char kUserStart[] = "#<USERNAME_START>";
const char kUserEnd[] = "#<USERNAME_END>";
const char kPasswordStart[] = "#<PASSWORD_START>";
const char kPasswordEnd[] = "#<PASSWORD_END>";
const char kCodeStart[] = "#<AUTHORIZATIONCODE_START>";
const char kCodeEnd[] = "#<AUTHORIZATIONCODE_END>";
const char kAccessStart[] = "#<ACCESSTOKEN_START>";
const char kAccessEnd[] = "#<ACCESSTOKEN_END>";
const char kRefreshStart[] = "#<REFRESHTOKEN_START>";
const char kRefreshEnd[] = "#<REFRESHTOKEN_END>";
const char kSizeCountStart[] = "#<SIZECOUNT_START>";
const char kSizeCountEnd[] = "#<SIZECOUNT_END>";
const char kSizeUsedStart[] = "#<SIZEUSED_START>";
const char kSizeUsedEnd[] = "#<SIZEUSED_END>";

constexpr auto kImageBusyPoll = std::chrono::milliseconds(100);

// Read through instance(); it is null until setInstance is called.
fileInfo *g_catalog = nullptr; // set once at start-up, read from every thread

// Wall-clock seconds since the epoch with millisecond resolution, the unit written to the lastuse
// and lastsync columns.
double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A folder text as prefix: "/" for empty, with a closing "/".
QString folderPrefix(const QString &folder)
{
    // Examples: "" gives "/", "/a" gives "/a/", and "/a/" stays as it is.
    QString f = folder.isEmpty() ? QStringLiteral("/") : folder;
    if (!f.endsWith('/'))
        f += '/';
    return f;
}

// The first text above every text that begins with prefix (which ends in "/"): the same text
// with its closing "/" raised to the next character, "0". Bytewise order matches UTF-8.
QString prefixUpperBound(const QString &prefix)
{
    QString upper = prefix;
    // For prefix "/a/b/" the bound is "/a/b0", so the range from "/a/b/" up to but not including
    // "/a/b0" holds exactly the paths starting with "/a/b/". The prefix is never empty here,
    // because folderPrefix always ends it with "/".
    upper[upper.size() - 1] = QChar('/' + 1);
    return upper;
}

// The rows below a folder, over the path index: ?1 is the folder's prefix, ?2 its upper
// bound, and the folder's own row is not below itself.
QByteArray belowFolder(const char *head)
{
    // The caller's text must end in WHERE or AND so the range follows as a condition. The length
    // test drops a row whose path equals the prefix itself.
    return QByteArray(head) + " path >= ?1 AND path < ?2 AND length(path) > length(?1)";
}

void bindBelowFolder(SqliteStatement &stmt, const QString &prefix)
{
    // Binds only ?1 and ?2; updateSubfolder binds ?3 itself.
    stmt.bind(1, prefix).bind(2, prefixUpperBound(prefix));
}


} // namespace

fileInfo::fileInfo() = default;
fileInfo::~fileInfo() = default;

fileInfo *fileInfo::instance() { return g_catalog; }
void fileInfo::setInstance(fileInfo *catalog) { g_catalog = catalog; }

void fileInfo::logPrepareError(const char *message) { systemLogf(kPrepareError, message); }
void fileInfo::logInsertError(const char *message) { systemLogf(kInsertError, message); }

long long fileInfo::changeCount()
{
    // Zero when no connection is open. Otherwise it is SQLite's running count of changed rows
    // since the open, which only grows.
    return database ? (long long)sqlite3_total_changes64(database.get()) : 0;
}

bool fileInfo::exec(const char *sql)
{
    // For statements without parameters. True only when the statement prepared and ran to
    // completion without producing a row.
    SqliteStatement stmt(database.get(), sql);
    return stmt.ok() && stmt.step() == SQLITE_DONE;
}

// Runs a write statement and logs as the catalog always has.
#define CATALOG_WRITE(stmt)                                                      \
    do {                                                                         \
        if (!(stmt).ok()) {                                                      \
            logPrepareError(qPrintable(database.errorMessage()));                \
            return;                                                              \
        }                                                                        \
        if ((stmt).step() == SQLITE_ERROR)                                       \
            logInsertError(qPrintable(database.errorMessage()));                 \
    } while (0)

// ---------------------------------------------------------------- settings

QString fileInfo::getValue(const QString &key)
{
    SqliteStatement stmt(database.get(), "SELECT value FROM config WHERE key=?");
    stmt.bind(1, key);
    // An unset key and a key stored with an empty value both read as "".
    return stmt.next() ? stmt.text(0) : QStringLiteral("");
}

int fileInfo::testKey(const QString &key)
{
    SqliteStatement stmt(database.get(), "SELECT key FROM config WHERE key=?");
    stmt.bind(1, key);
    return stmt.next() ? 1 : 0;
}

void fileInfo::addKey(const QString &key, const QString &value)
{
    SqliteStatement stmt(database.get(), "INSERT INTO config (key,value) VALUES (?,?)");
    stmt.bind(1, key).bind(2, value);
    // CATALOG_WRITE returns from this method if preparing failed. It logs only a step result equal
    // to SQLITE_ERROR, so any other failing code passes without a log line.
    CATALOG_WRITE(stmt);
}

void fileInfo::setKey(const QString &key, const QString &value)
{
    // The lock keeps the check and the writes whole against another thread setting the same key. A
    // missing key is inserted with the value and then updated to that same value, so both branches
    // end with one row holding it.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (testKey(key) != 1)
        addKey(key, value);
    SqliteStatement stmt(database.get(), "UPDATE config SET value=? WHERE key=?");
    stmt.bind(1, value).bind(2, key);
    CATALOG_WRITE(stmt);
}

// ---------------------------------------------------------------- file records

int fileInfo::testFile(const QString &path)
{
    SqliteStatement stmt(database.get(), "SELECT rank FROM datas WHERE path=?");
    stmt.bind(1, path);
    // Matches the exact path text; no slash folding is done here.
    return stmt.next() ? 1 : 0;
}

void fileInfo::add(const fileInfoCell &item)
{
    // One statement, so two threads adding the same path still leave one row. It returns a row
    // only when it inserted one, and only then has the catalog changed: an existing record must
    // not make the recent list rebuild.
    SqliteStatement stmt(database.get(),
        "INSERT INTO datas (path,contentlen,contentpos,lastuse,server,username,password,owner,rank,"
        "image,cleared,other) SELECT ?1,?2,?3,?4,?5,?6,?7,?8,?9,NULL,0,NULL"
        " WHERE NOT EXISTS (SELECT 1 FROM datas WHERE path=?1) RETURNING 1");
    // Username and password are stored enciphered. The image and other columns start NULL and
    // cleared starts at 0.
    stmt.bind(1, item.fullPath).bind(2, item.contentLen).bind(3, item.contentPos).bind(4, item.lastUse);
    stmt.bind(5, item.server).bind(6, m_cipher.encrypt(item.username));
    stmt.bind(7, m_cipher.encrypt(item.password)).bind(8, item.owner).bind(9, item.rank);
    if (!stmt.ok()) {
        logPrepareError(qPrintable(database.errorMessage()));
        return;
    }
    // SQLITE_DONE without a row means the path already had a record. That case is silent and
    // leaves used untouched.
    const int result = stmt.step();
    if (result == SQLITE_ROW)
        used = 1;
    else if (result == SQLITE_ERROR)
        logInsertError(qPrintable(database.errorMessage()));
}

void fileInfo::save(const fileInfoCell &item)
{
    // Rewrites every stored field except image, cleared and other. If no row has the path, the
    // update matches nothing.
    SqliteStatement stmt(database.get(),
        "UPDATE datas SET contentlen=?,contentpos=?,lastuse=?,server=?,username=?,password=?,owner=?,"
        "rank=? WHERE path=?");
    stmt.bind(1, item.contentLen).bind(2, item.contentPos).bind(3, item.lastUse).bind(4, item.server);
    stmt.bind(5, m_cipher.encrypt(item.username)).bind(6, m_cipher.encrypt(item.password));
    stmt.bind(7, item.owner).bind(8, item.rank).bind(9, item.fullPath);
    CATALOG_WRITE(stmt);
}

void fileInfo::load(fileInfoCell &item)
{
    SqliteStatement stmt(database.get(),
        "SELECT contentlen,contentpos,lastuse,server,username,password,owner,rank FROM datas WHERE path=?");
    stmt.bind(1, item.fullPath);
    if (!stmt.next())
        return;
    // contentlen and contentpos are read back as text, and NULL columns read as "" or 0.
    item.contentLen = stmt.text(0);
    item.contentPos = stmt.text(1);
    item.lastUse = stmt.real(2);
    item.server = stmt.text(3);
    item.username = m_cipher.decrypt(stmt.text(4));
    item.password = m_cipher.decrypt(stmt.text(5));
    item.owner = stmt.text(6);
    item.rank = int(stmt.integer(7));
}

void fileInfo::loadPos(fileInfoCell &item)
{
    SqliteStatement stmt(database.get(), "SELECT contentpos FROM datas WHERE path=?");
    stmt.bind(1, item.fullPath);
    if (stmt.next())
        item.contentPos = stmt.text(0);
}

void fileInfo::savePos(const fileInfoCell &item)
{
    // Under the lock, a missing record is first added from the item, so the update that follows
    // has a row to hit.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (testFile(item.fullPath) != 1)
        add(item);
    SqliteStatement stmt(database.get(), "UPDATE datas SET contentlen=?,contentpos=? WHERE path=?");
    stmt.bind(1, item.contentLen).bind(2, item.contentPos).bind(3, item.fullPath);
    CATALOG_WRITE(stmt);
}

void fileInfo::used_password(const QString &path, const QString &folderPassword)
{
    // The new item is made before the lock is taken: making a folder's item may import its
    // "config.inf", which stores an icon under the thumbnail flag, and a thumbnail writer holds
    // that flag while it waits for this lock.
    fileInfoCell item;
    if (testFile(path) != 1)
        item.initWithPath(path);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    used = 1;
    // Checked again under the lock, because another thread may have added or deleted the record
    // after the unlocked check.
    if (testFile(path) != 1) {
        if (item.fullPath.isEmpty())
            item.fullPath = path; // the record appeared and went meanwhile: the path will do
        add(item);
    }
    // cleared is reset to 0, so a file hidden by clearToDoNotList returns to the recent list once
    // it is reopened.
    SqliteStatement stmt(database.get(), "UPDATE datas SET lastuse=?,cleared=?,password=? WHERE path=?");
    stmt.bind(1, now()).bind(2, 0).bind(3, m_cipher.encrypt(folderPassword)).bind(4, path);
    CATALOG_WRITE(stmt);
}

void fileInfo::saveIco(const fileInfoCell &item, const QImage &image)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (testFile(item.fullPath) != 1)
        add(item);
    SqliteStatement stmt(database.get(), "UPDATE datas SET image=? WHERE path=?");
    // bindBlob binds NULL for empty data, so an image that yields no JPEG bytes clears the stored
    // thumbnail.
    stmt.bindBlob(1, Images::jpegData(image)).bind(2, item.fullPath);
    CATALOG_WRITE(stmt);
}

QImage fileInfo::loadImage(const QString &path)
{
    SqliteStatement stmt(database.get(), "SELECT image FROM datas WHERE path=?");
    stmt.bind(1, path);
    if (!stmt.next())
        return {};
    return Images::fromData(stmt.blob(0));
}

void fileInfo::deleteByPath(const QString &path)
{
    // The flag is raised before the delete runs, even when no row matches.
    used = 1;
    SqliteStatement stmt(database.get(), "DELETE FROM datas WHERE path=?");
    stmt.bind(1, path);
    CATALOG_WRITE(stmt);
}

void fileInfo::deleteObj(const fileInfoCell &item) { deleteByPath(item.fullPath); }

void fileInfo::updatePath(fileInfoCell &item, const QString &newPath)
{
    used = 1;
    QString target = newPath;
    // Example: "/a//b/" becomes "/a/b/" here and "/a/b" after the loop; a lone "/" is kept.
    target.replace(QStringLiteral("//"), QStringLiteral("/"));
    // Records are keyed without a closing "/", as items hold their paths; a key with one
    // would never be found again.
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The savepoint makes the item's re-key and its descendants' move land together;
        // updateSubfolder opens a nested savepoint and takes the recursive mutex again. If
        // preparing fails, CATALOG_WRITE returns with the transaction uncommitted, so it rolls
        // back and item.fullPath stays unchanged.
        SqliteTransaction transaction(database.get());
        SqliteStatement stmt(database.get(), "UPDATE datas SET path=? WHERE path=?");
        stmt.bind(1, target).bind(2, item.fullPath);
        CATALOG_WRITE(stmt);
        // Descendants are found through the old path, so this must run before item.fullPath is
        // replaced below.
        if (item.type == QLatin1String("folder"))
            updateSubfolder(item.fullPath, target);
        transaction.commit();
    }
    item.fullPath = target;
    item.fillInfo();
}

void fileInfo::updateSubfolder(const QString &oldFolder, const QString &newFolder)
{
    used = 1;
    // Example: moving "/x" to "/y" gives the prefixes "/x/" and "/y/". Row "/x/a/b" keeps substr
    // from position 4, which is "a/b", and becomes "/y/a/b".
    const QString from = folderPrefix(oldFolder);
    const QString to = folderPrefix(newFolder);
    // Every path below the old folder, in one statement over the path index: the new folder,
    // then the rest after the old folder, with doubled slashes folded as a single re-key does.
    SqliteStatement stmt(database.get(),
        belowFolder("UPDATE datas SET path=replace(?3 || substr(path, length(?1) + 1), '//', '/') WHERE")
            .constData());
    // Preparing and binding happen before the lock is taken; only the step runs under it.
    if (!stmt.ok()) {
        logInsertError(qPrintable(database.errorMessage()));
        return;
    }
    bindBelowFolder(stmt, from);
    stmt.bind(3, to);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SqliteTransaction transaction(database.get());
    if (stmt.step() == SQLITE_ERROR)
        logInsertError(qPrintable(database.errorMessage()));
    transaction.commit();
}

int fileInfo::clearBySubfolder(const QString &folder)
{
    // Deletes only records below the folder. The folder's own record is keyed without a closing
    // slash, so it sorts below the range and stays.
    const QString prefix = folderPrefix(folder);
    SqliteStatement stmt(database.get(), belowFolder("DELETE FROM datas WHERE").constData());
    if (!stmt.ok()) {
        logInsertError(qPrintable(database.errorMessage()));
        return 0;
    }
    bindBelowFolder(stmt, prefix);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (stmt.step() == SQLITE_ERROR) {
        logInsertError(qPrintable(database.errorMessage()));
        return 0;
    }
    // Rows deleted by this statement. used is raised only when at least one row went, so clearing
    // an empty folder leaves the flag as it was.
    const int count = sqlite3_changes(database.get());
    if (count > 0)
        used = 1;
    return count;
}

int fileInfo::testSubfolderPassword(const QString &folder)
{
    const QString prefix = folderPrefix(folder);
    // Only descendants whose stored password column is non-empty are read. The method answers 1
    // for the first of them that resolves to a folder, and a protected file alone does not count.
    SqliteStatement stmt(database.get(), belowFolder("SELECT path FROM datas WHERE password<>'' AND").constData());
    if (!stmt.ok()) {
        logInsertError(qPrintable(database.errorMessage()));
        return 0;
    }
    bindBelowFolder(stmt, prefix);
    while (stmt.next()) {
        fileInfoCell item;
        item.initWithPath(stmt.text(0));
        if (item.type == QLatin1String("folder"))
            return 1;
    }
    return 0;
}

int fileInfo::testFileInLockedFolder(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // Ancestors are checked only while they are longer than the home folder path, so home and the
    // folders above it never count as locked.
    const qsizetype homeLength = Paths::home().size();
    QString current = path;
    for (;;) {
        while (current.size() > 1 && current.endsWith('/'))
            current.chop(1);
        const qsizetype slash = current.lastIndexOf('/');
        // A path with no slash, or with only a leading one, has no ancestor left to check.
        if (slash <= 0)
            return 0;
        current.truncate(slash);
        // Example with home "/h": "/h/d/f" checks "/h/d"; the next ancestor, "/h", is no longer
        // than home, so the walk returns 0.
        if (current.size() <= homeLength)
            return 0;
        fileInfoCell ancestor;
        ancestor.fullPath = current;
        load(ancestor);
        // An ancestor whose loaded, decrypted password is non-empty makes the path locked.
        if (!ancestor.password.isEmpty())
            return 1;
    }
}

void fileInfo::listLast(int count, QList<std::shared_ptr<fileInfoCell>> &list)
{
    list.clear();
    // Newest first: the walk backwards over the records in order of use.
    SqliteStatement stmt(database.get(),
        "SELECT path,contentlen,contentpos,lastuse,server,username,password,owner,rank FROM datas"
        " WHERE password='' AND cleared=0 AND lastuse>10 ORDER BY lastuse DESC, rowid DESC");
    if (!stmt.ok()) {
        logInsertError(qPrintable(database.errorMessage()));
        return;
    }
    // counted rises before the folder and file checks below, so such rows still use up a slot and
    // the list can hold fewer than count items.
    int counted = 0;
    while (counted < count && stmt.next()) {
        const QString path = stmt.text(0);
        // Each candidate may run one record lookup per ancestor level.
        if (testFileInLockedFolder(path))
            continue;
        ++counted;
        auto item = std::make_shared<fileInfoCell>();
        item->fullPath = path;
        item->contentLen = stmt.text(1);
        item->contentPos = stmt.text(2);
        item->lastUse = stmt.real(3);
        item->server = stmt.text(4);
        item->username = m_cipher.decrypt(stmt.text(5));
        item->password = m_cipher.decrypt(stmt.text(6));
        item->owner = stmt.text(7);
        item->rank = int(stmt.integer(8));
        item->fillInfo();
        // Folders, and paths for which fileInfoCell::testFile is false, are left out of the
        // result.
        if (item->type != QLatin1String("folder") && fileInfoCell::testFile(path))
            list.append(item);
    }
}

void fileInfo::clearToDoNotList()
{
    // Marks every record cleared, which hides all of them from listLast until used_password resets
    // one.
    SqliteStatement stmt(database.get(), "UPDATE datas SET cleared=?");
    stmt.bind(1, 1);
    CATALOG_WRITE(stmt);
}

// ---------------------------------------------------------------- accounts

QString fileInfo::passwordColumn(const serverInfoCell &record) const
{
    // The plain form is only the enciphered password, used when there is no extra account data.
    // Otherwise each field is written as start marker, value, end marker: user name and password
    // always, code and tokens only when set, and both size fields only when sizeCount is positive.
    // Inside the blob, only the password is enciphered.
    const QString enciphered = m_cipher.encrypt(record.password);
    // The blob also carries a user name typed otherwise than the key (its case).
    const bool blob = !record.authorizationCode.isEmpty() || !record.accessToken.isEmpty()
                      || !record.refreshToken.isEmpty() || record.sizeCount > 0
                      || record.nameToSend() != record.username;
    if (!blob)
        return enciphered;
    QString out;
    auto field = [&out](const char *start, const QString &value, const char *end) {
        out += QLatin1String(start) + value + QLatin1String(end);
    };
    field(kUserStart, record.nameToSend(), kUserEnd);
    field(kPasswordStart, enciphered, kPasswordEnd);
    if (!record.authorizationCode.isEmpty())
        field(kCodeStart, record.authorizationCode, kCodeEnd);
    if (!record.accessToken.isEmpty())
        field(kAccessStart, record.accessToken, kAccessEnd);
    if (!record.refreshToken.isEmpty())
        field(kRefreshStart, record.refreshToken, kRefreshEnd);
    if (record.sizeCount > 0) {
        field(kSizeCountStart, QString::number(record.sizeCount), kSizeCountEnd);
        field(kSizeUsedStart, QString::number(record.sizeUsed), kSizeUsedEnd);
    }
    return out;
}

// An account is its kind, user name and server URL: the same name on two servers is two
// accounts. Rows written before the URL was part of the key may hold NULL there.
#define ACCOUNT_KEY " server=? AND username=? AND IFNULL(path,'')=?"

void fileInfo::bindAccountKey(SqliteStatement &stmt, int first, const serverInfoCell &record)
{
    // A null URL binds "", so it matches rows whose path is NULL through the IFNULL in the key.
    stmt.bind(first, record.server).bind(first + 1, record.username);
    stmt.bind(first + 2, record.path.isNull() ? QStringLiteral("") : record.path);
}

int fileInfo::testServer(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(), "SELECT server FROM server WHERE" ACCOUNT_KEY);
    bindAccountKey(stmt, 1, record);
    return stmt.next() ? 1 : 0;
}

void fileInfo::serverAdd(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(),
        "INSERT INTO server (path,server,username,password,lastuse,lastsync,autosync,type)"
        " VALUES (?,?,?,?,?,?,?,?)");
    stmt.bind(1, record.path).bind(2, record.server).bind(3, record.username);
    // lastuse and lastsync are written only here on insert; serverUpdate leaves them alone, and
    // serverUsed and serverSynced set them.
    stmt.bind(4, passwordColumn(record)).bind(5, record.lastuse).bind(6, record.lastsync);
    stmt.bind(7, record.autosync).bind(8, record.type);
    CATALOG_WRITE(stmt);
}

void fileInfo::serverSave(const serverInfoCell &record)
{
    // Holding the lock across the test and the write keeps two concurrent serverSave calls for a
    // new account from both inserting.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (testServer(record))
        serverUpdate(record);
    else
        serverAdd(record);
}

void fileInfo::serverUpdate(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(),
        "UPDATE server SET path=?,server=?,username=?,password=?,autosync=?,type=?"
        " WHERE" ACCOUNT_KEY);
    stmt.bind(1, record.path).bind(2, record.server).bind(3, record.username);
    stmt.bind(4, passwordColumn(record)).bind(5, record.autosync).bind(6, record.type);
    // The new values take ?1 to ?6 and the key takes ?7 to ?9, so the row is found by its current
    // key while the same columns are rewritten.
    bindAccountKey(stmt, 7, record);
    CATALOG_WRITE(stmt);
}

void fileInfo::serverRemove(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(), "DELETE FROM server WHERE" ACCOUNT_KEY);
    bindAccountKey(stmt, 1, record);
    CATALOG_WRITE(stmt);
}

void fileInfo::serverUsed(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(), "UPDATE server SET lastuse=? WHERE" ACCOUNT_KEY);
    stmt.bind(1, now());
    // now() takes ?1, so the account key starts at index 2.
    bindAccountKey(stmt, 2, record);
    CATALOG_WRITE(stmt);
}

void fileInfo::serverSynced(const serverInfoCell &record)
{
    SqliteStatement stmt(database.get(), "UPDATE server SET lastsync=? WHERE" ACCOUNT_KEY);
    stmt.bind(1, now());
    bindAccountKey(stmt, 2, record);
    CATALOG_WRITE(stmt);
}

void fileInfo::serverList(QList<std::shared_ptr<serverInfoCell>> &list)
{
    list.clear();
    // Oldest use first, with ties in insertion order.
    SqliteStatement stmt(database.get(),
        "SELECT path,server,username,password,lastuse,lastsync,autosync,type FROM server"
        " ORDER BY lastuse, rowid");
    if (!stmt.ok()) {
        logInsertError(qPrintable(database.errorMessage()));
        return;
    }
    while (stmt.next()) {
        auto record = std::make_shared<serverInfoCell>();
        record->path = stmt.text(0);
        record->server = stmt.text(1);
        record->username = stmt.text(2);
        const QString column = stmt.text(3);
        // A column that starts with the user marker is a blob from passwordColumn; anything else
        // is a bare enciphered password.
        if (column.startsWith(QLatin1String(kUserStart))) {
            // The blob's name is the one to send; the column keeps the key it was stored under.
            record->loginName = cutString(column, kUserStart, kUserEnd);
            if (record->username.isEmpty())
                record->username = record->loginName;
            if (record->loginName == record->username)
                record->loginName.clear();
            record->password = m_cipher.decrypt(cutString(column, kPasswordStart, kPasswordEnd));
            record->authorizationCode = cutString(column, kCodeStart, kCodeEnd);
            record->accessToken = QStringLiteral(""); // renewed from the refresh token
            record->refreshToken = cutString(column, kRefreshStart, kRefreshEnd);
            const QString sizeCount = cutString(column, kSizeCountStart, kSizeCountEnd);
            // A missing size field leaves the record's default, and a non-numeric one converts to
            // 0.
            if (!sizeCount.isEmpty())
                record->sizeCount = sizeCount.toLongLong();
            const QString sizeUsed = cutString(column, kSizeUsedStart, kSizeUsedEnd);
            if (!sizeUsed.isEmpty())
                record->sizeUsed = sizeUsed.toLongLong();
        } else {
            record->password = m_cipher.decrypt(column);
        }
        record->lastuse = stmt.real(4);
        record->lastsync = stmt.real(5);
        record->autosync = int(stmt.integer(6));
        record->type = int(stmt.integer(7));
        list.append(record);
    }
}

// ---------------------------------------------------------------- helpers

QString fileInfo::cutString(const QString &text, const QString &start, const QString &end)
{
    // The start marker is matched case-sensitively and the end marker case-insensitively. Example:
    // "#<A>x#<b>" with start "#<A>" and end "#<B>" gives "x". A missing marker yields "", an empty
    // end returns the rest of the text after start, and an empty start returns everything before
    // end.
    if (start.isEmpty() && end.isEmpty())
        return QStringLiteral("");
    if (start.isEmpty()) {
        const qsizetype j = text.indexOf(end, 0, Qt::CaseInsensitive);
        return j < 0 ? QStringLiteral("") : text.left(j);
    }
    const qsizetype i = text.indexOf(start);
    if (i < 0)
        return QStringLiteral("");
    const qsizetype from = i + start.size();
    if (end.isEmpty())
        return text.mid(from);
    const qsizetype j = text.indexOf(end, from, Qt::CaseInsensitive);
    return j < 0 ? QStringLiteral("") : text.mid(from, j - from);
}

void fileInfo::lockImage()
{
    for (;;) {
        bool expected = false;
        // compare_exchange_strong sets the flag only if it was false, so exactly one caller takes
        // it. The others sleep 100 ms and retry with no limit.
        if (use_t.compare_exchange_strong(expected, true))
            return;
        std::this_thread::sleep_for(kImageBusyPoll);
    }
}

// Clears the flag no matter which thread took it; CatalogImageLock pairs each take with one
// release.
void fileInfo::unlockImage() { use_t = false; }
