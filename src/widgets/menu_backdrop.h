#pragma once
// The dimmed, blurred and slightly more saturated copy of the screen behind
// a context menu, with a hole for the thing the menu belongs to.

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;

namespace tolm {

struct Theme;

// The 4 x 5 colour matrix (rows red, green, blue, alpha; the fifth column is
// the offset in 0..255) of the backdrop at progress t.
std::array<double, 20> menuBackdropMatrix(double gain, double darkening, double t);
// The matrix of a theme: dark themes change less.
std::array<double, 20> menuBackdropMatrix(const Theme& theme, double t);
// Applies the matrix to an image (a copy).
QImage applyColorMatrix(const QImage& image, const std::array<double, 20>& matrix);

// Paints the backdrop over area: the screen copy (blurred and coloured when
// blur is on and progress is above 0), then the veil, all outside hole.
void paintMenuBackdrop(QPainter& painter, const QRectF& area, const QImage& screen, double progress,
                       const std::optional<QPainterPath>& hole, const Theme& theme, bool blur);

// The screen copy as the backdrop shows it at full strength: blurred with
// sigma 36 and coloured by the matrix at progress 1, kept at a reduced size
// (painting stretches it). Made once per opening, so that the frames of the
// entrance only blend it in.
QImage menuBackdropImage(const QImage& screen, const Theme& theme);
// Paints the backdrop over area from such a copy: the copy at opacity
// progress (a blend from the sharp screen to the full blur), then the veil,
// all outside hole. A null copy leaves only the veil.
void paintMenuBackdropImage(QPainter& painter, const QRectF& area, const QImage& prepared, double progress,
                            const std::optional<QPainterPath>& hole, const Theme& theme);

} // namespace tolm
