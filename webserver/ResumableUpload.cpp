// Large uploads from the multiple-file page come in chunks under a token: the partial file
// keeps every byte received, so a broken connection or a reloaded page goes on from there.
// The file gets its free name only when its last byte is in.
#include "webserver/HttpFileServer.h"

#include "platform/EntryName.h"
#include "platform/Settings.h"
#include "platform/Utf8.h"
#include "webserver/CHelpers.h"
#include "webserver/WebPaths.h"

#include <QCryptographicHash>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr char kActKey[] = "act";
constexpr char kNameKey[] = "name";
constexpr char kSizeKey[] = "size";
constexpr char kMtimeKey[] = "mtime";
constexpr char kTokenKey[] = "token";
constexpr char kOffsetKey[] = "offset";
constexpr char kChunkSetting[] = "uploadChunk"; // bytes; MARLOW_UPLOAD_CHUNK
constexpr long kDefaultChunk = 8L * 1024 * 1024;
constexpr long kMinChunk = 16 * 1024;
constexpr long kMaxChunk = 64L * 1024 * 1024;
constexpr long long kMaxUploadSize = 1LL << 50;
constexpr int kNumberDigitsMax = 16;
constexpr char kPartialGone[] = "partial upload abandoned, removed";
constexpr char kChunkStored[] = "chunked upload complete";
constexpr char kBadChunk[] = "The chunk does not fit the upload.";
constexpr char kTooManyPartials[] = "Too many unfinished uploads. Let one finish first.";
constexpr char kNoRoomForUpload[] = "There is not enough free space for this file.";
constexpr char kCookieFormat[] = "Set-Cookie: %s=%s; Path=/; HttpOnly; SameSite=Strict";
constexpr char kPartialForgotten[] = "partial upload idle, removed";
constexpr long long kUnstartedPartialMs = 60 * 1000; // a token whose first chunk never came

// A query value made only of decimal digits, as a number; -1 otherwise.
long long digitsValue(const char *text)
{
    // At most 16 digits, so strtoll cannot overflow: 9999999999999999 is far below the long long
    // limit. Null, empty, a sign ("+5", "-5") or any other character all give -1.
    if (!text || !text[0] || strlen(text) > size_t(kNumberDigitsMax))
        return -1;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
    }
    return strtoll(text, nullptr, 10);
}

int isToken(const char *text)
{
    // Exactly kUploadTokenHex lowercase hex characters. Uppercase is refused, which matches the
    // lowercase output of toHex in sendResumeState.
    if (!text || strlen(text) != size_t(kUploadTokenHex))
        return 0;
    for (const char *p = text; *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return 0;
    }
    return 1;
}

long long sizeOf(const std::string &path)
{
    struct stat st;
    // -1 both for a missing path and for one that is not a regular file, so callers treat either
    // one as "nothing stored yet".
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

long long freeBytes(const char *folder)
{
    struct statvfs st {};
    // Bytes an unprivileged writer may still use (f_bavail times f_frsize). -1 when statvfs fails,
    // and registerPartial then skips its room check.
    return statvfs(folder, &st) == 0 ? (long long)st.f_bavail * (long long)st.f_frsize : -1;
}

} // namespace

long HttpFileServer::uploadChunkBytes()
{
    bool ok = false;
    const long value = Settings::value(kChunkSetting).toLong(&ok);
    if (!ok || value <= 0)
        return kDefaultChunk;
    // A setting of 1000 becomes kMinChunk (16384) and 100 MiB becomes kMaxChunk. A value that is
    // not a number, or is zero or below, gives the 8 MiB default.
    return value < kMinChunk ? kMinChunk : (value > kMaxChunk ? kMaxChunk : value);
}

int HttpFileServer::partialPath(const char *folder, const char *token, std::string &out)
{
    char full[kTextSize];
    char canonical[kTextSize];
    if (!resolvePath(folder, full, canonical))
        return 0;
    std::string below = canonical;
    if (!below.empty() && below.back() != '/')
        below += '/';
    // The partial waits in the request's own folder, named kPartialPrefix plus the token, so
    // sweepPartials can find it by prefix anywhere below rootPath. 0 when the path would not fit a
    // kTextSize buffer.
    out = std::string(rootPath) + below + kPartialPrefix + token;
    return out.size() < size_t(kTextSize) ? 1 : 0;
}

