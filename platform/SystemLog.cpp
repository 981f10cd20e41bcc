/*
 * Writes each line whole to stderr and, when logFile is set, appends it to that file, both under
 * one mutex; systemLogf formats to text first.
 */
#include "platform/SystemLog.h"

#include "platform/Settings.h"

#include <QByteArray>
#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex logMutex; // guards stderr and the log file between threads
}

void systemLog(const QString &line)
{
    QByteArray bytes = line.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    // Read before taking logMutex, so the settings lock is never held inside it.
    const QString logFile = Settings::logFile();
    std::lock_guard<std::mutex> lock(logMutex);
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    if (!logFile.isEmpty()) {
        QFile f(logFile);
        if (f.open(QIODevice::Append))
            f.write(bytes);
    }
}

void systemLogf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    // This call uses up the copy, leaving args fresh for a second pass when the text exceeds 1023
    // bytes, with n then giving the exact size.
    const int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return;
    }
    if (size_t(n) < sizeof small) {
        va_end(args);
        systemLog(QString::fromUtf8(small, n));
        return;
    }
    QByteArray big(n + 1, '\0');
    vsnprintf(big.data(), size_t(n) + 1, format, args);
    va_end(args);
    big.truncate(n);
    systemLog(QString::fromUtf8(big));
}
