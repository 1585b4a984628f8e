#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tolm::bench {

// A JPEG photo of the given size: a gradient under scattered squares, so the
// encoder and decoder meet detail as in a real photo.
inline QByteArray samplePhotoJpeg(QSize size, int squares, int side) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(30, 80, 160));
    fill.setColorAt(1, QColor(240, 170, 90));
    painter.fillRect(image.rect(), fill);
    for (int i = 0; i < squares; ++i)
        painter.fillRect(QRect((i * 97) % size.width(), (i * 61) % size.height(), side, side),
                         QColor((i * 37) % 255, 120, 90));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace tolm::bench
