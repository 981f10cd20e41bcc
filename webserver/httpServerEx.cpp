#include "webserver/httpServerEx.h"

#include "catalog/fileInfoCell.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "webserver/FormPart.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QString>

#include <chrono>
#include <dirent.h>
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
constexpr char kPasswordTemplate[] = "getpassword.html";
constexpr char kResourceFolder[] = "MAINRES/";
constexpr char kIndexName[] = "index";
constexpr char kRecvName[] = "recvfile";
constexpr char kHtmlExt[] = ".html";
constexpr char kPasswordField[] = "textfield";
constexpr char kHtmlType[] = "text/html";
constexpr char kJpegType[] = "image/jpeg";
constexpr char kParentEntry[] = "..";
constexpr char kMethodPost[] = "POST";
constexpr char kUploadClass[] = "upload";
constexpr char kRowTitleClass[] = "rowTitle";
constexpr char kAlignLeft[] = "left";
constexpr char kAlignRight[] = "right";

constexpr unsigned kTableYellow = 0xFFFF00;
constexpr unsigned kBorderGrey = 0xEEEEEE;
constexpr unsigned kUploadBlue = 0xE3E9FF;
constexpr int kSpacerHeight = 10;
constexpr char kTestedBrowsers[] = "<p></p>%s: FireFox, IE6, IE7, IE8, Safari";
constexpr int kLocksMax = 64; // folder depth that a password check looks at

// Entries the listing never shows.
const char *const kHiddenEntries[] = {"cpcache", "config.dat", "config.inf", "admob", "[QZRV]db"};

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

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString fromC(const char *text)
{
    return QString::fromUtf8(text);
}

void copyText(char *out, int capacity, const char *text)
{
    snprintf(out, size_t(capacity), "%s", text);
}

std::string localized(const char *key)
{
    return localizedString(fromC(key)).toStdString();
}

int isHidden(const char *entry)
{
    for (const char *hidden : kHiddenEntries) {
        if (strcmp(entry, hidden) == 0)
            return 1;
    }
    // A file still being received is not there yet.
    return strncmp(entry, kUploadTempPrefix, strlen(kUploadTempPrefix)) == 0;
}

int isDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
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

// A folder page address: the folder itself, or its "index" or "recvfile" page.
int isFolderPage(const char *name, const char *ext)
{
    if (!name[0] && !ext[0])
        return 1;
    return strcmp(ext, kHtmlExt) == 0 && (strcmp(name, kIndexName) == 0 || strcmp(name, kRecvName) == 0);
}

} // namespace

httpServerEx::httpServerEx()
    : passwordDelayMs(kDefaultPasswordDelayMs),
      unlocks(static_cast<UnlockSlot *>(calloc(kUnlockSlots, sizeof(UnlockSlot))))
{
    memset(failureTable, 0, sizeof(failureTable));
    currentToken[0] = 0;
    notify = 1;
    QString root;
    if (Settings::systemVersion() >= kTwoDiskSystemVersion)
        root = Paths::home() + '/' + kWifiDiskFolder + '/';
    else
        root = Paths::documents() + '/';
    copyText(rootPath, kTextSize, QFile::encodeName(root).constData());
}

httpServerEx::~httpServerEx()
{
    free(unlocks);
}

// --- the folder page ---

int httpServerEx::listFolder(int socket, const char *folderPath, const char * /*filter*/)
{
    std::vector<std::string> groups[GroupCount];
    groups[GroupFolder].push_back(kParentEntry);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folderPath), closedir);
    if (dir) {
        while (struct dirent *entry = readdir(dir.get())) {
            const char *entryName = entry->d_name;
            if (strcmp(entryName, ".") == 0 || strcmp(entryName, "..") == 0 || isHidden(entryName))
                continue;
            const std::string full = std::string(folderPath) + entryName;
            groups[isDirectory(full.c_str()) ? GroupFolder : groupOf(entryName)].push_back(entryName);
        }
    }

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
        HtmlPage group("", kGroupPageSize);
        group.beginTable(0, -1, -1, 0, 0, 0, kColorWhite, kColorWhite, nullptr, nullptr);
        for (const std::string &entry : groups[g])
            addItemCell(group, entry.c_str(), g == GroupFolder);
        group.endTable();
        page.append(group.body);
        page.endCell();
        page.endTable();
    }

    char *text = page.render();
    const long length = long(strlen(text));
    if (sendHeader(socket, length, kHtmlType, ""))
        sendAll(socket, text, length);
    free(text);
    handleEvent(socket, kEventClose);
    return 1;
}

// --- file items ---

void httpServerEx::makeThumbnail(const char *path)
{
    fileInfoCell item;
    item.initWithPath(fromC(path));
    item.makeCache();
}

