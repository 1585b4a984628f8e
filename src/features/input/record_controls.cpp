/*
 * Lays out and paints the widgets that show a recording in progress, paused or leaving. The two
 * widgets over the microphone button and slide line, and the status part, read a shared motion
 * object by reference, so that object must outlive them. The owner pushes state in through the
 * setters and calls motionChanged where a widget has it; clicks go back out through callbacks,
 * which may be empty. Sizes are given in app pixels and multiplied by the interface scale, so each
 * calculation has to keep to one of the two units. The round camera view instead runs on its own
 * ticker subscription and works out its opening and its ring itself.
 */
#include "features/input/record_controls.h"

#include "base/clock.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace record_controls {

// A widget whose painting is given; it takes no input unless told.
class PaintArea final : public QWidget {
public:
    // The paint function usually captures the widget that owns the area, so the area must not
    // outlive that widget. It is given the area's size in widget pixels, not app pixels.
    PaintArea(QWidget* parent, const char* key, std::function<void(QPainter&, QSizeF)> paint)
        : QWidget(parent), paint_(std::move(paint)) {
        setObjectName(QString::fromLatin1(key));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Calling an empty std::function would throw, so an area without a painter stays blank.
        if (!paint_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QSizeF(size()));
    }

private:
    std::function<void(QPainter&, QSizeF)> paint_;
};

// A tap target over something painted below it; draws nothing itself.
class TapTarget final : public QAbstractButton {
public:
    TapTarget(QWidget* parent, const char* key, QString label, bool round) : QAbstractButton(parent) {
        setObjectName(QString::fromLatin1(key));
        setAccessibleName(label);
        setToolTip(label);
        setCursor(Qt::PointingHandCursor);
        round_ = round;
    }
    // The object name changes with the label, so a lookup by name finds the button only under the
    // name of its present action.
    void setLabel(const char* key, const QString& label) {
        setObjectName(QString::fromLatin1(key));
        setAccessibleName(label);
        setToolTip(label);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so even a button that draws nothing has to
    // define it.
    void paintEvent(QPaintEvent*) override {}
    // A round target takes only presses within half its width of the centre. In a 48 x 48 target
    // the corner is about 34 away, more than 24, so a press there is not a hit.
    bool hitButton(const QPoint& pos) const override {
        if (!round_) return rect().contains(pos);
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= width() / 2.0;
    }

private:
    bool round_ = false;
};

// Both ends of the gradient share one y, so the colour changes from left to right only, and the
// rectangle's height plays no part.
QLinearGradient brandAcross(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor::fromRgba(kBrandActionTop));
    g.setColorAt(1, QColor::fromRgba(kBrandActionBottom));
    return g;
}

// The outlined bin of the delete button.
QIcon binIcon(const QColor& color) {
    QPixmap pixmap(48, 48);
    // 48 device pixels at ratio 2 make a 24 x 24 drawing space, which the coordinates below are
    // in.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 7), QPointF(19, 7));
    p.drawLine(QPointF(9.5, 4.5), QPointF(14.5, 4.5));
    QPainterPath body;
    body.moveTo(6.5, 7);
    body.lineTo(7.5, 19.5);
    body.lineTo(16.5, 19.5);
    body.lineTo(17.5, 7);
    p.drawPath(body);
    return QIcon(pixmap);
}

QIcon flipIcon(const QColor& color) {
    QPixmap pixmap(52, 52);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(3, 7, 20, 14), 3, 3);
    // Qt counts arc angles in sixteenths of a degree. The two arcs of 150 degrees start at 30 and
    // 210, which leaves a gap of 30 degrees between them on either side.
    p.drawArc(QRectF(8.5, 9.5, 9, 9), 30 * 16, 150 * 16);
    p.drawArc(QRectF(8.5, 9.5, 9, 9), 210 * 16, 150 * 16);
    return QIcon(pixmap);
}

