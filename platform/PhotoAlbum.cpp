/*
 * Returns the Pictures folder, or ~/Pictures when Qt reports none, and creates it first.
 */
#include "platform/PhotoAlbum.h"

#include <QDir>
#include <QStandardPaths>

QString PhotoAlbum::folder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    return QDir::cleanPath(pictures);
}
