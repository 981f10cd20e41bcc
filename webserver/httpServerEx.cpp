#include "webserver/httpServerEx.h"

#include "platform/EntryName.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/FolderListing.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "webserver/CHelpers.h"
#include "webserver/FormPart.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <memory>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char kMainListTemplate[] = "mainList.html";
constexpr char kUploadFragment[] = "mainUpload.html";
constexpr char kJpegType[] = "image/jpeg";
constexpr char kActKey[] = "act";
constexpr char kUploadClass[] = "upload";
constexpr char kRowTitleClass[] = "rowTitle";
constexpr char kAlignLeft[] = "left";
constexpr char kAlignRight[] = "right";

constexpr unsigned kTableYellow = 0xFFFF00;
constexpr unsigned kBorderGrey = 0xEEEEEE;
constexpr unsigned kUploadBlue = 0xE3E9FF;
constexpr int kSpacerHeight = 10;
constexpr char kTestedBrowsers[] = "<p></p>%s: FireFox, IE6, IE7, IE8, Safari";

// Placeholders of the folder page and their keys, in replacement order.
const char *const kListPlaceholders[][2] = {
    {"=Do you want to delete the selected items?=", "Do you want to delete the selected items?"},
    {"=Please select the file to upload=", "Please select the file to upload"},
    {"=Quick Upload=", "Quick Upload"},
    {"=Upload=", "Upload"},
    {"=File=", "File"},
    {"=Click Here to upload multiple file=", "Click Here to upload multiple file"},
    {"=Multiple File Upload=", "Multiple File Upload"},
    {"=TITLE=", "Marlow"},
    {"=Brindle=", "Brindle"},
    {"=Orrinvale=", "Orrinvale"},
    {"=New folder=", "New folder"},
    {"=Create=", "Create"},
    {"=Search=", "Search"},
    {"=Find=", "Find"},
};

constexpr char kPasswordErrorPlaceholder[] = "=Password error!=";
constexpr char kPasswordErrorKey[] = "Password error!";
constexpr char kPasswordWaitKey[] = "Too many wrong passwords. Please wait a moment and try again.";
// Placeholders of the password page before the error text, in replacement order.
const char *const kPasswordPlaceholders[][2] = {
    {"=TITLE=", "Marlow"},
    {"=Back=", "Back"},
    {"=Ok=", "Ok"},
    {"=Please enter password=", "Please enter password"},
};

// Listing groups in page order.
enum Group { GroupFolder, GroupImage, GroupText, GroupVideo, GroupAudio, GroupOther, GroupCount };
const char *const kGroupTitles[GroupCount] = {"Folder", "Image", "Text", "Video", "Audio", "Other"};

QString fromC(const char *text)
{
    return QString::fromUtf8(text);
}

std::string localized(const char *key)
{
    return localizedString(fromC(key)).toStdString();
}

// Entries the listing never shows: Marlow's own, and files still being received.
int isHidden(const char *entry)
{
    return EntryName::isOwnEntry(entry, false);
}

Group groupOf(const char *name)
{
    char kind[16];
    fileKind(name, kind);
    if (strcmp(kind, "image") == 0)
        return GroupImage;
    if (strcmp(kind, "text") == 0)
        return GroupText;
    if (strcmp(kind, "video") == 0)
        return GroupVideo;
    if (strcmp(kind, "audio") == 0)
        return GroupAudio;
    return GroupOther;
}

void digestOf(const char *password, unsigned char *out)
{
    const QByteArray d = QCryptographicHash::hash(QByteArray(password), QCryptographicHash::Sha256);
    memcpy(out, d.constData(), kDigestSize);
}

int hasNoStoredImage(const fileInfoCell &item)
{
    fileInfo *catalog = fileInfo::instance();
    if (!catalog)
        return 0;
    CatalogImageLock lock(catalog);
    return catalog->loadImage(item.fullPath).isNull() ? 1 : 0;
}

} // namespace

httpServerEx::httpServerEx() : passwordDelayMs(kDefaultPasswordDelayMs), unlocks(kUnlockSlots)
{
    memset(failureTable, 0, sizeof(failureTable));
    notify = 1;
    davEnabled = 1;
    copyText(rootPath, kTextSize, QFile::encodeName(Paths::serverRoot() + '/').constData());
}

httpServerEx::~httpServerEx() = default;

char *httpServerEx::currentToken()
{
    thread_local char token[kUnlockTokenHex + 1];
    return token;
}

// --- the folder page ---

