#pragma once

// Converts a text file in place to UTF-8 with the mark EF BB BF, from any encoding the
// detecting read knows, UTF-16 with a mark, or GB 18030. Leaves files that are already UTF-8
// (with or without the mark) and files it cannot convert alone.
void textFileToUTF8(const char *path);
