/*
 * Packs local files into a ZIP archive and unpacks one into a new folder, both through minizip.
 * Each result is built under a partial name and renamed into place without replacing anything, so
 * a failure leaves no half-made result. zip streams each file through addFile with one shared 1
 * MiB buffer. unzip first sums the sizes the central directory declares and checks them against
 * the caller's room and the free space. It then walks the entries again, decoding and vetting each
 * name before writeEntry creates it relative to a descriptor for the partial folder. The free
 * space can be pinned through a test hook kept in g_assumedFree.
 */
#include "platform/ZipArchive.h"

#include "platform/PathBelow.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/UniqueFd.h"
#include "platform/Utf8.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Size of each read or write: 1 MiB.
constexpr size_t kChunk = size_t(1) << 20;
// Bit 11 of the ZIP general purpose flags, marking entry names as UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
// Host system 3 (Unix) in the upper byte of 'version made by'; together with kZipVersion the field
// is (3 << 8) | 20 = 788.
constexpr unsigned long kMadeByUnix = 3;
constexpr unsigned long kZipVersion = 20;
// A file this size or larger does not fit the 32-bit size fields, so its entry is opened as zip64.
constexpr uint64_t kZip64Above = 0xffffffffull;
constexpr int kLinkTargetMax = 4096;
constexpr int kNewFileMode = 0666;
constexpr int kNewFolderMode = 0777;
const char kGb18030[] = "GB18030";
const char kLogSkipped[] = "unzip: skipped %s";
const char kLogNoSpace[] = "unzip: %lld bytes do not fit in %lld free";
const char kLogOverLimit[] = "unzip: %llu bytes pass the %lld the disk may still take";

// -1 means ask the file system; any other value is returned by freeSpace as it is. Atomic, so a
// set and a read on different threads do not race.
std::atomic<qint64> g_assumedFree{-1};

