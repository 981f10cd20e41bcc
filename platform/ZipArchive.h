#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// ZIP archives through minizip: one deflated entry per file with its modification time, and the
// unpacking of an archive into a new folder that nothing in the archive can reach out of.
class ZipArchive
{
public:
    // zlib's default, which `zip` also uses.
    static constexpr int kDefaultLevel = 6;

    // (local file, entry name) pairs.
    using Files = QList<QPair<QString, QString>>;

    // Writes the files into a new archive at archivePath (which must not exist). The archive is
    // written under a hidden name beside it and takes its name only when complete; a failure
    // leaves nothing behind. True when the archive is complete; otherwise *failedFile names the
    // local file that could not be read ("" when the archive itself could not be written).
    [[nodiscard]] static bool zip(const QString &archivePath, const Files &files, int level = kDefaultLevel,
                                  QString *failedFile = nullptr);

    enum class UnzipResult {
        Ok,         // unpacked (entries that would reach outside were skipped)
        CannotOpen, // not an archive
        Failed,     // an entry could not be read or written; nothing is left behind
        NoSpace,    // the entries would not fit on the disk; nothing was written
        OverLimit,  // the entries would pass the room the caller allows; nothing was written
    };
    // What an unpacking met, for telling the user.
    struct UnzipReport {
        QStringList skipped;       // entries left out, as named in the archive
        QString failedEntry;       // the entry that could not be read or written, "" for none
        quint64 expandedBytes = 0; // what the entries declare they expand to
    };
    static constexpr qint64 kNoLimit = -1;
    // Unpacks the archive into targetFolder, which must not exist: it is built under a hidden
    // name beside it and renamed when complete. A name ends at a zero byte; "\" in names reads
    // as "/"; absolute names, names that climb with "..", and links that are absolute or climb
    // are skipped (and listed in the report); every other part of a name becomes one acceptable
    // entry by the one name rule (Marlow's own names get "_" before them). Files keep the entries' modification times. Before anything is written, the sizes
    // the entries declare are checked against room (bytes the target's disk may still take, or
    // kNoLimit) and against the free space.
    [[nodiscard]] static UnzipResult unzip(const QString &archivePath, const QString &targetFolder,
                                           UnzipReport *report = nullptr, qint64 room = kNoLimit);

    // The entry name as a path below the target, or "" when it must be skipped.
    static QString safeEntryPath(const QString &name);
    // A hidden name beside a path, for building it before it takes its name.
    static QString partialPath(const QString &path);
    // Bytes free for an ordinary user on the file system holding path (-1 when unknown).
    static qint64 freeSpace(const QString &path);
    // Test hook: the free space unzip assumes instead of asking the file system (-1: ask).
    static void setAssumedFreeSpace(qint64 bytes);
};
