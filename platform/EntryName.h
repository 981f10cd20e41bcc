#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one rule for a name that comes from outside Marlow (a web form or query, an archive
// entry, a server listing, a cloud answer, a handed-over file, a name typed in the window)
// taken as ONE entry of a folder. Whoever takes such a name asks here; nobody else decides.
namespace EntryName {

// What one name on the disk may hold (ext4, and most others).
inline constexpr int kMaxBytes = 255;
// The nine characters the window refuses in typed names and the free-name rule replaces.
inline constexpr char kReservedCharacters[] = "/:*?\"<>|\\";
// Device names of other systems, lower case, each between commas; a whole name matches.
inline constexpr char kReservedNames[] = ",con,com1,com2,com3,com4,com5,com6,com7,com8,com9,com0,prn,aux,nul,"
                                         "thumbs.db,lpt0,lpt1,lpt2,lpt3,lpt4,lpt5,lpt6,lpt7,lpt8,lpt9,clock$,";
// What "/", "\", controls and direction marks become.
inline constexpr char kReplacement = '_';

enum class Fault {
    None,      // acceptable as it stands
    Empty,     // nothing at all
    DotName,   // "." or "..": the folder itself or its parent
    Separator, // "/" or "\": more than one entry
    Control,   // NUL, C0 and C1 controls, DEL, direction marks and overrides
    NotUtf8,   // bytes that are not UTF-8
    OwnEntry,  // one of Marlow's own entries, in any case
    TooLong,   // more than kMaxBytes bytes
};

// Why the name cannot be one folder entry as it stands; Fault::None when it can. O(length).
[[nodiscard]] Fault check(std::string_view name);
[[nodiscard]] Fault check(const QString &name);
[[nodiscard]] inline Fault check(const char *name) { return check(std::string_view(name)); }
// check(name) == Fault::None: a listing shows the name as it is, or not at all.
[[nodiscard]] bool isAcceptable(const QString &name);

// The name made acceptable: bytes that are not UTF-8 read as Latin-1, separators, controls and
// direction marks become "_", one of Marlow's own names gets "_" before it, and a name longer
// than kMaxBytes is cut keeping its extension. "" when nothing is left ("", "." and "..").
// check(cleaned(x)) is Fault::None for every x whose result is not "".
[[nodiscard]] std::string cleaned(std::string_view name);
[[nodiscard]] QString cleaned(const QString &name);
[[nodiscard]] inline std::string cleaned(const char *name) { return cleaned(std::string_view(name)); }

// A valid UTF-8 name cut to at most maxBytes bytes, keeping its extension when the extension
// leaves room for a name, and never inside a character.
[[nodiscard]] std::string fitted(const std::string &name, size_t maxBytes);

// 1 when the name is one of Marlow's own (the catalog folder, thumbnails, settings, an upload
// still being received). anyCase: compare without regard to case, as a name from outside must.
[[nodiscard]] bool isOwnEntry(std::string_view name, bool anyCase);

// A control character, a line or paragraph separator or a direction mark: nothing a person can
// read in a one-line name.
[[nodiscard]] bool isControl(char32_t c);

// The window's rules for a typed name: any of the nine reserved characters; a device name
// (the name with its extension, lower-cased, is in kReservedNames).
[[nodiscard]] bool hasReservedCharacter(const QString &name);
[[nodiscard]] bool isReservedName(const QString &nameWithExtension);

} // namespace EntryName
