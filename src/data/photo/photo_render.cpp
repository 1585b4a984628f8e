/*
 * Draws a photo with its strokes and texts through the crop's matrix and turns a finished image
 * into JPEG bytes. renderPhotoEdit takes its pixel size from editedSize, scales a painter to match
 * and hands it to paintPhotoEdit, which draws the picture, then the stroke layer, then the texts.
 * Text measuring is shared: photoTextLines feeds both the box that paintTextHit tests and the
 * glyph paths that paintText fills, so a change to the layout moves drawing and hit area together.
 */
#include "data/photo/photo_render.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tolm {

namespace {

// Texts are laid out at this pixel size and scaled to their own, so any
// font size (also below one pixel of a scaled view) keeps its exact shape.
constexpr double kPhotoTextBase = 100;

QFont photoTextFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(int(kPhotoTextBase));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

struct PhotoTextLines {
    QStringList lines;
    std::vector<double> widths;
    QSizeF size;  // at kPhotoTextBase
};

// Empty text and empty lines are measured as one space, so a box never collapses to no width.
// Height counts 1.2 em per line: two lines give 2 * 100 * 1.2 = 240.
PhotoTextLines photoTextLines(const PaintText& text) {
    PhotoTextLines laid;
    const QString words = text.text.isEmpty() ? QStringLiteral(" ") : text.text;
    laid.lines = words.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(photoTextFont());
    double width = 0;
    for (const QString& line : laid.lines) {
        const double w = metrics.horizontalAdvance(line.isEmpty() ? QStringLiteral(" ") : line);
        laid.widths.push_back(w);
        width = std::max(width, w);
    }
    laid.size = {width, double(laid.lines.size()) * kPhotoTextBase * 1.2};
    return laid;
}

// Undoes the sRGB gamma of one channel (0..1), since luminance weights hold for linear light.
double photoLinear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

QColor contrastOn(const QColor& color) {
    const double l = 0.2126 * photoLinear(color.redF()) + 0.7152 * photoLinear(color.greenF()) +
                     0.0722 * photoLinear(color.blueF());
    // Full yellow gives 0.2126 + 0.7152 = 0.9278 and so black; full red gives 0.2126 and so white.
    return l > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

// At font size 50 one line is 120 * 0.5 = 60 high, plus a pad of 15 makes 75; the width gets that
// pad on both sides.
QSizeF paintTextSize(const PaintText& text) {
    const double k = text.fontSize / kPhotoTextBase;
    const QSizeF laid = photoTextLines(text).size * k;
    const double pad = 0.3 * text.fontSize;
    return {laid.width() + 2 * pad, laid.height() + pad};
}

bool paintTextHit(const PaintText& text, QPointF point) {
    const QPointF p = point - text.center;
    // Turning the point back by the text's angle lets an upright box be tested. Mirroring needs no
    // step here, as the box is symmetric about its centre.
    const double c = std::cos(-text.angle), s = std::sin(-text.angle);
    const double x = p.x() * c - p.y() * s, y = p.x() * s + p.y() * c;
    const QSizeF box = paintTextSize(text);
    return std::abs(x) <= box.width() / 2 && std::abs(y) <= box.height() / 2;
}

void paintText(QPainter& painter, const PaintText& text) {
    if (text.text.isEmpty()) return;
    painter.save();
    painter.translate(text.center);
    painter.rotate(text.angle * 180 / std::numbers::pi);
    // Set after the rotation, the mirror acts on the glyphs first; the other way round the text
    // would lean to the opposite side.
    if (text.mirrored) painter.scale(-1, 1);
    const QSizeF box = paintTextSize(text);
    if (text.style == PaintTextStyle::framed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(text.color);
        const double r = 0.3 * text.fontSize;
        painter.drawRoundedRect(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), r, r);
    }
    const double k = text.fontSize / kPhotoTextBase;
    // The frame above is drawn in source pixels; from here on units are those of the layout at
    // kPhotoTextBase.
    painter.scale(k, k);
    const PhotoTextLines laid = photoTextLines(text);
    const QFont font = photoTextFont();
    const QFontMetricsF metrics(font);
    QPainterPath path;
    const double lineHeight = kPhotoTextBase * 1.2;
    const double top = -laid.size.height() / 2;
    for (int i = 0; i < laid.lines.size(); ++i) {
        // Centres ascent plus descent within the line height, then steps down to the baseline,
        // which is where addText places glyphs.
        const double baseline = top + i * lineHeight + (lineHeight - metrics.height()) / 2 + metrics.ascent();
        path.addText(-laid.widths[std::size_t(i)] / 2, baseline, font, laid.lines[i]);
    }
    if (text.style == PaintTextStyle::outlined) {
        // The outline straddles the glyph edge and the fill below covers its inner half, so 7 of
        // the 14 units stay visible: 3.5 source pixels at font size 50.
        QPen outline(contrastOn(text.color), 0.14 * kPhotoTextBase, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, outline);
    }
    painter.fillPath(path, text.style == PaintTextStyle::framed ? contrastOn(text.color) : text.color);
    painter.restore();
}

QPen strokePen(const PaintStroke& stroke) {
    QPen pen;
    pen.setJoinStyle(Qt::RoundJoin);
    switch (stroke.tool) {
    case PaintTool::pen:
        pen.setColor(stroke.color);
        pen.setWidthF(stroke.width);
        pen.setCapStyle(Qt::RoundCap);
        break;
    case PaintTool::marker: {
        QColor c = stroke.color;
        // Replaces the colour's own alpha. Each stroke is painted as one shape, so it does not
        // darken where it crosses itself, but two marker strokes do add up.
        c.setAlphaF(0.5);
        pen.setColor(c);
        pen.setWidthF(1.5 * stroke.width);
        pen.setCapStyle(Qt::SquareCap);
        break;
    }
    case PaintTool::eraser:
        // The colour does not show: paintPhotoEdit draws erasers in Clear mode, where only the
        // covered shape counts.
        pen.setColor(Qt::black);
        pen.setWidthF(2 * stroke.width);
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    return pen;
}

QPainterPath strokePath(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    if (points.size() == 1) {
        // A single tap has no length; this tiny step gives the pen a segment to put its caps on,
        // which shows as a dot.
        path.lineTo(points.front() + QPointF(0.01, 0));
        return path;
    }
    // Inner points serve as control points and the curve passes through the midpoints between
    // them, which keeps joins smooth. For (0,0), (10,0), (10,10) it bends to (10,5), then runs
    // straight to the last point. Two points skip the loop and give a line.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
    }
    path.lineTo(points.back());
    return path;
}

void paintPhotoEdit(QPainter& painter, const QImage& image, const PhotoEdit& edit, bool clip, const PaintStroke* live) {
    painter.save();
    // Must come before the crop matrix is set, because the rectangle is in output units.
    // Intersecting keeps a clip the caller already has.
    if (clip) painter.setClipRect(QRectF(QPointF(0, 0), edit.crop.size()), Qt::IntersectClip);
    // Qt applies the left matrix first: source to output frame, then whatever transform the caller
    // had.
    painter.setTransform(edit.crop.matrix() * painter.transform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPointF(0, 0), image);
    if (!edit.strokes.empty() || live) {
        // The layer: device pixels of the painter's target, transparent.
        QPaintDevice* device = painter.device();
        // The layer matches the target's real pixels, so strokes stay sharp on scaled screens: a
        // 400 wide target at ratio 2 gets 800 pixels.
        const qreal dpr = device ? device->devicePixelRatioF() : 1;
        const QSize pixels = device ? QSize(int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)))
                                    : QSize();
        if (!pixels.isEmpty()) {
            QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            {
                QPainter strokes(&layer);
                strokes.setRenderHint(QPainter::Antialiasing);
                strokes.setTransform(painter.transform());
                const auto draw = [&strokes](const PaintStroke& stroke) {
                    // Strokes are drawn in order, so an eraser clears what lies before it and
                    // later strokes can cover the same place again.
                    strokes.setCompositionMode(stroke.tool == PaintTool::eraser ? QPainter::CompositionMode_Clear
                                                                                 : QPainter::CompositionMode_SourceOver);
                    strokes.strokePath(strokePath(stroke.points), strokePen(stroke));
                };
                for (const PaintStroke& stroke : edit.strokes) draw(stroke);
                if (live) draw(*live);
            }
            painter.save();
            // The strokes already went through the full transform on the layer; drawing it under
            // that transform would apply it twice.
            painter.resetTransform();
            painter.drawImage(QPointF(0, 0), layer);
            painter.restore();
        }
    }
    // Texts come after the layer, so they lie above the strokes and the eraser cannot touch them.
    for (const PaintText& text : edit.texts) paintText(painter, text);
    painter.restore();
}

