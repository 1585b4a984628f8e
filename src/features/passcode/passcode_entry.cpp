/*
 * Collects a PIN or a password and passes it to the submit callback. Pad taps and keys both end in
 * digit() and back(), which edit pin_; the fourth digit starts a short timer that submits, while
 * the password field submits straight from Enter or its button. The answer comes back through the
 * controller's signal, and takeAnswer() compares its counters with the last ones seen. build()
 * makes new widgets when the kind changes or the fingerprint cell comes or goes, so pointers to
 * the inner widgets last only until the next build.
 */
#include "features/passcode/passcode_entry.h"

#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/settings_screens_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace tolm {
namespace {

enum class PasscodeGlyph { none, backspace, fingerprint, arrow };

// Sizes follow the shorter side of the box, so a glyph keeps its shape in a box that is not
// square; the 1.8 stroke does not grow with it. The painter's state is saved and restored, so the
// caller's pen and brush survive.
void paintPasscodeGlyph(QPainter& p, PasscodeGlyph glyph, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const double s = std::min(box.width(), box.height());
    switch (glyph) {
    case PasscodeGlyph::none: break;
    case PasscodeGlyph::backspace: {
        const double w = s * 0.5, h = s * 0.34;
        QPainterPath path;
        path.moveTo(c.x() - w / 2, c.y());
        path.lineTo(c.x() - w / 4, c.y() - h / 2);
        path.lineTo(c.x() + w / 2, c.y() - h / 2);
        path.lineTo(c.x() + w / 2, c.y() + h / 2);
        path.lineTo(c.x() - w / 4, c.y() + h / 2);
        path.closeSubpath();
        p.drawPath(path);
        const double x = c.x() + w / 8, d = h / 4;
        p.drawLine(QPointF(x - d, c.y() - d), QPointF(x + d, c.y() + d));
        p.drawLine(QPointF(x - d, c.y() + d), QPointF(x + d, c.y() - d));
        break;
    }
    case PasscodeGlyph::fingerprint:
        // Four nested arcs, the outermost 0.28 of the side in radius across and 1.2 times that up
        // and down. Qt counts angles in sixteenths of a degree, so each arc runs 300 degrees, from
        // 20 to 320, leaving a 60 degree gap on the right.
        for (int i = 1; i <= 4; ++i) {
            const double r = s * 0.07 * i;
            p.drawArc(QRectF(c.x() - r, c.y() - r * 1.2, 2 * r, 2.4 * r), 20 * 16, 300 * 16);
        }
        break;
    case PasscodeGlyph::arrow: {
        const double w = s * 0.4;
        p.drawLine(QPointF(c.x() - w / 2, c.y()), QPointF(c.x() + w / 2, c.y()));
        p.drawLine(QPointF(c.x() + w / 2, c.y()), QPointF(c.x() + w / 8, c.y() - w * 0.38));
        p.drawLine(QPointF(c.x() + w / 2, c.y()), QPointF(c.x() + w / 8, c.y() + w * 0.38));
        break;
    }
    }
    p.restore();
}

// One cell of the pad: a digit or a glyph, with a round splash while pressed.
class PasscodePadCell final : public QAbstractButton {
public:
    PasscodePadCell(const QString& key, QString digit, PasscodeGlyph glyph, QWidget* parent)
        : QAbstractButton(parent), digit_(std::move(digit)), glyph_(glyph) {
        setObjectName(key);
        // A tap must not take the keyboard focus: keys typed after it still have to reach
        // PasscodeEntry::keyPressEvent().
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(72, 64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {80, 72}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height()) - 4;
        const QRectF circle(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        if (isDown() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.splash);
            p.drawEllipse(circle);
        }
        if (!digit_.isEmpty()) {
            QFont font = theme.text.loginTitle.font();
            font.setWeight(QFont::Normal);
            font.setPixelSize(static_cast<int>(side * 0.45));
            p.setFont(font);
            p.setPen(isEnabled() ? theme.colors.text : theme.colors.hint);
            p.drawText(circle, Qt::AlignCenter, digit_);
        } else {
            paintPasscodeGlyph(p, glyph_, circle.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2),
                       glyph_ == PasscodeGlyph::fingerprint ? theme.colors.accent : theme.colors.hint);
        }
    }

private:
    QString digit_;
    PasscodeGlyph glyph_;
};

