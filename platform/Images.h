#pragma once

#include <QByteArray>
#include <QImage>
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
// A bundle image resource by name; a null image when absent.
QImage resourceImage(const QString &name);

} // namespace Images
