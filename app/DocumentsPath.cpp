/*
 * Formats the Documents folder and the name with snprintf, so a result longer than
 * kDocumentPathSize is cut short.
 */
#include "app/DocumentsPath.h"

#include "platform/Paths.h"

#include <QFile>

#include <stdio.h>

void getDocumentPath(char *out, const char *name)
{
    const QByteArray documents = QFile::encodeName(Paths::documents());
    snprintf(out, kDocumentPathSize, "%s/%s", documents.constData(), name ? name : "");
}
