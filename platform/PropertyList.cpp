/*
 * Converts between property-list files and QVariant trees with libplist. readDictionary reads the
 * whole file, lets libplist parse the XML or binary form, and turns a dictionary root into a
 * QVariantMap by recursing through toVariant. writeDictionary builds a tree with fromVariant,
 * serialises it as XML and saves it through QSaveFile. PlistPtr holds each root tree so that it is
 * freed on every return.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <plist/plist.h>

#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Apple's plist epoch is 2001-01-01 UTC.
constexpr qint64 kPlistEpochOffset = 978307200;

// Any node type without a case below becomes an invalid QVariant.
QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // The pointer and its length: libplist asserts (and so aborts) when it copies a string
        // that holds a zero character, which an XML file can spell as "&#0;".
        uint64_t length = 0;
        const char *s = plist_get_string_ptr(node, &length);
        return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char *p = plist_get_data_ptr(node, &len);
        return QByteArray(p, qsizetype(len));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Example: sec 0 and usec 500000 give 978307200500 ms, half a second after 2001-01-01 UTC.
        // Microseconds below one millisecond are dropped.
        return QDateTime::fromMSecsSinceEpoch((qint64(sec) + kPlistEpochOffset) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t val = nullptr;
            // libplist allocates the key, which is freed after copying; a null value ends the
            // walk.
            plist_dict_next_item(node, it, &key, &val);
            if (!val)
                break;
            // A null key is stored as "".
            map.insert(QString::fromUtf8(key ? key : ""), toVariant(val));
            free(key);
        }
        // The iterator is heap memory from libplist and is freed here.
        free(it);
        return map;
    }
    default:
        return {};
    }
}

plist_t fromVariant(const QVariant &v)
{
    // Every integer type goes out as a plist uint. Anything without a case, QString included, is
    // written in its string form.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        // Example: 2001-01-01 00:00:01.250 UTC gives ms 1250, stored as 1 s and 250000 µs.
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t arr = plist_new_array();
        for (const QVariant &item : v.toList())
            plist_array_append_item(arr, fromVariant(item));
        return arr;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    default:
        return plist_new_string(v.toString().toUtf8().constData());
    }
}

} // namespace

QVariantMap PropertyList::readDictionary(const QString &path, bool *ok)
{
    if (ok)
        *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // An empty file fails before libplist sees it.
    if (bytes.isEmpty())
        return {};
    plist_t raw = nullptr;
    // libplist tells XML from binary by the bytes; on a parse failure raw stays null.
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {};
    // ok turns true only once the root has proved to be a dictionary.
    if (ok)
        *ok = true;
    return toVariant(root.get()).toMap();
}

bool PropertyList::writeDictionary(const QString &path, const QVariantMap &dict)
{
    PlistPtr root(fromVariant(dict));
    char *xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root.get(), &xml, &len);
    if (!xml)
        return false;
    // The XML is copied before libplist's buffer is released with libplist's own free function.
    const QByteArray bytes(xml, qsizetype(len));
    plist_to_xml_free(xml);
    QSaveFile f(path); // temporary file + rename
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        // Discards the temporary file and leaves the target untouched.
        f.cancelWriting();
        return false;
    }
    // Renames the temporary over the target and reports whether that worked.
    return f.commit();
}
