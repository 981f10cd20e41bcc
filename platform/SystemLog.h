#pragma once

#include <QString>

// The system log: one line per call to stderr, and to the file named by the setting `logFile`
// when it is set. Safe from every thread; a line is never interleaved with another.
void systemLog(const QString &line);
void systemLogf(const char *format, ...) __attribute__((format(printf, 1, 2)));
