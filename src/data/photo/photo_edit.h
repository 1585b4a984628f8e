#pragma once
// The photo editor's value model: the crop geometry with every operation the
// editor and the avatar crop apply to it, the drawn strokes and placed texts,
// and what an editing session answers. Values only: every operation returns a
// new value. No pixels live here. Coordinates are pixels of the decoded
// source picture (origin top left, y downwards); strokes and texts stay in
// that frame so that they follow the content whatever the crop does later.

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class PhotoCrop {
public:
    // The whole picture, unturned, free ratio.
    static PhotoCrop whole(QSizeF imageSize);
    // The middle square of the shorter side, held at ratio 1.
    static PhotoCrop avatar(QSizeF imageSize);

    // Replaces the given fields; the image size is always kept. ratio given as
    // an engaged optional of none clears the held ratio.
    struct Changes {
        std::optional<double> angle;
        std::optional<QPointF> center;
        std::optional<bool> mirrored;
        std::optional<std::optional<double>> ratio;
        std::optional<QSizeF> size;
        std::optional<int> turns;
    };
    PhotoCrop copyWith(const Changes& changes) const;

    QSizeF imageSize() const { return imageSize_; }
    int turns() const { return turns_; }
    bool mirrored() const { return mirrored_; }
    double angle() const { return angle_; }
    QPointF center() const { return center_; }
    QSizeF size() const { return size_; }
    std::optional<double> ratio() const { return ratio_; }

    // The picture's extent after the mirror and the quarter turns.
    QSizeF turned() const;
    // Source frame to turned frame.
    QTransform turnMatrix() const;
    // Source frame to the crop's output frame.
    QTransform matrix() const;
    bool isWhole() const;
    bool fits() const;

    // Keeps the rotated crop rectangle inside the turned picture.
    PhotoCrop fitted() const;
    // Moves by an offset in output units, then fits.
    PhotoCrop moved(QPointF offset) const;
    PhotoCrop shifted(QPointF offset) const;
    // Zooms about focus (output units from the crop centre); factor > 1 zooms in.
    PhotoCrop zoomed(QPointF focus, double factor) const;
    // Moves each edge outward by its amount (output units); unchanged when a
    // side would fall under 32 or the crop would leave the picture.
    PhotoCrop resized(double left, double top, double right, double bottom) const;
    // The largest rectangle of this ratio inside the current size, held.
    PhotoCrop held(double ratio) const;
    // Straightens by degrees, limited to -45..45.
    PhotoCrop leaning(double degrees) const;
    // A quarter turn counter-clockwise.
    PhotoCrop rotated() const;
    // A horizontal mirror of what is shown.
    PhotoCrop flipped() const;

    QString toString() const;
    bool operator==(const PhotoCrop&) const = default;

private:
    QSizeF imageSize_;
    int turns_ = 0;
    bool mirrored_ = false;
    double angle_ = 0;
    QPointF center_;
    QSizeF size_;
    std::optional<double> ratio_;
};

// The source point that the crop shows at an output-frame point.
QPointF toSource(const PhotoCrop& crop, QPointF point);
// The rotation (radians) and flip with which a text placed in the source
// frame reads upright and unmirrored in the output.
std::pair<double, bool> uprightFor(const PhotoCrop& crop);

enum class PaintTool { pen, marker, eraser };
enum class PaintTextStyle { framed, outlined, plain };

struct PaintStroke {
    PaintTool tool = PaintTool::pen;
    QColor color;
    double width = 1;
    std::vector<QPointF> points;
    // The same stroke with one more point at its end.
    PaintStroke through(QPointF point) const;
};

// Longest words one placed text may hold; longer input is cut (a pasted book
// would otherwise be laid out at every repaint).
inline constexpr int kMaxPaintTextLength = 1000;

struct PaintText {
    int id = 0;
    QString text;
    QColor color;
    PaintTextStyle style = PaintTextStyle::framed;
    QPointF center;
    double fontSize = 1;
    double angle = 0;  // radians
    bool mirrored = false;

    struct Changes {
        std::optional<double> angle;
        std::optional<QPointF> center;
        std::optional<QColor> color;
        std::optional<double> fontSize;
        std::optional<PaintTextStyle> style;
        std::optional<QString> text;
    };
    // Replaces the given fields; id and mirrored are kept.
    PaintText copyWith(const Changes& changes) const;
};

// The words of a text as stored: cut to kMaxPaintTextLength UTF-16 units
// without splitting a surrogate pair.
QString boundedPaintText(const QString& text);

struct PhotoEdit {
    PhotoCrop crop;
    std::vector<PaintStroke> strokes;
    std::vector<PaintText> texts;

    static PhotoEdit none(QSizeF size);
    bool isNone() const;
};

// The width of a new stroke in source pixels for a crop of size and a
// weight of 0..1.
double strokeWidthFor(QSizeF size, double weight);
// The font size of a new text in source pixels for a crop of size.
double textSizeFor(QSizeF size);

// A saved edit: the written JPEG.
struct EditedPhoto {
    QString path;
    QString name;
    int width = 0;
    int height = 0;
    bool operator==(const EditedPhoto&) const = default;
};

// What an editing session answers (none of it at all: cancelled). Without a
// photo the picture is used as it was picked.
struct PhotoEditResult {
    std::optional<EditedPhoto> photo;
    bool operator==(const PhotoEditResult&) const = default;
};

} // namespace tolm
