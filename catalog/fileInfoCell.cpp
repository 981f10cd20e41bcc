// Long on purpose: one file item and every operation the lists run on it (names, kinds,
// thumbnails, copy, move, rename, delete); the kind and MIME table is catalog/FileTypes.cpp.
#include "catalog/fileInfoCell.h"

#include "catalog/FileTypes.h"
#include "catalog/fileInfo.h"
#include "catalog/textFileToUTF8.h"
#include "platform/EntryName.h"
#include "platform/Images.h"
#include "platform/MediaDecoder.h"
#include "platform/Paths.h"
#include "platform/PathBelow.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTransform>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- names ---
const QString kSlash = QStringLiteral("/");
const QString kParentEntry = QStringLiteral("..");
// The free-name candidates once lived in a 1000-byte buffer.
constexpr int kMaxCandidateBytes = 999;
constexpr int kLastNumberedName = 999;
const QString kNumberedTail = QStringLiteral(" %1%2"); // number, extension with its dot

// --- pictures ---
constexpr int kThumbnailSide = 76;
constexpr int kStoredThumbnailMax = 90;
constexpr int kStripSideTablet = 130;
constexpr int kStripSidePhone = 95;
constexpr int kTabletIdiom = 1;
const QString kFolderIcon = QStringLiteral("folder.png");
const QString kFolderBackIcon = QStringLiteral("folderBack.png");
const QString kOtherFileIcon = QStringLiteral("otherFile.png");
const QString kIconPattern = QStringLiteral("%1.png");
const char kInvalidOrientation[] = "Invalid image orientation";

// --- media ---
const QString kTextExtension = QStringLiteral("txt");
constexpr double kVideoThumbnailTime = 10.0;
constexpr double kStripMinimumDuration = 200.0;
constexpr int kStripFrameLimit = 60;
const char kLogOpenError[] = "av_open_input_file error";
const char kLogStreamInfoError[] = "av_find_stream_info error";

// --- legacy folder settings ---
const QString kLegacyConfig = QStringLiteral("config.inf");
const QString kLegacyPassword = QStringLiteral("password");
const QString kLegacyIcon = QStringLiteral("ico");

const char kLogSourceStays[] = "moveTo: %s stays after its copy: %s";


constexpr QLatin1String kMimeKinds[] = {fileInfoCell::kTypeImage, fileInfoCell::kTypeText,
                                        fileInfoCell::kTypeAudio, fileInfoCell::kTypeVideo};

// Item texts are "" when empty, never null (the catalog would store NULL for a null text).
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString withoutTrailingSlash(const QString &path)
{
    return orEmpty(path.endsWith(kSlash) ? path.chopped(1) : path);
}

// The last component, as a path's: trailing "/" ignored, "/" itself stays "/".
QString lastComponent(const QString &path)
{
    QString p = orEmpty(path);
    while (p.size() > 1 && p.endsWith(kSlash))
        p.chop(1);
    if (p == kSlash)
        return p;
    return p.mid(p.lastIndexOf(kSlash) + 1);
}

// The folder of a path, ending in "/"; "/" when there is no parent.
QString parentFolder(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(kSlash))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(kSlash);
    QString parent = slash > 0 ? p.left(slash) : QString();
    if (!parent.endsWith(kSlash))
        parent += kSlash;
    return parent;
}

// Splits a name at its last ".": the base and the extension without the dot ("" when none).
void splitName(const QString &name, QString *base, QString *extension)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        *base = orEmpty(name);
        *extension = QStringLiteral("");
        return;
    }
    *base = orEmpty(name.left(dot));
    *extension = orEmpty(name.mid(dot + 1));
}

// A candidate path no longer than the old buffer allowed: the base gives way, never the number
// or the extension, so every candidate stays distinct.
QString boundedCandidate(const QString &folder, QString base, const QString &tail)
{
    while (!base.isEmpty() && (folder + base + tail).toUtf8().size() > kMaxCandidateBytes)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return folder + base + tail;
}

