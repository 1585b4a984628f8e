/*
 * Turns stored photo bytes into an image of limited size and a wallpaper value into something that
 * can be painted. Decoding reads the picture's size first, so a large photo is scaled while it is
 * read, and the blur then runs on the smaller result. The blur slides a box along rows and
 * columns, alternating between two images. None as a result tells the caller to paint its own
 * default.
 */
#include "features/wallpaper/wallpaper_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tolm {

std::optional<QImage> decodeWallpaper(const QByteArray& bytes, bool blurred) {
    if (bytes.isEmpty()) return std::nullopt;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photo when it is read. The size below is the one
    // before that turn, but the cap is on the longer side and so holds for a rotated photo as
    // well.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return std::nullopt;
    const int cap = blurred ? kBlurredWallpaperSide : kSharpWallpaperSide;
    // Smaller photos are never enlarged. A 4000x3000 photo becomes 1600x1200 sharp or 450x338
    // blurred; max(1, ...) keeps a very thin strip, such as 5000x1, from rounding to a height of
    // 0.
    if (std::max(full.width(), full.height()) > cap) {
        QSize target = full.width() >= full.height()
                           ? QSize(cap, std::max(1, static_cast<int>(std::lround(double(full.height()) * cap / full.width()))))
                           : QSize(std::max(1, static_cast<int>(std::lround(double(full.width()) * cap / full.height()))), cap);
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (!blurred) return image;
    return blurredImage(image, 6);
}

namespace {

// One box-blur pass along rows (horizontal) or columns, edges clamped.
void boxPass(const QImage& src, QImage& dst, int radius, bool horizontal) {
    const int w = src.width(), h = src.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        // Indexes beyond either end read the border pixel. Pixels are read as 32-bit values, so
        // both images must have such a format.
        auto at = [&](int i) -> QRgb {
            i = std::clamp(i, 0, len - 1);
            return horizontal ? reinterpret_cast<const QRgb*>(src.constScanLine(line))[i]
                              : reinterpret_cast<const QRgb*>(src.constScanLine(i))[line];
        };
        long a = 0, r = 0, g = 0, b = 0;
        // Fills the window centred on pixel 0: with radius 6 it adds pixel 0 seven times and
        // pixels 1 to 6 once each.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = at(i);
            a += qAlpha(c), r += qRed(c), g += qGreen(c), b += qBlue(c);
        }
        for (int i = 0; i < len; ++i) {
            const QRgb out = qRgba(static_cast<int>(r / window), static_cast<int>(g / window),
                                   static_cast<int>(b / window), static_cast<int>(a / window));
            if (horizontal)
                reinterpret_cast<QRgb*>(dst.scanLine(line))[i] = out;
            else
                reinterpret_cast<QRgb*>(dst.scanLine(i))[line] = out;
            // Moves the window one pixel on, so the cost per pixel does not grow with the radius.
            // At i = 0 and radius 6, pixel 7 enters and the clamped pixel -6 leaves.
            const QRgb in = at(i + radius + 1), gone = at(i - radius);
            a += qAlpha(in) - qAlpha(gone);
            r += qRed(in) - qRed(gone);
            g += qGreen(in) - qGreen(gone);
            b += qBlue(in) - qBlue(gone);
        }
    }
}

} // namespace

// For sigma 6 the radius is sqrt(145) / 2, rounded to 6, which makes a window of 13 pixels.
QImage blurredImage(const QImage& image, double sigma) {
    if (image.isNull() || sigma <= 0) return image;
    // Premultiplied colours keep transparent pixels from tinting their neighbours in the average.
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), a.format());
    // Three box passes in each direction approximate a Gaussian of sigma.
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        // Each round goes from a to b and back, so the result ends in a.
        boxPass(a, b, radius, true);
        boxPass(b, a, radius, false);
    }
    return a;
}

std::optional<WallpaperLook> wallpaperLook(const Wallpaper& wallpaper, std::shared_ptr<const QImage> photo) {
    if (wallpaper.photo) {
        if (!photo || photo->isNull()) return std::nullopt;
        return WallpaperLook{std::nullopt, std::nullopt, std::nullopt, std::move(photo)};
    }
    if (wallpaper.isVantor()) return std::nullopt;
    WallpaperLook look;
    look.colors = wallpaper.colors;
    if (wallpaper.pattern) {
        const std::uint32_t c = wallpaperPatternColor(wallpaper.colors);
        // Halves the pattern colour's opacity and leaves its RGB bits alone: an alpha of 64
        // becomes 32.
        const double alpha = double(c >> 24) / 255.0 * 0.5;
        look.patternColor = (c & 0x00FFFFFFu) | (static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24);
    }
    return look;
}

} // namespace tolm
