#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text encoding services over uchardet and iconv.
class TextDecoding
{
public:
    // The largest file read as text. A text is held whole, as UTF-16 in memory, so this keeps a
    // file that is not meant for reading (a log of hundreds of MB) from taking all memory.
    static constexpr qint64 kReadLimit = qint64(64) << 20;

    // The detecting read: the Unicode forms with a byte-order mark (UTF-8, UTF-16, UTF-32), text
    // that is valid UTF-8, and otherwise the encoding uchardet names. Bytes with a zero byte and
    // no mark are not text and fail. Returns false when the bytes cannot be read as text;
    // *encoding gets the iconv name of what was used.
    static bool detectingDecode(QByteArrayView bytes, QString *text, QString *encoding = nullptr);
    // The same for a file; false also for a file larger than kReadLimit, which is not read.
    static bool detectingRead(const QString &path, QString *text, QString *encoding = nullptr);
    // Whether the file at path is larger than kReadLimit (and so is never read as text).
    static bool tooLargeToRead(const QString &path);

    // Converts bytes from the named encoding (an iconv name) to text; false when the bytes are
    // not valid in that encoding.
    static bool decode(QByteArrayView bytes, const char *encoding, QString *text);

    // uchardet's name for the bytes' encoding, "" when it cannot tell.
    static QString guessEncoding(QByteArrayView bytes);
};
