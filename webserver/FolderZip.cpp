// A folder sent as a ZIP archive, written by libarchive straight to the socket while the
// folder is read: no temporary file, no length ahead (the connection's end ends the answer).
#include "webserver/HttpFileServer.h"

#include "webserver/CHelpers.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kZipType[] = "application/zip";
constexpr char kZipExt[] = ".zip";
constexpr char kRootArchiveName[] = "Marlow";
constexpr char kZipFormat[] = "zip";
constexpr char kZipStarted[] = "zip start";
constexpr char kZipDone[] = "zip done";
constexpr char kZipBroken[] = "zip broken off";
constexpr char kZipLeftOut[] = "zip leaves out a locked folder";
constexpr int kZipDepthMax = 64;     // folders inside folders; deeper ones are left out
constexpr int kZipReadChunk = 1 << 20;

// Kinds and extensions whose content is compressed already: stored as they are, which costs
// nothing and loses nothing.
const char *const kStoredExtensions[] = {
    "zip", "gz", "tgz", "bz2", "xz", "zst", "7z", "rar", "lz", "lzma", "apk", "ipa", "jar",
    "docx", "xlsx", "pptx", "odt", "ods", "odp", "epub", "pages", "numbers", "key",
    "webp", "heic", "heif", "avif", "jxl", "webm", "ogg", "oga", "opus", "flac", "mka", "ts",
};

int isStoredKind(const char *name)
{
    char kind[16];
    fileKind(name, kind);
    if (strcmp(kind, "image") == 0 || strcmp(kind, "video") == 0 || strcmp(kind, "audio") == 0)
        return 1;
    const char *dot = strrchr(name, '.');
    if (!dot)
        return 0;
    for (const char *ext : kStoredExtensions) {
        if (strcasecmp(dot + 1, ext) == 0)
            return 1;
    }
    return 0;
}

struct ZipSink
{
    HttpFileServer *server;
    int socket;
    int failed;
};

la_ssize_t writeToSocket(struct archive *, void *client, const void *buffer, size_t length)
{
    auto *sink = static_cast<ZipSink *>(client);
    if (sink->failed || !sink->server->sendAll(sink->socket, static_cast<const char *>(buffer), long(length))) {
        sink->failed = 1;
        return -1;
    }
    return la_ssize_t(length);
}

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;
using EntryPtr = std::unique_ptr<struct archive_entry, void (*)(struct archive_entry *)>;

} // namespace

int HttpFileServer::isClosedToClient(const char *relativeFolder)
{
    (void)relativeFolder;
    return 0;
}

void HttpFileServer::archiveName(const char *folder, char *out)
{
    // The folder's own name; the root has none of its own.
    char trimmed[kTextSize];
    copyText(trimmed, sizeof trimmed, folder);
    size_t length = strlen(trimmed);
    while (length > 0 && trimmed[length - 1] == '/')
        trimmed[--length] = 0;
    const char *slash = strrchr(trimmed, '/');
    const char *last = slash ? slash + 1 : trimmed;
    snprintf(out, kTextSize, "%s%s", last[0] ? last : kRootArchiveName, kZipExt);
}

int HttpFileServer::sendFolderZip(int socket, const char *folder)
{
    char full[kTextSize];
    char canonical[kTextSize];
    struct stat st;
    if (!resolvePath(folder, full, canonical) || stat(full, &st) != 0 || !S_ISDIR(st.st_mode)) {
        refuse(socket, 404, "Not_Found");
        return 0;
    }
    char name[kTextSize];
    archiveName(canonical, name);

    ArchivePtr archive(archive_write_new(), archive_write_free);
    if (!archive || archive_write_set_format_zip(archive.get()) != ARCHIVE_OK) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    // Names in UTF-8 (the flag every unzip reads); unbuffered: each piece goes out as made.
    archive_write_set_format_option(archive.get(), kZipFormat, "hdrcharset", "UTF-8");
    archive_write_set_bytes_per_block(archive.get(), 0);
    archive_write_set_bytes_in_last_block(archive.get(), 1);

    rq().keepAlive = 0; // the archive's end is the connection's end
    if (!sendStreamHeader(socket, kZipType, name))
        return 0;
    downloadStart(socket, -1, name);
    logPair(socket, kZipStarted, full);
    // Headers, descriptors and data leave in full segments rather than one per piece.
    const int cork = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);

    ZipSink sink{this, socket, 0};
    int ok = archive_write_open2(archive.get(), &sink, nullptr, writeToSocket, nullptr, nullptr) == ARCHIVE_OK;
    std::vector<char> chunk(kZipReadChunk);
    if (ok)
        ok = addFolderToZip(archive.get(), canonical, "", chunk, 0);
    if (ok && !sink.failed)
        ok = archive_write_close(archive.get()) == ARCHIVE_OK;
    if (!findConn(socket))
        return 0; // a failed send closed it
    const int uncork = 0;
    setsockopt(socket, IPPROTO_TCP, TCP_CORK, &uncork, sizeof uncork);
    logPair(socket, ok && !sink.failed ? kZipDone : kZipBroken, full);
    downloadDone(socket);
    closeAnswered(socket);
    return ok && !sink.failed ? 1 : 0;
}