void HttpFileServer::sendResumeState(int socket, const char *folder)
{
    const long chunk = uploadChunkBytes();
    const char *name = getQuery(kNameKey);
    if (!name) {
        // Only the chunk size: the page asks once which files go in pieces.
        sendJson(socket, "{\"chunk\":" + std::to_string(chunk) + "}");
        return;
    }
    // A missing or malformed size or mtime becomes -1 and is refused below. A name that is not
    // valid UTF-8 leaves stored empty and is refused too.
    const long long size = digitsValue(getQuery(kSizeKey));
    const long long mtime = digitsValue(getQuery(kMtimeKey));
    char stored[kTextSize];
    if (isValidUtf8(name))
        storedFileName(name, stored);
    else
        stored[0] = 0;
    if (!stored[0] || strchr(stored, '/') || size < 0 || size > kMaxUploadSize || mtime < 0 ||
        EntryName::isOwnEntry(stored, true)) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    char full[kTextSize];
    char canonical[kTextSize];
    struct stat st;
    if (!resolvePath(folder, full, canonical) || stat(full, &st) != 0 || !S_ISDIR(st.st_mode)) {
        refuse(socket, 404, "Not_Found");
        return;
    }
    // A file of a dropped folder: its folder in the tree is part of what it is (made only when
    // its chunks come).
    std::string tree;
    if (!treeFolder(socket, folder, 0, tree))
        return;
    // The token is this browser's alone: made from a cookie only it holds.
    char browser[kUploadCookieHex + 1];
    readCookie(kUploadCookie, kUploadCookieHex, browser);
    // A missing or malformed cookie is replaced by a fresh random one, sent as a header on this
    // same reply. The token below is then derived from the new value.
    if (!isToken(browser)) {
        randomHex(kUploadCookieHex, browser);
        char line[kTextSize];
        snprintf(line, sizeof line, kCookieFormat, kUploadCookie, browser);
        addResponseHeader(line);
    }
    // The same file chosen again in the same folder gets the same token, whatever the page.
    const std::string where = tree.empty() ? canonical : tree;
    // The token depends on the cookie, the folder (the tree path for a dropped folder), the stored
    // name, the size and the mtime. A change in any of them gives a different partial file, so an
    // edited file never continues old bytes.
    const std::string key = std::string(browser) + '\n' + where + '\n' + stored + '\n' + std::to_string(size) + '\n' +
                            std::to_string(mtime);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex();
    // Only the first kUploadTokenHex hex characters of the SHA-256 digest are kept, the same
    // length isToken checks.
    const std::string token = digest.left(kUploadTokenHex).toStdString();
    std::string partial;
    if (!partialPath(folder, token.c_str(), partial)) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    // -1 means no partial yet. Example: an announced size of 100 with a 120-byte partial removes
    // the partial and reports offset 0.
    long long offset = sizeOf(partial);
    if (offset > size) {
        unlink(partial.c_str()); // not this file's bytes after all
        offset = -1;
    }
    PartialUpload upload;
    upload.browser = browser;
    if (NetConn *record = findConn(socket))
        upload.address = record->address;
    upload.path = partial;
    upload.size = size;
    // When registerPartial returns 0 it has already sent the 429 or 507 refusal.
    if (!registerPartial(socket, token, upload))
        return;
    sendJson(socket, "{\"token\":\"" + token + "\",\"offset\":" + std::to_string(offset < 0 ? 0 : offset) +
                         ",\"chunk\":" + std::to_string(chunk) + "}");
}

