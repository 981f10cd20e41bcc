/*
 * Validates and repairs one folder-entry name. check walks the bytes once as UTF-8 and returns the
 * first fault it finds, and cleaned maps the same bytes into an acceptable form. Both decode
 * through decodeAt and test reserved names with isOwnEntry. cleaned finishes with fitted, which
 * cuts the name to kMaxBytes. The QString overloads work on the name's UTF-8 bytes.
 * hasReservedCharacter and isReservedName are separate rules for typed names.
 */
#include "platform/EntryName.h"

#include "platform/Paths.h"
#include "platform/Utf8.h"

#include <QByteArray>

#include <cstring>
#include <strings.h>

namespace EntryName {

namespace {

// The value lies above every code point, so it cannot be confused with a decoded character.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character at p and its length; kNotUtf8 with length 1 for a byte that begins none.
char32_t decodeAt(const unsigned char *p, size_t left, int &length)
{
    const long c = utf8CharAt(reinterpret_cast<const char *>(p), left, length);
    return c < 0 ? kNotUtf8 : char32_t(c);
}

// Encodes one code point in 1 to 4 bytes chosen by its range: é (U+00E9) becomes 0xC3 0xA9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isSeparator(char32_t c)
{
    return c == '/' || c == '\\';
}

bool isDotName(std::string_view name)
{
    return name == "." || name == "..";
}

} // namespace

Fault check(std::string_view name)
{
    if (name.empty())
        return Fault::Empty;
    if (isDotName(name))
        return Fault::DotName;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    // Content is checked before length, so a 300-byte name holding a control character reports
    // Control, not TooLong.
    for (size_t at = 0; at < name.size();) {
        int length = 1;
        const char32_t c = decodeAt(p + at, name.size() - at, length);
        if (c == kNotUtf8)
            return Fault::NotUtf8;
        if (isSeparator(c))
            return Fault::Separator;
        if (isControl(c))
            return Fault::Control;
        at += size_t(length);
    }
    if (name.size() > size_t(kMaxBytes))
        return Fault::TooLong;
    // The comparison ignores case, because the name comes from outside.
    if (isOwnEntry(name, true))
        return Fault::OwnEntry;
    return Fault::None;
}

Fault check(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    // A lone surrogate in a QString has no UTF-8 form: toUtf8 would have replaced it.
    if (QString::fromUtf8(bytes) != name)
        return Fault::NotUtf8;
    return check(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::string fitted(const std::string &name, size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    const size_t dot = name.rfind('.');
    // A dot at position 0 (".profile") marks a hidden name, not an extension.
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    // With maxBytes 255, an extension longer than 127 bytes is not kept.
    if (extension.size() * 2 > maxBytes)
        extension.clear(); // a name that is mostly extension is cut as a whole
    const std::string base = extension.empty() ? name : name.substr(0, dot);
    // A 300-byte name ending in ".txt" keeps 251 bytes of its base plus the 4-byte extension.
    size_t keep = maxBytes - extension.size();
    // Continuation bytes have the form 10xxxxxx; backing off past them makes the cut fall at a
    // character start.
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep; // base[keep] would begin inside a character
    return base.substr(0, keep) + extension;
}

bool isAcceptable(const QString &name)
{
    return check(name) == Fault::None;
}

std::string cleaned(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    for (size_t at = 0; at < name.size();) {
        int length = 1;
        char32_t c = decodeAt(p + at, name.size() - at, length);
        if (c == kNotUtf8)
            c = p[at]; // read as Latin-1: a legacy name stays readable
        if (isSeparator(c) || isControl(c))
            c = char32_t(kReplacement);
        appendUtf8(out, c);
        at += size_t(length);
    }
    // Only "", "." and ".." reach this point empty or as dot names, since separators and controls
    // became "_".
    if (out.empty() || isDotName(out))
        return std::string();
    if (isOwnEntry(out, true))
        out.insert(out.begin(), kReplacement);
    return fitted(out, size_t(kMaxBytes));
}

QString cleaned(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    return QString::fromStdString(cleaned(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

bool isOwnEntry(std::string_view name, bool anyCase)
{
    const std::string text(name);
    // A reserved entry must match the whole name.
    for (const char *reserved : kReservedEntries) {
        if ((anyCase ? strcasecmp(text.c_str(), reserved) : strcmp(text.c_str(), reserved)) == 0)
            return true;
    }
    // A prefix matches any name that starts with it.
    for (const char *prefix : {kUploadTempPrefix, kBuildPrefix}) {
        const size_t length = strlen(prefix);
        if ((anyCase ? strncasecmp(text.c_str(), prefix, length) : strncmp(text.c_str(), prefix, length)) == 0)
            return true;
    }
    return false;
}

bool isControl(char32_t c)
{
    // The direction marks too: a name must read as it is stored.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool hasReservedCharacter(const QString &name)
{
    for (const char c : std::string_view(kReservedCharacters)) {
        if (name.contains(QLatin1Char(c)))
            return true;
    }
    return false;
}

bool isReservedName(const QString &nameWithExtension)
{
    // The commas make only whole entries match: "com1" finds ",com1,", but "com10" and "om1" find
    // nothing.
    const QString key = u',' + nameWithExtension.toLower() + u',';
    return QLatin1String(kReservedNames).contains(key);
}

} // namespace EntryName
