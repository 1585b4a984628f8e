#pragma once
// The screen elements of a recording: the floating controls around the
// microphone button, the touch bar's status and slide line, the desktop
// indicator, the paused recording's preview, the round camera view and the
// round-video glyph. Each repaints from the recording motion; none keeps
// recording state of its own.

#include "base/feed.h"
#include "features/input/record_painters.h"

#include <QDateTime>
#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace tolm {

class AnimationTicker;
class Clock;

// A line of text measured once and elided once per width: measured again
// only when its text or font changes.
class FittedLine {
public:
    // Takes the text and font; a no-op when both are the same as before.
    void set(const QString& text, const QFont& font);
    double advance() const { return advance_; }
    // The text elided on the right to width.
    const QString& elidedTo(double width);

private:
    QString text_;
    QFont font_;
    bool measured_ = false;
    double advance_ = 0;
    double width_ = -1;
    QString elided_;
};

// n = floor((width + 2) / 5) bars; more samples than bars: the i-th bar
// takes sample floor(i x count / n).
std::vector<double> previewSamples(const std::vector<double>& samples, double width);

// The circle, lock and hint over the screen (96 x 250; its point (48, 200)
// sits on the microphone button's centre), with the send and pause targets
// once locked.
class RecordControls : public QWidget {
    Q_OBJECT
public:
    // How far the painting reaches past the box: the hint to the left, the
    // loudest blobs to the right and below.
    static constexpr QMargins kReach{240, 0, 72, 72};

    RecordControls(RecordMotion& motion, QWidget* parent = nullptr);
    ~RecordControls() override;

    // locked: offer the send target unless paused, and the pause/resume
    // target for voice.
    void setState(bool locked, bool paused, bool offersSend);
    // Repaints and moves the lock marker; the motion's notice calls it.
    void motionChanged();

    std::function<void()> onSend;
    std::function<void()> onPause;
    std::function<void()> onResume;
    // Shown: the owner places it now that the layouts have settled.
    std::function<void()> onShown;

    const RecordControlsPainter& painter() const { return *painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void build();
    void placeCircle();

    RecordMotion& motion_;
    std::unique_ptr<RecordControlsPainter> painter_;
    QPointer<QWidget> circle_;  // a sibling under the box
    QWidget* lock_ = nullptr;
    QAbstractButton* send_ = nullptr;
    QAbstractButton* pause_ = nullptr;
    bool locked_ = false;
    bool paused_ = false;
};

// "Slide to cancel" with its arrow while not locked; "CANCEL" once locked.
class RecordSlide : public QWidget {
    Q_OBJECT
public:
    RecordSlide(const RecordMotion& motion, QWidget* parent = nullptr);
    void setState(bool locked, bool hintGone);
    void motionChanged();
    std::function<void()> onCancel;

    QPushButton* cancelButton() const { return cancel_; }
    // The hint's offset and opacity as painted now.
    QPointF hintOffset() const;
    double hintOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double hintWidth() const;
    void placeCancel();

    const RecordMotion& motion_;
    mutable FittedLine hint_;  // "Slide to cancel" in the theme's font
    QPushButton* cancel_ = nullptr;
    bool locked_ = false;
    bool hintGone_ = false;
};

// The touch bar's left part: the dot, the bin and the timer, 104 wide.
class RecordStatus : public QWidget {
    Q_OBJECT
public:
    RecordStatus(const RecordMotion& motion, QWidget* parent = nullptr);
    RecordStatusPainter& painter() { return *painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();

    const RecordMotion& motion_;
    double scale_ = 1;  // the interface scale the painter was made for
    std::unique_ptr<RecordStatusPainter> painter_;
};

// The desktop bar's line while recording: dot, time, and how to cancel.
class RecordingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecordingIndicator(QWidget* parent = nullptr);
    void setElapsed(std::chrono::seconds elapsed);
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::chrono::seconds elapsed_{0};
    FittedLine time_;
    FittedLine hint_;
};

// The paused recording: delete button, then the waveform and length on the
// brand pill.
class RecordedPreview : public QWidget {
    Q_OBJECT
public:
    explicit RecordedPreview(QWidget* parent = nullptr);
    void setRecording(std::vector<double> waveform, QString length);
    std::function<void()> onDelete;
    // The samples drawn at the waveform's present width.
    const std::vector<double>& bars() const { return bars_; }
    QWidget* waveform() const { return wave_; }
    // The brand pill with the waveform and length, in this widget.
    QRectF pill() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* delete_ = nullptr;
    QWidget* wave_ = nullptr;
    std::vector<double> samples_;
    std::vector<double> bars_;  // of samples_ at the waveform's width, kept between paints
    QString length_;
};

// The round camera above the bar: a backdrop, the preview circle with its
// minute ring and the flip button; it grows out of the bar on the ticker.
class RoundCameraView : public QWidget {
    Q_OBJECT
public:
    // barTop: the bar's top in this view's parent, or none.
    RoundCameraView(AnimationTicker& ticker, std::shared_ptr<Clock> clock, std::function<std::optional<int>()> barTop,
                    bool motionAllowed, QWidget* parent = nullptr);
    void setStartedAt(std::optional<QDateTime> startedAt);
    void setLeaving(bool leaving);
    std::function<void()> onFlip;

    double shown() const;
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame(double dt);
    void place();
    void placeChildren();
    QRectF previewBox() const;

    AnimationTicker& ticker_;
    std::shared_ptr<Clock> clock_;
    std::function<std::optional<int>()> barTop_;
    bool motion_;
    std::optional<QDateTime> startedAt_;
    bool leaving_ = false;
    double open_ = 0;  // 0..1 over kComposerMetrics.roundCameraOpenMs
    double progress_ = 0;
    QWidget* ring_ = nullptr;
    QWidget* preview_ = nullptr;
    QToolButton* flip_ = nullptr;
    Subscription ticks_;
};

// The round-video symbol in a 24 x 24 box.
class RoundVideoGlyph : public QWidget {
    Q_OBJECT
public:
    explicit RoundVideoGlyph(QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace tolm
