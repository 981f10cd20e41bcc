// Long on purpose: the file layer's hooks (GET routes, the form's parts, uploads, the folder
// actions) share the request's folder checks; the routes are one table near the top.
#include "webserver/HttpFileServer.h"

#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "webserver/HtmlPage.h"
#include "webserver/FormPart.h"
#include "webserver/MsgClass.h"
#include "webserver/ServerMsg.h"
#include "platform/Utf8.h"
#include "webserver/CHelpers.h"
#include "webserver/DavServer.h"
#include "webserver/UniqueFd.h"
#include "webserver/WebPaths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kActKey[] = "act";
constexpr char kActGetIcon[] = "getico";
constexpr char kActDelete[] = "delete";
constexpr char kActZip[] = "zip";
constexpr char kActResume[] = "resume";
constexpr char kActChunk[] = "chunk";
constexpr char kActMkdir[] = "mkdir";
constexpr char kActSearch[] = "search";
constexpr char kActPut[] = "put"; // a raw body: the file itself
constexpr char kNameKey[] = "name";
constexpr char kBadNameMessage[] = "The file name is not valid.";
constexpr char kProcSelfFd[] = "/proc/self/fd";
constexpr char kProcFdFormat[] = "/proc/self/fd/%d"; // links an unnamed file in
constexpr char kFolderPicture[] = "/MAINRES/folder.jpg";
constexpr char kRedirectTo[] = "重定向到";
constexpr char kRedirectFormat[] = "/%s"; // a path: the browser stays on the host it asked
constexpr char kIconQuery[] = "?act=getico";
constexpr char kDeleteFormat[] = "onDelete('%s?act=delete');";
constexpr char kDeleteText[] = "Delete";
constexpr unsigned kListBorderColor = 0xEEEEEE;
constexpr char kUploadTempFormat[] = "%s%s%s%d-%u";
constexpr char kUploadBroken[] = "upload broken off, discarded";
constexpr char kUploadNotStored[] = "upload could not be stored";
constexpr char kReservedMessage[] =
    "Marlow keeps its own data under this name. Rename the file and try again.";
constexpr char kNoFolderMessage[] = "This folder does not exist.";
constexpr char kNoFileJson[] = "{\"error\":400,\"message\":\"The form held no file.\"}";
constexpr char kLockedBelowMessage[] = "A locked folder lies inside. Unlock and delete it first.";
constexpr char kPathTooLongMessage[] = "The folder path and file name are too long.";
constexpr int kNumberRoom = 16;     // " 123456789" before the extension of a free name
// Stand-ins for an entry's texts while its cell is cut into pieces.
constexpr char kFirstMark = '\x01';
constexpr char kLastMark = '\x05';
constexpr char kMarkLink[] = "\x01";
constexpr char kMarkPicture[] = "\x02";
constexpr char kMarkText[] = "\x03";
constexpr char kMarkScript[] = "\x04";
constexpr char kMarkZip[] = "\x05";
constexpr char kZipLinkText[] = "Download as ZIP";
constexpr char kZipLinkFormat[] = "<a class=\"zip\" href=\"%s?act=zip\">%s</a>";

struct NamedResource
{
    const char *name;
    const char *ext;
    const char *resource;
};

// Served whichever folder they are asked in.
const NamedResource kAnywhereResources[] = {
    {"favicon", ".ico", "favicon.ico"},
    {"FancyUpload2", ".js", "FancyUpload2.dat"},
    {"Fx.ProgressBar", ".js", "Fx.ProgressBar.dat"},
    {"Swiff.Uploader", ".js", "Swiff.Uploader.dat"},
    {"Swiff.Uploader", ".swf", "Swiff.Uploader.dwf"},
};
constexpr char kMulUploadName[] = "mulupload";
constexpr char kMulUploadResource[] = "mulUpload.html";

std::atomic<unsigned> uploadCounter{0};

int isDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Bytes of the last path segment.
size_t lastSegmentLength(const char *path)
{
    const char *slash = strrchr(path, '/');
    return strlen(slash ? slash + 1 : path);
}

} // namespace

HttpFileServer::HttpFileServer() : dav(std::make_unique<DavServer>(*this))
{
    pageWidth = kPageWidth;
    iconWidth = kIconWidth;
    iconHeight = kIconHeight;
    cellWidth = kCellWidth;
    cellHeight = kCellHeight;
    thumbWidth = kThumbWidth;
    thumbHeight = kThumbHeight;
    logInfo = 1;
    logReceived = 0;
    logSent = 0;
    logOkSwitch = 0;
    logErrors = 0;
}

HttpFileServer::~HttpFileServer() = default;

HttpFileServer::UploadState &HttpFileServer::uploadState()
{
    thread_local UploadState state;
    return state;
}

// --- the six application operations, as this layer does them ---

int HttpFileServer::listFolder(int socket, const char *folderPath, const char *filter)
{
    // A plain listing, so the file layer serves a usable page on its own; the application's
    // server replaces it with its template page.
    (void)filter;
    HtmlPage page("", kListPageSize);
    page.beginTable(0, pageWidth, -1, 0, 0, 0, kColorWhite, kListBorderColor, nullptr, nullptr);
    addItemCell(page, kParentEntry, 1);
    for (const FolderListing::Entry &entry : FolderListing::entries(folderPath))
        addItemCell(page, entry.name.c_str(), entry.folder ? 1 : 0);
    page.endTable();
    sendPage(socket, page);
    closeAnswered(socket);
    return 1;
}

void HttpFileServer::makeThumbnail(const char *path)
{
    (void)path;
}

void HttpFileServer::deleteFile(const char *path)
{
    remove(path);
    char kind[16];
    fileKind(path, kind);
    if (strcmp(kind, "image") != 0)
        return;
    char thumb[kTextSize];
    thumbPath(path, thumbWidth, thumbHeight, thumb);
    remove(thumb);
    thumbPath(path, kOldThumbSide, kOldThumbSide, thumb);
    remove(thumb);
}

void HttpFileServer::folderPassword(const char *folder, char *out)
{
    (void)folder;
    out[0] = 0;
}

int HttpFileServer::sendPasswordPage(int socket, int wrongPassword)
{
    (void)wrongPassword;
    return sendBundleFile(socket, kPasswordPage);
}

int HttpFileServer::sendIcon(int socket, const char *path)
{
    (void)socket;
    (void)path;
    return 1;
}