// The four dots; a dot is filled for each digit typed.
class PasscodePinDots final : public QWidget {
public:
    // pin points at the owner's live string, not at a copy, so update() is enough to show a new
    // digit; the string has to outlive the painting.
    PasscodePinDots(const QString* pin, QWidget* parent) : QWidget(parent), pin_(pin) {
        setObjectName(QStringLiteral("pin-dots"));
        const PasscodeEntryMetrics& m = kSettingsScreensMetrics.passcodeEntry;
        setScaledFixedSize(this, QSizeF(4 * m.dotSlot + 3 * m.dotGap, m.dotsHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        const double k = interfaceScaleOf(this);  // the dots' measures are app pixels
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const PasscodeEntryMetrics& m = kSettingsScreensMetrics.passcodeEntry;
        for (int i = 0; i < 4; ++i) {
            const QRectF dot((i * (m.dotSlot + m.dotGap) + (m.dotSlot - m.dot) / 2) * k, (m.dotsHeight - m.dot) / 2 * k,
                             m.dot * k, m.dot * k);
            const bool on = i < pin_->size();
            p.setPen(QPen(on ? theme.colors.text : theme.colors.hint, 1.5 * k));
            p.setBrush(on ? QBrush(theme.colors.text) : Qt::NoBrush);
            p.drawEllipse(dot);
        }
    }

private:
    const QString* pin_;
};

class PasscodeSubmitButton final : public QAbstractButton {
public:
    explicit PasscodeSubmitButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("passcode-submit"));
        const double side = kSettingsScreensMetrics.passcodeEntry.submit;
        setScaledFixedSize(this, QSizeF(side, side));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        const double inset = 4 * interfaceScaleOf(this);
        paintPasscodeGlyph(p, PasscodeGlyph::arrow, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                   isEnabled() ? theme.colors.accent : theme.colors.hint);
    }
};

} // namespace

PasscodeEntry::PasscodeEntry(PasscodeKind kind, Submit submit, PasscodeEntryController* controller,
                             std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), kind_(kind), submit_(std::move(submit)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("passcode-entry"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    shake_ = new QVariantAnimation(this);
    shake_->setStartValue(0.0);
    shake_->setEndValue(1.0);
    shake_->setDuration(kSettingsScreensMetrics.passcodeShake.durationMs);
    connect(shake_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Each step moves the row by the difference from the shift already applied, so the
        // layout's own position need not be stored: with 7 pixels applied, a new offset of 3.2
        // moves it by -4 and 3 is kept.
        if (!shaken_) return;
        const double dx = shakeOffset(v.toDouble());
        shaken_->move(shaken_->pos() + QPoint(static_cast<int>(std::lround(dx - shakeDx_)), 0));
        shakeDx_ = static_cast<double>(std::lround(dx));
    });
    setController(controller);
    build();
}

PasscodeEntry::~PasscodeEntry() = default;

// Two full sine swings under a hump that is zero at both ends, so the row starts and stops at
// rest. At v = 0.125 the shift is 0.4375 of the reach to the right, at 0.375 it is 0.9375 to the
// left, and at 0.5 it passes through zero.
double PasscodeEntry::shakeOffset(double v) {
    return kSettingsScreensMetrics.passcodeShake.reach * 4.0 * v * (1.0 - v) * std::sin(4.0 * std::numbers::pi * v);
}

bool PasscodeEntry::shaking() const { return shake_->state() == QAbstractAnimation::Running; }

void PasscodeEntry::setController(PasscodeEntryController* controller) {
    if (controller_ == controller) return;
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        // The counts are taken over as already seen, so answers given before the controller was
        // attached neither clear nor shake this entry.
        lastWrong_ = controller_->wrongCount();
        lastClear_ = controller_->clearCount();
        connect(controller_, &PasscodeEntryController::told, this, &PasscodeEntry::takeAnswer);
    }
}

