#pragma once

#include <QByteArray>
#include <QString>

// Text encoding services over uchardet and iconv.
class TextDecoding
{
public:
    // The detecting read: the Unicode forms with a byte-order mark (UTF-8, UTF-16, UTF-32), text
    // that is valid UTF-8, and otherwise the encoding uchardet names. Bytes with a zero byte and
    // no mark are not text and fail. Returns false when the bytes cannot be read as text;
    // *encoding gets the iconv name of what was used.
    static bool detectingDecode(const QByteArray &bytes, QString *text, QString *encoding = nullptr);
    static bool detectingRead(const QString &path, QString *text, QString *encoding = nullptr);

    // Converts bytes from the named encoding (an iconv name) to text; false when the bytes are
    // not valid in that encoding.
    static bool decode(const QByteArray &bytes, const char *encoding, QString *text);

    // uchardet's name for the bytes' encoding, "" when it cannot tell.
    static QString guessEncoding(const QByteArray &bytes);
};