// A theme style at its size in app pixels, for painting under a painter
// scaled by the interface scale.
QFont appPixelFont(const TextStyle& style, double k) {
    // The painter's scale multiplies the size back: a style of 28 at scale 2 becomes 14 here and
    // is painted at 28. A style without a size counts as 14, and the lower bound on k keeps the
    // division from zero.
    return style.withSize(style.size.value_or(14) / std::max(0.01, k)).font();
}

// Position and size are rounded separately, so a rectangle keeps the same pixel size wherever it
// lies. The right edge may then differ by a pixel from rounding that edge itself.
QRect scaledRect(const QRectF& r, double k) {
    const auto px = [k](double v) { return int(std::lround(v * k)); };
    return QRect(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
}

} // namespace record_controls

void FittedLine::set(const QString& text, const QFont& font) {
    // The measured_ flag makes the first call measure even when the text is empty and the font is
    // the default one, which would otherwise look unchanged.
    if (measured_ && text == text_ && font == font_) return;
    text_ = text;
    font_ = font;
    measured_ = true;
    advance_ = QFontMetricsF(font_).horizontalAdvance(text_);
    // Callers pass widths of zero or more, so -1 matches none of them and the next elidedTo elides
    // the new text.
    width_ = -1;
}

// Works on the text last given to set, so set comes first. The reference shows new content once a
// call with another width elides again.
const QString& FittedLine::elidedTo(double width) {
    if (width != width_) {
        width_ = width;
        elided_ = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, width);
    }
    return elided_;
}

std::vector<double> previewSamples(const std::vector<double>& samples, double width) {
    // Bars are 3 wide with gaps of 2, and the last bar needs no gap after it, hence the + 2. A
    // width of 98 gives 100 / 5 = 20 bars.
    const auto n = std::size_t(std::max(0.0, std::floor((width + 2) / 5)));
    // A short recording is returned as it is, not stretched, so its bars may end before the full
    // width.
    if (samples.size() <= n) return samples;
    std::vector<double> out;
    out.reserve(n);
    // Picks single samples evenly, without averaging: with 50 samples and 20 bars, bar 1 takes
    // sample 2 and bar 3 takes sample 7. When n is 0 the loop does not run, so nothing is divided
    // by zero.
    for (std::size_t i = 0; i < n; ++i) out.push_back(samples[i * samples.size() / n]);
    return out;
}

// ---- RecordControls

RecordControls::RecordControls(RecordMotion& motion, QWidget* parent) : QWidget(parent), motion_(motion) {
    setObjectName(QStringLiteral("record-controls"));
    setScaledFixedSize(this, RecordControlsPainter::kBox);
    // The box paints nothing, and without a background of its own the sibling beneath it shows
    // through.
    setAttribute(Qt::WA_NoSystemBackground);
    build();
}

