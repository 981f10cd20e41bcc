/*
 * Picks out the command-line arguments that name existing files and copies them into
 * Documents/Inbox under cleaned names, numbering any name already taken there. files() gives the
 * absolute paths that copyIntoInbox() then copies.
 */
#include "app/HandOver.h"

#include "platform/EntryName.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr char kOptionPrefix[] = "--";
const QString kNotHandedOver = QStringLiteral("hand-over: %1 could not be copied into the Inbox");
} // namespace

namespace HandOver {

QStringList files(const QStringList &arguments)
{
    QStringList found;
    for (const QString &argument : arguments) {
        const QFileInfo source(argument);
        // An argument that starts with "--" is skipped even when a file of that name exists, and
        // so are folders and missing paths.
        if (argument.startsWith(QLatin1String(kOptionPrefix)) || !source.isFile())
            continue;
        found.append(source.absoluteFilePath());
    }
    return found;
}

QStringList copyIntoInbox(const QStringList &files)
{
    QStringList failed;
    const QString inbox = Paths::documents() + '/' + kInboxFolder;
    for (const QString &file : files) {
        const QFileInfo source(file);
        // A file that has gone since files() ran is skipped silently and does not count as failed.
        if (!source.isFile())
            continue;
        // The Inbox is made inside the loop, only once an existing source turns up, so an empty
        // list leaves no Inbox behind.
        QDir().mkpath(inbox);
        // The name another program hands over is a name from outside like any other.
        const QFileInfo named(EntryName::cleaned(source.fileName()));
        QString target = inbox + '/' + named.fileName();
        // With "photo.jpg" and "photo 1.jpg" already present, the loop tries "photo 1.jpg" and
        // then settles on "photo 2.jpg". A name without a suffix gets no dot.
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = inbox + '/' + named.completeBaseName() + ' ' + QString::number(n) +
                     (named.suffix().isEmpty() ? QString() : '.' + named.suffix());
        if (!QFile::copy(source.absoluteFilePath(), target)) {
            failed.append(file);
            systemLog(kNotHandedOver.arg(file));
        }
    }
    return failed;
}

} // namespace HandOver
