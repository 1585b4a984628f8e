/*
 * Draws the unread counter as PNG images, either alone on a transparent square or over the app's
 * logo. Both public painters shorten the count to a text, choose measures for its length and hand
 * them to paintCounter(), which anchors the box in the bottom-right corner. The standalone layer
 * takes its measures from a table for four sizes, while the logo version computes them from the
 * icon size.
 */
#include "features/window/tray_icon.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tolm {

// Any other size is drawn at 32, so a request for 18 gives a 32-pixel layer.
int counterLayerSize(int size) { return size == 16 || size == 20 || size == 24 ? size : 32; }

// From 1000 on only the last two digits remain, padded with a zero: 1234 becomes "..34" and 1005
// becomes "..05".
QString badgeCountText(int count) {
    if (count < 1000) return QString::number(count);
    return QStringLiteral("..") + QStringLiteral("%1").arg(count % 100, 2, 10, QLatin1Char('0'));
}

// Three characters at most: 99 stays, 107 becomes "..7".
QString smallCounterText(int count) {
    if (count < 100) return QString::number(count);
    return QStringLiteral("..") + QString::number(count % 10);
}

CounterLook counterLayerLook(int layerSize, int textLength) {
    // Rows follow the layer size and columns the text length, with three or more characters
    // sharing the last column. Size 20 with "57" picks {13, 2, 9}.
    const int column = textLength <= 1 ? 0 : textLength == 2 ? 1 : 2;
    static const CounterLook table[4][3] = {
        {{11, 5, 8}, {11, 2, 7}, {8, 1, 3}},
        {{14, 6, 10}, {13, 2, 9}, {10, 1, 5}},
        {{17, 7, 12}, {16, 3, 11}, {12, 1, 6}},
        {{22, 9, 16}, {20, 4, 14}, {16, 2, 8}},
    };
    const int row = layerSize == 16 ? 0 : layerSize == 20 ? 1 : layerSize == 24 ? 2 : 3;
    return table[row][column];
}

namespace {

QColor counterColour(const WindowBadge& badge) {
    return badge.muted ? QColor::fromRgba(0xFF888888) : QColor::fromRgba(0xFFF23C34);
}

// The counter sits in the corner's bottom-right: a rounded box and white text.
void paintCounter(QPainter& p, const QString& text, const CounterLook& look, const QColor& colour, QPointF corner) {
    QFont font(QStringLiteral("Open Sans"));
    // QFont needs a pixel size above 0, and size / 2 is 0 for an icon of one pixel.
    font.setPixelSize(std::max(1, look.fontSize));
    const QFontMetricsF metrics(font);
    const double w = std::ceil(metrics.horizontalAdvance(text));
    const double h = std::round(metrics.height());
    // The box grows leftwards from the corner: text 10 wide with padding 3 in a 16-pixel image
    // gives a box from x = 0 to 16, with the text starting at 3.
    const QRectF box(QPointF(corner.x() - w - 2 * look.padding, corner.y() - h), corner);
    QPainterPath path;
    path.addRoundedRect(box, look.radius, look.radius);
    p.fillPath(path, colour);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(corner.x() - w - look.padding, corner.y() - h, w, h),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QImage canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

QByteArray png(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

QByteArray counterLayerPng(const WindowBadge& badge, int iconSize) {
    const int size = counterLayerSize(iconSize);
    const QString text = badgeCountText(badge.count);
    QImage image = canvas(size);
    {
        // The inner scope ends the painter before png() reads the image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintCounter(p, text, counterLayerLook(size, static_cast<int>(text.size())), counterColour(badge),
                     QPointF(size, size));
    }
    return png(image);
}

QByteArray iconWithSmallCounterPng(const QImage& logo, const WindowBadge& badge, int size) {
    // A size of 0 would make a null image that cannot be painted on.
    QImage image = canvas(std::max(1, size));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, size, size), logo);
        if (badge.count > 0) {
            const QString text = smallCounterText(badge.count);
            const bool longer = text.size() > 1;
            // Integer division throughout: at size 16, "7" gives {8, 2, 4} and "42" gives {8, 1,
            // 3}.
            const CounterLook look{size / 2, longer ? size / 16 : size / 8, longer ? size / 5 : size / 4};
            paintCounter(p, text, look, counterColour(badge), QPointF(size, size));
        }
    }
    return png(image);
}

} // namespace tolm
