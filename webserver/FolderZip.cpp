// A folder sent as a ZIP archive, written by libarchive straight to the socket while the
// folder is read: no temporary file, no length ahead (the connection's end ends the answer).
#include "webserver/HttpFileServer.h"

#include "platform/EntryName.h"
#include "platform/PathBelow.h"

#include "webserver/CHelpers.h"
#include "webserver/HtmlPage.h"
#include "webserver/WebPaths.h"

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
#include <sys/uio.h>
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
constexpr int kZipBuffers = 4; // a file's pieces read ahead of the one being sent
constexpr size_t kZipPiecesPerSend = 16;
constexpr size_t kZipQueuedMax = size_t(1) << 20; // copied pieces waiting for the socket
constexpr char kZipLeftOutLink[] = "zip leaves out a link that leads out or behind a lock";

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

} // namespace

// Sends what libarchive writes on a thread of its own: the CRC of one piece of a file (zlib's,
// the slowest step) runs on one core while the piece before it goes out on another. A file's
// bytes are read into a few buffers that stay put until sent; the small pieces libarchive makes
// itself (headers, descriptors, deflated bytes) are copied, as libarchive reuses their memory.
class ZipSender
{
public:
    ZipSender(HttpFileServer *server, int socket)
        : m_server(server), m_socket(socket), m_buffers(kZipBuffers, std::vector<char>(kZipReadChunk)),
          m_inUse(kZipBuffers, 0), m_lastProgress(nowMs())
    {
        m_thread = std::thread(&ZipSender::run, this);
    }
    ~ZipSender() { finish(); }
    ZipSender(const ZipSender &) = delete;
    ZipSender &operator=(const ZipSender &) = delete;

    // A buffer no queued piece uses (kZipReadChunk bytes); waits for one. Null once sending failed.
    char *freeBuffer()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_failed)
                return nullptr;
            for (size_t i = 0; i < m_buffers.size(); ++i) {
                if (m_inUse[i] == 0 && int(i) != m_lastHanded) {
                    m_lastHanded = int(i);
                    return m_buffers[i].data();
                }
            }
            m_changed.wait(lock);
        }
    }
    // Queues bytes to send; 0 once sending failed. Copied bytes wait while the queue holds
    // kZipQueuedMax of them: a client that reads nothing holds the archive, not the memory.
    int push(const char *data, size_t length)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_failed || m_copiedBytes < kZipQueuedMax; });
        if (m_failed)
            return 0;
        Piece piece;
        piece.buffer = -1;
        for (size_t i = 0; i < m_buffers.size(); ++i) {
            const char *start = m_buffers[i].data();
            if (data >= start && data + length <= start + m_buffers[i].size())
                piece.buffer = int(i);
        }
        if (piece.buffer >= 0) {
            ++m_inUse[size_t(piece.buffer)];
            piece.data = data;
        } else {
            piece.copy.assign(data, length);
            piece.data = nullptr;
            m_copiedBytes += length;
        }
        piece.length = length;
        m_queue.push_back(std::move(piece));
        m_changed.notify_all();
        return 1;
    }
    // Waits until everything queued went out (or sending failed) and ends the thread. 1: all sent.
    int finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_failed ? 0 : 1;
    }
    long long takeSent() { return m_sent.exchange(0); }
    int socket() const { return m_socket; }
    bool failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

private:
    struct Piece
    {
        const char *data = nullptr; // in one of the buffers, or null: in copy
        size_t length = 0;
        int buffer = -1;
        std::string copy;
    };

    // Sends what is queued a few pieces at a time: a file's data with the descriptor before it
    // and the next header after it in one call.
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
            if (m_queue.empty())
                return;
            // The pieces stay put while unlocked: the queue only grows at its back meanwhile.
            iovec parts[kZipPiecesPerSend];
            size_t count = 0;
            for (; count < m_queue.size() && count < kZipPiecesPerSend; ++count) {
                const Piece &piece = m_queue[count];
                parts[count].iov_base = const_cast<char *>(piece.data ? piece.data : piece.copy.data());
                parts[count].iov_len = piece.length;
            }
            const bool skip = m_failed;
            lock.unlock();
            const bool sent = skip || sendParts(parts, count);
            lock.lock();
            if (!sent)
                m_failed = true;
            for (size_t i = 0; i < count; ++i) {
                if (m_queue.front().buffer >= 0)
                    --m_inUse[size_t(m_queue.front().buffer)];
                else
                    m_copiedBytes -= m_queue.front().length;
                m_queue.pop_front();
            }
            m_changed.notify_all();
        }
    }

    // The same rules as NetClass::sendAll: a blocked send gives up when the server stops or
    // the client has taken nothing for the idle time.
    bool sendParts(iovec *parts, size_t count)
    {
        msghdr message = {};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        while (message.msg_iovlen > 0) {
            const ssize_t n = sendmsg(m_socket, &message, MSG_NOSIGNAL);
            if (n > 0) {
                m_sent += n;
                m_lastProgress = nowMs();
                size_t done = size_t(n);
                while (message.msg_iovlen > 0 && done >= message.msg_iov->iov_len) {
                    done -= message.msg_iov->iov_len;
                    ++message.msg_iov;
                    --message.msg_iovlen;
                }
                if (message.msg_iovlen > 0) {
                    message.msg_iov->iov_base = static_cast<char *>(message.msg_iov->iov_base) + done;
                    message.msg_iov->iov_len -= done;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const bool stop = (m_server->runFlag && m_server->runFlag->load() == 0) ||
                                  m_server->stopping.load() != 0 ||
                                  nowMs() - m_lastProgress >= m_server->idleTimeoutMs;
                if (!stop)
                    continue;
            }
            return false;
        }
        return true;
    }

    HttpFileServer *m_server;
    int m_socket;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_inUse; // queued pieces in each buffer
    int m_lastHanded = -1;    // the buffer freeBuffer gave last, not yet queued perhaps
    std::deque<Piece> m_queue;
    size_t m_copiedBytes = 0; // queued in copies rather than in the buffers
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_failed = false;
    std::atomic<long long> m_sent{0};
    long long m_lastProgress; // sender thread only
    std::thread m_thread;
};

