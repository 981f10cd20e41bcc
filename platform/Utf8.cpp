#include "platform/Utf8.h"

#include <cstring>

int isValidUtf8(const char *data, size_t length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + length;
    while (p < end) {
        const unsigned char c = *p;
        int more;
        unsigned minimum;
        unsigned value;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1; minimum = 0x80; value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2; minimum = 0x800; value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3; minimum = 0x10000; value = c & 0x07;
        } else {
            return 0;
        }
        if (end - p <= more)
            return 0;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        p += more + 1;
    }
    return 1;
}

int isValidUtf8(const char *text)
{
    return isValidUtf8(text, strlen(text));
}