void httpServerEx::deleteFile(const char *path)
{
    // "?act=delete" on the root's own address would empty the whole disk.
    char root[kTextSize];
    copyText(root, kTextSize, rootPath);
    const size_t rootLength = strlen(root);
    if (rootLength > 1 && root[rootLength - 1] == '/')
        root[rootLength - 1] = 0;
    char target[kTextSize];
    copyText(target, kTextSize, path);
    const size_t targetLength = strlen(target);
    if (targetLength > 1 && target[targetLength - 1] == '/')
        target[targetLength - 1] = 0;
    if (strcmp(root, target) == 0) {
        logPair(0, "refused to delete the root", path);
        return;
    }
    fileInfoCell item;
    item.initWithPath(fromC(path));
    item.deleteThis();
}

void httpServerEx::folderPassword(const char *folder, char *out)
{
    out[0] = 0;
    fileInfoCell item;
    item.initWithPath(fromC(rootPath) + fromC(folder));
    item.load();
    copyText(out, kTextSize, item.password.toUtf8().constData());
}

int httpServerEx::sendIcon(int socket, const char *path)
{
    fileInfoCell item;
    item.initWithPath(fromC(path));
    const QImage image = item.getImage();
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
    if (bundlePath(kPasswordTemplate, path))
        page.loadTemplate(path, kPasswordPageSize);
    for (const auto &pair : kPasswordPlaceholders)
        page.replace(pair[0], localized(pair[1]).c_str());
    page.replace(kPasswordErrorPlaceholder, note);
    char *text = page.render();
    const long length = long(strlen(text));
    int ok = sendHeader(socket, length, kHtmlType, "");
    if (ok)
        ok = sendAll(socket, text, length);
    free(text);
    return ok;
}

// --- locked folders ---

int httpServerEx::canonicalFolder(const char *fullPath, char *out)
{
    // The real path, so that "./", doubled slashes and links inside the root cannot reach a
    // locked folder under another spelling. Parts that do not exist yet keep their spelling.
    out[0] = 0;
    char realRoot[PATH_MAX];
    if (!realpath(rootPath, realRoot))
        return 0;
    char probe[PATH_MAX];
    copyText(probe, sizeof probe, fullPath);
    std::string tail;
    char real[PATH_MAX];
    while (!realpath(probe, real)) {
        char *slash = strrchr(probe, '/');
        if (!slash)
            return 0;
        tail = std::string(slash + 1) + (tail.empty() ? "" : "/") + tail;
        *slash = 0;
    }
    const size_t rootLength = strlen(realRoot);
    if (strncmp(real, realRoot, rootLength) != 0 || (real[rootLength] && real[rootLength] != '/'))
        return 0;
    std::string relative = real + rootLength;
    while (!relative.empty() && relative[0] == '/')
        relative.erase(0, 1);
    if (!relative.empty())
        relative += '/';
    if (!tail.empty())
        relative += tail; // below a missing folder nothing is listed or locked on disk
    else if (!relative.empty() && !isDirectory(real))
        relative.pop_back();
    copyText(out, kTextSize, relative.c_str());
    return 1;
}

int httpServerEx::lockedFolders(const char *fullPath, char locks[][kTextSize], int capacity)
{
    // Every folder on the way from the root: "", "a/", "a/b/", the target too when it is one.
    char relative[kTextSize];
    if (!canonicalFolder(fullPath, relative))
        return 0;
    char prefix[kTextSize];
    char password[kTextSize];
    int count = 0;
    const size_t length = strlen(relative);
    for (size_t i = 0; i <= length && count < capacity; ++i) {
        if (i != 0 && relative[i - 1] != '/')
            continue;
        memcpy(prefix, relative, i);
        prefix[i] = 0;
        folderPassword(prefix, password);
        if (password[0])
            copyText(locks[count++], kTextSize, prefix);
    }
    return count;
}

void httpServerEx::readCookieToken(char *out)
{
    out[0] = 0;
    static const char kCookieHeader[] = "Cookie:";
    const size_t nameLength = strlen(kUnlockCookie);
    for (int i = 0; i < kHeaderLines && headers[i][0]; ++i) {
        if (strncasecmp(headers[i], kCookieHeader, strlen(kCookieHeader)) != 0)
            continue;
        const char *p = headers[i] + strlen(kCookieHeader);
        while (*p) {
            while (*p == ' ' || *p == ';')
                ++p;
            const char *end = strchr(p, ';');
            const size_t length = end ? size_t(end - p) : strlen(p);
            if (length == nameLength + 1 + kUnlockTokenHex && strncmp(p, kUnlockCookie, nameLength) == 0 &&
                p[nameLength] == '=') {
                memcpy(out, p + nameLength + 1, kUnlockTokenHex);
                out[kUnlockTokenHex] = 0;
                return;
            }
            p += length;
        }
    }
}