// Runs once from the constructor and again on each change of language, theme or scale. The painter
// and the circle are made anew each time, while the lock and the two targets are made once and
// only placed again.
void RecordControls::build() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The painter is given its colours, hint text and font when it is made, so a change in any of
    // them needs a new painter. The circle reaches it through this at paint time and so uses the
    // current one.
    painter_ = std::make_unique<RecordControlsPainter>(motion_, RecordColors::of(Theme::of(this)),
                                                       l10n.text("recordSlideUpToLock"),
                                                       Theme::of(this).text.slideToCancel.font());
    // The pointer is a QPointer, so it is null on the first build and also when the parent has
    // already destroyed the circle; deleting null does nothing.
    delete circle_;
    // The blobs and the hint reach past the box, which must not clip them:
    // the painting lies under the box on the same parent, larger by kReach.
    circle_ = new record_controls::PaintArea(parentWidget(), "record-circle", [this](QPainter& p, QSizeF) {
        // The painter works in app pixels.
        const double k = interfaceScaleOf(this);
        // Scaling comes before the shift, so the reach is scaled too: at 1.5 the shift of 240
        // becomes 360 pixels, the same margin placeCircle adds. The painter's origin then falls on
        // the box's top left corner.
        p.scale(k, k);
        p.translate(kReach.left(), kReach.top());
        painter_->paint(p);
    });
    placeCircle();
    // A new child widget starts hidden, so a rebuild during a recording has to show the circle
    // again.
    circle_->setVisible(isVisible());
    if (!lock_) {
        lock_ = new QWidget(this);
        lock_->setObjectName(QStringLiteral("record-lock"));
        lock_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setScaledFixedSize(lock_, kComposerMetrics.record.lockTarget);
        send_ = new record_controls::TapTarget(this, "message-send", l10n.text("inputSend"), true);
        connect(send_, &QAbstractButton::clicked, this, [this] {
            if (onSend) onSend();
        });
        pause_ = new record_controls::TapTarget(this, "record-pause", l10n.text("recordPause"), false);
        connect(pause_, &QAbstractButton::clicked, this, [this] {
            // The one button serves both actions and decides by the state at the moment of the
            // click, so setState must have kept paused_ up to date.
            if (paused_) {
                if (onResume) onResume();
            } else if (onPause) {
                onPause();
            }
        });
    }
    // The tap areas over the painted send circle and pause button.
    const double k = interfaceScaleOf(this);
    send_->setGeometry(record_controls::scaledRect(kComposerMetrics.record.sendTarget, k));
    pause_->setGeometry(record_controls::scaledRect(kComposerMetrics.record.pauseTarget, k));
    // Applies the remembered state again, which also gives the pause target its label in the
    // present language and moves the lock to the new scale.
    setState(locked_, paused_, locked_);
}

void RecordControls::setState(bool locked, bool paused, bool offersSend) {
    locked_ = locked;
    paused_ = paused;
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The send target goes away while paused. A locked and paused recording that can be paused is
    // left with just the one target, named record-resume.
    send_->setVisible(offersSend && !paused);
    pause_->setVisible(locked && motion_.pausable);
    // setLabel is not part of QAbstractButton; the cast holds because build makes pause_ as a
    // TapTarget and nothing else assigns it.
    static_cast<record_controls::TapTarget*>(pause_)->setLabel(paused ? "record-resume" : "record-pause",
                                                               l10n.text(paused ? "recordResume" : "recordPause"));
    lock_->setVisible(!locked);
    // Comes after the lock's visibility is set, because motionChanged moves the lock only while it
    // is visible.
    motionChanged();
}

void RecordControls::motionChanged() {
    if (lock_->isVisible())
        lock_->move(((motion_.lockRect().topLeft() + RecordControlsPainter::kCentre) * interfaceScaleOf(this)).toPoint());
    circle_->update();
}

// The circle belongs to the parent widget, so Qt would not delete it along with this box, and its
// paint function would be left holding a dead this.
RecordControls::~RecordControls() { delete circle_; }

void RecordControls::placeCircle() {
    if (!circle_) return;
    // Both widgets share a parent, so the box's geometry can be used directly. At scale 1 a 96 x
    // 250 box at (300, 100) gives a 408 x 322 circle area at (60, 100).
    circle_->setGeometry(geometry().marginsAdded(kReach * interfaceScaleOf(this)));
    // A newly made sibling lies on top of the older ones, so it has to be put below the box again
    // after each build.
    circle_->stackUnder(this);
}

void RecordControls::paintEvent(QPaintEvent*) {}

void RecordControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The owner may move the box here, so the circle is shown and placed only afterwards, at the
    // final position.
    if (onShown) onShown();
    if (circle_) circle_->show();
    placeCircle();
}

void RecordControls::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A sibling is not hidden along with the box, so it is hidden by hand.
    if (circle_) circle_->hide();
}

void RecordControls::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A sibling does not follow the box's moves either; without this the painting would stay
    // behind while the tap targets moved.
    placeCircle();
}