fs::path toFs(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

bool existsOnDisk(const fs::path &path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

// rename that never replaces what is already at the target.
bool renameNoReplace(const fs::path &from, const fs::path &to, int *error)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    *error = errno;
    if (*error != EINVAL && *error != ENOSYS)
        return false;
    // A file system without the flag: look first, then rename.
    if (existsOnDisk(to)) {
        *error = EEXIST;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *error = errno;
    return false;
}

void keepTimes(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    const auto when = fs::last_write_time(from, ec);
    if (!ec)
        fs::last_write_time(to, when, ec);
}

// Bytes copied so far, told to the caller's callback after each chunk.
struct CopyProgress {
    const std::function<void(qint64)> *report = nullptr;
    qint64 done = 0;
    void add(qint64 bytes)
    {
        done += bytes;
        if (report && *report)
            (*report)(done);
    }
};

constexpr size_t kCopyChunk = size_t(128) << 20; // one progress step of a large file
constexpr size_t kCopyBuffer = size_t(1) << 20;

// The bytes of one regular file into a new file (never an existing one), in the kernel where
// it can (copy_file_range), else through a buffer, with the source's modification time. The
// target is closed before success is told.
bool copyFileData(const fs::path &from, const fs::path &to, CopyProgress *progress)
{
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (!out.valid())
        return false;
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    bool kernel = true;
    std::vector<char> buffer;
    off_t copied = 0;
    // The size is where a file usually ends; reading on past it finds any growth meanwhile.
    while (copied < st.st_size || st.st_size == 0) {
        ssize_t moved = -1;
        if (kernel) {
            moved = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kCopyChunk, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
            if (moved < 0 && errno == EINTR)
                continue;
        } else {
            if (buffer.empty())
                buffer.resize(kCopyBuffer);
            const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            moved = got;
            for (ssize_t written = 0; got > 0 && written < got;) {
                const ssize_t w = ::write(out.get(), buffer.data() + written, size_t(got - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                written += w;
            }
        }
        if (moved < 0)
            return false;
        if (moved == 0)
            break;
        copied += moved;
        if (progress)
            progress->add(moved);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    return out.close();
}

// Copies one entry, folders with everything below them; links are copied as links. Other kinds
// of files (pipes, sockets, devices) cannot be copied and fail the copy.
bool copyEntry(const fs::path &from, const fs::path &to, CopyProgress *progress)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec)
        return false;
    switch (st.type()) {
    case fs::file_type::symlink: {
        const fs::path target = fs::read_symlink(from, ec);
        if (ec)
            return false;
        fs::create_symlink(target, to, ec);
        return !ec;
    }
    case fs::file_type::regular:
        return copyFileData(from, to, progress);
    case fs::file_type::directory: {
        if (!fs::create_directory(to, ec) || ec)
            return false;
        fs::directory_iterator it(from, ec);
        if (ec)
            return false;
        for (const fs::directory_entry &entry : it) {
            if (!copyEntry(entry.path(), to / entry.path().filename(), progress))
                return false;
        }
        // Permissions last, so a read-only folder can still be filled.
        fs::permissions(to, st.permissions(), ec);
        keepTimes(from, to);
        return true;
    }
    default:
        return false;
    }
}

bool isInside(const fs::path &inner, const fs::path &outer)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    return PathBelow::isInside(a.native(), b.native());
}

// Copies the tree under a hidden name beside the target and renames it into place, so the
// target name only ever holds a complete copy.
bool copyTree(const fs::path &from, const fs::path &to, CopyProgress *progress = nullptr)
{
    if (!existsOnDisk(from) || existsOnDisk(to) || isInside(to, from))
        return false;
    const fs::path partial = toFs(Paths::partialBeside(QFile::decodeName(to.c_str())));
    std::error_code ec;
    int error = 0;
    if (!copyEntry(from, partial, progress) || !renameNoReplace(partial, to, &error)) {
        fs::remove_all(partial, ec);
        return false;
    }
    return true;
}

bool moveOnDisk(const QString &fromPath, const QString &toPath)
{
    if (fromPath.isEmpty() || toPath.isEmpty())
        return false;
    const fs::path from = toFs(fromPath);
    const fs::path to = toFs(toPath);
    if (!existsOnDisk(from) || existsOnDisk(to))
        return false;
    int error = 0;
    if (renameNoReplace(from, to, &error))
        return true;
    if (error != EXDEV || !copyTree(from, to))
        return false;
    // The target is complete; a source that resists removal stays where it was, whole or not.
    std::error_code ec;
    fs::remove_all(from, ec);
    if (ec)
        systemLogf(kLogSourceStays, from.c_str(), ec.message().c_str());
    return true;
}

} // namespace

// ---------------------------------------------------------------- construction

fileInfoCell &fileInfoCell::initWithPath(const QString &newPath)
{
    fullPath = withoutTrailingSlash(newPath);
    fillInfo();
    return *this;
}

fileInfoCell &fileInfoCell::initWithServer(const QString &serverTag, const QString &serverPath)
{
    server = orEmpty(serverTag);
    size = -1;
    lastModify = 0;
    fullPath = serverPath;
    derivePathFields();
    if (serverPath.endsWith(kSlash)) {
        type = kTypeFolder;
    } else {
        type = typeFromName(fullName);
        miniType = miniTypeFromExternsion(externsion);
    }
    fullPath = withoutTrailingSlash(serverPath);
    return *this;
}

fileInfoCell &fileInfoCell::initWithServer_url_name(const QString &serverTag, const QString &url,
                                                    const QString &name)
{
    server = orEmpty(serverTag);
    fullPath = orEmpty(url);
    fullName = name.isNull() ? lastComponent(url) : name;
    fillInfoServer();
    return *this;
}

void fileInfoCell::derivePathFields()
{
    fullName = lastComponent(fullPath);
    QString base;
    splitName(fullName, &base, &externsion);
    externsion = externsion.toLower();
    filename = base;
    path = parentFolder(fullPath);
    folder = lastComponent(path);
}

void fileInfoCell::fillInfo()
{
    derivePathFields();
    const QFileInfo info(fullPath);
    if (!fullPath.isEmpty() && info.exists()) {
        size = long(info.size());
        lastModify = double(info.lastModified().toMSecsSinceEpoch()) / 1000.0;
    } else {
        size = 0;
        lastModify = 0;
    }
    if (!fullPath.isEmpty() && info.isDir()) {
        type = kTypeFolder;
        importLegacyFolderSettings();
    } else {
        type = typeFromName(fullName);
        miniType = miniTypeFromExternsion(externsion);
    }
}

void fileInfoCell::fillInfoServer()
{
    if (fullName.isEmpty())
        fullName = lastComponent(fullPath);
    QString base;
    splitName(fullName, &base, &externsion);
    externsion = externsion.toLower();
    filename = base;
    path = parentFolder(fullPath);
    folder = lastComponent(path);
    type = fullPath.endsWith(kSlash) ? kTypeFolder : typeFromName(fullName);
    miniType = miniTypeFromExternsion(externsion);
}

bool fileInfoCell::hasLegacyFolderSettings(const char *folderPath)
{
    // A plain stat: the web server asks this for every folder on a request's way.
    const size_t length = strlen(folderPath);
    const std::string config = std::string(folderPath) + (length > 0 && folderPath[length - 1] == '/' ? "" : "/") +
                               kLegacyConfig.toStdString();
    struct stat st;
    return stat(config.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void fileInfoCell::importLegacyFolderSettings()
{
    const QString config = fullPath + kSlash + kLegacyConfig;
    if (!QFileInfo(config).isFile())
        return;
    // The file is the only copy of the folder's password: it goes only once the catalog has it.
    if (!fileInfo::instance())
        return;
    bool ok = false;
    const QVariantMap settings = PropertyList::readDictionary(config, &ok);
    if (!ok)
        return;
    load(); // keep what the record already says about the folder, but its password:
    // the file's entry (none: no password) is the folder's password from now on.
    password = orEmpty(settings.value(kLegacyPassword).toString());
    const QString iconName = settings.value(kLegacyIcon).toString();
    QImage icon = iconName.isEmpty() ? QImage() : Images::resourceImage(iconName);
    if (icon.isNull())
        icon = Images::resourceImage(kFolderIcon);
    add(); // save alone would not create a missing record
    save();
    saveIco(icon);
    QFile::remove(config);
}

// ---------------------------------------------------------------- catalog forwarding

void fileInfoCell::load()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->load(*this);
}

void fileInfoCell::loadPos()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->loadPos(*this);
}

void fileInfoCell::save()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->save(*this);
}