void HttpFileServer::prepareToServe()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const size_t prefix = strlen(kUploadTempPrefix);
    for (fs::recursive_directory_iterator it(rootPath, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // A chunked upload's bytes wait for the page to come back, for a day.
        if (name.compare(0, prefix, kUploadTempPrefix) == 0 &&
            name.compare(0, strlen(kPartialPrefix), kPartialPrefix) != 0 && it->is_regular_file(typeError)) {
            logPair(0, kUploadBroken, it->path().c_str());
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
    sweepPartials(kPartialLifetimeMs);
}

int HttpFileServer::holdsLockedFolder(const char *path)
{
    (void)path;
    return 0;
}

long long HttpFileServer::passwordWaitMs(const char *, const char *) { return 0; }
void HttpFileServer::countFailure(const char *, const char *) {}
void HttpFileServer::clearFailures(const char *, const char *) {}

int HttpFileServer::lockedFolders(const char *canonical, char locks[][kTextSize], int capacity)
{
    // Every folder on the way from the root: "", "a/", "a/b/", the target too when it is one.
    const char *relative = canonical;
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

int HttpFileServer::serveDav(int socket, const char *method)
{
    return davEnabled ? dav->serve(socket, method) : 0;
}

int HttpFileServer::takesChunkedBody(const char *method)
{
    return davEnabled && strcmp(method, "PUT") == 0 ? 1 : 0;
}

// --- routing ---

int HttpFileServer::sendBundleFile(int socket, const char *resourceName)
{
    char path[kTextSize];
    if (!bundlePath(resourceName, path)) {
        // Left unanswered the browser would wait until it gives up.
        refuse(socket, 404, "Not_Found");
        return 0;
    }
    return sendFile(socket, path);
}

int HttpFileServer::changesSomething(const char *method)
{
    // Deletes and new folders come as links of the folder page; every POST writes.
    const char *act = getQuery(kActKey);
    if (act && (strcmp(act, kActDelete) == 0 || strcmp(act, kActMkdir) == 0))
        return 1;
    return HttpServer::changesSomething(method);
}

int HttpFileServer::isFolderPage(const char *name, const char *ext)
{
    if (!name[0] && !ext[0])
        return 1;
    return strcmp(ext, kHtmlExt) == 0 && (strcmp(name, kIndexName) == 0 || strcmp(name, kRecvFileName) == 0);
}

namespace {

// --- the addresses the GET routes take ---

int inBundleFolder(const char *folder, const char *, const char *)
{
    return strcmp(folder, kResourceFolder) == 0;
}

int storageFolderPage(const char *folder, const char *name, const char *ext)
{
    return !inBundleFolder(folder, name, ext) && HttpFileServer::isFolderPage(name, ext);
}

int storageFolderItself(const char *folder, const char *name, const char *ext)
{
    return !inBundleFolder(folder, name, ext) && !name[0] && !ext[0];
}

int anyFolderPage(const char *, const char *name, const char *ext)
{
    return HttpFileServer::isFolderPage(name, ext);
}

const char *anywhereResource(const char *name, const char *ext)
{
    for (const NamedResource &entry : kAnywhereResources) {
        if (strcmp(name, entry.name) == 0 && strcmp(ext, entry.ext) == 0)
            return entry.resource;
    }
    return nullptr;
}

int isAnywhereResource(const char *, const char *name, const char *ext)
{
    return anywhereResource(name, ext) ? 1 : 0;
}

int isMulUploadPage(const char *, const char *name, const char *ext)
{
    return strcasecmp(name, kMulUploadName) == 0 && strcmp(ext, kHtmlExt) == 0;
}

} // namespace

// The GET routes in the order they are tried: the query's acts, then the addresses. An address
// none of them takes is a file of the storage, which HttpServer sends.
const HttpFileServer::GetRoute HttpFileServer::getRoutes[] = {
    // A file's picture for its cell.
    {kActGetIcon, nullptr, [](HttpFileServer &s, int socket, const GetTarget &t) { s.sendIcon(socket, t.full); }},
    // A cell's delete button; back to the folder after.
    {kActDelete, nullptr,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.deleteAndRedirect(socket, t.folder, t.name, t.ext); }},
    // A new folder and a name search, asked from a folder's page of that folder.
    {kActMkdir, storageFolderPage,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.newFolderAndRedirect(socket, t.folder); }},
    {kActSearch, storageFolderPage,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.searchBelow(socket, t.folder); }},
    // Where a chunked upload goes on, and how large its pieces are.
    {kActResume, nullptr,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.sendResumeState(socket, t.folder); }},
    // A folder as a ZIP: only a folder's own address, a file is downloaded as it is.
    {kActZip, storageFolderItself,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.sendFolderZip(socket, t.folder); }},
    // The product's own pictures, scripts and pages.
    {nullptr, inBundleFolder,
     [](HttpFileServer &s, int socket, const GetTarget &t) {
         s.sendBundleFile(socket, (std::string(t.name) + t.ext).c_str());
     }},
    // A folder's page: its listing, or the password page while it is locked.
    {nullptr, anyFolderPage,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.sendFolderPage(socket, t.folder); }},
    // The icon and the upload scripts, in whatever folder a page asks for them.
    {nullptr, isAnywhereResource,
     [](HttpFileServer &s, int socket, const GetTarget &t) { s.sendBundleFile(socket, anywhereResource(t.name, t.ext)); }},
    // The multiple-file page of any folder.
    {nullptr, isMulUploadPage,
     [](HttpFileServer &s, int socket, const GetTarget &) { s.sendBundleFile(socket, kMulUploadResource); }},
};