void PasscodeEntry::setKind(PasscodeKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    // Digits and a waiting submit belong to the old kind and must not reach the owner after the
    // switch.
    pin_.clear();
    pendingSubmit_.reset();
    build();
}

void PasscodeEntry::setEntryEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    refresh();
}

void PasscodeEntry::setFingerprint(std::function<void()> onFingerprint) {
    const bool had = static_cast<bool>(fingerprint_);
    fingerprint_ = std::move(onFingerprint);
    // The cell is only added or removed when the callback comes or goes. Swapping one callback for
    // another needs no rebuild, as the cell's handler reads fingerprint_ at the time of the tap.
    if (had != static_cast<bool>(fingerprint_)) build();
}

void PasscodeEntry::build() {
    if (body_) {
        // It may be on the call stack (a tap that changed the kind).
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // These pointed into the old body, and a PIN body has no field or submit button; the code that
    // uses field_ and shaken_ tests them for null. shakeDx_ restarts at zero because a new row has
    // not been moved.
    field_ = nullptr;
    submitButton_ = nullptr;
    shaken_ = nullptr;
    shakeDx_ = 0;
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    if (kind_ == PasscodeKind::pin) {
        shaken_ = new PasscodePinDots(&pin_, body_);
        column->addWidget(shaken_, 0, Qt::AlignHCenter);
        column->addSpacing(32);
        auto* pad = new QGridLayout;
        pad->setSpacing(8);
        const int digits[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int i = 0; i < 9; ++i) {
            const int d = digits[i];
            auto* cell = new PasscodePadCell(QStringLiteral("pin-%1").arg(d), QString::number(d), PasscodeGlyph::none, body_);
            connect(cell, &QAbstractButton::clicked, this, [this, d] { digit(d); });
            pad->addWidget(cell, i / 3, i % 3);
        }
        if (fingerprint_) {
            auto* finger = new PasscodePadCell(QStringLiteral("pin-fingerprint"), QString(), PasscodeGlyph::fingerprint, body_);
            connect(finger, &QAbstractButton::clicked, this, [this] {
                if (fingerprint_) fingerprint_();
            });
            pad->addWidget(finger, 3, 0);
        }
        auto* zero = new PasscodePadCell(QStringLiteral("pin-0"), QStringLiteral("0"), PasscodeGlyph::none, body_);
        connect(zero, &QAbstractButton::clicked, this, [this] { digit(0); });
        pad->addWidget(zero, 3, 1);
        auto* backCell = new PasscodePadCell(QStringLiteral("pin-back"), QString(), PasscodeGlyph::backspace, body_);
        connect(backCell, &QAbstractButton::clicked, this, [this] { back(); });
        pad->addWidget(backCell, 3, 2);
        auto* padBox = new QWidget(body_);
        padBox->setLayout(pad);
        padBox->setMaximumWidth(300);
        column->addWidget(padBox, 0, Qt::AlignHCenter);
    } else {
        shaken_ = new QWidget(body_);
        shaken_->setMaximumWidth(320);
        auto* row = new QHBoxLayout(shaken_);
        row->setContentsMargins(0, 0, 0, 0);
        field_ = new QLineEdit(shaken_);
        field_->setObjectName(QStringLiteral("passcode-field"));
        field_->setEchoMode(QLineEdit::Password);
        field_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
        field_->setMinimumHeight(40);
        connect(field_, &QLineEdit::returnPressed, this, &PasscodeEntry::submitField);
        row->addWidget(field_, 1);
        submitButton_ = new PasscodeSubmitButton(shaken_);
        connect(submitButton_, &QAbstractButton::clicked, this, &PasscodeEntry::submitField);
        row->addWidget(submitButton_);
        column->addWidget(shaken_, 0, Qt::AlignHCenter);
        // Focus given to the entry goes to the field. The PIN pad needs the opposite, no proxy, or
        // its keys would not reach keyPressEvent().
        setFocusProxy(field_);
    }
    if (kind_ == PasscodeKind::pin) setFocusProxy(nullptr);
    layout()->addWidget(body_);
    retranslate();
    refresh();
}

void PasscodeEntry::refresh() {
    if (!body_) return;
    // The search goes through nested children, so it finds the pad cells and the submit button
    // alike. The backspace cell is left out, matching back(), which does not look at enabled_:
    // typed digits can be taken back while entry is off.
    for (auto* cell : body_->findChildren<QAbstractButton*>())
        if (cell->objectName() != QLatin1String("pin-back")) cell->setEnabled(enabled_);
    if (field_) field_->setEnabled(enabled_);
    if (shaken_) shaken_->update();
}

void PasscodeEntry::retranslate() {
    if (field_) field_->setPlaceholderText(AppLocalizations::of(this).text("passcodePassword"));
}

void PasscodeEntry::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) retranslate();
    QWidget::changeEvent(event);
}

