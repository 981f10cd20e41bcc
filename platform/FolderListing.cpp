/*
 * Sorts names in one natural order and lists folders in it, through QDir for text paths and
 * through dirent for byte paths. compareLoosely walks both names together, folding case one
 * character at a time and handing each pair of digit runs to compareNumbers, which moves both
 * positions past the runs. When compareLoosely gives 0, nameLess and both listings fall back to
 * the exact text or bytes, so two distinct names never compare equal.
 */
#include "platform/FolderListing.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace FolderListing {

namespace {

// A run of digits compared by value: leading zeros skipped, a longer run is larger.
int compareNumbers(const QString &a, qsizetype &i, const QString &b, qsizetype &j)
{
    const auto runEnd = [](const QString &s, qsizetype from) {
        while (from < s.size() && s.at(from).isDigit())
            ++from;
        return from;
    };
    const auto skipZeros = [](const QString &s, qsizetype from, qsizetype end) {
        // from + 1 < end keeps the last digit, so a run of zeros reads as a single 0 rather than
        // as an empty run.
        while (from + 1 < end && s.at(from) == u'0')
            ++from;
        return from;
    };
    const qsizetype aEnd = runEnd(a, i), bEnd = runEnd(b, j);
    const qsizetype aStart = skipZeros(a, i, aEnd), bStart = skipZeros(b, j, bEnd);
    int result = 0;
    // Without leading zeros the longer run is the larger number; equal lengths go digit by digit.
    // For example, "0120" against "119" gives runs 120 and 119 of the same length, and 2 > 1 gives
    // 1.
    if (aEnd - aStart != bEnd - bStart) {
        result = aEnd - aStart < bEnd - bStart ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < aEnd - aStart && result == 0; ++k) {
            const int da = a.at(aStart + k).digitValue(), db = b.at(bStart + k).digitValue();
            if (da != db)
                result = da < db ? -1 : 1;
        }
    }
    // Both positions move past the whole runs even on a tie, so "a007b" and "a7b" go on comparing
    // at "b" and come out 0.
    i = aEnd;
    j = bEnd;
    return result;
}

// Case-insensitive comparison with digit runs by value; 0 when the names differ only in case
// or in leading zeros.
int compareLoosely(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a.at(i), cb = b.at(j);
        if (ca.isDigit() && cb.isDigit()) {
            if (const int result = compareNumbers(a, i, b, j))
                return result;
            continue;
        }
        const char32_t fa = QChar::toCaseFolded(ca.unicode()), fb = QChar::toCaseFolded(cb.unicode());
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter one comes first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool nameLess(const QString &a, const QString &b)
{
    if (const int result = compareLoosely(a, b))
        return result < 0;
    // Reached when compareLoosely gave 0, as for "File7" and "file007"; the exact UTF-16 text then
    // decides.
    return a < b;
}

bool nameLess(const std::string &a, const std::string &b)
{
    // Bytes that are not UTF-8 read as replacement characters, so different names can tie here;
    // the raw bytes then decide.
    if (const int result = compareLoosely(QString::fromUtf8(a), QString::fromUtf8(b)))
        return result < 0;
    return a < b;
}

QStringList names(const QString &folder, Kinds kinds)
{
    QDir::Filters filters = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    filters |= kinds == Kinds::FilesOnly ? QDir::Files : QDir::AllEntries;
    // QDir's own sort is skipped; std::sort with nameLess gives the order.
    QStringList found = QDir(folder).entryList(filters, QDir::Unsorted);
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return nameLess(a, b); });
    return found;
}

std::vector<Entry> entries(const char *folderPath)
{
    // Each name is read as text once, not at every comparison.
    std::vector<std::pair<QString, Entry>> read;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folderPath), closedir);
    if (!dir)
        return {};
    while (struct dirent *entry = readdir(dir.get())) {
        const char *name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        // fstatat with flags 0 follows a link, so a link to a folder counts as a folder, and a
        // link whose stat fails counts as no folder.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = fstatat(dirfd(dir.get()), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        read.push_back({QString::fromUtf8(name), Entry{name, folder}});
    }
    // The order is the same as nameLess on std::string: loose comparison first, then raw bytes.
    std::sort(read.begin(), read.end(), [](const auto &a, const auto &b) {
        if (const int result = compareLoosely(a.first, b.first))
            return result < 0;
        return a.second.name < b.second.name;
    });
    std::vector<Entry> found;
    found.reserve(read.size());
    for (auto &[text, entry] : read)
        found.push_back(std::move(entry));
    return found;
}

} // namespace FolderListing
