#pragma once

#include <cstddef>

// 1 when the bytes are valid UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// A NUL byte inside the range counts as a character. O(length).
[[nodiscard]] int isValidUtf8(const char *data, size_t length);
// The same for a zero-terminated text.
[[nodiscard]] int isValidUtf8(const char *text);
// The character that begins at data (of `left` bytes) and, in length, how many bytes it takes;
// -1 with length 1 when the byte there begins no valid character.
[[nodiscard]] long utf8CharAt(const char *data, size_t left, int &length);
