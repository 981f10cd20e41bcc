#pragma once

#include <QString>

// A duration as the lists and players show it: "m:ss" below an hour, "h:mm:ss" from an hour on
// (65 s gives 1:05, 3725 s gives 1:02:05).
QString durationText(double seconds);