int HttpFileServer::addFolderToZip(struct archive *archive, const char *canonicalFolder,
                                   const char *inArchive, std::vector<char> &chunk, int depth)
{
    if (depth > kZipDepthMax)
        return 1;
    char folderPath[kTextSize];
    if (snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, canonicalFolder) >= int(sizeof folderPath))
        return 1;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folderPath), closedir);
    if (!dir)
        return 1; // gone meanwhile: the archive goes on without it
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir.get())) {
        const char *entryName = entry->d_name;
        if (strcmp(entryName, ".") == 0 || strcmp(entryName, "..") == 0 || isReservedName(entryName, 0))
            continue;
        names.emplace_back(entryName);
    }
    dir.reset();
    for (const std::string &entryName : names) {
        // Each entry passes the root's one path rule: a link that leads out is left out.
        const std::string relative = std::string(canonicalFolder) + entryName;
        char full[kTextSize];
        char canonical[kTextSize];
        if (!resolvePath(relative.c_str(), full, canonical))
            continue;
        struct stat st;
        if (lstat(full, &st) != 0)
            continue;
        const bool link = S_ISLNK(st.st_mode);
        if (link && stat(full, &st) != 0)
            continue;
        const std::string stored = std::string(inArchive) + entryName;
        if (S_ISDIR(st.st_mode)) {
            if (link)
                continue; // a linked folder could lead round in a circle
            std::string below = canonical;
            if (below.empty() || below.back() != '/')
                below += '/';
            if (isClosedToClient(below.c_str())) {
                logPair(0, kZipLeftOut, below.c_str());
                continue;
            }
            EntryPtr entry(archive_entry_new(), archive_entry_free);
            archive_entry_set_pathname_utf8(entry.get(), (stored + "/").c_str());
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            archive_entry_set_mtime(entry.get(), st.st_mtime, 0);
            if (archive_write_header(archive, entry.get()) < ARCHIVE_WARN)
                return 0;
            if (!addFolderToZip(archive, below.c_str(), (stored + "/").c_str(), chunk, depth + 1))
                return 0;
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        if (!addFileToZip(archive, full, stored.c_str(), st, chunk))
            return 0;
    }
    return 1;
}

int HttpFileServer::addFileToZip(struct archive *archive, const char *full, const char *stored,
                                 const struct stat &st, std::vector<char> &chunk)
{
    const int file = open(full, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 1; // unreadable: left out, the rest still comes
    if (isStoredKind(stored))
        archive_write_zip_set_compression_store(archive);
    else
        archive_write_zip_set_compression_deflate(archive);
    EntryPtr entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), stored);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), st.st_size);
    archive_entry_set_mtime(entry.get(), st.st_mtime, 0);
    int ok = archive_write_header(archive, entry.get()) >= ARCHIVE_WARN;
    // Exactly the size announced: a file that grows meanwhile is cut, one that shrinks is
    // padded with zeros, so the archive stays whole.
    la_int64_t left = st.st_size;
    while (ok && left > 0) {
        const size_t want = size_t(left < la_int64_t(chunk.size()) ? left : la_int64_t(chunk.size()));
        ssize_t n = read(file, chunk.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            memset(chunk.data(), 0, want);
            n = ssize_t(want);
        }
        ok = archive_write_data(archive, chunk.data(), size_t(n)) == n;
        left -= n;
    }
    close(file);
    if (ok)
        ok = archive_write_finish_entry(archive) >= ARCHIVE_WARN;
    return ok;
}