void PasscodeEntry::digit(int d) {
    // A fifth digit is dropped. The four digits also stay after submitting, so nothing more can be
    // typed until Backspace, a clear or wrong answer, or a change of kind.
    if (!enabled_ || pin_.size() >= 4) return;
    pin_ += QString::number(d);
    refresh();
    if (pin_.size() < 4) return;
    const QString code = pin_;
    QPointer<PasscodeEntry> self(this);
    // The timer keeps the code it was started for and acts only if the entry still exists and pin_
    // is unchanged. Typing 1234 and then Backspace within the 80 ms leaves 123, so nothing is
    // submitted.
    pendingSubmit_ = clock_->startTimer(kSubmitDelay, [self, code] {
        if (!self || self->pin_ != code) return;
        self->pendingSubmit_.reset();
        if (self->submit_) self->submit_(code);
    });
}

void PasscodeEntry::back() {
    if (pin_.isEmpty()) return;
    pin_.chop(1);
    pendingSubmit_.reset();
    refresh();
}

void PasscodeEntry::submitField() {
    // An empty password is not handed over. A submitted one is not cleared here; that waits for
    // the owner's answer.
    if (!enabled_ || !field_ || field_->text().isEmpty()) return;
    if (submit_) submit_(field_->text());
}

void PasscodeEntry::takeAnswer() {
    if (!controller_) return;
    // One signal serves both answers, and the counters tell them apart: clear() raises only the
    // clear count, wrong() raises both, so a wrong code empties the entry here and then goes on to
    // the shake.
    if (controller_->clearCount() != lastClear_) {
        lastClear_ = controller_->clearCount();
        pin_.clear();
        pendingSubmit_.reset();
        if (field_) field_->clear();
        refresh();
    }
    if (controller_->wrongCount() != lastWrong_) {
        lastWrong_ = controller_->wrongCount();
        // Desktops have no vibration to give; the shake alone tells it.
        shake_->stop();
        // Stopping in mid-swing leaves the row displaced. If it stood 5 pixels to the right it
        // goes back 5 before the new shake, or repeated wrong answers could leave it further and
        // further off its place.
        if (shaken_ && shakeDx_ != 0) shaken_->move(shaken_->pos() - QPoint(static_cast<int>(shakeDx_), 0));
        shakeDx_ = 0;
        shake_->start();
    }
}

bool PasscodeEntry::takeKey(int key, const QString& text) {
    if (kind_ != PasscodeKind::pin) return false;
    if (key == Qt::Key_Backspace) {
        back();
        return true;
    }
    // The range test keeps to ASCII, as digitValue() alone would also accept digits of other
    // scripts. A digit counts as taken even when digit() drops it, so it does not travel on to the
    // parent widgets.
    if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
        digit(text[0].digitValue());
        return true;
    }
    return false;
}

void PasscodeEntry::keyPressEvent(QKeyEvent* event) {
    if (takeKey(event->key(), event->text())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolm
