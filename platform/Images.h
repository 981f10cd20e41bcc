#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Image services over QImage.
namespace Images {

// The system stores thumbnails as JPEG at quality 0.6.
constexpr int kJpegQuality = 60;

QByteArray jpegData(const QImage &image, int quality = kJpegQuality);
// Decodes image bytes; a null image when they do not decode.
QImage fromData(const QByteArray &data);
// Reads an image file, applying its EXIF orientation; a null image when it does not decode.
QImage readFile(const QString &path);
// The size of an image file as shown, its EXIF orientation applied, read from its header only;
// an invalid size when the file is no image.
QSize shownSize(const QString &path);
// Reads an image file at the shown size (EXIF orientation applied), decoded at once to that
// size where the format can (JPEG decodes at 1/2, 1/4, 1/8 of its size on the way), so a large
// picture never passes through memory at full size. An empty or larger size gives the full
// picture. A null image when the file does not decode.
QImage readFileScaled(const QString &path, const QSize &size);
// A bundle image resource by name; a null image when absent.
QImage resourceImage(const QString &name);

} // namespace Images
