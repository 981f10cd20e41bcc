// Build tool: joins a language's string tables into one, refusing a key that two entries give
// different texts (the later would silently win).
//   marlow_join_strings OUT.strings IN.strings...
#include "platform/Localizer.h"

#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

// The three marker bytes a file may start with; sizeof counts the closing NUL, so sizeof minus one
// removes exactly those three bytes.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The first text a key was given and the file it came from, so a later conflict can name both
// files.
struct Entry
{
    QString value;
    QString file;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.strings IN.strings...\n", argv[0]);
        return 2;
    }
    // Maps each key to its first entry across every input, in argument order.
    QHash<QString, Entry> seen;
    QByteArray joined;
    int conflicts = 0;
    for (int a = 2; a < argc; ++a) {
        const QString name = QString::fromLocal8Bit(argv[a]);
        QFile in(name);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[a]);
            return 1;
        }
        QByteArray bytes = in.readAll();
        if (bytes.startsWith(kByteOrderMark))
            bytes.remove(0, int(sizeof kByteOrderMark) - 1);
        // The same key with the same text in two files passes without a message.
        for (const auto &[key, value] : stringsTableEntries(QString::fromUtf8(bytes))) {
            const auto it = seen.constFind(key);
            if (it == seen.constEnd()) {
                seen.insert(key, {value, name});
            } else if (it->value != value) {
                // Each conflict is reported and counted, and reading goes on, so one run lists
                // every conflict.
                std::fprintf(stderr, "%s: key \"%s\" is \"%s\" in %s and \"%s\" in %s; one key, one entry\n",
                             argv[0], qPrintable(key), qPrintable(it->value), qPrintable(it->file),
                             qPrintable(value), qPrintable(name));
                ++conflicts;
            }
        }
        // The whole input, duplicates included, is appended, and a newline is added if it lacks
        // one so the next file's first line stays separate.
        joined += bytes;
        if (!joined.endsWith('\n'))
            joined += '\n';
    }
    // One conflict is enough to exit 1 before the output file is opened, so nothing is written.
    if (conflicts)
        return 1;
    QFile out(QString::fromLocal8Bit(argv[1]));
    // A short write counts as a failure as well as a failed open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(joined) != joined.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