int httpServerEx::listFolder(int socket, const char *folderPath, const char * /*filter*/)
{
    std::vector<std::string> groups[GroupCount];
    groups[GroupFolder].push_back(kParentEntry);
    // Names need not be UTF-8: each is kept as its bytes, and its links percent-encode them.
    // The order is the window's, so the page and My Files list a folder alike.
    for (const FolderListing::Entry &entry : FolderListing::entries(folderPath)) {
        if (!isHidden(entry.name.c_str()))
            groups[entry.folder ? GroupFolder : groupOf(entry.name.c_str())].push_back(entry.name);
    }
    return sendListing(socket, groups);
}

int httpServerEx::sendSearchPage(int socket, const char *folderPath, const std::vector<FoundEntry> &found)
{
    (void)folderPath;
    // The folder page's look, with what was found below it (paths relative to the folder).
    std::vector<std::string> groups[GroupCount];
    groups[GroupFolder].push_back(kParentEntry);
    for (const FoundEntry &entry : found) {
        const char *slash = strrchr(entry.path.c_str(), '/');
        groups[entry.isFolder ? GroupFolder : groupOf(slash ? slash + 1 : entry.path.c_str())].push_back(entry.path);
    }
    return sendListing(socket, groups);
}

int httpServerEx::makeFolder(const char *wanted, char *made)
{
    // The window's rules: reserved characters replaced, reserved names marked, a free name.
    fileInfoCell item;
    const QString path = item.getFilename(QString::fromUtf8(wanted));
    copyText(made, kTextSize, QFile::encodeName(path).constData());
    return !path.isEmpty() && mkdir(made, 0755) == 0 ? 1 : 0;
}

int httpServerEx::sendListing(int socket, const std::vector<std::string> *groups)
{
    HtmlPage page("", kListPageSize);
    char path[kTextSize];
    if (bundlePath(kMainListTemplate, path))
        page.loadTemplate(path, kListPageSize);

    page.beginTable(0, pageWidth, -1, 0, 0, 0, kTableYellow, kBorderGrey, nullptr, nullptr);
    page.cellInRow(-1, kSpacerHeight, nullptr, nullptr, kUploadBlue, nullptr);
    page.endCell();
    page.beginRow(nullptr);
    page.beginCell(-1, -1, nullptr, nullptr, kUploadBlue, nullptr, kUploadClass);
    if (bundlePath(kUploadFragment, path))
        page.appendFile(path);
    page.endCell();
    page.endTable();

    page.beginTable(0, pageWidth, -1, 0, 0, 0, kTableYellow, kBorderGrey, nullptr, nullptr);
    page.beginRow(nullptr);
    page.beginCell(-1, -1, kAlignRight, nullptr, kUploadBlue, nullptr, kUploadClass);
    char note[kTextSize];
    snprintf(note, sizeof note, kTestedBrowsers, localized("Tested browser").c_str());
    page.append(note);
    page.endCell();
    page.beginRow(nullptr);
    page.beginCell(-1, kSpacerHeight, nullptr, nullptr, kColorWhite, nullptr, nullptr);
    page.endCell();
    page.endTable();

    for (const auto &pair : kListPlaceholders)
        page.replace(pair[0], localized(pair[1]).c_str());

    for (int g = 0; g < GroupCount; ++g) {
        if (groups[g].empty())
            continue;
        page.beginTable(0, pageWidth, -1, 0, 0, 0, kColorWhite, kBorderGrey, nullptr, nullptr);
        page.beginRow(nullptr);
        page.beginCell(-1, -1, kAlignLeft, nullptr, kUploadBlue, nullptr, kRowTitleClass);
        page.append(kGroupTitles[g]);
        page.endCell();
        page.beginRow(nullptr);
        page.beginCell(-1, -1, kAlignLeft, nullptr, kColorWhite, nullptr, nullptr);
        // The group's table is written into the page itself: a folder of 10,000 entries is
        // never copied whole from one buffer to another.
        const HtmlPage::TableState outer = page.suspendTable();
        page.beginTable(0, -1, -1, 0, 0, 0, kColorWhite, kColorWhite, nullptr, nullptr);
        for (const std::string &entry : groups[g])
            addItemCell(page, entry.c_str(), g == GroupFolder);
        page.endTable();
        page.resumeTable(outer);
        page.endCell();
        page.endTable();
    }

    sendPage(socket, page); // a large page goes out from where it lies
    closeAnswered(socket);
    return 1;
}

// --- file items ---

