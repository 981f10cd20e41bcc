/*
 * Checks textFileToUTF8, which rewrites a text file in place as UTF-8 behind a three-byte mark
 * when it detects another encoding, and otherwise leaves the bytes as they are. convert writes the
 * content to one file under Documents, captures standard error around the single call and reads
 * the file back. Each case therefore checks the bytes and whether the start and ok lines were
 * logged. Further tests cover a second pass, a missing file, a non-ASCII file name, which files
 * makeCache converts, and files past the read limit.
 */
#include "catalog/textFileToUTF8.h"

#include "catalog/fileInfoCell.h"
#include "platform/TextDecoding.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// The mark put before rewritten text; valid UTF-8 that already starts with it is kept as it is.
const QByteArray kMark("\xEF\xBB\xBF", 3);

// 中文测试，这是一段文本。 in GB 18030, repeated so the detector has enough to go on.
QByteArray gbText()
{
    QByteArray gb;
    for (int i = 0; i < 20; ++i)
        gb += "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4\xA3\xAC\xD5\xE2\xCA\xC7\xD2\xBB\xB6\xCE\xCE\xC4\xB1\xBE\xA1\xA3";
    return gb;
}

QString chinese()
{
    return QString::fromUtf8("中文测试，这是一段文本。").repeated(20);
}

// Writes the byte-order mark for the chosen order, then each 16-bit unit of the text, low byte
// first or high byte first.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

struct Outcome {
    QByteArray bytes;
    QString log;
};

} // namespace

class TextFileToUtf8Test : public TempHomeTest
{
protected:
    // Capturing only around the call keeps the log to what the conversion printed; a file that can
    // no longer be opened leaves bytes empty.
    Outcome convert(const QByteArray &content)
    {
        const QString path = home.writeFile("Documents/t.txt", content);
        testing::internal::CaptureStderr();
        textFileToUTF8(path.toUtf8().constData());
        Outcome out{{}, QString::fromStdString(testing::internal::GetCapturedStderr())};
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.bytes = f.readAll();
        return out;
    }
};

TEST_F(TextFileToUtf8Test, ConversionTable)
{
    const QByteArray gbWithZero = gbText() + QByteArray(1, '\0') + gbText();
    // logsStart and logsOk say whether the start and ok lines appear in standard error; the plain
    // conversions in the first rows log neither.
    const struct {
        const char *title;
        QByteArray input;
        QByteArray output;
        bool logsStart;
        bool logsOk;
    } cases[] = {
        {"GB 18030 without mark", gbText(), kMark + chinese().toUtf8(), false, false},
        {"UTF-16 little endian", utf16(chinese(), true), kMark + chinese().toUtf8(), false, false},
        {"UTF-16 big endian", utf16("hello", false), kMark + "hello", false, false},
        // Valid UTF-8 keeps its bytes: the reader reads it without the mark.
        {"ASCII stays", "plain words", "plain words", false, false},
        {"UTF-8 without mark stays", chinese().toUtf8(), chinese().toUtf8(), false, false},
        {"UTF-8 with mark stays", kMark + "done", kMark + "done", false, false},
        {"empty file stays", "", "", true, false},
        {"broken UTF-8 after the mark stays", kMark + "\xFF\xFE\xFD", kMark + "\xFF\xFE\xFD", true, true},
        {"broken UTF-16 stays", QByteArray("\xFF\xFE\x41", 3), QByteArray("\xFF\xFE\x41", 3), true, false},
        {"broken UTF-32 stays", QByteArray("\x00\x00\xFE\xFF\x00\x11\x00\x00", 8),
         QByteArray("\x00\x00\xFE\xFF\x00\x11\x00\x00", 8), true, true},
        {"FF FE 00 00 read as UTF-16", QByteArray("\xFF\xFE\x00\x00\x41\x00\x42\x00", 8),
         kMark + QByteArray("\x00" "AB", 3), true, true},
        // Everything after the zero byte is kept: the rewrite must not cut the file short.
        {"GB 18030 with a zero byte", gbWithZero,
         kMark + chinese().toUtf8() + QByteArray(1, '\0') + chinese().toUtf8(), true, true},
        {"bytes that are no text stay", QByteArray("\x00\x80\xFF", 3), QByteArray("\x00\x80\xFF", 3), true, false},
    };
    for (const auto &c : cases) {
        const Outcome out = convert(c.input);
        EXPECT_EQ(out.bytes, c.output) << c.title;
        EXPECT_EQ(out.log.contains("textFileToUTF8 start!"), c.logsStart) << c.title << ": " << out.log.toStdString();
        EXPECT_EQ(out.log.contains("textFileToUTF8 ok!"), c.logsOk) << c.title << ": " << out.log.toStdString();
        // Only rewritten files are checked here: detectingDecode must succeed on them and give
        // back exactly the bytes after the mark.
        if (out.bytes != c.input) {
            // What the conversion writes, the reader's detecting read takes back whole.
            QString text;
            EXPECT_TRUE(TextDecoding::detectingDecode(out.bytes, &text)) << c.title;
            EXPECT_EQ(text.toUtf8(), out.bytes.mid(kMark.size())) << c.title;
        }
    }
}

