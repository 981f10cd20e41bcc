#pragma once

#include <QString>

// The storage layout below the home folder, named once.
// Inline, so that every file sees one object each: kReservedEntries points at two of them.
inline constexpr char kCatalogFolderName[] = "[QZRV]db";              // in Documents
inline constexpr char kWifiDiskFolder[] = "Library/Caches/MarlowData"; // the Wi-Fi disk
inline constexpr char kThumbnailFolderName[] = "cpcache";              // in any folder
// Names that hold Marlow's own data in any folder: never listed, migrated or taken from outside.
inline constexpr const char *kReservedEntries[] = {kThumbnailFolderName, "config.dat", "config.inf",
                                                   "admob", kCatalogFolderName};
// An upload being received is written under a name that begins so, and is Marlow's own until
// it is complete.
inline constexpr char kUploadTempPrefix[] = ".marlow-upload-";
// A copy, move or unzip is built under a name that begins so beside its target, then renamed.
inline constexpr char kBuildPrefix[] = ".marlow.part-";
constexpr double kTwoDiskSystemVersion = 5.0; // from here on the Wi-Fi disk is a storage of its own

// Where Marlow keeps its data on Linux: a home folder with Documents/, Library/Caches/ and
// tmp/, and the bundle resources shipped beside the executable.
class Paths
{
public:
    // MARLOW_HOME, else $XDG_DATA_HOME/marlow, else ~/.local/share/marlow. No trailing "/".
    static QString home();
    static QString documents();   // home()/Documents
    static QString library();     // home()/Library
    static QString caches();      // home()/Library/Caches
    static QString preferences(); // home()/Library/Preferences
    static QString tmp();         // home()/tmp
    static QString catalogFolder(); // documents()/[QZRV]db
    static QString wifiDisk();      // home()/Library/Caches/MarlowData

    // 1 from system 5.0 on: the user's files live on two disks, Documents and the Wi-Fi disk.
    static bool twoDisks();
    // The web server's root: the Wi-Fi disk with two disks, else Documents. No trailing "/".
    static QString serverRoot();

    // MARLOW_RESOURCES, else <bin>/../share/marlow/resources (build tree and install), else
    // <bin>/../resources. No trailing "/".
    static QString resources();
    // Full path of a bundle resource, or "" when it does not exist.
    static QString resource(const QString &name);

    // A fresh hidden name beside `path` (its trailing "/" ignored) for building it whole.
    static QString partialBeside(const QString &path);

    // Creates home, Documents, Library/Caches, Library/Preferences and tmp. Errors are ignored.
    static void ensureLayout();
};