namespace {

la_ssize_t writeToSender(struct archive *, void *client, const void *buffer, size_t length)
{
    auto *sender = static_cast<ZipSender *>(client);
    return sender->push(static_cast<const char *>(buffer), length) ? la_ssize_t(length) : -1;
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
    if (rq().headOnly) {
        closeAnswered(socket); // a HEAD: the archive is not made
        return 1;
    }
    downloadStart(socket, -1, name);
    logPair(socket, kZipStarted, full);
    // Headers, descriptors and data leave in full segments rather than one per piece.
    const int cork = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);

    ZipSender sender(this, socket);
    int ok = archive_write_open2(archive.get(), &sender, nullptr, writeToSender, nullptr, nullptr) == ARCHIVE_OK;
    if (ok)
        ok = addFolderToZip(archive.get(), canonical, canonical, "", sender, 0);
    if (ok)
        ok = archive_write_close(archive.get()) == ARCHIVE_OK;
    ok = sender.finish() && ok;
    const long long sent = sender.takeSent();
    if (NetConn *record = sent > 0 ? findConn(socket) : nullptr)
        countSent(socket, record, long(sent));
    if (!ok && sender.failed()) {
        // As a failed send does: the client is gone or stalled past the idle time.
        handleEvent(socket, kEventClose);
    }
    if (!findConn(socket))
        return 0;
    const int uncork = 0;
    setsockopt(socket, IPPROTO_TCP, TCP_CORK, &uncork, sizeof uncork);
    logPair(socket, ok ? kZipDone : kZipBroken, full);
    downloadDone(socket);
    closeAnswered(socket);
    return ok ? 1 : 0;
}

int HttpFileServer::isBehindLock(const char *canonical)
{
    // Every folder on the way from the root: "", "a/", "a/b/".
    const std::string path = canonical;
    for (size_t i = 0; i < path.size(); ++i) {
        if ((i == 0 || path[i - 1] == '/') && isClosedToClient(path.substr(0, i).c_str()))
            return 1;
    }
    return 0;
}

int HttpFileServer::addFolderToZip(struct archive *archive, const char *zipRoot, const char *canonicalFolder,
                                   const char *inArchive, ZipSender &sender, int depth)
{
    if (depth > kZipDepthMax)
        return 1;
    // A folder gone meanwhile has no entries: the archive goes on without it.
    for (const std::string &entryName : entriesBelow(canonicalFolder)) {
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
        // A link is followed only to what the archive would hold anyway: inside the zipped
        // folder and behind no lock the client has not opened.
        if (link && (!PathBelow::isInside("/" + std::string(canonical), "/" + std::string(zipRoot)) ||
                     isBehindLock(canonical))) {
            logPair(0, kZipLeftOutLink, relative.c_str());
            continue;
        }
        // The archive's names are UTF-8: a name that is not is read as Latin-1, as one entry.
        const std::string stored = std::string(inArchive) + EntryName::cleaned(entryName);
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
            if (!addFolderToZip(archive, zipRoot, below.c_str(), (stored + "/").c_str(), sender, depth + 1))
                return 0;
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        if (!addFileToZip(archive, full, stored.c_str(), st, sender))
            return 0;
    }
    return 1;
}

int HttpFileServer::addFileToZip(struct archive *archive, const char *full, const char *stored,
                                 const struct stat &st, ZipSender &sender)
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
    posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    while (ok && left > 0) {
        char *chunk = sender.freeBuffer();
        if (!chunk) {
            ok = 0;
            break;
        }
        const size_t want = size_t(left < la_int64_t(kZipReadChunk) ? left : la_int64_t(kZipReadChunk));
        ssize_t n = read(file, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            memset(chunk, 0, want);
            n = ssize_t(want);
        }
        ok = archive_write_data(archive, chunk, size_t(n)) == n;
        left -= n;
        // The progress of what went out, counted on this thread as every download's is.
        const long long sent = sender.takeSent();
        NetConn *record = sent > 0 ? findConn(sender.socket()) : nullptr;
        if (record)
            countSent(sender.socket(), record, long(sent));
    }
    close(file);
    if (ok)
        ok = archive_write_finish_entry(archive) >= ARCHIVE_WARN;
    return ok;
}
