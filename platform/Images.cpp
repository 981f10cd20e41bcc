/*
 * Wraps Qt's image reading and writing. It covers JPEG encoding with transparency flattened onto
 * white, decoding from bytes or files with the EXIF orientation applied, and reading a file's
 * shown size from its header.
 */
#include "platform/Images.h"

#include "platform/Paths.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace Images {

QByteArray jpegData(const QImage &image, int quality)
{
    QByteArray out;
    if (image.isNull())
        return out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImage rgb = image;
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: transparent parts of icons would turn black.
        rgb = QImage(image.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    // When encoding fails, the partly written bytes are dropped, so a null image and a failure
    // both give an empty array.
    if (!rgb.save(&buf, "JPEG", quality))
        out.clear();
    return out;
}

QImage fromData(const QByteArray &data)
{
    QImage img;
    if (!data.isEmpty())
        img.loadFromData(data);
    return img;
}

QImage readFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

namespace {
bool turnsSideways(QImageIOHandler::Transformations t)
{
    // Only the 90-degree bit matters, since 180-degree turns and flips keep width and height.
    return t & QImageIOHandler::TransformationRotate90;
}
} // namespace

QSize shownSize(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return QSize();
    return turnsSideways(reader.transformation()) ? stored.transposed() : stored;
}

QImage readFileScaled(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !size.isEmpty()) {
        // The reader scales before it turns the picture upright: the size asked for is the
        // stored one.
        const QSize wanted = turnsSideways(reader.transformation()) ? size.transposed() : size;
        // The size is only ever shrunk. For example, a stored 4000x3000 picture with a 90-degree
        // turn and a requested size of 300x400 asks for 400x300, which is 300x400 once turned.
        // expandedTo keeps a very thin picture at least one pixel on each side.
        if (wanted.width() < stored.width() || wanted.height() < stored.height())
            reader.setScaledSize(stored.scaled(wanted, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

QImage resourceImage(const QString &name)
{
    const QString p = Paths::resource(name);
    return p.isEmpty() ? QImage() : QImage(p);
}

} // namespace Images
