/*
 * Answers two questions by linear scans over ordered tables with exact, case-sensitive comparison.
 * kKinds gives a kind, filtered by who asks. kMimes gives a MIME type. The first matching row
 * wins, so an extension listed twice takes its earlier entry.
 */
#include "catalog/FileTypes.h"

#include <initializer_list>

namespace FileTypes {
namespace {

// Both rows serve either reader; ListOnly and PageOnly rows serve just one.
enum class Seen { Both, ListOnly, PageOnly };

struct KindRow {
    const char *kind;
    Seen seen;
    std::initializer_list<const char *> extensions;
};

const KindRow kKinds[] = {
    {"image", Seen::Both, {"jpg", "jpeg", "gif", "bmp", "png", "ico"}},
    {"text", Seen::Both, {"doc", "xls", "ppt", "docx", "xlsx", "pptx", "pdf", "txt", "h", "c", "cpp", "m",
                          "ini", "inf", "htm", "html", "xml", "csv", "chm", "rtf", "bat"}},
    {"text", Seen::ListOnly, {"log"}},
    {"text", Seen::PageOnly, {"numbers", "pages", "key"}},
    {"audio", Seen::Both, {"mp3", "wav", "m4a", "aac", "caf", "mid"}},
    {"video", Seen::Both, {"mp4", "avi", "rm", "rmvb", "wmv", "mpv", "m4v", "3gp", "mov", "asf", "mkv",
                           "flv", "mpg", "mpeg", "swf"}},
};

struct MimeRow {
    const char *extension;
    const char *mime;
};

// Tested in this order.
const MimeRow kMimes[] = {
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"pps", "application/vnd.ms-powerpoint"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"rtf", "application/rtf"},
    {"sxw", "application/vnd.sun.xml.writer"},
    {"txt", "text/plain"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"tsv", "text/tab-separated-values"},
    {"tab", "text/tab-separated-values"},
    {"pdf", "application/pdf"},
    // Source and settings texts the page shows as they are.
    {"xml", "text/xml"},
    {"xsl", "text/html"},
    {"c", "text/plain"},
    {"cpp", "text/plain"},
    {"h", "text/plain"},
    {"m", "text/plain"},
    {"ini", "text/plain"},
    {"inf", "text/plain"},
    {"log", "text/plain"},
    {"bat", "text/plain"},
};

bool readBy(Seen seen, Reader reader)
{
    // ListOnly with List gives true == true, and PageOnly with Page gives false == false; the two
    // crossed cases give false.
    return seen == Seen::Both || (seen == Seen::ListOnly) == (reader == Reader::List);
}

} // namespace

const char *kindOf(std::string_view extension, Reader reader)
{
    for (const KindRow &row : kKinds) {
        if (!readBy(row.seen, reader))
            continue;
        for (const char *known : row.extensions) {
            // Exact comparison: "JPG" does not match "jpg".
            if (extension == known)
                return row.kind;
        }
    }
    return nullptr;
}

const char *mimeOf(std::string_view extension)
{
    // An empty extension returns the default without scanning the table.
    if (!extension.empty()) {
        for (const MimeRow &row : kMimes) {
            if (extension == row.extension)
                return row.mime;
        }
    }
    return kDefaultMime;
}

} // namespace FileTypes
