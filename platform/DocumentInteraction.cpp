#include "platform/DocumentInteraction.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace {
const QString kOpener = QStringLiteral("xdg-open");
}

namespace DocumentInteraction {

bool openInOtherApplication(const QString &path)
{
    // Without xdg-open Qt has nothing to hand the file to and would only log it.
    return !QStandardPaths::findExecutable(kOpener).isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace DocumentInteraction