void RecordControls::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts, colours and measures follow the language, the theme and its scale.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        build();
}

// ---- RecordSlide

RecordSlide::RecordSlide(const RecordMotion& motion, QWidget* parent) : QWidget(parent), motion_(motion) {
    setObjectName(QStringLiteral("record-slide"));
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Upper case follows the language of the text: in Turkish a small i becomes a dotted capital.
    cancel_ = new QPushButton(QLocale(l10n.localeName()).toUpper(l10n.text("recordCancel")), this);
    cancel_->setObjectName(QStringLiteral("record-cancel"));
    cancel_->setFlat(true);
    QFont font = theme.text.slideToCancel.font();
    font.setBold(true);
    cancel_->setFont(font);
    QPalette colours = cancel_->palette();
    colours.setColor(QPalette::ButtonText, theme.colors.accent);
    cancel_->setPalette(colours);
    // Measured after the font is made bold, since bold text is wider; the extra 32 app pixels
    // leave room around the word.
    cancel_->setFixedWidth(int(std::ceil(QFontMetricsF(font).horizontalAdvance(cancel_->text()))) + scaledPixels(this, 32));
    // A child widget has no opacity of its own, so placeCancel fades the button through this
    // effect.
    cancel_->setGraphicsEffect(new QGraphicsOpacityEffect(cancel_));
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
}

void RecordSlide::setState(bool locked, bool hintGone) {
    locked_ = locked;
    hintGone_ = hintGone;
    cancel_->setVisible(locked);
    motionChanged();
}

// Arrow 4, space 6 and the text, but no more than the widget: a text of 120 at scale 1 needs 130
// and gets 100 in a widget 100 wide. This also loads hint_ with the current text and font, which
// paintEvent relies on before it elides.
double RecordSlide::hintWidth() const {
    hint_.set(AppLocalizations::of(this).text("recordSlideToCancel"), Theme::of(this).text.slideToCancel.font());
    return std::min((4 + 6) * interfaceScaleOf(this) + hint_.advance(), double(width()));
}

// As slide falls from 1 to 0, the hint moves left by up to a quarter of its width: at 0.5 a hint
// 120 wide has moved 15. As the cancel word comes in, the hint sinks by up to 12 app pixels. The
// width already includes the scale, so that term is not multiplied by k.
QPointF RecordSlide::hintOffset() const {
    const double slide = motion_.slide;
    const double w = hintWidth();
    const double k = interfaceScaleOf(this);
    return QPointF((motion_.wiggle * (1 - motion_.cancelWord()) * slide + motion_.barShift()) * k - w / 4 * (1 - slide),
                   motion_.cancelWord() * 12 * k);
}

double RecordSlide::hintOpacity() const {
    // Each factor fades the hint on its own, so a single zero hides it. The clamp keeps the result
    // within what an opacity may be.
    return std::clamp((1 - motion_.cancelWord()) * motion_.slide * motion_.barAlpha(), 0.0, 1.0);
}

void RecordSlide::placeCancel() {
    const QSize s = cancel_->sizeHint();
    const double k = interfaceScaleOf(this);
    const QPointF at((width() - cancel_->width()) / 2.0 + motion_.barShift() * k,
                     (height() - s.height()) / 2.0 + (1 - motion_.cancelWord()) * -12 * k);
    cancel_->move(at.toPoint());
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(cancel_->graphicsEffect()))
        effect->setOpacity(std::clamp(motion_.cancelWord() * motion_.barAlpha(), 0.0, 1.0));
}

void RecordSlide::motionChanged() {
    // The cancel button is hidden until the recording is locked, so its place need not follow
    // every frame before that.
    if (locked_) placeCancel();
    update();
}

void RecordSlide::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCancel();
}

