/*
 * Finds the desktop's default application for a file's MIME type by asking xdg-mime. The file is
 * handed to xdg-open only when such an application exists. Both tools are looked up on PATH.
 */
#include "platform/OpenIn.h"

#include "platform/SystemLog.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {
const QString kMimeTool = QStringLiteral("xdg-mime");
const QString kOpener = QStringLiteral("xdg-open");
constexpr int kQueryMs = 5000;
const QString kOpenLog = QStringLiteral("open in: %1 with %2");
} // namespace

QString OpenIn::defaultApplication(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(kMimeTool);
    if (tool.isEmpty())
        return QString();
    // The type comes from the file name and, when the file is readable, from its content.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    // On timeout the query is killed and reaped, and no application is reported.
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

bool OpenIn::open(const QString &path)
{
    const QString opener = QStandardPaths::findExecutable(kOpener);
    if (opener.isEmpty())
        return false;
    const QString application = defaultApplication(path);
    if (application.isEmpty())
        return false;
    systemLog(kOpenLog.arg(path, application));
    // True means that xdg-open started, not that the application opened the file.
    return QProcess::startDetached(opener, {path});
}
