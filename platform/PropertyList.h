#pragma once

#include <QString>
#include <QVariantMap>

// Property-list files (XML form) through libplist. Values map to QVariant: string, integer,
// real, bool, data (QByteArray), date (QDateTime), array (QVariantList), dictionary (QVariantMap).
class PropertyList
{
public:
    // Reads a dictionary from an XML or binary property list. A missing or unreadable file, or
    // one whose root is not a dictionary, gives an empty map and *ok = false.
    static QVariantMap readDictionary(const QString &path, bool *ok = nullptr);
    // Writes the dictionary as XML to a temporary file beside the target and renames it over
    // the target, so a reader never sees half a file. Returns false when nothing was written.
    static bool writeDictionary(const QString &path, const QVariantMap &dict);
};
