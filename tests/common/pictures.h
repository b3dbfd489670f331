#pragma once

// Pictures the tests put into bundles, containers and pages: an image's bytes in a file format,
// and a picture of one colour.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

// The image encoded as format ("PNG", "BMP", "JPG").
inline std::string ImageBytes(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A picture of one colour, encoded as format.
inline std::string PictureBytes(const QColor& color, int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return ImageBytes(image, format);
}