int HttpFileServer::onGet(int socket, const char *folder, const char *name, const char *ext)
{
    char full[kTextSize * 4];
    snprintf(full, sizeof full, "%s%s%s%s", rootPath, folder, name, ext);
    const GetTarget target{folder, name, ext, full};
    const char *act = getQuery(kActKey);
    for (const GetRoute &route : getRoutes) {
        const bool takes = !route.takes || route.takes(folder, name, ext);
        if (route.act ? !act || strcmp(act, route.act) != 0 : !takes)
            continue;
        if (takes)
            route.serve(*this, socket, target);
        else
            refuse(socket, 400, "Bad_Request"); // an act asked of an address it is not for
        return 1;
    }
    return 0;
}

void HttpFileServer::sendFolderPage(int socket, const char *folder)
{
    char folderPath[kTextSize * 2];
    snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, folder);
    char password[kTextSize];
    folderPassword(folder, password);
    if (password[0])
        sendPasswordPage(socket, 0);
    else if (!isDirectory(folderPath))
        refuse(socket, 404, "Not_Found", kNoFolderMessage);
    else
        listFolder(socket, folderPath, kFolderFilter);
}

int HttpFileServer::deleteTarget(const char *folder, const char *name, const char *ext, char *out)
{
    out[0] = 0;
    char joined[kTextSize * 3];
    snprintf(joined, sizeof joined, "%s%s%s", folder, name, ext);
    char lexical[kTextSize];
    RootPath::normalize(joined, lexical);
    size_t length = strlen(lexical);
    while (length > 0 && lexical[length - 1] == '/')
        lexical[--length] = 0;
    if (!lexical[0])
        return 0; // the root, however it was spelled
    char *slash = strrchr(lexical, '/');
    const char *last = slash ? slash + 1 : lexical;
    char parent[kTextSize];
    snprintf(parent, sizeof parent, "%.*s", slash ? int(slash - lexical + 1) : 0, lexical);
    char full[kTextSize];
    char canonical[kTextSize];
    if (!resolvePath(parent, full, canonical))
        return 0;
    const size_t canonicalLength = strlen(canonical);
    const char *separator = canonicalLength > 0 && canonical[canonicalLength - 1] != '/' ? "/" : "";
    const int n = snprintf(out, kTextSize, "%s%s%s%s", rootPath, canonical, separator, last);
    return n > 0 && n < kTextSize ? 1 : 0;
}

void HttpFileServer::deleteAndRedirect(int socket, const char *folder, const char *name, const char *ext)
{
    // The root is never deleted (a page elsewhere was already refused: changesSomething).
    char target[kTextSize];
    if (!deleteTarget(folder, name, ext, target)) {
        refuse(socket, 403, "Forbidden");
        return;
    }
    if (holdsLockedFolder(target)) {
        refuse(socket, 403, "Forbidden", kLockedBelowMessage);
        return;
    }
    deleteFile(target);
    if (notify == 1) {
        char deleted[kTextSize * 2];
        snprintf(deleted, sizeof deleted, "%s%s", name, ext);
        postServerMsg(kMsgFileDeleted, strdup(deleted));
    }
    char encodedFolder[kTextSize * 3];
    HtmlPage::escapeUrlPath(encodedFolder, sizeof encodedFolder, folder);
    char location[kTextSize * 4];
    snprintf(location, sizeof location, kRedirectFormat, encodedFolder);
    logPair(socket, kRedirectTo, location);
    sendRedirect(socket, location);
}

int HttpFileServer::servesBundle(const char *folder, const char *method)
{
    if (rq().davRequest)
        return 0; // a mounting client sees the storage only, a folder of that name included
    return strcmp(folder, kResourceFolder) == 0 && strcmp(method, kMethodPost) != 0 && !getQuery(kActKey) ? 1 : 0;
}