void fileInfoCell::savePos()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->savePos(*this);
}

void fileInfoCell::add()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->add(*this);
}

void fileInfoCell::used(const QString &folderPassword)
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->used_password(fullPath, folderPassword);
}

void fileInfoCell::saveIco(const QImage &image)
{
    fileInfo *catalog = fileInfo::instance();
    if (!catalog)
        return;
    CatalogImageLock lock(catalog);
    catalog->saveIco(*this, image);
}

QImage fileInfoCell::loadStoredImage()
{
    fileInfo *catalog = fileInfo::instance();
    if (!catalog)
        return {};
    CatalogImageLock lock(catalog);
    return catalog->loadImage(fullPath);
}

// ---------------------------------------------------------------- disk operations

bool fileInfoCell::testFile(const QString &candidate)
{
    return !candidate.isEmpty() && existsOnDisk(toFs(candidate));
}

bool fileInfoCell::moveTo(const QString &newFullPath)
{
    (void)tryMoveTo(newFullPath);
    return true;
}

bool fileInfoCell::renameTo(const QString &newName)
{
    (void)tryRenameTo(newName);
    return true;
}

bool fileInfoCell::tryRenameTo(const QString &newName)
{
    return tryMoveTo(path + newName);
}

bool fileInfoCell::tryMoveTo(const QString &newFullPath)
{
    if (!moveOnDisk(fullPath, newFullPath))
        return false; // the catalog stays as it was
    // Records are keyed without a closing "/", like every item's fullPath.
    const QString target = withoutTrailingSlash(newFullPath);
    if (fileInfo *catalog = fileInfo::instance()) {
        catalog->updatePath(*this, target);
    } else {
        fullPath = QString(target).replace(QStringLiteral("//"), kSlash);
        fillInfo();
    }
    return true;
}