void RecordSlide::paintEvent(QPaintEvent*) {
    if (hintGone_) return;
    const double opacity = hintOpacity();
    if (opacity <= 0) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    const double w = hintWidth();
    const double k = interfaceScaleOf(this);
    // Centres the hint first and then adds the motion, so an offset of zero means the middle of
    // the widget.
    p.translate(QPointF((width() - w) / 2, 0) + hintOffset());
    p.save();
    // The arrow is 10 high, so it starts 5 above the middle. The save and restore around it keep
    // this shift from the text.
    p.translate(0, height() / 2.0 - 5 * k);
    paintSlideArrow(p, QSizeF(4 * k, 10 * k), theme.colors.slideToCancelText);
    p.restore();
    p.setFont(theme.text.slideToCancel.font());
    p.setPen(theme.colors.slideToCancelText);
    // The arrow's 4 and the space of 6, as counted in hintWidth; the two must change together or
    // the text is cut too early or runs past its width.
    const double gap = 10 * k;
    p.drawText(QRectF(gap, 0, w - gap, height()), Qt::AlignLeft | Qt::AlignVCenter, hint_.elidedTo(std::max(0.0, w - gap)));
}

// ---- RecordStatus

RecordStatus::RecordStatus(const RecordMotion& motion, QWidget* parent) : QWidget(parent), motion_(motion) {
    setObjectName(QStringLiteral("recording-dot"));
    setScaledFixedWidth(this, 104);
    build();
}

void RecordStatus::build() {
    const Theme& theme = Theme::of(this);
    // Kept together with the painter, because the timer font was divided by this very scale.
    // Painting with another value would give the timer the wrong size.
    scale_ = interfaceScaleOf(this);
    painter_ = std::make_unique<RecordStatusPainter>(motion_, RecordColors::of(theme),
                                                     record_controls::appPixelFont(theme.text.recordTimer, scale_));
}

void RecordStatus::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The painter holds colours and a font but no words, so a change of language needs no rebuild.
    // References taken from painter() do not survive one.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) build();
}

void RecordStatus::paintEvent(QPaintEvent*) {
    // The dot, bin and timer are drawn in app pixels.
    QPainter p(this);
    p.scale(scale_, scale_);
    // The painter expects app pixels: a width of 156 at scale 1.5 is passed as 104.
    painter_->paint(p, QSizeF(size()) / scale_);
}

// ---- RecordingIndicator

RecordingIndicator::RecordingIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recording-indicator"));
    auto* dot = new record_controls::PaintArea(this, "recording-dot", [this](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).colors.recordDot);
        p.drawEllipse(QRectF(QPointF(0, 0), s));
    });
    setScaledFixedSize(dot, QSizeF(kComposerMetrics.record.indicatorDot, kComposerMetrics.record.indicatorDot));
}

void RecordingIndicator::setElapsed(std::chrono::seconds elapsed) {
    // The time is shown in whole seconds, so repeated calls within one second cost no repaint.
    if (elapsed == elapsed_) return;
    elapsed_ = elapsed;
    update();
}

QString RecordingIndicator::timeText() const { return formatDuration(elapsed_); }

void RecordingIndicator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The dot is not kept in a member but found by its object name, so renaming it above would
    // leave it at the top left corner.
    if (auto* dot = findChild<QWidget*>(QStringLiteral("recording-dot")))
        dot->move(scaledPixels(this, kComposerMetrics.record.indicatorDotStart), (height() - dot->height()) / 2);
}

void RecordingIndicator::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont timeFont = theme.text.recordTimer.font();
    p.setFont(timeFont);
    p.setPen(theme.colors.recordTimerText);
    const QString time = timeText();
    time_.set(time, timeFont);
    const double timeWidth = time_.advance();
    const double k = interfaceScaleOf(this);
    const double timeLeft = kComposerMetrics.record.indicatorTimeStart * k;
    // One pixel beyond the measured advance leaves room for rounding at the end of the time.
    p.drawText(QRectF(timeLeft, 0, timeWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, time);
    const QFont hintFont = theme.text.slideToCancel.font();
    p.setFont(hintFont);
    p.setPen(theme.colors.slideToCancelText);
    // The hint gets what is left between the time and the end margin. On a narrow bar that reaches
    // zero rather than a negative width, and the text is elided to fit.
    const QRectF rest(timeLeft + timeWidth, 0,
                      std::max(0.0, width() - kComposerMetrics.record.indicatorEnd * k - timeLeft - timeWidth), height());
    hint_.set(AppLocalizations::of(this).text("recordReleaseOutside"), hintFont);
    p.drawText(rest, Qt::AlignCenter, hint_.elidedTo(rest.width()));
}