int HttpFileServer::checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                                const char *ext, const char *method)
{
    (void)fullPath;
    // Both spellings are looked at: the one asked for, and where it leads on the disk.
    char asked[kTextSize * 3];
    snprintf(asked, sizeof asked, "%s%s%s", folder, name, ext);
    if (!servesBundle(folder, method) && (hasReservedSegment(asked) || hasReservedSegment(rq().targetCanonical))) {
        refuse(socket, 403, "Forbidden", kReservedMessage);
        return kAccessHandled;
    }
    if (rq().davRequest)
        return dav->checkPasswords(socket, rq().targetCanonical);
    return kAccessAllow;
}

int HttpFileServer::onPostBegin(int socket, const char *folder, const char *name, const char *ext)
{
    (void)ext;
    uploadState().lastStoredName.clear();
    char folderPath[kTextSize * 2];
    snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, folder);
    if (!isDirectory(folderPath)) {
        refuse(socket, 404, "Not_Found", kNoFolderMessage);
        return 1;
    }
    uploadState().chunk = ChunkState();
    uploadState().tree.clear();
    if (wantsRawBody()) {
        // Only the page's script sends one (a page of another site cannot add the header
        // without asking first), and never to the password form's address.
        char fileName[kTextSize];
        if (!rq().scriptRequest || strcmp(name, kIndexName) == 0) {
            refuse(socket, 400, "Bad_Request");
            return 1;
        }
        if (!rawUploadName(socket, fileName))
            return 1;
        uploadState().rawName = fileName;
    }
    // A file of a dropped folder goes into its folder of the tree; never the password form.
    if (strcmp(name, kIndexName) != 0 && !treeFolder(socket, folder, 1, uploadState().tree))
        return 1;
    const char *act = getQuery(kActKey);
    if (act && strcmp(act, kActChunk) == 0 && !beginChunk(socket, folder))
        return 1;
    return 0;
}

int HttpFileServer::wantsRawBody()
{
    const char *act = getQuery(kActKey);
    return act && strcmp(act, kActPut) == 0 ? 1 : 0;
}

int HttpFileServer::rawUploadName(int socket, char *out)
{
    const char *asked = getQuery(kNameKey);
    // A request line cut at its limit could have cut the name: refused rather than stored short.
    const int whole = strlen(rq().headers[0]) < size_t(kTextSize - 1) && !rq().queryBroken;
    const EntryName::Fault fault = whole && asked ? EntryName::check(asked) : EntryName::Fault::Empty;
    if (fault == EntryName::Fault::OwnEntry) {
        refuse(socket, 403, "Forbidden", kReservedMessage);
        return 0;
    }
    // A name too long for the disk is cut, as a form's file name is; any other fault is refused.
    if (fault != EntryName::Fault::None && fault != EntryName::Fault::TooLong) {
        refuse(socket, 400, "Bad_Request", kBadNameMessage);
        return 0;
    }
    storedFileName(asked, out);
    return 1;
}

void HttpFileServer::temporaryUploadPath(const char *folder, char *out)
{
    static const int processId = int(getpid());
    const int n = snprintf(out, kTextSize, kUploadTempFormat, rootPath, folder, kUploadTempPrefix, processId,
                           uploadCounter.fetch_add(1));
    if (n < 0 || n >= kTextSize)
        out[0] = 0; // no room: the caller's open fails rather than writing under a cut name
}

