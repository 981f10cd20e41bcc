/*
 * Turns bytes into a QString: decode checks UTF-8 directly and converts anything else through
 * iconv into a growing UTF-8 buffer. detectingDecode picks the encoding by trying byte-order
 * marks, then rejecting bytes with a zero byte, then plain UTF-8, then uchardet's guess, and hands
 * the name to decode. detectingRead applies kReadLimit to a file before doing the same.
 */
#include "platform/TextDecoding.h"

#include "platform/Utf8.h"

#include <QFile>
#include <QFileInfo>

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <memory>

namespace {

const char kUtf8[] = "UTF-8";
constexpr qsizetype kFirstOutputFactor = 2;
constexpr qsizetype kOutputSlack = 16;

struct IconvHandle {
    iconv_t cd;
    // iconv_open reports failure as iconv_t(-1), which valid() tests so the destructor closes only
    // a real descriptor.
    explicit IconvHandle(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (valid())
            iconv_close(cd);
    }
    bool valid() const { return cd != iconv_t(-1); }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;
};

struct UchardetFree {
    void operator()(uchardet_t p) const { uchardet_delete(p); }
};

} // namespace

bool TextDecoding::decode(QByteArrayView bytes, const char *encoding, QString *text)
{
    // UTF-8 needs a check, not a conversion: no second buffer beside the text.
    if (qstricmp(encoding, kUtf8) == 0) {
        if (!isValidUtf8(bytes.data(), size_t(bytes.size())))
            return false;
        *text = QString::fromUtf8(bytes);
        return true;
    }
    IconvHandle h(kUtf8, encoding);
    if (!h.valid())
        return false;
    // Room for most texts at once (two bytes of GB 18030 become three of UTF-8); more is
    // added only when a text needs it.
    QByteArray out;
    out.resize(bytes.size() * kFirstOutputFactor + kOutputSlack);
    // iconv takes a non-const input pointer but only advances it.
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(h.cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                // Resizing may move the buffer, so dst is rebuilt from the offset already written:
                // a 100-byte input starts with 216 bytes and grows to 432.
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = size_t(out.size() - used);
                continue;
            }
            return false; // EILSEQ or EINVAL: not valid in this encoding
        }
    }
    out.truncate(dst - out.data());
    out.squeeze();
    *text = QString::fromUtf8(out);
    return true;
}

QString TextDecoding::guessEncoding(QByteArrayView bytes)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetFree> ud(uchardet_new());
    if (!ud || uchardet_handle_data(ud.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(ud.get());
    return QString::fromLatin1(uchardet_get_charset(ud.get()));
}

bool TextDecoding::detectingDecode(QByteArrayView bytes, QString *text, QString *encoding)
{
    auto done = [&](const char *name, QByteArrayView body) {
        // decode leaves *text untouched on failure, and *encoding is set only when decoding
        // succeeded.
        if (!decode(body, name, text))
            return false;
        if (encoding)
            *encoding = QString::fromLatin1(name);
        return true;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return done(kUtf8, bytes.sliced(3));
    // An explicit length is needed, as a literal holding zero bytes would end at the first one.
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return done("UTF-32BE", bytes.sliced(4));
    // The four-byte UTF-32LE mark starts with the two-byte UTF-16LE mark, so it must be tested
    // first.
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return done("UTF-32LE", bytes.sliced(4));
    if (bytes.startsWith("\xFE\xFF"))
        return done("UTF-16BE", bytes.sliced(2));
    if (bytes.startsWith("\xFF\xFE"))
        return done("UTF-16LE", bytes.sliced(2));
    if (bytes.contains('\0'))
        return false;
    if (isValidUtf8(bytes.data(), size_t(bytes.size())))
        return done(kUtf8, bytes);
    const QString guess = guessEncoding(bytes);
    // Bytes that are pure ASCII already passed as UTF-8 above, so an ASCII answer here is treated
    // as no answer.
    if (guess.isEmpty() || guess.compare("ASCII", Qt::CaseInsensitive) == 0)
        return false;
    const QByteArray name = guess.toLatin1();
    return done(name.constData(), bytes);
}

bool TextDecoding::tooLargeToRead(const QString &path)
{
    return QFileInfo(path).size() > kReadLimit;
}

bool TextDecoding::detectingRead(const QString &path, QString *text, QString *encoding)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kReadLimit)
        return false;
    // Reading one byte past the limit shows whether the file grew after its size was checked.
    const QByteArray bytes = f.read(kReadLimit + 1);
    if (bytes.size() > kReadLimit)
        return false; // it grew while being read
    return detectingDecode(bytes, text, encoding);
}
