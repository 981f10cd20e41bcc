#pragma once

#include <QChar>

// A line end or a control character: nothing a person can read in a one-line name.
[[nodiscard]] bool isUnprintable(QChar c);
