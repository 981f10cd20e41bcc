/*
 * Encodes text as a QR symbol with libqrencode and keeps only a dark-or-light flag per module. The
 * symbol can then be rendered as an image or as block-character text. Both renderers surround it
 * with a light quiet zone kQuietZone modules wide.
 */
#include "platform/QrCode.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace {

struct QrFree { void operator()(QRcode *p) const { QRcode_free(p); } };

// Every module of libqrencode's data carries flags; bit 0 alone says dark.
constexpr unsigned char kDarkBit = 0x01;

const QString kUpperHalf = QStringLiteral("\u2580");
const QString kLowerHalf = QStringLiteral("\u2584");
const QString kFullBlock = QStringLiteral("\u2588");
const QString kEmpty = QStringLiteral(" ");

} // namespace

QrCode QrCode::encode(const QString &text)
{
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits; level M is its medium error
    // correction.
    const std::unique_ptr<QRcode, QrFree> qr(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M));
    if (!qr || qr->width <= 0)
        return code;
    code.m_size = qr->width;
    // libqrencode gives width × width module bytes row by row, for example 441 for a symbol 21
    // wide.
    code.m_modules.resize(size_t(qr->width) * size_t(qr->width));
    for (size_t i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = (qr->data[i] & kDarkBit) ? 1 : 0;
    return code;
}

bool QrCode::isLight(int x, int y) const
{
    // These coordinates include the quiet zone, and anything outside the symbol counts as light.
    x -= kQuietZone;
    y -= kQuietZone;
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return true;
    return !isDark(x, y);
}

QImage QrCode::toImage(int scale) const
{
    if (isNull() || scale < 1)
        return {};
    // Example: a symbol 21 wide at scale 4 makes an image (21 + 2·kQuietZone)·4 pixels square,
    // each dark module a 4×4 square.
    const int side = (m_size + 2 * kQuietZone) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                painter.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale, Qt::black);
        }
    }
    return image;
}

QString QrCode::toText() const
{
    if (isNull())
        return {};
    const int side = m_size + 2 * kQuietZone;
    QString out;
    // Each text line holds two rows. Light modules are printed as ink, so an upper half block
    // means top light and bottom dark. A last odd row is paired with a dark row below it.
    for (int y = 0; y < side; y += 2) {
        for (int x = 0; x < side; ++x) {
            const bool top = isLight(x, y);
            const bool bottom = y + 1 < side ? isLight(x, y + 1) : false;
            out += top ? (bottom ? kFullBlock : kUpperHalf) : (bottom ? kLowerHalf : kEmpty);
        }
        out += '\n';
    }
    return out;
}
