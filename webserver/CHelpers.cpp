/*
 * Copies C strings with a bound and reads a monotonic millisecond clock.
 */
#include "webserver/CHelpers.h"

#include <chrono>
#include <cstring>

void copyText(char *out, int capacity, const char *text)
{
    if (capacity <= 0)
        return;
    // With capacity 4 and "hello", n is 3, so out gets "hel" and a terminator.
    const size_t n = text ? strnlen(text, size_t(capacity) - 1) : 0;
    memcpy(out, text ? text : "", n);
    out[n] = 0;
}

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
