#pragma once
// Draws a photo edit over its decoded picture and turns it into the saved
// JPEG. The editor's live views, the avatar crop and the saved file all draw
// through paintPhotoEdit, so what the user sees is what is saved.

#include "data/photo/photo_edit.h"

#include <QByteArray>
#include <QImage>
#include <QPainterPath>

namespace tolm {

// Draws edit over image in the crop's output frame (origin at the crop's top
// left, one unit per source pixel) under the painter's current transform.
// clip limits drawing to the crop; live is drawn after the edit's strokes.
// Strokes go to a layer of their own, so the eraser never removes the photo.
// The painter's state is restored afterwards.
void paintPhotoEdit(QPainter& painter, const QImage& image, const PhotoEdit& edit, bool clip = true,
                    const PaintStroke* live = nullptr);

// One text in the source frame (the crop's matrix already applied).
void paintText(QPainter& painter, const PaintText& text);
// The text's box (its frame when framed, its hit area always).
QSizeF paintTextSize(const PaintText& text);
// Whether a source-frame point lies in the text's turned box.
bool paintTextHit(const PaintText& text, QPointF point);
// Black on light colours, white on dark ones (WCAG relative luminance > 0.6).
QColor contrastOn(const QColor& color);
QPen strokePen(const PaintStroke& stroke);
QPainterPath strokePath(const std::vector<QPointF>& points);

struct EditedSize {
    int width = 1;
    int height = 1;
    double scale = 1;
    bool operator==(const EditedSize&) const = default;
};
// The saved picture's pixels and the scale from output units to them; only
// ever scaled down.
EditedSize editedSize(const PhotoCrop& crop, int maxSide);

// The edit rasterised at its saved size. Safe on any thread.
QImage renderPhotoEdit(const QImage& image, const PhotoEdit& edit, int maxSide);

inline constexpr int kPhotoJpegQuality = 87;
// The JPEG body of an image: transparent pixels come out white. Throws
// std::runtime_error("no pixels") for an empty image or when encoding fails.
QByteArray encodeJpeg(const QImage& image);

} // namespace tolm
