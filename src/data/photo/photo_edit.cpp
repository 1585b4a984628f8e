/*
 * Does the geometry of a photo edit: the crop, the strokes and the texts. A source point is first
 * mirrored, then turned by quarter turns into the turned frame, where center_ lies; matrix() then
 * leans it by angle_ and moves it into the crop's own frame of size_. The editing methods return
 * changed copies, and most end in fitted(), which brings the leaning crop back inside the picture.
 * toSource() goes the other way, from the crop to the source image.
 */
#include "data/photo/photo_edit.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

namespace {

constexpr double kPhotoMinSide = 32;

double photoRadians(double degrees) { return degrees * std::numbers::pi / 180; }

// Turns (1, 0) by 90 degrees into (0, 1), which is clockwise on a screen whose y axis points down.
QPointF photoRotate(QPointF p, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

double photoShortSide(QSizeF size) { return std::min(size.width(), size.height()); }
double photoLongSide(QSizeF size) { return std::max(size.width(), size.height()); }

QString photoNumber(double v) { return QString::number(v, 'f', 1); }

} // namespace

PhotoCrop PhotoCrop::whole(QSizeF imageSize) {
    PhotoCrop crop;
    crop.imageSize_ = imageSize;
    crop.center_ = {imageSize.width() / 2, imageSize.height() / 2};
    crop.size_ = imageSize;
    return crop;
}

// The largest centred square: 4000 x 3000 gives 3000 x 3000 around (2000, 1500). The ratio of 1
// makes resized() keep it square.
PhotoCrop PhotoCrop::avatar(QSizeF imageSize) {
    PhotoCrop crop = whole(imageSize);
    const double side = photoShortSide(imageSize);
    crop.size_ = {side, side};
    crop.ratio_ = 1.0;
    return crop;
}

// Sets the values as given, without fitted(), so the result may reach outside the picture.
PhotoCrop PhotoCrop::copyWith(const Changes& changes) const {
    PhotoCrop next = *this;
    if (changes.angle) next.angle_ = *changes.angle;
    if (changes.center) next.center_ = *changes.center;
    if (changes.mirrored) next.mirrored_ = *changes.mirrored;
    if (changes.ratio) next.ratio_ = *changes.ratio;
    if (changes.size) next.size_ = *changes.size;
    if (changes.turns) next.turns_ = *changes.turns;
    return next;
}

QSizeF PhotoCrop::turned() const { return turns_ % 2 == 0 ? imageSize_ : imageSize_.transposed(); }

// QTransform products apply the left factor first, so the mirror comes before the turns. rotated()
// and flipped() rely on this order.
QTransform PhotoCrop::turnMatrix() const {
    QTransform t;
    if (mirrored_) t = t * QTransform(-1, 0, 0, 1, imageSize_.width(), 0);
    QSizeF frame = imageSize_;
    for (int i = 0; i < turns_; ++i) {
        // (x, y) -> (y, w - x), w the frame's width before this turn.
        t = t * QTransform(0, -1, 1, 0, 0, frame.width());
        frame.transpose();
    }
    return t;
}

// Takes the crop's centre to the origin, leans around it, then moves it to the middle of size_, so
// the crop's top left corner lands on (0, 0).
QTransform PhotoCrop::matrix() const {
    const double theta = photoRadians(angle_);
    const double c = std::cos(theta), s = std::sin(theta);
    return turnMatrix() * QTransform::fromTranslate(-center_.x(), -center_.y()) * QTransform(c, s, -s, c, 0, 0) *
           QTransform::fromTranslate(size_.width() / 2, size_.height() / 2);
}

bool PhotoCrop::isWhole() const {
    return turns_ == 0 && !mirrored_ && angle_ == 0 && std::abs(size_.width() - imageSize_.width()) < 0.5 &&
           std::abs(size_.height() - imageSize_.height()) < 0.5;
}

// The tolerance absorbs rounding in fitted(), so a crop that exactly touches the edge still fits.
bool PhotoCrop::fits() const {
    const PhotoCrop f = fitted();
    return std::abs(f.size_.width() - size_.width()) < 0.01 && std::abs(f.size_.height() - size_.height()) < 0.01 &&
           QLineF(f.center_, center_).length() < 0.01;
}

// bw and bh are the sides of the upright box around the leaning crop; if that box is inside the
// picture, so are the corners. A whole 4000 x 3000 crop at 45 degrees has a box of about 4950 x
// 4950, so k is about 0.606 and the crop becomes about 2424 x 1818. One factor for both sides
// keeps the ratio. It never enlarges: leaning back to 0 leaves the crop small.
PhotoCrop PhotoCrop::fitted() const {
    const double theta = photoRadians(angle_);
    const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
    QSizeF size = size_;
    double bw = size.width() * c + size.height() * s;
    double bh = size.width() * s + size.height() * c;
    const QSizeF t = turned();
    double k = 1;
    if (bw > 0) k = std::min(k, t.width() / bw);
    if (bh > 0) k = std::min(k, t.height() / bh);
    if (k < 1) {
        size *= k;
        bw *= k;
        bh *= k;
    }
    const auto place = [](double v, double box, double extent) {
        // Centring a box that fills the extent also keeps std::clamp from getting a lower bound
        // above its upper one.
        return box >= extent ? extent / 2 : std::clamp(v, box / 2, extent - box / 2);
    };
    PhotoCrop next = *this;
    next.size_ = size;
    next.center_ = {place(center_.x(), bw, t.width()), place(center_.y(), bh, t.height())};
    return next;
}

// The offset is along the crop's own leaning axes, so it is turned back by the angle before it is
// added to the centre. The result is not fitted.
PhotoCrop PhotoCrop::shifted(QPointF offset) const {
    PhotoCrop next = *this;
    next.center_ = center_ + photoRotate(offset, -photoRadians(angle_));
    return next;
}

PhotoCrop PhotoCrop::moved(QPointF offset) const { return shifted(offset).fitted(); }

// focus is measured from the crop's centre. It keeps its relative place: with a short side of
// 1000, factor 2 and focus (200, 0), the centre moves by 100, and the remaining 100 is the same
// share of the halved crop.
PhotoCrop PhotoCrop::zoomed(QPointF focus, double factor) const {
    const double m = photoShortSide(imageSize_);
    const double s = photoShortSide(size_);
    if (!(s > 0) || !(factor > 0)) return *this;
    // The smallest short side: 100 for a picture with short side 3000, 32 for 600, and the whole
    // 20 for one of 20.
    const double minSide = std::max(m / 30, std::min(m, kPhotoMinSide));
    const QSizeF t = turned();
    // The largest short side of this shape in the turned frame; the lean is left to fitted().
    const double maxSide = s * std::min(t.width() / size_.width(), t.height() / size_.height());
    const double newShort = maxSide > minSide ? std::clamp(s / factor, minSide, maxSide) : maxSide;
    if (newShort == s) return *this;
    const double newLong = photoLongSide(size_) * newShort / s;
    PhotoCrop next = *this;
    next.size_ = size_.width() >= size_.height() ? QSizeF(newLong, newShort) : QSizeF(newShort, newLong);
    return next.shifted(focus * (1 - newShort / s)).fitted();
}

// The four values say how far each edge moves outwards; negative ones move it inwards.
PhotoCrop PhotoCrop::resized(double left, double top, double right, double bottom) const {
    if (ratio_ && *ratio_ > 0) {
        const double r = *ratio_;
        const bool horizontal = left != 0 || right != 0;
        const bool vertical = top != 0 || bottom != 0;
        if (horizontal && !vertical) {
            // The other axis grows equally on both sides: at ratio 2, right = 100 gives top =
            // bottom = 25.
            top = bottom = (left + right) / r / 2;
        } else if (vertical && !horizontal) {
            left = right = (top + bottom) * r / 2;
        } else {
            const double g = (left + right) / r;
            const double f = top + bottom;
            // At a corner the larger change wins, measured as height: at ratio 2, right = 100 and
            // bottom = 30 give 50 against 30, so bottom becomes 50 and right stays 100.
            const double v = std::abs(g) > std::abs(f) ? g : f;
            if (top != 0) {
                top = v;
                bottom = 0;
            } else {
                bottom = v;
                top = 0;
            }
            if (left != 0) {
                left = v * r;
                right = 0;
            } else {
                right = v * r;
                left = 0;
            }
        }
    }
    const double width = size_.width() + left + right;
    const double height = size_.height() + top + bottom;
    if (width < kPhotoMinSide || height < kPhotoMinSide) return *this;
    PhotoCrop candidate = *this;
    candidate.size_ = {width, height};
    // Half the difference moves the centre so that an edge with value 0 stays in place.
    candidate = candidate.shifted({(right - left) / 2, (bottom - top) / 2});
    // All or nothing: fitting the candidate could move edges that were not dragged.
    return candidate.fits() ? candidate : *this;
}

// Takes the largest box of this ratio inside the current one: 4000 x 3000 becomes 3000 x 3000 at
// ratio 1 and 4000 x 2000 at ratio 2. A ratio that is zero, negative or NaN changes nothing.
PhotoCrop PhotoCrop::held(double ratio) const {
    if (!(ratio > 0)) return *this;
    PhotoCrop next = *this;
    if (size_.height() < size_.width() / ratio) {
        next.size_ = {ratio * size_.height(), size_.height()};
    } else {
        next.size_ = {size_.width(), size_.width() / ratio};
    }
    next.ratio_ = ratio;
    return next.fitted();
}

PhotoCrop PhotoCrop::leaning(double degrees) const {
    PhotoCrop next = *this;
    next.angle_ = std::clamp(degrees, -45.0, 45.0);
    return next.fitted();
}

PhotoCrop PhotoCrop::rotated() const {
    PhotoCrop next = *this;
    next.turns_ = (turns_ + 1) % 4;
    // The same mapping as one turn in turnMatrix(), with the frame width from before the turn.
    // Size and ratio swap along with the frame, so no fitting is needed.
    next.center_ = {center_.y(), turned().width() - center_.x()};
    next.size_ = size_.transposed();
    if (ratio_) next.ratio_ = 1 / *ratio_;
    return next;
}

// Mirrors the picture as seen, after its turns. Because turnMatrix() mirrors first, the turns must
// run the other way: 1 becomes 3. The lean changes sign for the same reason, and a second flip
// restores the crop.
PhotoCrop PhotoCrop::flipped() const {
    PhotoCrop next = *this;
    next.turns_ = (4 - turns_) % 4;
    next.mirrored_ = !mirrored_;
    next.angle_ = -angle_;
    next.center_ = {turned().width() - center_.x(), center_.y()};
    return next;
}

QString PhotoCrop::toString() const {
    const auto size = [](QSizeF s) { return QStringLiteral("Size(%1, %2)").arg(photoNumber(s.width()), photoNumber(s.height())); };
    return QStringLiteral("PhotoCrop(%1 at Offset(%2, %3) of %4, turns %5%6, %7°, ratio %8)")
        .arg(size(size_), photoNumber(center_.x()), photoNumber(center_.y()), size(turned()))
        .arg(turns_)
        .arg(mirrored_ ? QStringLiteral(" mirrored") : QString(), QString::number(angle_),
             ratio_ ? QString::number(*ratio_) : QStringLiteral("null"));
}

QPointF toSource(const PhotoCrop& crop, QPointF point) { return crop.matrix().inverted().map(point); }

// The mirroring and the angle in radians that make an item drawn in source coordinates look
// upright in the crop. (m11, m12) is where the source's x axis points after matrix(). One quarter
// turn gives (0, -1), so phi is -90 degrees and the item is turned by +90. For a mirrored crop the
// item is mirrored first, then turned by phi.
std::pair<double, bool> uprightFor(const PhotoCrop& crop) {
    const QTransform m = crop.matrix();
    double a = m.m11(), b = m.m12();
    if (crop.mirrored()) {
        a = -a;
        b = -b;
    }
    const double phi = std::atan2(b, a);
    return {crop.mirrored() ? phi : -phi, crop.mirrored()};
}

PaintStroke PaintStroke::through(QPointF point) const {
    PaintStroke next = *this;
    next.points.push_back(point);
    return next;
}

PaintText PaintText::copyWith(const Changes& changes) const {
    PaintText next = *this;
    if (changes.angle) next.angle = *changes.angle;
    if (changes.center) next.center = *changes.center;
    if (changes.color) next.color = *changes.color;
    if (changes.fontSize) next.fontSize = *changes.fontSize;
    if (changes.style) next.style = *changes.style;
    // Replacement text is cut to the limit here as well.
    if (changes.text) next.text = boundedPaintText(*changes.text);
    return next;
}

QString boundedPaintText(const QString& text) {
    if (text.size() <= kMaxPaintTextLength) return text;
    int cut = kMaxPaintTextLength;
    // Cutting between the two halves of a surrogate pair would leave a broken character, so the
    // result may be one unit shorter than the limit.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

PhotoEdit PhotoEdit::none(QSizeF size) { return PhotoEdit{PhotoCrop::whole(size), {}, {}}; }

bool PhotoEdit::isNone() const { return crop.isWhole() && strokes.empty() && texts.empty(); }

// Relative to the short side, so a stroke looks alike at other resolutions: for 1000, weight 0
// gives 4, 0.5 gives 29 and 1 gives 54.
double strokeWidthFor(QSizeF size, double weight) {
    return photoShortSide(size) * (std::clamp(weight, 0.0, 1.0) * 0.05 + 0.004);
}

double textSizeFor(QSizeF size) { return photoShortSide(size) * 0.09; }

} // namespace tolm
