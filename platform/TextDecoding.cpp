#include "platform/TextDecoding.h"

#include "platform/Utf8.h"

#include <QFile>

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <memory>

namespace {

struct IconvHandle {
    iconv_t cd;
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

bool TextDecoding::decode(const QByteArray &bytes, const char *encoding, QString *text)
{
    IconvHandle h("UTF-8", encoding);
    if (!h.valid())
        return false;
    QByteArray out;
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(h.cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) {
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
    *text = QString::fromUtf8(out);
    return true;
}

QString TextDecoding::guessEncoding(const QByteArray &bytes)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetFree> ud(uchardet_new());
    if (!ud || uchardet_handle_data(ud.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(ud.get());
    return QString::fromLatin1(uchardet_get_charset(ud.get()));
}

bool TextDecoding::detectingDecode(const QByteArray &bytes, QString *text, QString *encoding)
{
    auto done = [&](const char *name, const QByteArray &body) {
        if (!decode(body, name, text))
            return false;
        if (encoding)
            *encoding = QString::fromLatin1(name);
        return true;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return done("UTF-8", bytes.mid(3));
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return done("UTF-32BE", bytes.mid(4));
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return done("UTF-32LE", bytes.mid(4));
    if (bytes.startsWith("\xFE\xFF"))
        return done("UTF-16BE", bytes.mid(2));
    if (bytes.startsWith("\xFF\xFE"))
        return done("UTF-16LE", bytes.mid(2));
    if (bytes.contains('\0'))
        return false;
    if (isValidUtf8(bytes.constData(), size_t(bytes.size())))
        return done("UTF-8", bytes);
    const QString guess = guessEncoding(bytes);
    if (guess.isEmpty() || guess.compare("ASCII", Qt::CaseInsensitive) == 0)
        return false;
    const QByteArray name = guess.toLatin1();
    return done(name.constData(), bytes);
}

bool TextDecoding::detectingRead(const QString &path, QString *text, QString *encoding)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return detectingDecode(f.readAll(), text, encoding);
}