int HttpFileServer::beginChunk(int socket, const char *folder)
{
    ChunkState &chunk = uploadState().chunk;
    // Reset at the start of every request, so flags left by an earlier request cannot reach
    // receiveChunk, endChunk or answerChunk.
    chunk = ChunkState();
    const char *token = getQuery(kTokenKey);
    const long long offset = digitsValue(getQuery(kOffsetKey));
    const long long size = digitsValue(getQuery(kSizeKey));
    std::string partial;
    if (!isToken(token) || offset < 0 || size < 0 || size > kMaxUploadSize || offset > size ||
        !partialPath(folder, token, partial)) {
        refuse(socket, 400, "Bad_Request", kBadChunk);
        return 0;
    }
    // Only the browser the token was given to, for the size it was given for. A token this run
    // did not hand out (the server restarted) asks the page to ask again.
    char browser[kUploadCookieHex + 1];
    readCookie(kUploadCookie, kUploadCookieHex, browser);
    {
        std::lock_guard<std::mutex> lock(partialsMutex);
        const auto found = partials.find(token);
        if (found == partials.end()) {
            refuse(socket, 409, "Conflict", kBadChunk);
            return 0;
        }
        // Comparing the path ties the token to the folder it was issued for. The same token sent
        // for another folder yields another partial path and is refused.
        if (found->second.browser != browser || found->second.size != size || found->second.path != partial) {
            refuse(socket, 403, "Forbidden", kBadChunk);
            return 0;
        }
        // Refreshing touchedMs keeps forgetIdlePartials from dropping an upload that is still
        // sending.
        found->second.touchedMs = nowMs();
    }
    // A chunk goes on exactly where the stored bytes end; anything else asks again.
    const long long have = sizeOf(partial);
    // A missing partial counts as 0, so a first chunk at offset 0 passes. Example: with 3 MiB
    // stored, a chunk claiming offset 2 MiB gets 409.
    if ((have < 0 ? 0 : have) != offset) {
        refuse(socket, 409, "Conflict", kBadChunk);
        return 0;
    }
    chunk.active = 1;
    chunk.partial = partial;
    chunk.offset = offset;
    chunk.total = size;
    chunk.folder = uploadFolder(folder); // where the whole file goes; its bytes wait in `folder`
    return 1;
}

int HttpFileServer::receiveChunk(int socket, const char *fileName, const char *terminator)
{
    ChunkState &chunk = uploadState().chunk;
    if (chunk.received) {
        refuse(socket, 400, "Bad_Request", kBadChunk); // one piece of one file per request
        return -1;
    }
    // Set before reading, so a second file part in the same request is refused by the check above.
    chunk.received = 1;
    chunk.fileName = fileName;
    uploadStart(socket, -1, fileName);
    // The declared size holds even for bytes that come before the connection breaks.
    if (!readToFile(socket, chunk.partial.c_str(), terminator, long(chunk.offset), nullptr, chunk.total - chunk.offset))
        return -1; // what arrived is kept: the next try goes on from there
    return 1;
}

void HttpFileServer::endChunk(int socket, int complete)
{
    ChunkState &chunk = uploadState().chunk;
    const long long have = sizeOf(chunk.partial);
    // stored goes back to the page in answerChunk as the new offset, even after a broken chunk.
    chunk.stored = have < 0 ? 0 : have;
    if (have > chunk.total) {
        unlink(chunk.partial.c_str()); // longer than announced: not this file
        chunk.stored = 0;
        chunk.failed = 1;
        uploadDone(socket);
        return;
    }
    // Not the last piece, or the request broke: the bytes stay in the partial and nothing is
    // renamed.
    if (!complete || have != chunk.total) {
        uploadDone(socket);
        return;
    }
    char target[kTextSize];
    if (!freeUploadName(chunk.folder.c_str(), chunk.fileName.c_str(), target)) {
        chunk.failed = 1;
        uploadDone(socket);
        return;
    }
    int attempts = 0;
    // RENAME_NOREPLACE never overwrites a file that appeared after the name was chosen. On EEXIST,
    // uniqueName changes target and the rename is tried again, up to kRenameAttempts times. Any
    // other error fails the chunk.
    while (renameat2(AT_FDCWD, chunk.partial.c_str(), AT_FDCWD, target, RENAME_NOREPLACE) != 0) {
        if (errno != EEXIST || ++attempts > kRenameAttempts) {
            chunk.failed = 1;
            uploadDone(socket);
            return;
        }
        uniqueName(target);
    }
    logPair(socket, kChunkStored, target);
    {
        std::lock_guard<std::mutex> lock(partialsMutex);
        // The record is found by path, because ChunkState keeps no token. Erasing it stops it
        // counting toward the limits and the free-space reservation.
        for (auto it = partials.begin(); it != partials.end(); ++it) {
            if (it->second.path == chunk.partial) {
                partials.erase(it);
                break;
            }
        }
    }
    makeThumbnail(target);
    uploadDone(socket);
    const char *slash = strrchr(target, '/');
    // Only the last path component is reported to the page.
    uploadState().lastStoredName = slash ? slash + 1 : target;
    uploadState().lastStoredSize = long(chunk.total);
    chunk.done = 1;
}

