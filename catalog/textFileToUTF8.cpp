#include "catalog/textFileToUTF8.h"

#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace {

const char kLogStart[] = "textFileToUTF8 start!";
const char kLogOk[] = "textFileToUTF8 ok!";

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeMark("\xFF\xFE", 2);
const QByteArray kUtf16BeMark("\xFE\xFF", 2);
const QByteArray kUtf32BeMark("\x00\x00\xFE\xFF", 4);

const char kUtf16Le[] = "UTF-16LE";
const char kUtf16Be[] = "UTF-16BE";
const char kGb18030[] = "GB18030";
const char kUtf8[] = "UTF-8";

// The whole file is written beside the old one and renamed over it, so a full disk or a crash
// never leaves the user's text half converted.
void rewriteAsUtf8(const QString &path, const QString &text, const QByteArray &current)
{
    const QByteArray converted = kUtf8Mark + text.toUtf8();
    if (converted == current)
        return;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(converted) != converted.size()) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

} // namespace

void textFileToUTF8(const char *path)
{
    const QString file = QString::fromUtf8(path);

    QString text;
    QString encoding;
    if (TextDecoding::detectingRead(file, &text, &encoding) && !text.isEmpty()) {
        // Already UTF-8, with or without the mark: the reader reads it as it is, and rewriting
        // would only change a file the user may also use elsewhere.
        if (encoding == QLatin1String(kUtf8))
            return;
        QFile in(file);
        const QByteArray current = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        rewriteAsUtf8(file, text, current);
        return;
    }

    systemLog(kLogStart);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const qint64 n = in.size();
    // Too large to be held as text: the reader refuses it anyway, so it stays as it is.
    if (n > TextDecoding::kReadLimit)
        return;
    const QByteArray bytes = in.readAll();
    in.close();

    if (n > 2 && bytes.startsWith(kUtf8Mark)) {
        // Already marked as UTF-8: whatever the detecting read disliked stays as it is.
    } else if (n >= 2 && (bytes.startsWith(kUtf16LeMark) || bytes.startsWith(kUtf16BeMark))) {
        const char *order = bytes.startsWith(kUtf16LeMark) ? kUtf16Le : kUtf16Be;
        QString utf16;
        if (!TextDecoding::decode(bytes.mid(kUtf16LeMark.size()), order, &utf16) || utf16.isEmpty())
            return;
        rewriteAsUtf8(file, utf16, bytes);
    } else if (n > 3 && bytes.startsWith(kUtf32BeMark)) {
        // UTF-32 that did not decode: nothing better to try.
    } else {
        // The whole file is decoded, zero bytes included: cutting it at the first zero would
        // throw away everything after it when the file is rewritten.
        QString gb;
        if (!TextDecoding::decode(bytes, kGb18030, &gb) || gb.isEmpty())
            return;
        rewriteAsUtf8(file, gb, bytes);
    }
    systemLog(kLogOk);
}