bool fileInfoCell::copyTo(const QString &newFullPath, const std::function<void(qint64)> &progress)
{
    if (fullPath.isEmpty() || newFullPath.isEmpty())
        return false;
    CopyProgress counted;
    counted.report = &progress;
    return copyTree(toFs(fullPath), toFs(withoutTrailingSlash(newFullPath)), &counted);
}

void fileInfoCell::deleteThis()
{
    if (!fullPath.isEmpty()) {
        std::error_code ec;
        fs::remove_all(toFs(fullPath), ec); // links go, never what they point to
    }
    fileInfo *catalog = fileInfo::instance();
    if (!catalog)
        return;
    catalog->deleteObj(*this);
    if (type == kTypeFolder)
        catalog->clearBySubfolder(fullPath);
}

int fileInfoCell::haveLockedSubfolder()
{
    fileInfo *catalog = fileInfo::instance();
    if (type != kTypeFolder || !catalog)
        return 0;
    // A folder below locked by an old settings file that nobody has read yet is locked all the
    // same: its password goes into the catalog before the catalog is asked.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(toFs(fullPath), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec) && hasLegacyFolderSettings(it->path().c_str())) {
            fileInfoCell below;
            below.initWithPath(QFile::decodeName(it->path().c_str())); // imports the file
        }
    }
    return catalog->testSubfolderPassword(fullPath);
}

// ---------------------------------------------------------------- names