// ---- RecordedPreview

RecordedPreview::RecordedPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("record-preview"));
    const Theme& theme = Theme::of(this);
    delete_ = new QToolButton(this);
    delete_->setObjectName(QStringLiteral("record-delete"));
    delete_->setToolTip(AppLocalizations::of(this).text("recordDelete"));
    delete_->setAccessibleName(delete_->toolTip());
    delete_->setAutoRaise(true);
    delete_->setIcon(record_controls::binIcon(theme.colors.inputIcon));
    delete_->setIconSize(QSize(scaledPixels(this, 24), scaledPixels(this, 24)));
    setScaledFixedSize(delete_, QSizeF(44, 44));
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
    wave_ = new record_controls::PaintArea(this, "record-waveform", [this](QPainter& p, QSizeF s) {
        // Bars 3 wide every 5 app pixels.
        const double k = interfaceScaleOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Qt::white));
        const std::vector<double>& drawn = bars_;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // Silence still gives a bar of 3, as high as it is wide, and a full sample fills the
            // height. At scale 1 and a height of 23, a sample of 0.5 gives 0.5 x 20 + 3 = 13.
            const double h = std::clamp(drawn[i], 0.0, 1.0) * (s.height() - 3 * k) + 3 * k;
            p.drawRoundedRect(QRectF(5 * k * double(i), (s.height() - h) / 2, 3 * k, h), 1.5 * k, 1.5 * k);
        }
    });
}

void RecordedPreview::setRecording(std::vector<double> waveform, QString length) {
    samples_ = std::move(waveform);
    length_ = std::move(length);
    // The waveform's room depends on the width of the length text, and the widget's own size has
    // not changed, so Qt would send no resize event. The null event means layout only.
    resizeEvent(nullptr);
    update();
    wave_->update();
}


QRectF RecordedPreview::pill() const {
    // After the 44 wide bin, a pill 32 high; app pixels times the scale.
    const double k = interfaceScaleOf(this);
    const auto& rm = kComposerMetrics.record;
    // The drawing and the waveform's layout both take the pill from here, so they stay aligned. In
    // a very narrow widget its width stops at zero.
    return QRectF(rm.previewBin * k, (height() - rm.previewPillHeight * k) / 2.0,
                  std::max(0.0, width() - (rm.previewBin + rm.previewPillEnd) * k), rm.previewPillHeight * k);
}

void RecordedPreview::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    const double k = interfaceScaleOf(this);
    delete_->move(0, (height() - delete_->height()) / 2);
    const QFont font = Theme::of(this).text.slideToCancel.font();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(length_);
    const QRectF box = pill();
    const auto& rm = kComposerMetrics.record;
    // A longer length text takes its room from the waveform. It is measured in the same font that
    // paintEvent draws it with.
    const double waveWidth = std::max(0.0, box.width() - rm.previewWaveRoom * k - textWidth);
    wave_->setGeometry(
        QRectF(box.left() + rm.previewWaveStart * k, box.top() + rm.previewWaveTop * k, waveWidth, rm.previewWaveHeight * k).toRect());
    // Taken after the geometry is set, so the bars match the rounded width, and divided by the
    // scale because bars are counted in app pixels: 147 pixels at 1.5 are 98, which gives up to 20
    // bars.
    bars_ = previewSamples(samples_, wave_->width() / k);
}

