/*
 * Truncates to whole seconds and pads fields with spaces: 65.9 s formats as "1: 5", which the
 * replacement turns into 1:05.
 */
#include "platform/DurationText.h"

namespace {
constexpr long kHour = 3600;
constexpr long kMinute = 60;
}

QString durationText(double seconds)
{
    const long s = long(seconds);
    QString text;
    if (s < kHour)
        text = QString::asprintf("%ld:%2ld", s / kMinute, s % kMinute);
    else
        text = QString::asprintf("%ld:%2ld:%2ld", s / kHour, (s % kHour) / kMinute, s % kMinute);
    return text.replace(' ', '0');
}