QString fileInfoCell::typeFromName(const QString &name)
{
    if (name.isEmpty())
        return kTypeOther;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString key = dot < 0 ? name : name.mid(dot + 1).toLower();
    const char *kind = FileTypes::kindOf(key.toStdString(), FileTypes::Reader::List);
    return kind ? QString::fromLatin1(kind) : QString(kTypeOther);
}

QString fileInfoCell::miniTypeFromExternsion(const QString &extension)
{
    return QString::fromLatin1(FileTypes::mimeOf(extension.toLower().toStdString()));
}

void fileInfoCell::typeFromMiniType(const QString &mimeType)
{
    for (const QLatin1String kind : kMimeKinds) {
        if (mimeType.startsWith(kind)) {
            type = kind;
            return;
        }
    }
    type = kTypeOther;
}

QString fileInfoCell::cleanName(const QString &name, const QString &extension)
{
    QString cleaned = name;
    for (const char c : std::string_view(EntryName::kReservedCharacters))
        cleaned.replace(QLatin1Char(c), QLatin1Char(EntryName::kReplacement));
    if (EntryName::isReservedName(extension.isEmpty() ? cleaned : cleaned + u'.' + extension))
        cleaned.prepend(QLatin1Char(EntryName::kReplacement));
    return cleaned;
}

QString fileInfoCell::getFilename(const QString &wantedFullPath)
{
    fileInfoCell wanted;
    wanted.fullPath = withoutTrailingSlash(wantedFullPath);
    wanted.derivePathFields(); // names only: the disk is not asked about the wanted path
    QString name = cleanName(wanted.filename, wanted.externsion);
    if (!wanted.externsion.isEmpty())
        name += u'.' + wanted.externsion;
    // Whatever else one entry may not hold (controls, Marlow's own names) goes the one way.
    if (EntryName::check(name) != EntryName::Fault::None) {
        const QString fixed = EntryName::cleaned(name);
        name = fixed.isEmpty() ? QString(QLatin1Char(EntryName::kReplacement)) : fixed;
    }

    // Numbers go before the last "." of the name.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString dotExtension = dot < 0 ? QString() : name.mid(dot);
    QString candidate = boundedCandidate(wanted.path, base, dotExtension);
    // Taken means anything is there, also what cannot be read (a dangling link, a locked file):
    // writing there would replace it.
    for (int number = 1; testFile(candidate); ++number) {
        candidate = boundedCandidate(wanted.path, base,
                                     kNumberedTail.arg(QString::number(number), dotExtension));
    }
    return candidate;
}

QString fileInfoCell::getFilenameOnly(const QString &wantedName)
{
    const QString cleaned = cleanName(wantedName, externsion);
    const QString dotExtension = externsion.isEmpty() ? QString() : u'.' + externsion;
    QString name = cleaned + dotExtension;
    if (!testFile(path + name))
        return name;
    for (int number = 1; number <= kLastNumberedName; ++number) {
        name = cleaned + kNumberedTail.arg(QString::number(number), dotExtension);
        if (!testFile(path + name))
            return name;
    }
    return name;
}

// ---------------------------------------------------------------- images

QImage fileInfoCell::getImage()
{
    if (fullPath == kParentEntry)
        return Images::resourceImage(kFolderBackIcon);

    QImage stored = loadStoredImage();
    if (!stored.isNull()) {
        if (stored.width() > kStoredThumbnailMax) {
            stored = cutToSquare(stored, kStoredThumbnailMax);
            saveIco(stored);
        }
        return stored;
    }
    if (type == kTypeFolder)
        return Images::resourceImage(kFolderIcon);
    if (type == kTypeImage) {
        const QImage picture = Images::readFile(fullPath);
        // A picture that does not decode falls back to its icon rather than to nothing.
        if (!picture.isNull()) {
            const QImage thumbnail = cutToSquare(picture, kThumbnailSide);
            saveIco(thumbnail);
            return thumbnail;
        }
    }
    if (!externsion.isEmpty()) {
        const QImage icon = Images::resourceImage(kIconPattern.arg(externsion));
        if (!icon.isNull())
            return icon;
    }
    return Images::resourceImage(kOtherFileIcon);
}