void RecordedPreview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        delete_->setIconSize(QSize(scaledPixels(this, 24), scaledPixels(this, 24)));
        // The theme's font and scale affect the pill, the text width and the number of bars, so
        // all are worked out again even when the widget keeps its size.
        resizeEvent(nullptr);
    }
}

void RecordedPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = interfaceScaleOf(this);
    const QRectF box = pill();
    p.setPen(Qt::NoPen);
    p.setBrush(record_controls::brandAcross(box));
    p.drawRoundedRect(box, kComposerMetrics.record.previewPillRadius * k, kComposerMetrics.record.previewPillRadius * k);
    p.setFont(Theme::of(this).text.slideToCancel.font());
    p.setPen(QColor(Qt::white));
    p.drawText(box.adjusted(12 * k, 0, -12 * k, 0), Qt::AlignRight | Qt::AlignVCenter, length_);
}

// ---- RoundCameraView

RoundCameraView::RoundCameraView(AnimationTicker& ticker, std::shared_ptr<Clock> clock,
                                 std::function<std::optional<int>()> barTop, bool motionAllowed, QWidget* parent)
    : QWidget(parent), ticker_(ticker), clock_(std::move(clock)), barTop_(std::move(barTop)), motion_(motionAllowed) {
    setObjectName(QStringLiteral("round-camera"));
    const Theme& theme = Theme::of(this);
    preview_ = new record_controls::PaintArea(this, "round-preview", [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Qt::black));
        p.drawEllipse(QRectF(QPointF(0, 0), s));
    });
    ring_ = new record_controls::PaintArea(this, "round-ring", [this](QPainter& p, QSizeF s) {
        // Reads progress_ at paint time, so frame only has to store the value and ask for an
        // update.
        paintMinuteRing(p, s, progress_, Theme::of(this).colors.onMediaOverlay);
    });
    flip_ = new QToolButton(this);
    flip_->setObjectName(QStringLiteral("round-flip"));
    flip_->setToolTip(AppLocalizations::of(this).text("recordSwitchCamera"));
    flip_->setAccessibleName(flip_->toolTip());
    flip_->setAutoRaise(true);
    flip_->setIcon(record_controls::flipIcon(theme.colors.onMediaOverlay));
    flip_->setIconSize(QSize(scaledPixels(this, 26), scaledPixels(this, 26)));
    flip_->setGraphicsEffect(new QGraphicsOpacityEffect(flip_));
    connect(flip_, &QToolButton::clicked, this, [this] {
        if (onFlip && !leaving_) onFlip();
    });
    // Without motion the view is fully open from the start. The ticker is still needed then,
    // because the ring's progress also advances in frame.
    open_ = motion_ ? 0 : 1;
    ticks_ = ticker_.listen([this](double dt) { frame(dt); });
    place();
}

double RoundCameraView::shown() const {
    // Decelerating: fast out of the bar, slow into place.
    const double t = std::clamp(open_, 0.0, 1.0);
    // With open_ at 0.5 this gives 0.75. Closing runs the same curve backwards, so the view leaves
    // slowly at first and fastest at the end.
    return 1 - (1 - t) * (1 - t);
}

void RoundCameraView::setStartedAt(std::optional<QDateTime> startedAt) { startedAt_ = std::move(startedAt); }

void RoundCameraView::setLeaving(bool leaving) {
    if (leaving == leaving_) return;
    leaving_ = leaving;
    flip_->setEnabled(!leaving);
    // Without motion the view jumps to its end state at once and places itself, not waiting for a
    // tick.
    if (!motion_) {
        open_ = leaving ? 0 : 1;
        place();
        return;
    }
    // A view that has closed fully has dropped its subscription, so opening it again must listen
    // anew. Turned round halfway, it carries on from the present open_.
    if (!ticks_.active()) ticks_ = ticker_.listen([this](double dt) { frame(dt); });
}

