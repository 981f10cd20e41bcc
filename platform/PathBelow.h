#pragma once

#include <string>
#include <string_view>
#include <vector>

// The one rule for "is this path below that folder", for paths that come from outside (a web
// request, an archive entry, a link inside an archive) and for folders Marlow copies into.
namespace PathBelow {

// true when a relative path could lead above the folder it is taken in: it is absolute, or one
// of its parts is "..". With backslashes, "\" separates parts as "/" does. O(length).
[[nodiscard]] bool climbs(std::string_view relative, bool backslashes = true);

// The parts of a relative path from outside, "\" read as "/", "." and empty parts dropped,
// each made one acceptable entry by EntryName::cleaned. false (parts cleared) when the path
// climbs or no part is left. folder: whether the path ended in a separator.
[[nodiscard]] bool split(std::string_view relative, std::vector<std::string> &parts, bool *folder = nullptr);

// true when path is base itself or lies below it, compared part by part; both absolute and
// already resolved (no "..", no links), as realpath or weakly_canonical give them.
[[nodiscard]] bool isInside(std::string_view path, std::string_view base);

// Opens the folder parts[0..count) below the open folder root, one part a step, never following
// a link; makes the missing ones when make. The new descriptor (the caller closes it), or -1
// when a part is a link, a file, or cannot be made.
[[nodiscard]] int openFolder(int root, const std::vector<std::string> &parts, size_t count, bool make);

} // namespace PathBelow
