#pragma once
// The file (PNG unless named) of a picture of one colour, for tests that hand
// pictures' bytes to a decoder.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace tolm::test {

inline QByteArray solidPicture(QSize size, QColor colour, const char* format = "PNG",
                               QImage::Format pixels = QImage::Format_RGB32) {
    QImage image(size, pixels);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray solidPng(QSize size, QColor colour) { return solidPicture(size, colour); }

} // namespace tolm::test