int httpServerEx::isUnlocked(const char *lockFolder)
{
    if (!currentToken[0])
        return 0;
    char password[kTextSize];
    folderPassword(lockFolder, password);
    unsigned char digest[kDigestSize];
    digestOf(password, digest);
    for (int i = 0; i < kUnlockSlots; ++i) {
        const UnlockSlot &slot = unlocks[i];
        if (slot.token[0] && strcmp(slot.token, currentToken) == 0 && strcmp(slot.folder, lockFolder) == 0)
            return memcmp(slot.digest, digest, kDigestSize) == 0;
    }
    return 0;
}

int httpServerEx::issueUnlock(const char *lockFolder, const char *password)
{
    int fresh = 0;
    if (!currentToken[0]) {
        static const char kHex[] = "0123456789abcdef";
        std::random_device rng;
        for (int i = 0; i < kUnlockTokenHex; ++i)
            currentToken[i] = kHex[rng() & 0x0F];
        currentToken[kUnlockTokenHex] = 0;
        fresh = 1;
    }
    UnlockSlot *target = nullptr;
    for (int i = 0; i < kUnlockSlots && !target; ++i) {
        UnlockSlot &slot = unlocks[i];
        if (slot.token[0] && strcmp(slot.token, currentToken) == 0 && strcmp(slot.folder, lockFolder) == 0)
            target = &slot;
    }
    for (int i = 0; i < kUnlockSlots && !target; ++i) {
        if (!unlocks[i].token[0])
            target = &unlocks[i];
    }
    if (!target) {
        target = &unlocks[0];
        for (int i = 1; i < kUnlockSlots; ++i) {
            if (unlocks[i].created < target->created)
                target = &unlocks[i];
        }
    }
    copyText(target->token, sizeof target->token, currentToken);
    copyText(target->folder, kTextSize, lockFolder);
    digestOf(password, target->digest);
    target->created = nowMs();

    char line[kTextSize];
    snprintf(line, sizeof line, "Set-Cookie: %s=%s; Path=/; HttpOnly; SameSite=Strict", kUnlockCookie,
             currentToken);
    addResponseHeader(line);
    return fresh;
}

void httpServerEx::forgetUnlocks()
{
    memset(unlocks, 0, sizeof(UnlockSlot) * kUnlockSlots);
    memset(failureTable, 0, sizeof(failureTable));
}

int httpServerEx::checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                              const char *ext, const char *method)
{
    readCookieToken(currentToken);
    // The product's own pictures and scripts come from the bundle, whatever the storage holds.
    if (strcmp(folder, kResourceFolder) == 0)
        return kAccessAllow;

    char locks[kLocksMax][kTextSize];
    const int count = lockedFolders(fullPath, locks, kLocksMax);
    int firstLocked = -1;
    for (int i = 0; i < count && firstLocked < 0; ++i) {
        if (!isUnlocked(locks[i]))
            firstLocked = i;
    }
    const int isPost = strcmp(method, kMethodPost) == 0;
    if (firstLocked < 0) {
        // Unlocked: the locked folder's own page lists at once instead of asking again, so the
        // redirect after a delete and the ".." links land on the listing.
        char full[kTextSize];
        snprintf(full, sizeof full, "%s%s", rootPath, folder);
        char page[kTextSize];
        if (count > 0 && !isPost && isFolderPage(name, ext) && canonicalFolder(full, page) &&
            strcmp(locks[count - 1], page) == 0) {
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
    snprintf(full, sizeof full, "%s%s", rootPath, folder);
    const int count = lockedFolders(full, locks, kLocksMax);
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

    const char *address = "";
    if (NetConn *record = findConn(socket))
        address = record->address;
    if (passwordWaitMs(address) > 0) {
        logPair(socket, "password wait", address);
        sendPasswordPageWithNote(socket, localized(kPasswordWaitKey).c_str());
        return 1;
    }
    if (strcmp(typed, password) != 0) {
        countFailure(address);
        sendPasswordPage(socket, 1);
        return 1;
    }
    clearFailures(address);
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

long long httpServerEx::passwordWaitMs(const char *address)
{
    for (const FailureSlot &slot : failureTable) {
        if (!slot.address[0] || strcmp(slot.address, address) != 0)
            continue;
        if (slot.failures < kFreeFailures)
            return 0;
        long long delay = passwordDelayMs;
        for (int i = kFreeFailures; i < slot.failures && delay < kMaxPasswordDelayMs; ++i)
            delay *= 2;
        if (delay > kMaxPasswordDelayMs)
            delay = kMaxPasswordDelayMs;
        const long long left = slot.lastFailure + delay - nowMs();
        return left > 0 ? left : 0;
    }
    return 0;
}

void httpServerEx::countFailure(const char *address)
{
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

void httpServerEx::clearFailures(const char *address)
{
    for (FailureSlot &slot : failureTable) {
        if (slot.address[0] && strcmp(slot.address, address) == 0)
            memset(&slot, 0, sizeof slot);
    }
}
