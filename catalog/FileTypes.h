#pragma once

#include <string_view>

// What a file is by its extension: the kind the lists, the viewers and the page file it under,
// and the MIME type it is sent and mailed with. The one table of both; extensions are given
// without the dot and compared as given (callers lower-case them where their rule says so).
namespace FileTypes {

// Who asks: the page knows three document extensions more than the lists (which would open
// them in a viewer that cannot show them), and the lists read .log files as text.
enum class Reader { List, Page };

// "image", "text", "audio" or "video"; nullptr when the extension is none of them.
const char *kindOf(std::string_view extension, Reader reader);

inline constexpr char kDefaultMime[] = "application/octet-stream";
// The MIME type, kDefaultMime when the extension is empty or unknown.
const char *mimeOf(std::string_view extension);

} // namespace FileTypes
