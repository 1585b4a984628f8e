/*
 * Blurs, recolours and dims a copy of the screen for display behind a menu. There are two ways:
 * one blurs and colours the copy anew in each paint, with a strength that follows the progress;
 * the other prepares a small image at full strength once and only fades it in. Both keep the hole
 * untouched by clipping and finish with a veil whose alpha grows with the progress.
 */
#include "widgets/menu_backdrop.h"

#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// A box blur run three times approximates a Gaussian of the given sigma, on
// a copy reduced by the returned factor (the result is soft anyway).
QImage blurredSmall(const QImage& source, double sigma, double* reduced) {
    // Sigma 36 would give 9 and is held at 8, so a 1920 x 1080 copy shrinks to 240 x 135 and the
    // box radius becomes lround(4.5) = 5. Sigma 2 keeps the full size with radius 2.
    const double factor = std::clamp(sigma / 4, 1.0, 8.0);
    if (reduced) *reduced = factor;
    // The blur smooths the reduction, so a fast one will do.
    QImage small = source.scaled(std::max(1, static_cast<int>(source.width() / factor)),
                                 std::max(1, static_cast<int>(source.height() / factor)), Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int radius = std::max(1, static_cast<int>(std::lround(sigma / factor)));
    const int w = small.width(), h = small.height();
    QImage out(small.size(), small.format());
    for (int pass = 0; pass < 3; ++pass) {
        // Direction 0 averages along rows, direction 1 along columns, which costs far less than a
        // square window. Each swap makes the result the next input, so the final image ends up in
        // small.
        for (int dir = 0; dir < 2; ++dir) {
            for (int y = 0; y < h; ++y) {
                auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    int r = 0, g = 0, b = 0, a = 0, n = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        // Beyond the border the edge pixel repeats, so each average has 2 * radius
                        // + 1 samples and the edges do not darken.
                        const int sx = dir == 0 ? std::clamp(x + k, 0, w - 1) : x;
                        const int sy = dir == 1 ? std::clamp(y + k, 0, h - 1) : y;
                        const QRgb px = reinterpret_cast<const QRgb*>(small.constScanLine(sy))[sx];
                        r += qRed(px), g += qGreen(px), b += qBlue(px), a += qAlpha(px), ++n;
                    }
                    to[x] = qRgba(r / n, g / n, b / n, a / n);
                }
            }
            std::swap(small, out);
        }
    }
    return small;
}

QImage blurred(const QImage& source, double sigma) {
    // With sigma 36 * t this returns the sharp source until t is about 0.014.
    if (sigma < 0.5 || source.isNull()) return source;
    return blurredSmall(source, sigma, nullptr).scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The three weights sum to 1, so each colour row's factors do too and greys stay grey, moved only
// by the offset. With gain 0.25, darkening 0.07 and t 1, s is 1.25 and the offset -17.85: grey 200
// becomes 182. At t 0 the matrix is the identity.
std::array<double, 20> menuBackdropMatrix(double gain, double darkening, double t) {
    const double s = 1 + gain * t;
    const double d = 0.3086 * (1 - s), f = 0.6094 * (1 - s), h = 0.082 * (1 - s);
    const double o = -255 * darkening * t;
    return {d + s, f, h, 0, o,  //
            d, f + s, h, 0, o,  //
            d, f, h + s, 0, o,  //
            0, 0, 0, 1, 0};
}

std::array<double, 20> menuBackdropMatrix(const Theme& theme, double t) {
    return theme.isDark() ? menuBackdropMatrix(0.04, 0.04, t) : menuBackdropMatrix(0.25, 0.07, t);
}

QImage applyColorMatrix(const QImage& image, const std::array<double, 20>& m) {
    // Without premultiplied alpha the matrix works on the real colour values, also where pixels
    // are translucent.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const double r = qRed(px), g = qGreen(px), b = qBlue(px), a = qAlpha(px);
            auto ch = [&](int row) {
                const double v = m[row * 5] * r + m[row * 5 + 1] * g + m[row * 5 + 2] * b + m[row * 5 + 3] * a +
                                 m[row * 5 + 4];
                // Offsets can push a channel out of range: grey 10 with -17.85 gives -8 and is
                // held at 0.
                return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            };
            line[x] = qRgba(ch(0), ch(1), ch(2), ch(3));
        }
    }
    return out;
}

void paintMenuBackdrop(QPainter& p, const QRectF& area, const QImage& screen, double progress,
                       const std::optional<QPainterPath>& hole, const Theme& theme, bool blur) {
    // A NaN would pass through std::clamp unchanged, so any non-finite progress counts as 0.
    const double t = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    p.save();
    QPainterPath clip;
    clip.addRect(area);
    if (hole) clip = clip.subtracted(*hole);
    p.setClipPath(clip);
    if (t > 0 && blur && !screen.isNull()) {
        p.drawImage(area, applyColorMatrix(blurred(screen, 36 * t), menuBackdropMatrix(theme, t)));
    }
    QColor veil = theme.colors.sheetBarrier;
    veil.setAlphaF(static_cast<float>(veil.alphaF() * t));
    p.fillRect(area, veil);
    p.restore();
}

QImage menuBackdropImage(const QImage& screen, const Theme& theme) {
    if (screen.isNull()) return {};
    // Kept small: painting stretches it smoothly over the area.
    return applyColorMatrix(blurredSmall(screen, 36, nullptr), menuBackdropMatrix(theme, 1))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void paintMenuBackdropImage(QPainter& p, const QRectF& area, const QImage& prepared, double progress,
                            const std::optional<QPainterPath>& hole, const Theme& theme) {
    const double t = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    p.save();
    QPainterPath clip;
    clip.addRect(area);
    if (hole) clip = clip.subtracted(*hole);
    p.setClipPath(clip);
    if (t > 0 && !prepared.isNull()) {
        const qreal was = p.opacity();
        // Scales the opacity the painter already had. It is put back before the veil, whose alpha
        // carries t itself; otherwise the veil at t 0.5 would have a quarter of its strength
        // instead of half.
        p.setOpacity(was * t);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(area, prepared);
        p.setOpacity(was);
    }
    QColor veil = theme.colors.sheetBarrier;
    veil.setAlphaF(static_cast<float>(veil.alphaF() * t));
    p.fillRect(area, veil);
    p.restore();
}

} // namespace tolm
