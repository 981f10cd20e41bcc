/*
 * Parses .strings tables and looks up localized text in them. stringsTableEntries tokenises with
 * skipSpaceAndComments and readQuoted, which both advance the position they share. localizedString
 * loads the current language's table on first use into a cache keyed by file path, and answers
 * from that cache.
 */
#include "platform/Localizer.h"

#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace {

std::mutex tableMutex; // guards tables
QHash<QString, QHash<QString, QString>> tables; // by table file path

// Reads one quoted string starting at s[i] == '"'; advances i past the closing quote.
bool readQuoted(const QString &s, qsizetype &i, QString &out)
{
    out.clear();
    ++i;
    while (i < s.size()) {
        QChar c = s[i++];
        if (c == '"')
            return true;
        if (c == '\\' && i < s.size()) {
            QChar e = s[i++];
            switch (e.unicode()) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: out += e; break;
            }
            continue;
        }
        out += c;
    }
    // The text ended before a closing quote, and the caller stops reading entries.
    return false;
}

void skipSpaceAndComments(const QString &s, qsizetype &i)
{
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == "//") {
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (s.mid(i, 2) == "/*") {
            const qsizetype end = s.indexOf("*/", i + 2);
            // A block comment with no closing mark runs to the end of the text.
            i = end < 0 ? s.size() : end + 2;
        } else {
            return;
        }
    }
}

} // namespace

QList<QPair<QString, QString>> stringsTableEntries(const QString &text)
{
    QList<QPair<QString, QString>> entries;
    qsizetype i = 0;
    QString key, value;
    for (;;) {
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != '"' || !readQuoted(text, i, key))
            break;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != '=')
            break;
        ++i;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != '"' || !readQuoted(text, i, value))
            break;
        skipSpaceAndComments(text, i);
        // The semicolon is optional, so a missing one does not stop reading.
        if (i < text.size() && text[i] == ';')
            ++i;
        entries.append({key, value});
    }
    return entries;
}

QString localizedString(const QString &key)
{
    const QString path = Paths::resources() + '/' + Settings::language() + ".lproj/Localizable.strings";
    // The lock is held while the file is read, so two threads asking at once read it only once.
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = tables.find(path);
    if (it == tables.end()) {
        QFile f(path);
        QHash<QString, QString> table;
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray bytes = f.readAll();
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            for (const auto &[k, v] : stringsTableEntries(QString::fromUtf8(bytes)))
                table.insert(k, v);
        }
        // A file that cannot be opened is cached as an empty table, so it is not tried again and
        // each key returns itself. When a key appears twice, the later value wins.
        it = tables.insert(path, table);
    }
    return it->value(key, key);
}