TEST_F(TextFileToUtf8Test, SecondConversionChangesNothing)
{
    const Outcome first = convert(gbText());
    ASSERT_EQ(first.bytes, kMark + chinese().toUtf8());
    const QString path = home.documents() + "/t.txt";
    const QDateTime written = QFileInfo(path).lastModified();
    testing::internal::CaptureStderr();
    textFileToUTF8(path.toUtf8().constData());
    // No log output, identical bytes and an unchanged modification time show that the converted
    // file was left untouched.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first.bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

TEST_F(TextFileToUtf8Test, MissingFileIsLeftAlone)
{
    const QString path = home.documents() + "/none.txt";
    testing::internal::CaptureStderr();
    textFileToUTF8(path.toUtf8().constData());
    const std::string log = testing::internal::GetCapturedStderr();
    // The call must neither create the file nor report success.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(log.find("textFileToUTF8 ok!"), std::string::npos);
}

TEST_F(TextFileToUtf8Test, NameInUtf8)
{
    const QString path = home.writeFile(QString::fromUtf8("Documents/笔记.txt"), gbText());
    // The path is passed as UTF-8 bytes, and the file with the non-ASCII name must still be found
    // and converted.
    textFileToUTF8(path.toUtf8().constData());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kMark + chinese().toUtf8());
}

TEST_F(TextFileToUtf8Test, MakeCacheConvertsOnlyTxtFiles)
{
    const QString txt = home.writeFile("Documents/a.TXT", gbText());
    const QString csv = home.writeFile("Documents/b.csv", gbText());
    for (const QString &p : {txt, csv}) {
        fileInfoCell item;
        item.initWithPath(p);
        // makeCache converts a.TXT, matching the extension in any case, but leaves b.csv alone
        // even though csv is also a text kind.
        item.makeCache();
    }
    QFile a(txt), b(csv);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), kMark + chinese().toUtf8());
    EXPECT_EQ(b.readAll(), gbText());
}

TEST_F(TextFileToUtf8Test, ATextOverTheReadLimitIsLeftUnread)
{
    // GB 18030 that runs on (sparse) past the limit: converting it would hold it whole, twice.
    const QString path = home.writeFile("Documents/big.txt", gbText());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Growing the file to four times kReadLimit pads it with zero bytes; its size, its
        // modification time and the text at its start must all stay as written.
        ASSERT_TRUE(f.resize(TextDecoding::kReadLimit * 4));
    }
    const QDateTime before = QFileInfo(path).lastModified();
    textFileToUTF8(path.toUtf8().constData());
    EXPECT_EQ(QFileInfo(path).size(), TextDecoding::kReadLimit * 4);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(gbText().size()), gbText());
}
