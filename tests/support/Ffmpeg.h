#pragma once

#include <QStringList>

// Runs the ffmpeg command quietly with the arguments (overwriting its output); true when it
// succeeded. Media fixtures are made with it at test time.
bool runFfmpeg(const QStringList &args);