void httpServerEx::makeThumbnail(const char *path)
{
    // Only pictures: a transfer stores the bytes it received, and a text is converted when
    // the reader opens it, not here.
    // The name alone tells most uploads apart from pictures and videos, without the file item.
    char kind[16];
    fileKind(path, kind);
    if (strcmp(kind, "image") != 0 && strcmp(kind, "video") != 0)
        return;
    fileInfoCell item;
    item.initWithPath(fromC(path));
    if (item.type == QLatin1String("image") || item.type == QLatin1String("video"))
        item.makeCache();
}

void httpServerEx::deleteFile(const char *path)
{
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) != QByteArray(path)) {
        // A name that is not UTF-8 has no catalog record to go with it: only the disk holds it.
        std::error_code error;
        std::filesystem::remove_all(path, error);
        return;
    }
    fileInfoCell item;
    item.initWithPath(name);
    item.deleteThis();
}

int httpServerEx::holdsLockedFolder(const char *path)
{
    fileInfoCell item;
    item.initWithPath(fromC(path));
    return item.haveLockedSubfolder();
}

int httpServerEx::isClosedToClient(const char *relativeFolder)
{
    char password[kTextSize];
    folderPassword(relativeFolder, password);
    return password[0] && !isUnlocked(relativeFolder) ? 1 : 0;
}

std::string httpServerEx::zipLinkText()
{
    return localized("Download as ZIP");
}

void httpServerEx::folderPassword(const char *folder, char *out)
{
    out[0] = 0;
    fileInfo *catalog = fileInfo::instance();
    const std::string folderBytes = std::string(rootPath) + folder;
    // An old settings file waiting in the folder is imported by the item: never from the cache.
    const bool legacy = fileInfoCell::hasLegacyFolderSettings(folderBytes.c_str());
    const long long changes = catalog ? catalog->changeCount() : 0;
    const long long now = nowMs();
    if (catalog && !legacy) {
        std::lock_guard<std::mutex> lock(passwordCacheMutex);
        const auto found = passwordCache.find(folder);
        if (found != passwordCache.end() && found->second.catalogChanges == changes &&
            now - found->second.readAt < kPasswordCacheMs) {
            copyText(out, kTextSize, found->second.password.c_str());
            return;
        }
    }
    fileInfoCell item;
    item.initWithPath(fromC(folderBytes.c_str()));
    item.load();
    const QByteArray password = item.password.toUtf8();
    copyText(out, kTextSize, password.constData());
    if (!catalog)
        return;
    // Read before the lookup: a change made meanwhile leaves an entry that is never used.
    std::lock_guard<std::mutex> lock(passwordCacheMutex);
    if (passwordCache.size() >= kPasswordCacheMax)
        passwordCache.clear();
    passwordCache[folder] = CachedPassword{password.toStdString(), changes, now};
}

int httpServerEx::sendIcon(int socket, const char *path)
{
    fileInfoCell item;
    item.initWithPath(fromC(path));
    QImage image = item.getImage();
    // A video copied in some other way has no frame drawn yet: drawn now, once, and kept in
    // the catalog like a picture's (the kinds the file item can draw; audio keeps its icon).
    if (item.type == QLatin1String("video") && hasNoStoredImage(item)) {
        item.makeCache();
        image = item.getImage();
    }
    const QByteArray jpeg = Images::jpegData(image, Images::kJpegQuality);
    if (!sendHeader(socket, jpeg.size(), kJpegType, ""))
        return 0;
    return jpeg.isEmpty() ? 1 : sendAll(socket, jpeg.constData(), jpeg.size());
}

// --- the password page ---

int httpServerEx::sendPasswordPage(int socket, int wrongPassword)
{
    return sendPasswordPageWithNote(socket, wrongPassword ? localized(kPasswordErrorKey).c_str() : "");
}

int httpServerEx::sendPasswordPageWithNote(int socket, const char *note)
{
    HtmlPage page("", kPasswordPageSize);
    page.resetBody(kPasswordPageSize);
    char path[kTextSize];
    if (bundlePath(kPasswordPage, path))
        page.loadTemplate(path, kPasswordPageSize);
    for (const auto &pair : kPasswordPlaceholders)
        page.replace(pair[0], localized(pair[1]).c_str());
    page.replace(kPasswordErrorPlaceholder, note);
    std::unique_ptr<char, decltype(&free)> text(page.render(), free);
    if (!text) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    const long length = long(strlen(text.get()));
    return sendHeader(socket, length, kTypeHtml, "") && sendAll(socket, text.get(), length);
}

// --- locked folders ---

void httpServerEx::readCookieToken(char *out)
{
    readCookie(kUnlockCookie, kUnlockTokenHex, out);
}