void HttpFileServer::onRawBody(int socket, const char *addressed, const char *name, const char *ext, long length)
{
    (void)name;
    (void)ext;
    const char *folder = uploadFolder(addressed);
    const std::string fileName = std::exchange(uploadState().rawName, std::string());
    char target[kTextSize];
    if (!freeUploadName(folder, fileName.c_str(), target)) {
        refuse(socket, 400, "Bad_Request", kPathTooLongMessage);
        return;
    }
    uploadStart(socket, -1, target);
    // A file without a name until it is whole: nothing to clean up when the body breaks off
    // or the server dies, and one folder entry made instead of two. Where the file system has
    // none, a temporary name as for a form's file.
    char temporary[kTextSize];
    temporary[0] = 0;
    char folderPath[kTextSize * 2];
    snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, folder);
    static const bool canLink = access(kProcSelfFd, X_OK) == 0; // an unnamed file is linked in through it
    UniqueFd unnamed(canLink ? open(folderPath, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1);
    int received;
    if (unnamed.valid()) {
        received = readBodyToFd(socket, unnamed.get(), length);
    } else {
        temporaryUploadPath(folder, temporary);
        received = readBodyToFile(socket, temporary, length);
    }
    if (!received) {
        if (temporary[0])
            unlink(temporary);
        logPair(socket, kUploadBroken, target);
        if (findConn(socket))
            refuse(socket, 500, "Internal_Server_Error");
        return;
    }
    if (NetConn *record = findConn(socket))
        record->rateFloor = 0; // the body is in: the answer is not held to its pace
    if (!commitUpload(socket, PendingUpload{socket, temporary, target, length, unnamed.get()})) {
        sendJson(socket, kNoFileJson);
        return;
    }
    const std::string json = "{\"name\":" + jsonText(uploadState().lastStoredName.c_str()) +
                             ",\"size\":" + std::to_string(uploadState().lastStoredSize) + "}";
    uploadState().lastStoredName.clear();
    sendJson(socket, json);
}

int HttpFileServer::freeUploadName(const char *folder, const char *fileName, char *target)
{
    char name[kTextSize];
    copyText(name, sizeof name, fileName);
    for (;;) {
        const int n = snprintf(target, kTextSize, "%s%s%s", rootPath, folder, name);
        if (n < 0 || n >= kTextSize - kNumberRoom)
            return 0; // no room left for a numbered free name
        uniqueName(target);
        // A number added to a name that filled the disk's limit must not push it past.
        const size_t length = lastSegmentLength(target);
        if (length <= size_t(EntryName::kMaxBytes))
            return 1;
        const int shorter = int(strlen(name)) - int(length - size_t(EntryName::kMaxBytes));
        if (shorter <= 0)
            return 0;
        copyText(name, sizeof name, EntryName::fitted(name, size_t(shorter)).c_str());
    }
}

int HttpFileServer::onPart(int socket, const char *addressed, const char *name, const char *ext,
                           const char *fieldName, const char *fileName, const char *terminator)
{
    (void)ext;
    (void)fieldName;
    if (strcmp(name, kIndexName) == 0)
        return 0;
    const char *folder = uploadFolder(addressed);
    if (!fileName[0])
        return readAndDiscard(socket, terminator) ? 1 : -1;
    if (EntryName::isOwnEntry(fileName, true)) {
        refuse(socket, 403, "Forbidden", kReservedMessage);
        return -1;
    }
    if (uploadState().chunk.active)
        return receiveChunk(socket, fileName, terminator);
    char target[kTextSize];
    if (!freeUploadName(folder, fileName, target)) {
        refuse(socket, 400, "Bad_Request", kPathTooLongMessage);
        return -1;
    }
    uploadStart(socket, -1, target);
    // Written under a temporary name first: an upload that breaks off leaves nothing behind.
    char temporary[kTextSize];
    temporaryUploadPath(folder, temporary);
    long long written = 0;
    if (!readToFile(socket, temporary, terminator, &written)) {
        unlink(temporary);
        return -1;
    }
    uploadState().pending = PendingUpload{socket, temporary, target, written};
    return 1;
}

void HttpFileServer::onPartEnd(int socket, int complete)
{
    if (uploadState().chunk.active && uploadState().chunk.received) {
        endChunk(socket, complete);
        return;
    }
    if (uploadState().pending.socket != socket || uploadState().pending.temporary.empty())
        return;
    const PendingUpload upload = std::exchange(uploadState().pending, PendingUpload());
    if (!complete) {
        unlink(upload.temporary.c_str());
        logPair(socket, kUploadBroken, upload.target.c_str());
        return;
    }
    commitUpload(socket, upload);
}

