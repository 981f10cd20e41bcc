#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The one folder listing of the program. The phone's file system returned a folder's names in
// order; ext4 returns them as they happen to lie, so every list, grid, viewer and web page
// takes its names from here, sorted by the one name order below.
namespace FolderListing {

// True when name a comes before name b: case-insensitive, runs of digits by their value
// (item-2 before item-10), ties decided by case and then by the bytes so the order is total.
// O(length of the names).
bool nameLess(const QString &a, const QString &b);

// The same order for names held as bytes (not necessarily UTF-8): compared as their UTF-8 reading.
bool nameLess(const std::string &a, const std::string &b);

enum class Kinds { All, FilesOnly };

// The names in a folder, without "." and "..", hidden and system entries included, in name
// order. A folder that cannot be read has no names.
QStringList names(const QString &folder, Kinds kinds = Kinds::All);

struct Entry {
    std::string name;   // the name's bytes as the file system holds them
    bool folder = false; // a folder, or a link to one
};

// The entries of a folder given as a byte path, without "." and "..", in name order; one stat
// only for links and file systems that leave the entry's type out.
std::vector<Entry> entries(const char *folderPath);

} // namespace FolderListing
