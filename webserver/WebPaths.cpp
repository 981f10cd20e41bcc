/*
 * Builds the web server's paths and names from a path split into folder, name and extension: free
 * upload names, thumbnail paths, UTF-8 titles cut to length, file kinds, bundle resource paths and
 * checks for reserved segments. splitPath feeds uniqueName, thumbPath and fileKind. copyCut limits
 * every result to kTextSize - 1 bytes plus its terminator.
 */
#include "webserver/WebPaths.h"

#include "catalog/FileTypes.h"
#include "platform/EntryName.h"
#include "platform/Paths.h"
#include "webserver/HttpFileServer.h"
#include "webserver/HttpServer.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr char kThumbFolder[] = "cpcache/";
constexpr char kThumbFormat[] = "%s%s%s_%d_%d%s.jpg";
constexpr char kFirstCandidate[] = "%s%s%s";
constexpr char kNumberedCandidate[] = "%s%s %d%s";
constexpr char kEllipsis[] = "...";
constexpr int kEllipsisChars = 3;
constexpr int kKindSize = 16;

// Longer input is cut without notice, so out must hold kTextSize bytes.
void copyCut(char *out, const char *from, size_t length)
{
    if (length >= size_t(kTextSize))
        length = kTextSize - 1;
    memcpy(out, from, length);
    out[length] = 0;
}

// lstat rather than stat, so a link whose target is gone still takes up its name and uniqueName
// passes over it.
int exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 ? 1 : 0;
}

// Bytes a UTF-8 character takes, by its first byte; stray continuation bytes count as one.
int charLength(unsigned char lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    if (lead == 0xFE)
        return 7;
    return 8;
}

} // namespace

void splitPath(const char *path, char *folder, char *name, char *ext)
{
    const size_t length = strlen(path);
    size_t folderEnd = 0; // one past the last separator
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '/' || path[i] == '\\')
            folderEnd = i + 1;
    }
    // The dot is searched for only back to folderEnd, so a dot in a folder name never counts:
    // "a.b/c" gives name "c" and no extension, and ".bashrc" gives an empty name with extension
    // ".bashrc".
    size_t dot = length;
    for (size_t i = length; i > folderEnd; --i) {
        if (path[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    }
    copyCut(folder, path, folderEnd);
    copyCut(name, path + folderEnd, dot - folderEnd);
    copyCut(ext, path + dot, length - dot);
}

void uniqueName(char *path)
{
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    splitPath(path, folder, name, ext);
    // The folder, name and extension parts together can exceed kTextSize; copyCut at the end
    // brings the result back to kTextSize.
    char candidate[kTextSize * 3 + 32];
    snprintf(candidate, sizeof candidate, kFirstCandidate, folder, name, ext);
    // Numbers count up from 1 until a name is free: with "a/b.txt" and "a/b 1.txt" both present,
    // the path becomes "a/b 2.txt".
    for (int n = 1; exists(candidate); ++n)
        snprintf(candidate, sizeof candidate, kNumberedCandidate, folder, name, n, ext);
    copyCut(path, candidate, strlen(candidate));
}

void cutToChars(char *text, int count)
{
    const int length = int(strlen(text));
    int chars = 0;
    int keepBytes = 0; // bytes of the first count - 3 characters
    // Example: count 5 on "abcdefg" gives keepChars 2 and keepBytes 2, and the text becomes
    // "ab...", five characters.
    const int keepChars = count > kEllipsisChars ? count - kEllipsisChars : 0;
    for (int i = 0; i < length;) {
        const int n = charLength(static_cast<unsigned char>(text[i]));
        // A character cut short at the end of the text stops the count and is not counted.
        if (i + n > length)
            break;
        i += n;
        ++chars;
        if (chars == keepChars)
            keepBytes = i;
    }
    if (chars <= count || chars <= kEllipsisChars)
        return;
    // sizeof kEllipsis includes the terminator, so the text ends right after the three dots.
    memcpy(text + keepBytes, kEllipsis, sizeof kEllipsis);
}

void thumbPath(const char *path, int width, int height, char *out)
{
    char folder[kTextSize];
    char name[kTextSize];
    char ext[kTextSize];
    splitPath(path, folder, name, ext);
    // Dots become underscores so that the thumbnail has one ".jpg" extension: "p/x.png" at 100 by
    // 80 gives "p/cpcache/x_100_80_png.jpg".
    for (char *p = ext; *p; ++p) {
        if (*p == '.')
            *p = '_';
    }
    char joined[kTextSize * 3 + 64];
    snprintf(joined, sizeof joined, kThumbFormat, folder, kThumbFolder, name, width, height, ext);
    copyCut(out, joined, strlen(joined));
}

void fileKind(const char *name, char *out)
{
    snprintf(out, kKindSize, "%s", "other");
    if (!name || !name[0])
        return;
    char folder[kTextSize];
    char base[kTextSize];
    char ext[kTextSize];
    splitPath(name, folder, base, ext);
    char key[kTextSize];
    if (ext[0]) {
        // The dot is skipped and the key is lowercased, so "A.JPG" looks up "jpg".
        snprintf(key, sizeof key, "%s", ext + 1);
        HttpServer::toLower(key);
    } else {
        snprintf(key, sizeof key, "%s", base); // a file called jpg counts as an image
    }
    // With neither a name nor an extension, as in "docs/", a path that has a folder part counts as
    // a folder.
    if (!key[0] && !ext[0]) {
        snprintf(out, kKindSize, "%s", folder[0] ? "folder" : "other");
        return;
    }
    // When kindOf returns null, the "other" written first stays.
    if (const char *kind = FileTypes::kindOf(key, FileTypes::Reader::Page))
        snprintf(out, kKindSize, "%s", kind);
}

int bundlePath(const char *name, char *out)
{
    out[0] = 0;
    // Only a single plain entry name reaches Paths::resource. A slash, "." or ".." gives 0 and an
    // empty out.
    if (!name || !name[0] || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return 0;
    const QByteArray full = QFile::encodeName(Paths::resource(QString::fromUtf8(name)));
    if (full.isEmpty())
        return 0;
    copyCut(out, full.constData(), size_t(full.size()));
    return 1;
}

int hasReservedSegment(const char *path)
{
    char segment[kTextSize];
    // A null path gives 0. Each piece between slashes, including the one after the last slash, is
    // cut to kTextSize - 1 bytes and passed to EntryName::isOwnEntry, and the first match returns
    // 1.
    for (const char *p = path; p && *p;) {
        const char *slash = strchr(p, '/');
        const size_t n = slash ? size_t(slash - p) : strlen(p);
        copyCut(segment, p, n);
        if (EntryName::isOwnEntry(segment, true))
            return 1;
        p = slash ? slash + 1 : nullptr;
    }
    return 0;
}
