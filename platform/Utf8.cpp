/*
 * utf8CharAt decodes one character from its lead byte's range and the continuation bytes;
 * isValidUtf8 steps through the bytes with it and stops at the first failure.
 */
#include "platform/Utf8.h"

#include <cstring>

long utf8CharAt(const char *data, size_t left, int &length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    length = 1;
    const unsigned char c = p[0];
    if (c < 0x80)
        return c;
    int more;
    unsigned minimum;
    unsigned value;
    // C0 and C1 are left out as they could only start overlong forms; for E2 82 AC the value
    // builds 0x2, 0x82, then 0x20AC.
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1; minimum = 0x80; value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2; minimum = 0x800; value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3; minimum = 0x10000; value = c & 0x07;
    } else {
        return -1;
    }
    // The character needs more + 1 bytes, so left must exceed more.
    if (left <= size_t(more))
        return -1;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    length = more + 1;
    return long(value);
}

int isValidUtf8(const char *data, size_t length)
{
    for (size_t at = 0; at < length;) {
        int n = 1;
        if (utf8CharAt(data + at, length - at, n) < 0)
            return 0;
        at += size_t(n);
    }
    return 1;
}

int isValidUtf8(const char *text)
{
    return isValidUtf8(text, strlen(text));
}