int HttpFileServer::commitUpload(int socket, const PendingUpload &upload)
{
    char target[kTextSize];
    copyText(target, sizeof target, upload.target.c_str());
    char unnamedPath[kTextSize];
    snprintf(unnamedPath, sizeof unnamedPath, kProcFdFormat, upload.unnamed);
    // Neither replaces a name taken meanwhile.
    const auto place = [&]() {
        return upload.unnamed >= 0 ? linkat(AT_FDCWD, unnamedPath, AT_FDCWD, target, AT_SYMLINK_FOLLOW)
                                   : renameat2(AT_FDCWD, upload.temporary.c_str(), AT_FDCWD, target, RENAME_NOREPLACE);
    };
    int attempts = 0;
    while (place() != 0) {
        if (errno != EEXIST || ++attempts > kRenameAttempts) {
            if (upload.unnamed < 0)
                unlink(upload.temporary.c_str());
            logPair(socket, kUploadNotStored, target);
            return 0;
        }
        uniqueName(target); // taken meanwhile by someone else
    }
    makeThumbnail(target);
    uploadDone(socket);
    const char *slash = strrchr(target, '/');
    uploadState().lastStoredName = slash ? slash + 1 : target;
    uploadState().lastStoredSize = long(upload.bytes);
    return 1;
}

int HttpFileServer::onPostEnd(int socket, const char *folder, const char *name, const char *ext)
{
    (void)ext;
    if (uploadState().chunk.active) {
        answerChunk(socket);
        return 1;
    }
    if (rq().scriptRequest && strcmp(name, kIndexName) != 0) {
        // The page's script wants to know what became of its file, not the folder's page.
        const std::string json = uploadState().lastStoredName.empty()
                                     ? std::string(kNoFileJson)
                                     : "{\"name\":" + jsonText(uploadState().lastStoredName.c_str()) +
                                           ",\"size\":" + std::to_string(uploadState().lastStoredSize) + "}";
        uploadState().lastStoredName.clear();
        sendJson(socket, json);
        return 1;
    }
    if (strcmp(name, kIndexName) == 0) {
        const char *typed = "";
        if (NetConn *record = findConn(socket)) {
            for (FormPart *part : record->parts) {
                if (part && strcmp(part->name, kPasswordField) == 0)
                    typed = part->data;
            }
        }
        char password[kTextSize];
        folderPassword(folder, password);
        if (strcmp(typed, password) != 0) {
            sendPasswordPage(socket, 1);
            return 1;
        }
    }
    char folderPath[kTextSize * 2];
    snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, folder);
    listFolder(socket, folderPath, kFolderFilter);
    return 1;
}

std::string HttpFileServer::zipLinkText()
{
    return kZipLinkText;
}

void HttpFileServer::writeCell(HtmlPage &cell, const char *link, const char *picture,
                               const char *text, const char *onclick, int isFolder)
{
    const int parent = isFolder == 2;
    cell.beginTable(0, -1, -1, 0, 0, 0, kColorWhite, kColorWhite, nullptr, nullptr);
    cell.cellInRow(cellWidth, cellHeight, "center", "buttom", kColorWhite, nullptr);
    cell.image(isFolder ? kFolderPicture : picture, iconWidth, iconHeight, link);
    cell.endCellWrap(1);
    cell.cellInRow(cellWidth, 16, "center", "top", kColorWhite, nullptr);
    cell.append(text);
    cell.endCellWrap(1);
    if (isFolder && !parent) {
        // Every folder but the way up can be taken whole.
        cell.cellInRow(cellWidth, 16, "center", "top", kColorWhite, nullptr);
        char zip[64];
        snprintf(zip, sizeof zip, kZipLinkFormat, link, kMarkZip);
        cell.append(zip);
        cell.endCellWrap(1);
    }
    if (!isFolder) {
        cell.cellInRow(cellWidth, 16, nullptr, "top", kColorWhite, nullptr);
        cell.div("center");
        cell.paragraph("font1");
        cell.button(onclick, "");
        cell.append(kDeleteText);
        cell.endButton();
        cell.endParagraph();
        cell.endDiv();
        cell.endCellWrap(1);
    }
    cell.endTable();
}

