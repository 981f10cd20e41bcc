#pragma once

#include <QString>

// The localized string table: resources/<lang>.lproj/Localizable.strings ("key" = "value";),
// language from Settings::language(). A missing key gives the key itself. Thread-safe; each
// table is read once.
QString localizedString(const QString &key);