EditedSize editedSize(const PhotoCrop& crop, int maxSide) {
    const QSizeF size = crop.size();
    const double longest = std::max(size.width(), size.height());
    EditedSize out;
    // A 4000 x 3000 crop with maxSide 2048 gets scale 0.512 and becomes 2048 x 1536. The floor of
    // 1 below keeps a very thin crop from rounding to no pixels.
    out.scale = longest > maxSide ? maxSide / longest : 1;
    out.width = std::max(1, int(std::lround(size.width() * out.scale)));
    out.height = std::max(1, int(std::lround(size.height() * out.scale)));
    return out;
}

QImage renderPhotoEdit(const QImage& image, const PhotoEdit& edit, int maxSide) {
    const EditedSize size = editedSize(edit.crop, maxSide);
    QImage out(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) throw std::runtime_error("no pixels");
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.scale(size.scale, size.scale);
    paintPhotoEdit(painter, image, edit);
    return out;
}

QByteArray encodeJpeg(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) throw std::runtime_error("no pixels");
    // JPEG holds no alpha: what is transparent shows white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill has to precede the drawing.
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kPhotoJpegQuality);
    if (!writer.write(flat)) throw std::runtime_error("could not encode the photo: " + writer.errorString().toStdString());
    return bytes;
}

} // namespace tolm
