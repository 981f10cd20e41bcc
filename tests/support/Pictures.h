#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// The bytes of a picture of one colour, encoded as format ("PNG", "JPG"): a fixture a test
// stores or serves as a file.
inline QByteArray encodedPicture(int width, int height, const QColor &color, const char *format)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}