// Deleters that close a handle left open by an early return; zip releases its handle so that it
// can check zipClose's result itself.
struct ZipCloser {
    void operator()(void *zf) const { zipClose(zf, nullptr); }
};
struct UnzCloser {
    void operator()(void *uf) const { unzClose(uf); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;
using UnzHandle = std::unique_ptr<void, UnzCloser>;

// Ends a minizip entry, whichever way the writing went.
struct EntryCloser {
    void operator()(void *zf) const { zipCloseFileInZip(zf); }
};
// Closes the current unzip entry on early returns; writeEntry releases it on success so that it
// can read the close result, which carries the CRC check.
struct UnzEntryCloser {
    void operator()(void *uf) const { unzCloseCurrentFile(uf); }
};

// Paths go to the POSIX and minizip calls in the local 8-bit file name encoding Qt uses.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Names are UTF-8 when the archive says so or when they read as UTF-8 (Info-ZIP on Linux);
// Chinese Windows writes GB 18030; anything else is taken byte for byte.
QString decodeName(const QByteArray &raw, unsigned long flag)
{
    if ((flag & kUtf8NameFlag) || isValidUtf8(raw.constData(), size_t(raw.size())))
        return QString::fromUtf8(raw);
    QString text;
    // When the GB 18030 decoding fails, Latin-1 maps each byte to one character and cannot fail.
    if (TextDecoding::decode(raw, kGb18030, &text))
        return text;
    return QString::fromLatin1(raw);
}

// Splits a local time into minizip's fields; the month becomes 0-based and the year stays a full
// year, which entryTime turns back.
tm_zip zipTime(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    tm_zip tm{};
    tm.tm_sec = uInt(t.second());
    tm.tm_min = uInt(t.minute());
    tm.tm_hour = uInt(t.hour());
    tm.tm_mday = uInt(d.day());
    tm.tm_mon = uInt(d.month() - 1);
    tm.tm_year = uInt(d.year());
    return tm;
}

// No time zone is given, so the entry time is read as local time, the same way zipTime wrote it
// from fromSecsSinceEpoch.
QDateTime entryTime(const tm_unz &tm)
{
    return QDateTime(QDate(int(tm.tm_year), int(tm.tm_mon) + 1, int(tm.tm_mday)),
                     QTime(int(tm.tm_hour), int(tm.tm_min), int(tm.tm_sec)));
}

// Deletes a folder with everything under it, reporting failure through the error code rather than
// an exception.
bool removeTree(const QString &path)
{
    std::error_code ec;
    fs::remove_all(fs::path(encoded(path).toStdString()), ec);
    return !ec;
}

// renameat2 with RENAME_NOREPLACE fails instead of overwriting when the destination exists, so a
// target made meanwhile is kept and the caller removes the partial.
bool renameNoReplace(const QString &from, const QString &to)
{
    return renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0;
}

// Adds one regular file as a deflated entry named in UTF-8. fstat on the open descriptor checks
// the very file that is read, and anything that is not a regular file fails. The Unix mode goes in
// the top 16 bits of the external attributes, where isLinkEntry reads it back when unpacking.
bool addFile(zipFile zf, const QString &path, const QString &name, int level, std::vector<char> &buffer)
{
    UniqueFd in(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return false;
    struct stat st {};
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    zip_fileinfo info{};
    info.tmz_date = zipTime(QDateTime::fromSecsSinceEpoch(st.st_mtime));
    info.external_fa = uLong(st.st_mode & 0xffff) << 16;
    const QByteArray entryName = name.toUtf8();
    const int zip64 = uint64_t(st.st_size) >= kZip64Above ? 1 : 0;
    // Raw deflate (negative window bits) with the default memory level and strategy, no extra
    // fields or comment, and no password.
    if (zipOpenNewFileInZip4_64(zf, entryName.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level,
                                0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                (kMadeByUnix << 8) | kZipVersion, kUtf8NameFlag, zip64) != ZIP_OK)
        return false;
    // From here the entry is closed on every early return; only the final close has its result
    // checked.
    std::unique_ptr<void, EntryCloser> entry(zf);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        // A read cut short by a signal is retried; any other error fails the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (zipWriteInFileInZip(zf, buffer.data(), unsigned(got)) != ZIP_OK)
            return false;
    }
    return zipCloseFileInZip(entry.release()) == ZIP_OK;
}

// A link stays only when it leads down from its own folder: relative, without "..".
bool linkStaysInside(const QByteArray &target)
{
    // An empty target, or one with a zero byte, is refused before the path check, because
    // symlinkat reads the target only up to its first zero byte.
    return !target.isEmpty() && !target.contains('\0') &&
           !PathBelow::climbs(std::string_view(target.constData(), size_t(target.size())), false);
}

bool isLinkEntry(const unz_file_info64 &info)
{
    // The mode is read only when the upper byte of 'version made by' says the entry came from
    // Unix; other hosts store different attributes there.
    return (info.version >> 8) == kMadeByUnix && S_ISLNK(mode_t(info.external_fa >> 16));
}

// Skipped entries are logged and reported, and unpacking goes on; Failed stops it and discards the
// partial folder.
enum class EntryResult { Written, Skipped, Failed };

// Creates one entry below root from its vetted relative path. Folders are opened or made through
// PathBelow::openFolder relative to the root descriptor. What cannot be placed is Skipped; read
// and write errors are Failed.
EntryResult writeEntry(unzFile uf, const unz_file_info64 &info, const QString &relative, int root,
                       std::vector<char> &buffer)
{
    std::vector<std::string> parts;
    const QByteArray relativeBytes = relative.toUtf8();
    bool folder = false;
    if (!PathBelow::split(std::string_view(relativeBytes.constData(), size_t(relativeBytes.size())), parts, &folder))
        return EntryResult::Skipped;
    if (folder) {
        // A folder that cannot be made (a link or a file is there) is skipped with what is below.
        UniqueFd made(PathBelow::openFolder(root, parts, parts.size(), true));
        return made.valid() ? EntryResult::Written : EntryResult::Skipped;
    }
    UniqueFd parent(PathBelow::openFolder(root, parts, parts.size() - 1, true));
    if (!parent.valid())
        return EntryResult::Skipped; // a name that lies under a file or a link
    const QByteArray last = QByteArray::fromStdString(parts.back());
    if (unzOpenCurrentFile(uf) != UNZ_OK)
        return EntryResult::Failed;
    std::unique_ptr<void, UnzEntryCloser> entry(uf);
    // A link's target is the entry's data: one read of up to 4096 bytes takes it, and the link is
    // made relative to the parent descriptor.
    if (isLinkEntry(info)) {
        QByteArray target(kLinkTargetMax, '\0');
        const int got = unzReadCurrentFile(uf, target.data(), unsigned(target.size()));
        if (got < 0)
            return EntryResult::Failed;
        target.truncate(got);
        if (!linkStaysInside(target))
            return EntryResult::Skipped;
        return ::symlinkat(target.constData(), parent.get(), last.constData()) == 0 ? EntryResult::Written
                                                                                   : EntryResult::Skipped;
    }
    // O_NOFOLLOW refuses a link already standing at this name, so data is never written through a
    // link made by an earlier entry. That case (ELOOP) and a folder at the name (EISDIR) skip the
    // entry; other errors fail it.
    UniqueFd out(::openat(parent.get(), last.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          kNewFileMode));
    if (!out.valid())
        return errno == ELOOP || errno == EISDIR ? EntryResult::Skipped : EntryResult::Failed;
    for (;;) {
        const int got = unzReadCurrentFile(uf, buffer.data(), unsigned(buffer.size()));
        if (got < 0)
            return EntryResult::Failed;
        if (got == 0)
            break;
        // write may take fewer bytes than asked, so it is repeated until the whole chunk is out; a
        // return of 0 fails rather than looping forever.
        for (int written = 0; written < got;) {
            const ssize_t w = ::write(out.get(), buffer.data() + written, size_t(got - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return EntryResult::Failed;
            written += int(w);
        }
    }
    // A failing close of the output file counts as a failed entry.
    if (!out.close())
        return EntryResult::Failed;
    // A damaged entry shows here, as a CRC error.
    if (unzCloseCurrentFile(entry.release()) != UNZ_OK)
        return EntryResult::Failed;
    // Sets access and modification times to the entry's time on this name itself
    // (AT_SYMLINK_NOFOLLOW); a failure here is ignored.
    const qint64 when = entryTime(info.tmu_date).toSecsSinceEpoch();
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(parent.get(), last.constData(), times, AT_SYMLINK_NOFOLLOW);
    return EntryResult::Written;
}

} // namespace

QString ZipArchive::partialPath(const QString &path)
{
    return Paths::partialBeside(path);
}

// f_bavail counts the blocks free to unprivileged users, multiplied by the fragment size; for
// example, 1000 blocks of 4096 bytes give 4096000.
qint64 ZipArchive::freeSpace(const QString &path)
{
    const qint64 assumed = g_assumedFree;
    if (assumed >= 0)
        return assumed;
    struct statvfs st {};
    if (::statvfs(encoded(path).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void ZipArchive::setAssumedFreeSpace(qint64 bytes)
{
    g_assumedFree = bytes;
}

// Returns false before creating anything when the archive name is taken. Otherwise the files are
// added in order, the first failure stops the loop, and the partial file is removed on any
// failure.
bool ZipArchive::zip(const QString &archivePath, const Files &files, int level, QString *failedFile)
{
    if (QFileInfo::exists(archivePath))
        return false;
    const QString partial = partialPath(archivePath);
    bool ok = false;
    {
        // The inner scope ends the handle before the rename, so the file is closed by the time it
        // takes its name.
        ZipHandle zf(zipOpen64(encoded(partial).constData(), APPEND_STATUS_CREATE));
        if (!zf)
            return false;
        std::vector<char> buffer(kChunk);
        ok = true;
        for (const auto &file : files) {
            if (!addFile(zf.get(), file.first, file.second, level, buffer)) {
                if (failedFile)
                    *failedFile = file.first;
                ok = false;
                break;
            }
        }
        // The central directory is written on close; a failure there spoils the archive.
        ok = zipClose(zf.release(), nullptr) == ZIP_OK && ok;
    }
    if (ok && renameNoReplace(partial, archivePath))
        return true;
    QFile::remove(partial);
    return false;
}

// Rebuilds the name from the parts PathBelow::split keeps, joined by '/'. A trailing '/' is added
// when the name is a folder, so that writeEntry's own split sees a folder too. A name split
// refuses becomes an empty string and is skipped.
QString ZipArchive::safeEntryPath(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    std::vector<std::string> parts;
    bool folder = false;
    if (!PathBelow::split(std::string_view(bytes.constData(), size_t(bytes.size())), parts, &folder))
        return QString();
    QStringList kept;
    for (const std::string &part : parts)
        kept << QString::fromStdString(part);
    return kept.join('/') + (folder ? QStringLiteral("/") : QString());
}

// Makes two passes over the central directory: the first sums the declared sizes and writes
// nothing, and the second creates the entries. A Failed entry, or a rename that finds the target
// taken, deletes the partial tree and returns Failed.
ZipArchive::UnzipResult ZipArchive::unzip(const QString &archivePath, const QString &targetFolder, UnzipReport *report,
                                          qint64 room)
{
    UnzHandle uf(unzOpen64(encoded(archivePath).constData()));
    if (!uf)
        return UnzipResult::CannotOpen;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(uf.get(), &global) != UNZ_OK)
        return UnzipResult::CannotOpen;

    // What the entries expand to, from the central directory, before anything is written. The
    // reads stop at these sizes, so an archive cannot write more than it declares.
    uint64_t total = 0;
    for (int at = unzGoToFirstFile(uf.get()); at == UNZ_OK; at = unzGoToNextFile(uf.get())) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(uf.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return UnzipResult::Failed;
        // Declared sizes are summed as unsigned 64-bit values, before any entry data is read.
        total += info.uncompressed_size;
    }
    if (report)
        report->expandedBytes = total;
    // kNoLimit skips this check; any other negative room counts as 0, so only archives declaring 0
    // bytes in all pass it.
    if (room != kNoLimit && total > uint64_t(std::max<qint64>(room, 0))) {
        systemLogf(kLogOverLimit, static_cast<unsigned long long>(total), static_cast<long long>(room));
        return UnzipResult::OverLimit;
    }
    // Free space is asked of the folder above the target, which does not exist yet. For example,
    // "/data/out/" becomes "/data/out" and then "/data/"; a name with no '/' gives an empty
    // string, and "/" is asked instead.
    QString parent = targetFolder;
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    parent = parent.left(parent.lastIndexOf('/') + 1);
    const qint64 free = freeSpace(parent.isEmpty() ? QStringLiteral("/") : parent);
    // An unknown free space (-1) does not stop unpacking.
    if (free >= 0 && total > uint64_t(free)) {
        systemLogf(kLogNoSpace, static_cast<long long>(total), static_cast<long long>(free));
        return UnzipResult::NoSpace;
    }

    const QString partial = partialPath(targetFolder);
    // mkdir fails when the partial name already exists, and unpacking then ends as Failed without
    // touching that folder.
    if (::mkdir(encoded(partial).constData(), kNewFolderMode) != 0)
        return UnzipResult::Failed;
    bool ok = true;
    {
        // Every entry is created relative to this descriptor, and O_NOFOLLOW refuses a link at the
        // partial name. If the open fails, the loop does not run and the partial folder is
        // removed.
        UniqueFd root(::open(encoded(partial).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ok = root.valid();
        std::vector<char> buffer(kChunk);
        for (int at = ok ? unzGoToFirstFile(uf.get()) : UNZ_END_OF_LIST_OF_FILE; at == UNZ_OK;
             at = unzGoToNextFile(uf.get())) {
            unz_file_info64 info{};
            // The first call only learns the name's length; the second reads the name into a
            // buffer of that size.
            if (unzGetCurrentFileInfo64(uf.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
                ok = false;
                break;
            }
            QByteArray raw(int(info.size_filename), '\0');
            if (unzGetCurrentFileInfo64(uf.get(), &info, raw.data(), uLong(raw.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
                ok = false;
                break;
            }
            // What follows a zero byte would be checked but never opened: it is not the name.
            const qsizetype zero = raw.indexOf('\0');
            if (zero >= 0)
                raw.truncate(zero);
            const QString name = decodeName(raw, info.flag);
            const QString relative = safeEntryPath(name);
            // An empty relative path means the name was refused, and the entry is skipped without
            // being opened.
            EntryResult result = relative.isEmpty() ? EntryResult::Skipped
                                                    : writeEntry(uf.get(), info, relative, root.get(), buffer);
            if (result == EntryResult::Failed) {
                if (report)
                    report->failedEntry = name;
                ok = false;
                break;
            }
            // Skipped entries are logged under their decoded archive name, and unpacking
            // continues.
            if (result == EntryResult::Skipped) {
                systemLogf(kLogSkipped, name.toUtf8().constData());
                if (report)
                    report->skipped << name;
            }
        }
    }
    // The partial folder takes the target's name only when every entry succeeded; RENAME_NOREPLACE
    // refuses an existing target.
    if (ok && renameNoReplace(partial, targetFolder))
        return UnzipResult::Ok;
    removeTree(partial);
    return UnzipResult::Failed;
}
