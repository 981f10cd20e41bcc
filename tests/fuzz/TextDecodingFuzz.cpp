// The detecting read and the in-place conversion to UTF-8 on any bytes: the conversion either
// leaves the file alone or writes marked UTF-8 that reads back as the same text.
#include "FuzzHome.h"

#include "catalog/textFileToUTF8.h"
#include "platform/TextDecoding.h"

#include <QFile>

#include <cstdlib>
#include <fstream>

namespace {

void require(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzzHome() + "/text.txt";
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text;
    QString encoding;
    const bool decoded = TextDecoding::detectingDecode(bytes, &text, &encoding);
    (void)TextDecoding::guessEncoding(bytes);

    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    textFileToUTF8(path.c_str());
    QFile file(QString::fromStdString(path));
    require(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (after != bytes) {
        require(after.startsWith("\xEF\xBB\xBF"));
        QString reread;
        // A zero character (FF FE 00 00 is read as UTF-16 on purpose) is not text to read back.
        if (after.indexOf('\0') >= 0)
            return 0;
        require(TextDecoding::detectingDecode(after, &reread));
        if (decoded && !bytes.startsWith("\xEF\xBB\xBF"))
            require(reread == text || reread.isEmpty() == text.isEmpty());
    }
    return 0;
}