int httpServerEx::isUnlocked(const char *lockFolder)
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    if (!currentToken()[0])
        return 0;
    char password[kTextSize];
    folderPassword(lockFolder, password);
    unsigned char digest[kDigestSize];
    digestOf(password, digest);
    for (const UnlockSlot &slot : unlocks) {
        if (slot.token[0] && strcmp(slot.token, currentToken()) == 0 && strcmp(slot.folder, lockFolder) == 0)
            return memcmp(slot.digest, digest, kDigestSize) == 0;
    }
    return 0;
}

void httpServerEx::issueUnlock(const char *lockFolder, const char *password)
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    // A fresh token every time: a token the client brought (perhaps one a stranger planted)
    // never becomes a key. The unlocks of a token we issued move over to the new one.
    char token[kUnlockTokenHex + 1];
    randomHex(kUnlockTokenHex, token);
    if (currentToken()[0]) {
        for (UnlockSlot &slot : unlocks) {
            if (slot.token[0] && strcmp(slot.token, currentToken()) == 0)
                copyText(slot.token, sizeof slot.token, token);
        }
    }
    copyText(currentToken(), kUnlockTokenHex + 1, token);

    UnlockSlot *target = nullptr;
    for (UnlockSlot &slot : unlocks) {
        if (slot.token[0] && strcmp(slot.token, currentToken()) == 0 && strcmp(slot.folder, lockFolder) == 0)
            target = &slot;
    }
    for (UnlockSlot &slot : unlocks) {
        if (!target && !slot.token[0])
            target = &slot;
    }
    if (!target) {
        target = &unlocks[0];
        for (UnlockSlot &slot : unlocks) {
            if (slot.created < target->created)
                target = &slot;
        }
    }
    copyText(target->token, sizeof target->token, currentToken());
    copyText(target->folder, kTextSize, lockFolder);
    digestOf(password, target->digest);
    target->created = nowMs();

    char line[kTextSize];
    snprintf(line, sizeof line, "Set-Cookie: %s=%s; Path=/; HttpOnly; SameSite=Strict", kUnlockCookie,
             currentToken());
    addResponseHeader(line);
}

void httpServerEx::forgetUnlocks()
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    unlocks.assign(kUnlockSlots, UnlockSlot());
    memset(failureTable, 0, sizeof(failureTable));
    folderFailures.clear();
}

int httpServerEx::checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                              const char *ext, const char *method)
{
    readCookieToken(currentToken());
    // The product's own pictures and scripts come from the bundle, whatever the storage holds;
    // anything else asked of a folder of that name is asked of the storage, locks and all.
    if (servesBundle(folder, method))
        return kAccessAllow;
    if (HttpFileServer::checkAccess(socket, fullPath, folder, name, ext, method) != kAccessAllow)
        return kAccessHandled;
    if (rq().davRequest)
        return kAccessAllow; // a mounting client's locks were checked by its password there

    char locks[kLocksMax][kTextSize];
    const int count = lockedFolders(rq().targetCanonical, locks, kLocksMax);
    int firstLocked = -1;
    for (int i = 0; i < count && firstLocked < 0; ++i) {
        if (!isUnlocked(locks[i]))
            firstLocked = i;
    }
    const int isPost = strcmp(method, kMethodPost) == 0;
    if (firstLocked < 0) {
        // Unlocked: the locked folder's own page lists at once instead of asking again, so the
        // redirect after a delete and the ".." links land on the listing. Only the plain page:
        // an action on the folder's address goes its own way.
        char full[kTextSize];
        char page[kTextSize];
        if (count > 0 && !isPost && isFolderPage(name, ext) && !getQuery(kActKey) &&
            resolvePath(folder, full, page) && strcmp(locks[count - 1], page) == 0) {
            listFolder(socket, full, kFolderFilter);
            return kAccessHandled;
        }
        return kAccessAllow;
    }
    // The password form posts to "index.html" of the folder it was shown in.
    if (isPost && strcmp(name, kIndexName) == 0 && strcmp(ext, kHtmlExt) == 0)
        return kAccessAllow;
    logPair(socket, "locked", locks[firstLocked]);
    sendPasswordPage(socket, 0);
    if (isPost)
        handleEvent(socket, kEventClose); // the form's body is not read
    return kAccessHandled;
}

void httpServerEx::heldField(int socket, const char *fieldName, char *out)
{
    out[0] = 0;
    NetConn *record = findConn(socket);
    if (!record)
        return;
    for (FormPart *part : record->parts) {
        if (part && strcmp(part->name, fieldName) == 0) {
            const int length = part->length < kTextSize - 1 ? part->length : kTextSize - 1;
            memcpy(out, part->data, size_t(length > 0 ? length : 0));
            out[length > 0 ? length : 0] = 0;
        }
    }
}

