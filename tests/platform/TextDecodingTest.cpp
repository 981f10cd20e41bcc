/*
 * detectingDecode chooses an encoding from a byte-order mark or from the bytes themselves, and
 * reports whether the result is text. decode uses a named encoding. detectingRead and
 * tooLargeToRead refuse any file larger than kReadLimit without reading it.
 */
#include "platform/TextDecoding.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    bool ok;
    QString text;
};

TEST(TextDecodingTest, DetectingDecodeTable)
{
    const QString zh = QString::fromUtf8("中文测试，这是一段用于检测编码的简体中文文本。");
    // A zero byte with no mark means the bytes are not text, while after a UTF-16 or UTF-32 mark
    // zeros are part of the encoding.
    const DecodeCase cases[] = {
        {"utf8 with mark", QByteArray("\xEF\xBB\xBFhi"), true, "hi"},
        {"plain ascii", QByteArray("hello"), true, "hello"},
        {"utf16le", QByteArray("\xFF\xFE" "h\0i\0", 6), true, "hi"},
        {"utf16be", QByteArray("\xFE\xFF\0h\0i", 6), true, "hi"},
        {"utf32be", QByteArray("\0\0\xFE\xFF\0\0\0h", 8), true, "h"},
        {"zero byte without mark", QByteArray("a\0b", 3), false, ""},
        {"utf8 text", zh.toUtf8(), true, zh},
    };
    for (const auto &c : cases) {
        QString text;
        EXPECT_EQ(TextDecoding::detectingDecode(c.bytes, &text), c.ok) << c.name;
        // The text is compared only on success; after a failure it is not part of the contract.
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

TEST(TextDecodingTest, Gb18030IsRecognised)
{
    // 中文 in GB 18030, repeated so the detector has enough to go on.
    QByteArray gb;
    for (int i = 0; i < 20; ++i)
        gb += "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4\xA3\xAC\xD5\xE2\xCA\xC7\xD2\xBB\xB6\xCE\xCE\xC4\xB1\xBE\xA1\xA3";
    QString text, enc;
    ASSERT_TRUE(TextDecoding::detectingDecode(gb, &text, &enc));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("中文测试，这是一段文本。")));
    EXPECT_TRUE(enc.contains("GB", Qt::CaseInsensitive)) << enc.toStdString();

    QString direct;
    // Decoding by name must give the same text that detection produced.
    EXPECT_TRUE(TextDecoding::decode(gb, "GB18030", &direct));
    EXPECT_EQ(direct, text);
    // Bytes that are invalid in the named encoding make decode fail.
    EXPECT_FALSE(TextDecoding::decode(QByteArray("\xFF\xFF\xFF"), "UTF-8", &direct));
}

TEST(TextDecodingTest, AFileOverTheReadLimitIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        qint64 size;
        bool tooLarge;
    } cases[] = {
        {"small.txt", 5, false},
        {"over.txt", TextDecoding::kReadLimit + 1, true},
        {"huge.txt", qint64(400) << 20, true},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
        // resize lengthens the file past the five bytes written, so the large cases need no real
        // data and the limit must be judged from the size alone.
        ASSERT_TRUE(f.resize(c.size)); // sparse: no blocks on the disk
        f.close();
        EXPECT_EQ(TextDecoding::tooLargeToRead(path), c.tooLarge) << c.name;
        QString text;
        EXPECT_EQ(TextDecoding::detectingRead(path, &text), !c.tooLarge) << c.name;
        // A refused file leaves text empty.
        EXPECT_EQ(text, c.tooLarge ? QString() : QString("hello")) << c.name;
    }
}
