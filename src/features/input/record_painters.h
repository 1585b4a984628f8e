#pragma once
// Painters of the recording: the floating circle with its blobs, glyph, lock
// pill and lock hint; the bar's blinking dot, bin and rolling timer; the
// slide arrow, the minute ring of the round camera and the round-video
// glyph. They read only the recording motion and paint every frame.

#include "features/input/record_motion.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace tolm {

struct Theme;

// The colours of the recording, by role.
struct RecordColors {
    QColor dot;         // the red dot of the bar
    QColor bin;         // the bin of a cancel; also the lock's glyphs
    QColor glyph;       // glyphs on the brand gradient
    QColor pill;        // the lock pill, the touch bar's background
    QColor shadow;      // the lock pill's faint shadow
    QColor hintBubble;  // the lock hint
    QColor hintText;
    QColor slideArrow;
    QColor timer;
    bool operator==(const RecordColors&) const = default;

    static RecordColors of(const Theme& theme);
};

// What the last paint drew, for tests.
struct RecordControlsFrame {
    bool drawn = false;
    QPointF centre;
    double radius = 0;
    bool waves = false;
    bool mark = false;  // the microphone or camera glyph
    bool send = false;  // the send arrow
    double lockScale = 0;
    QRectF lockGlyph;   // the glyph box inside the pill
    bool pauseBars = false;
    bool resume = false;
    std::optional<QRectF> hintBubble;
};

// Paints into the 96 x 250 box whose point (48, 200) lies on the
// microphone button's centre.
class RecordControlsPainter {
public:
    static constexpr QSizeF kBox{96, 250};
    static constexpr QPointF kCentre{48, 200};

    RecordControlsPainter(RecordMotion& motion, RecordColors colors, QString hint, QFont hintFont);

    void paint(QPainter& painter) const;
    const RecordControlsFrame& lastFrame() const { return frame_; }
    QSizeF hintSize() const { return hintSize_; }

private:
    void wave(QPainter& painter, RecordBlob& blob, const QColor& color, QPointF c, double scale) const;
    void marks(QPainter& painter, QPointF c) const;
    void mark(QPainter& painter, QPointF c, bool send, double scale, double opacity) const;
    void lock(QPainter& painter) const;
    void hint(QPainter& painter) const;

    RecordMotion& motion_;  // the blobs reuse their outlines
    RecordColors colors_;
    QColor bigWave_;
    QColor smallWave_;
    std::unique_ptr<QTextLayout> hint_;
    QSizeF hintSize_;
    mutable RecordControlsFrame frame_;
};

// The left part of the touch bar: the dot that falls into a bin on a cancel,
// and the timer whose changing digits roll.
class RecordStatusPainter {
public:
    RecordStatusPainter(const RecordMotion& motion, RecordColors colors, QFont font);

    void paint(QPainter& painter, QSizeF size);
    // How often the lines were laid out: only when the texts change.
    int layoutCount() const { return layouts_; }
    // The rolling lines exist.
    bool rolling() const { return newDigits_ != nullptr; }
    // The characters the main line hides (they roll).
    const std::vector<bool>& rolled() const { return rolled_; }

private:
    void layOut();
    void dot(QPainter& painter, QPointF centre) const;
    std::unique_ptr<QTextLayout> line(const QString& text, bool visibleWhenRolled) const;

    const RecordMotion& motion_;
    RecordColors colors_;
    QFont font_;
    int layouts_ = 0;
    QString laidText_;
    QString laidPrevious_;
    std::vector<bool> rolled_;
    std::unique_ptr<QTextLayout> main_;
    std::unique_ptr<QTextLayout> newDigits_;
    std::unique_ptr<QTextLayout> oldDigits_;
};

// The chevron before "Slide to cancel", in a 4 x 10 box.
void paintSlideArrow(QPainter& painter, QSizeF size, const QColor& color);
// The share of a minute recorded (0..1) as an arc from the top, clockwise.
void paintMinuteRing(QPainter& painter, QSizeF size, double value, const QColor& color);
// The video camera of round videos, on a 24 x 24 grid fitted into box.
void paintRoundVideoGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// The microphone, centred on the origin, size px high.
void paintMicGlyph(QPainter& painter, double size, const QColor& color);

} // namespace tolm