const HttpFileServer::CellPieces &HttpFileServer::cellPieces(int isFolder)
{
    // One cell is written with markers in place of the entry's texts and cut at them; every
    // entry then costs a few copies instead of some sixty writes. Made again when a size changes.
    std::lock_guard<std::mutex> lock(cellMutex);
    CellPieces &pieces = cellCache[isFolder];
    const int key[] = {iconWidth, iconHeight, cellWidth, cellHeight};
    if (pieces.made && memcmp(pieces.key, key, sizeof key) == 0)
        return pieces;
    HtmlPage cell("", kCellPageSize);
    char script[32];
    snprintf(script, sizeof script, kDeleteFormat, kMarkScript);
    char onclick[64]; // the whole call escaped for the attribute, quotes included
    HtmlPage::escapeHtml(onclick, sizeof onclick, script);
    writeCell(cell, kMarkLink, kMarkPicture, kMarkText, onclick, isFolder);
    pieces = CellPieces();
    memcpy(pieces.key, key, sizeof key);
    pieces.made = true;
    std::string segment;
    for (const char *p = cell.body; *p; ++p) {
        if (*p >= kFirstMark && *p <= kLastMark) {
            pieces.segments.push_back(segment);
            pieces.textOrder.push_back(*p - kFirstMark);
            segment.clear();
        } else {
            segment += *p;
        }
    }
    pieces.segments.push_back(segment);
    return pieces;
}

void HttpFileServer::addItemCell(HtmlPage &table, const char *entryName, int isFolder)
{
    if (isFolder && strcmp(entryName, kParentEntry) == 0)
        isFolder = 2; // the way up: no archive of its own
    // link, picture, text, script, archive link text; each escaped for its place
    char values[5][kTextSize * 6 + 32];
    values[4][0] = 0;
    if (isFolder == 1)
        HtmlPage::escapeHtml(values[4], sizeof values[4], zipLinkText().c_str());
    char encoded[kTextSize * 3 + 32];
    const int encodedLength = HtmlPage::escapeUrlPath(encoded, kTextSize * 3, entryName);
    const int length = encodedLength > 0 ? encodedLength : 0;
    char script[kTextSize * 6];
    HtmlPage::escapeJs(script, sizeof script, encoded);
    HtmlPage::escapeHtml(values[3], sizeof values[3], script);
    memcpy(encoded + length, isFolder ? "/" : "", isFolder ? 2 : 1);
    HtmlPage::escapeHtml(values[0], sizeof values[0], encoded);
    memcpy(encoded + length, kIconQuery, sizeof kIconQuery);
    HtmlPage::escapeHtml(values[1], sizeof values[1], encoded);
    char shortName[kTextSize];
    const size_t nameLength = strnlen(entryName, kTextSize - 1);
    memcpy(shortName, entryName, nameLength);
    shortName[nameLength] = 0;
    cutToChars(shortName, kCellNameChars);
    HtmlPage::escapeHtml(values[2], sizeof values[2], shortName);

    const CellPieces &pieces = cellPieces(isFolder);
    table.cellInRow(cellWidth, cellHeight + 32, "center", nullptr, kColorWhite, nullptr);
    for (size_t i = 0; i < pieces.segments.size(); ++i) {
        table.append(pieces.segments[i].c_str());
        if (i < pieces.textOrder.size())
            table.append(values[pieces.textOrder[i]]);
    }
    table.endCellWrap(pageWidth / cellWidth);
}