void RoundCameraView::frame(double dt) {
    if (!leaving_) {
        // A full ring is 60 seconds, so 15 seconds give 0.25. No start time gives zero, and a
        // clock set back behind the start is clamped to zero. While leaving this is skipped, so
        // the ring keeps its last value.
        progress_ = startedAt_ ? std::clamp(double(startedAt_->msecsTo(clock_->now())) / 60'000.0, 0.0, 1.0) : 0;
        if (motion_) open_ = std::min(1.0, open_ + dt / kComposerMetrics.roundCameraOpenMs);
    } else if (motion_) {
        open_ = std::max(0.0, open_ - dt / kComposerMetrics.roundCameraOpenMs);
        // std::max returns exactly 0.0 at the end, so the comparison is exact and the ticks stop
        // once the view has closed.
        if (open_ == 0) ticks_.cancel();
    }
    // Placed on each tick, with or without motion, so the view also follows a bar whose top moves.
    place();
    ring_->update();
}

QRectF RoundCameraView::previewBox() const {
    const QWidget* screen = parentWidget();
    const QSizeF area = screen ? QSizeF(screen->size()) : QSizeF(size());
    const double k = interfaceScaleOf(this);
    // Uses the parent's shorter side, not this view's own height, so the circle's size does not
    // change with the bar. At scale 1, a 360 x 640 parent gives a side of 332 and, with 8 around
    // it for the ring, a full box of 348; closed, it is a tenth of that.
    const double side = std::max(0.0, std::min(area.width(), area.height()) - 28 * k);
    const double t = shown();
    const double scale = 0.1 + 0.9 * t;
    const double box = (side + 16 * k) * scale;
    // The centre rises from the view's bottom edge when closed to its middle when open.
    const QPointF centre(width() / 2.0, height() / 2.0 + height() / 2.0 * (1 - t));
    return QRectF(centre.x() - box / 2, centre.y() - box / 2, box, box);
}

void RoundCameraView::place() {
    if (QWidget* screen = parentWidget()) {
        const int h = screen->height();
        const int fallback = h - scaledPixels(this, 120);
        const int top = barTop_ ? barTop_().value_or(fallback) : fallback;
        // Leaves 8 app pixels above the bar. At scale 1, a parent 640 high with the bar's top at
        // 580 gives an inset of 68 and a view 572 high; with no bar, the top is taken as 520 and
        // the view is 512 high.
        const int inset = std::max(0, h - top + scaledPixels(this, 8));
        setGeometry(0, 0, screen->width(), std::max(0, h - inset));
    }
    // Setting an unchanged geometry sends no resize event, yet the opening may have moved on, so
    // the children are placed here as well.
    placeChildren();
    update();
}

void RoundCameraView::placeChildren() {
    const QRectF box = previewBox();
    const double k = interfaceScaleOf(this);
    // The ring's margin grows by the same factor as the box, so the preview keeps its proportion
    // to the ring all through the opening.
    const double margin = 8 * k * (0.1 + 0.9 * shown());
    ring_->setGeometry(box.toRect());
    preview_->setGeometry(box.adjusted(margin, margin, -margin, -margin).toRect());
    const int flip = scaledPixels(this, 44);
    flip_->setGeometry(scaledPixels(this, 8), height() - scaledPixels(this, 6) - flip, flip, flip);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(flip_->graphicsEffect())) effect->setOpacity(shown());
}

void RoundCameraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void RoundCameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop fades on the same curve as the circle's growth and the flip button's opacity.
    p.setOpacity(shown());
    p.fillRect(rect(), Theme::of(this).colors.mediaOverlay);
}

// ---- RoundVideoGlyph

RoundVideoGlyph::RoundVideoGlyph(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setScaledFixedSize(this, QSizeF(24, 24));
    // Mouse events go to the widget underneath, so the glyph can lie on a button without taking
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoundVideoGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRoundVideoGlyph(p, QRectF(rect()), color_);
}

} // namespace tolm
