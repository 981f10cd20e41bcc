#pragma once

#include "catalog/EncryptionClass.h"
#include "catalog/dataBaseCon.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class fileInfoCell;
class serverInfoCell;
class SqliteStatement;

// The catalog: records of local files and folders (datas), remote accounts (server) and
// settings (config). Its methods are the only SQL in Marlow. No method reports failure: each
// logs and answers a neutral value. Safe from every thread.
class fileInfo : public dataBaseCon
{
public:
    fileInfo();
    ~fileInfo() override;

    // The process-wide catalog (the delegate's `database`); null before start-up opens it.
    static fileInfo *instance();
    static void setInstance(fileInfo *catalog);

    // --- settings (config) ---
    QString getValue(const QString &key);           // "" when unset
    int testKey(const QString &key);                // 1 when the key has a row
    void addKey(const QString &key, const QString &value);
    void setKey(const QString &key, const QString &value);

    // --- file records (datas), keyed by the item's fullPath ---
    int testFile(const QString &path);
    void add(const fileInfoCell &item);       // no-op when the path has a record
    void save(const fileInfoCell &item);      // no-op when the path has no record
    void load(fileInfoCell &item);            // no row: item unchanged
    void loadPos(fileInfoCell &item);
    void savePos(const fileInfoCell &item);   // adds the record first when missing
    // Marks a file opened now, from a folder with that password ("" outside locked folders).
    void used_password(const QString &path, const QString &folderPassword);
    void saveIco(const fileInfoCell &item, const QImage &image); // JPEG 0.6
    QImage loadImage(const QString &path);    // null when none or undecodable
    void deleteByPath(const QString &path);
    void deleteObj(const fileInfoCell &item);
    // Re-keys the item's record (and, for a folder, everything below it) and moves the item.
    void updatePath(fileInfoCell &item, const QString &newPath);
    // Re-keys every record below oldFolder to lie below newFolder, in one transaction.
    void updateSubfolder(const QString &oldFolder, const QString &newFolder);
    int clearBySubfolder(const QString &folder); // how many records were deleted
    int testSubfolderPassword(const QString &folder);
    int testFileInLockedFolder(const QString &path);
    // Fills the list with up to count recently used files, newest first.
    void listLast(int count, QList<std::shared_ptr<fileInfoCell>> &list);
    void clearToDoNotList();

    // --- accounts (server) ---
    int testServer(const serverInfoCell &record);
    void serverAdd(const serverInfoCell &record);
    // Updates the account of the same kind and user name, or adds it: one step against other
    // threads, so two logins saving one new account leave one row.
    void serverSave(const serverInfoCell &record);
    void serverUpdate(const serverInfoCell &record);
    void serverRemove(const serverInfoCell &record);
    void serverUsed(const serverInfoCell &record);
    void serverSynced(const serverInfoCell &record);
    void serverList(QList<std::shared_ptr<serverInfoCell>> &list); // oldest use first

    // The text between two markers (see the credential blob).
    static QString cutString(const QString &text, const QString &start, const QString &end);

    // Thumbnail traffic: waits (0.1 s steps) until the busy flag is free and takes it.
    void lockImage();
    void unlockImage();

    // Rows this connection has inserted, updated or deleted since it opened: a reader that keeps
    // what it read (the web server's folder passwords) knows it still holds when this is unchanged.
    long long changeCount();

    std::atomic<int> used{0};        // change flag; set by writers, cleared by its reader
    std::atomic<bool> use_t{false};  // thumbnail busy flag, taken by lockImage()
    QPointer<QObject> m_copyCon; // the list whose selection is on the clipboard (main thread)

    const EncryptionClass &cipher() const { return m_cipher; }

private:
    bool exec(const char *sql);
    void bindRecord(SqliteStatement &stmt, const fileInfoCell &item);
    QString passwordColumn(const serverInfoCell &record) const;
    static void bindAccountKey(SqliteStatement &stmt, int first, const serverInfoCell &record);
    void logPrepareError(const char *message);
    void logInsertError(const char *message);

    EncryptionClass m_cipher;
    // Keeps a multi-statement change (a check then a write, a re-key) whole against other threads.
    std::recursive_mutex m_lock;
};

// Holds the catalog's thumbnail busy flag for one scope.
class CatalogImageLock
{
public:
    explicit CatalogImageLock(fileInfo *catalog) : m_catalog(catalog)
    {
        if (m_catalog)
            m_catalog->lockImage();
    }
    ~CatalogImageLock()
    {
        if (m_catalog)
            m_catalog->unlockImage();
    }
    CatalogImageLock(const CatalogImageLock &) = delete;
    CatalogImageLock &operator=(const CatalogImageLock &) = delete;

private:
    fileInfo *m_catalog;
};
