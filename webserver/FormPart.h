#pragma once

// Sizes of a held form part's texts.
constexpr int kFormPartNameSize = 64;     // field name, cut to 63 characters
constexpr int kFormPartFileNameSize = 264; // file name, cut to 261 characters
constexpr int kFormPartFileNameMax = 261;

// One part of a multipart form kept in memory; owned by its connection record's `parts`.
// Made and freed by HttpServer (malloc/free, like the record's own buffers).
struct FormPart
{
    char name[kFormPartNameSize];
    char fileName[kFormPartFileNameSize];
    int length;  // data bytes read
    char *data;  // the data; its buffer is `capacity` bytes
    int capacity; // size of `data` (the body length, bounded by kHeldPartMax)
};
