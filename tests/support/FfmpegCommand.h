#pragma once

#include <QStringList>

// Runs the ffmpeg command quietly with the arguments (inputs, options, output); true when it
// succeeded. Tests make their media with it instead of keeping binaries.
bool runFfmpeg(const QStringList &args);