void fileInfoCell::storeSquareThumbnail(const QImage &image)
{
    if (!image.isNull())
        saveIco(cutToSquare(image, kThumbnailSide));
}

void fileInfoCell::makeCache()
{
    if (externsion == kTextExtension)
        textFileToUTF8(fullPath.toUtf8().constData());
    if (type == kTypeImage) {
        storeSquareThumbnail(Images::readFile(fullPath));
    } else if (type == kTypeVideo) {
        double at = contentPos.toDouble();
        if (at < kVideoThumbnailTime)
            at = kVideoThumbnailTime;
        MediaDecoder decoder;
        if (decoder.open(fullPath) == MediaDecoder::OpenResult::Ok)
            storeSquareThumbnail(decoder.frameAt(at));
    }
}

QImage fileInfoCell::cutToSquare(const QImage &image, int side, ImageOrientation orientation)
{
    if (image.isNull() || side <= 0)
        return {};
    const int edge = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge);
    return rotateImage(square.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                       orientation);
}

QImage fileInfoCell::rotateImage(const QImage &image, int orientation)
{
    const QTransform quarterTurn = QTransform().rotate(90);
    switch (orientation) {
    case OrientationUp:
        return image;
    case OrientationDown:
        return image.transformed(QTransform().rotate(180));
    case OrientationLeft:
        return image.transformed(QTransform().rotate(270));
    case OrientationRight:
        return image.transformed(quarterTurn);
    case OrientationUpMirrored:
        return image.mirrored(true, false);
    case OrientationDownMirrored:
        return image.mirrored(false, true);
    case OrientationLeftMirrored:
        return image.mirrored(false, true).transformed(quarterTurn);
    case OrientationRightMirrored:
        return image.mirrored(true, false).transformed(quarterTurn);
    default:
        // The one place the system throws: an orientation no image can have.
        throw std::logic_error(kInvalidOrientation);
    }
}

QRectF fileInfoCell::putRect(const QSizeF &content, const QRectF &target)
{
    if (content.width() <= 0 || content.height() <= 0)
        return QRectF(target.center(), QSizeF(0, 0)); // nothing to fit: no size, not NaN
    const double scale = std::min(target.width() / content.width(), target.height() / content.height());
    const QSizeF fitted = content * scale;
    return QRectF(target.x() + (target.width() - fitted.width()) / 2,
                  target.y() + (target.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

void fileInfoCell::getImageIndex(QList<QImage> &list, int count, double startTime)
{
    MediaDecoder decoder;
    switch (decoder.open(fullPath)) {
    case MediaDecoder::OpenResult::Ok:
        break;
    case MediaDecoder::OpenResult::OpenFailed:
        systemLog(kLogOpenError);
        return;
    case MediaDecoder::OpenResult::StreamInfoFailed:
        systemLog(kLogStreamInfoError);
        return;
    case MediaDecoder::OpenResult::NoStream:
    case MediaDecoder::OpenResult::CodecFailed:
        return;
    }
    const double duration = decoder.duration();
    if (duration < kStripMinimumDuration || count <= 0)
        return;
    const int side = Settings::idiom() == kTabletIdiom ? kStripSideTablet : kStripSidePhone;
    for (int i = 0; i < count; ++i) {
        const double at = startTime + i * duration / count;
        if (at >= duration)
            break;
        // From the key frame before the time, so a time between sparse key frames still has its
        // picture; only the end of the file ends the strip.
        QImage picture;
        const MediaDecoder::DecodeResult result = decoder.pictureNear(at, kStripFrameLimit, &picture);
        if (result != MediaDecoder::DecodeResult::Picture && result != MediaDecoder::DecodeResult::LimitReached)
            break;
        list.append(cutToSquare(picture, side));
    }
}