int httpServerEx::onPostEnd(int socket, const char *folder, const char *name, const char *ext)
{
    if (strcmp(name, kIndexName) != 0)
        return HttpFileServer::onPostEnd(socket, folder, name, ext);

    char typed[kTextSize];
    heldField(socket, kPasswordField, typed);
    char locks[kLocksMax][kTextSize];
    char full[kTextSize];
    char canonical[kTextSize];
    const int count = resolvePath(folder, full, canonical) ? lockedFolders(canonical, locks, kLocksMax) : 0;
    // The form unlocks the outermost folder still locked; with none, the innermost lock.
    int target = -1;
    for (int i = 0; i < count && target < 0; ++i) {
        if (!isUnlocked(locks[i]))
            target = i;
    }
    if (target < 0)
        target = count - 1;
    char password[kTextSize];
    password[0] = 0;
    if (target >= 0)
        folderPassword(locks[target], password);
    const char *lockFolder = target >= 0 ? locks[target] : "";

    const char *address = "";
    if (NetConn *record = findConn(socket))
        address = record->address;
    if (passwordWaitMs(address, lockFolder) > 0) {
        logPair(socket, "password wait", address);
        sendPasswordPageWithNote(socket, localized(kPasswordWaitKey).c_str());
        return 1;
    }
    if (strcmp(typed, password) != 0) {
        countFailure(address, lockFolder);
        sendPasswordPage(socket, 1);
        return 1;
    }
    clearFailures(address, lockFolder);
    if (target >= 0)
        issueUnlock(locks[target], password);
    for (int i = target + 1; i < count; ++i) {
        if (!isUnlocked(locks[i])) {
            sendPasswordPage(socket, 0); // a locked folder further down asks next
            return 1;
        }
    }
    listFolder(socket, full, kFolderFilter);
    return 1;
}

// --- the brake on guessing ---

long long httpServerEx::delayAfter(int failures, long long lastFailure) const
{
    if (failures < kFreeFailures)
        return 0;
    long long delay = passwordDelayMs;
    for (int i = kFreeFailures; i < failures && delay < kMaxPasswordDelayMs; ++i)
        delay *= 2;
    if (delay > kMaxPasswordDelayMs)
        delay = kMaxPasswordDelayMs;
    const long long left = lastFailure + delay - nowMs();
    return left > 0 ? left : 0;
}

long long httpServerEx::passwordWaitMs(const char *address, const char *lockFolder)
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    long long wait = 0;
    for (const FailureSlot &slot : failureTable) {
        if (slot.address[0] && strcmp(slot.address, address) == 0)
            wait = delayAfter(slot.failures, slot.lastFailure);
    }
    const auto folder = folderFailures.find(lockFolder);
    if (folder != folderFailures.end())
        wait = std::max(wait, delayAfter(folder->second.failures, folder->second.lastFailure));
    return wait;
}

void httpServerEx::countFailure(const char *address, const char *lockFolder)
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    // The folder counts each address once: many guesses from one address are that address's
    // to wait for, not the owner's.
    FolderFailures &folder = folderFailures[lockFolder];
    const bool known = folder.addresses.count(address) > 0;
    if (!known && folder.addresses.size() < size_t(kFailureSlots))
        folder.addresses.insert(address);
    if (!known) {
        folder.failures += 1;
        folder.lastFailure = nowMs();
    }

    FailureSlot *target = nullptr;
    for (FailureSlot &slot : failureTable) {
        if (slot.address[0] && strcmp(slot.address, address) == 0)
            target = &slot;
    }
    if (!target) {
        target = &failureTable[0];
        for (FailureSlot &slot : failureTable) {
            if (!slot.address[0]) {
                target = &slot;
                break;
            }
            if (slot.lastFailure < target->lastFailure)
                target = &slot;
        }
        memset(target, 0, sizeof *target);
        copyText(target->address, sizeof target->address, address);
    }
    target->failures += 1;
    target->lastFailure = nowMs();
}

void httpServerEx::clearFailures(const char *address, const char *lockFolder)
{
    std::lock_guard<std::recursive_mutex> lock(unlockMutex);
    folderFailures.erase(lockFolder);
    for (FailureSlot &slot : failureTable) {
        if (slot.address[0] && strcmp(slot.address, address) == 0)
            memset(&slot, 0, sizeof slot);
    }
}
