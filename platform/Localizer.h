#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The localized string table: resources/<lang>.lproj/Localizable.strings ("key" = "value";),
// language from Settings::language(). A missing key gives the key itself. Thread-safe; each
// table is read once.
QString localizedString(const QString &key);

// The entries of a string table's text, in the order written, escapes resolved; reading stops
// at the first thing that is not an entry. The build's table joiner reads with it too.
QList<QPair<QString, QString>> stringsTableEntries(const QString &text);