void HttpFileServer::answerChunk(int socket)
{
    ChunkState &chunk = uploadState().chunk;
    std::string json = "{\"offset\":" + std::to_string(chunk.stored) + ",\"size\":" + std::to_string(chunk.total);
    if (chunk.done)
        json += ",\"name\":" + jsonText(uploadState().lastStoredName.c_str()) + ",\"done\":true";
    json += "}";
    // A request with no file part counts as failed. The state is cleared before answering, so the
    // next request starts clean.
    const int failed = chunk.failed || !chunk.received;
    chunk = ChunkState();
    uploadState().lastStoredName.clear();
    if (failed)
        refuse(socket, 400, "Bad_Request", kBadChunk);
    else
        sendJson(socket, json);
}

void HttpFileServer::sweepPartials(long long olderThanMs)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const size_t prefix = strlen(kPartialPrefix);
    const auto now = fs::file_time_type::clock::now();
    // The error_code overloads end the walk quietly when a folder cannot be opened or stepped
    // through, without throwing.
    for (fs::recursive_directory_iterator it(rootPath, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Regular files whose name starts with kPartialPrefix, at any depth below rootPath.
        if (name.compare(0, prefix, kPartialPrefix) != 0 || !it->is_regular_file(typeError))
            continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (timeError)
            continue;
        // Age since the last write, so a partial that is still receiving chunks stays young and is
        // kept.
        const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - written).count();
        if (age < olderThanMs)
            continue;
        logPair(0, kPartialGone, it->path().c_str());
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

void HttpFileServer::housekeeping()
{
    // The disk sweep also catches partials from earlier runs that are not in the map.
    // forgetIdlePartials needs partialsMutex held, so the lock is taken here.
    sweepPartials(kPartialLifetimeMs);
    std::lock_guard<std::mutex> lock(partialsMutex);
    forgetIdlePartials(nowMs());
}

// The caller must hold partialsMutex. Dropping a record also unlinks its partial, so an idle
// upload cannot resume afterwards.
void HttpFileServer::forgetIdlePartials(long long now)
{
    for (auto it = partials.begin(); it != partials.end();) {
        if (now - it->second.touchedMs < kPartialIdleMs) {
            ++it;
            continue;
        }
        logPair(0, kPartialForgotten, it->second.path.c_str());
        unlink(it->second.path.c_str());
        it = partials.erase(it);
    }
}

int HttpFileServer::registerPartial(int socket, const std::string &token, PartialUpload upload)
{
    std::lock_guard<std::mutex> lock(partialsMutex);
    const long long now = nowMs();
    upload.touchedMs = now;
    const auto known = partials.find(token);
    // Asking again for a known token only replaces its record and resets touchedMs. It does not
    // count against the limits or the room check.
    if (known != partials.end()) {
        known->second = upload;
        return 1;
    }
    forgetIdlePartials(now);
    int byBrowser = 0;
    int byAddress = 0;
    long long stillNeeded = 0; // what the unfinished ones will still write
    for (auto it = partials.begin(); it != partials.end();) {
        const long long have = sizeOf(it->second.path);
        // A token whose partial file is still missing is kept for kUnstartedPartialMs after its
        // last touch, then dropped from the map.
        if (have < 0 && now - it->second.touchedMs > kUnstartedPartialMs) {
            it = partials.erase(it); // finished or removed meanwhile
            continue;
        }
        byBrowser += it->second.browser == upload.browser ? 1 : 0;
        byAddress += it->second.address == upload.address ? 1 : 0;
        // Remaining bytes of each other upload. Example: size 100 with 40 stored adds 60.
        stillNeeded += it->second.size - (have < 0 ? 0 : have);
        ++it;
    }
    // Counted over uploads already registered, before this one is added, so reaching the limit
    // refuses the next one.
    if (byBrowser >= kPartialsPerBrowser || byAddress >= kPartialsPerAddress ||
        int(partials.size()) >= kPartialsTotal) {
        refuse(socket, 429, "Too_Many_Requests", kTooManyPartials);
        return 0;
    }
    const std::string folder = upload.path.substr(0, upload.path.rfind('/') + 1);
    const long long have = sizeOf(upload.path);
    const long long free = freeBytes(folder.c_str());
    // Example: 500 bytes free, this upload needs 300 and the others 250. 550 is more than 500, so
    // the answer is 507.
    if (free >= 0 && upload.size - (have < 0 ? 0 : have) + stillNeeded > free) {
        refuse(socket, 507, "Insufficient_Storage", kNoRoomForUpload);
        return 0;
    }
    partials[token] = upload;
    return 1;
}
