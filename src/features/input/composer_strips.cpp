/*
 * Animates the buttons of the composer bar and lays out the strip shown with a title, a text line
 * and a close button. The send and microphone buttons swap by cross-fading pictures of themselves
 * on an overlay, while the real buttons have already changed places beneath it. The attach button
 * instead fades through an opacity effect of its own. Both motions advance on ticker time and go
 * straight to their end state when chat motion is off or the parent is not visible.
 */
#include "features/input/composer_strips.h"
#include "widgets/glyphs.h"

#include "features/chat/bubble_shape.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

// Slow at both ends: 0.25 gives about 0.15, 0.5 gives 0.5 and 0.75 gives about 0.85. Input outside
// 0 to 1 is clamped.
double easeInOutSine(double t) { return -(std::cos(std::numbers::pi * std::clamp(t, 0.0, 1.0)) - 1) / 2; }

void ButtonSwapMotion::swapTo(bool key) {
    if (key == key_) return;
    key_ = key;
    swapping_ = true;
    // A swap that turns back halfway starts again from 0, with the other button now coming in.
    elapsedMs_ = 0;
}

void ButtonSwapMotion::advance(double elapsedMs) {
    if (!swapping_) return;
    elapsedMs_ += elapsedMs;
    if (elapsedMs_ >= duration()) swapping_ = false;
}

double ButtonSwapMotion::incoming() const {
    // At rest the button counts as fully in, so the value stays valid between swaps.
    if (!swapping_) return 1;
    const double t = std::clamp(elapsedMs_ / duration(), 0.0, 1.0);
    // The curve depends on which button comes in: send starts fast and settles, the microphone
    // eases at both ends.
    return key_ ? bubble::easeOutQuint(t) : easeInOutSine(t);
}

// ---- ButtonSwap

ButtonSwap::ButtonSwap(QWidget* send, QWidget* mic, QWidget* parent, AnimationTicker* ticker)
    : QWidget(parent), send_(send), mic_(mic), ticker_(ticker) {
    // The overlay covers the whole parent during a swap, so clicks must pass through it to the
    // real buttons.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

// Takes the leaving button's picture, changes the real buttons over, takes the coming one's
// picture and then starts the motion. Asking for the state already shown changes nothing.
void ButtonSwap::showSend(bool send) {
    if (!send_ || !mic_) return;
    QWidget* coming = send ? send_.data() : mic_.data();
    QWidget* going = send ? mic_.data() : send_.data();
    // The first call counts as a change whatever the key is, so the buttons get their first state,
    // but without a motion.
    const bool changed = !placed_ || motion_.key() != send;
    const bool animate = placed_ && changed && going->isVisible() && parentWidget() &&
                         parentWidget()->isVisible() && PowerSavingScope::chatMotionOf(this);
    placed_ = true;
    if (!changed) return;
    if (animate) {
        // Must happen before the button is hidden, while it still has its look and its place.
        leaving_ = going->grab();
        leavingAt_ = going->geometry();
    }
    going->setVisible(false);
    coming->setVisible(true);
    if (!animate) {
        // Also ends a swap still in progress, so no picture or zero opacity is left behind when
        // motion is turned off midway.
        finish();
        motion_ = ButtonSwapMotion(send);
        return;
    }
    motion_.swapTo(send);
    // The coming button takes its place now; its picture grows in over it.
    if (auto* layout = parentWidget()->layout()) layout->activate();
    // An earlier swap may have left this button at zero opacity, which must not get into the new
    // picture.
    coming->setGraphicsEffect(nullptr);
    coming_ = coming->grab();
    // Unseen but not hidden: the real button keeps its place in the layout and takes clicks while
    // its picture is drawn above.
    auto* unseen = new QGraphicsOpacityEffect(coming);
    unseen->setOpacity(0);
    coming->setGraphicsEffect(unseen);
    // Covering the parent exactly makes the overlay's coordinates the parent's own, so the
    // buttons' geometry can be used for painting as it is.
    setGeometry(parentWidget()->rect());
    show();
    raise();
    AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
    tick_ = ticker.listen([this](double elapsedMs) {
        motion_.advance(elapsedMs);
        if (!motion_.swapping()) finish();
        update();
    });
}

void ButtonSwap::finish() {
    tick_ = {};
    leaving_ = {};
    coming_ = {};
    // Taking the effect off is what makes the real button visible again once its picture is gone.
    for (QWidget* button : {send_.data(), mic_.data()})
        if (button) button->setGraphicsEffect(nullptr);
    hide();
}

void ButtonSwap::paintLook(QPainter& p, const QPixmap& look, const QRect& at, const FadeScale& fade) {
    if (look.isNull() || fade.opacity() <= 0) return;
    p.save();
    p.setOpacity(fade.opacity());
    const QPointF centre = QRectF(at).center();
    // Moving to the centre and back makes the look scale about its middle. At scale 0.5 around
    // (20, 20), the corner at (0, 0) is drawn at (10, 10).
    p.translate(centre);
    p.scale(fade.scale(), fade.scale());
    p.translate(-centre);
    p.drawPixmap(at, look);
    p.restore();
}

void ButtonSwap::paintEvent(QPaintEvent*) {
    if (!motion_.swapping()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QWidget* coming = motion_.key() ? send_.data() : mic_.data();
    // If the coming button no longer exists, the leaving one's place is used.
    const QRect comingAt = coming ? coming->geometry() : leavingAt_;
    // The two looks are centred on each other: the leaving one where the coming one stands.
    QRect goingAt = leavingAt_;
    goingAt.moveCenter(comingAt.center());
    paintLook(p, leaving_, goingAt, motion_.going());
    paintLook(p, coming_, comingAt, motion_.coming());
}

// ---- AttachFade

AttachFade::AttachFade(QWidget* attach, AnimationTicker* ticker) : QObject(attach), attach_(attach), ticker_(ticker) {}

// Fades the attach button out while sending and back in afterwards. When it is not allowed it is
// hidden by apply(), whatever the fade's position.
void AttachFade::set(bool allowed, bool sending) {
    if (!attach_) return;
    const bool changed = sending != sending_;
    allowed_ = allowed;
    sending_ = sending;
    if (!allowed_ || !attach_->parentWidget() || !attach_->parentWidget()->isVisible() ||
        !PowerSavingScope::chatMotionOf(attach_)) {
        // Nothing to watch move: straight to the end.
        tick_ = {};
        shown_ = sending_ ? 0 : 1;
        apply();
        return;
    }
    // The same state again must not restart anything: a fade in progress goes on, and only the
    // current look is applied.
    if (!changed) {
        apply();
        return;
    }
    AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(attach_);
    tick_ = ticker.listen([this](double elapsedMs) {
        const double step = elapsedMs / kComposerMetrics.attachFadeMs;
        // Moves from the present value, so turning back at 0.4 goes on from 0.4 without a jump.
        shown_ = std::clamp(sending_ ? shown_ - step : shown_ + step, 0.0, 1.0);
        // The exact comparison works because the clamp yields exactly 0.0 or 1.0 at the ends.
        if (shown_ == (sending_ ? 0.0 : 1.0)) tick_ = {};
        apply();
    });
    apply();
}

void AttachFade::apply() {
    if (!attach_) return;
    const FadeScale f = fade();
    // Once faded out the button is really hidden, so it takes neither clicks nor room in the
    // layout.
    attach_->setVisible(allowed_ && !f.gone());
    // At full opacity the effect is removed, so the button is painted directly again.
    if (f.opacity() >= 1) {
        attach_->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(attach_->graphicsEffect());
    // The effect is created once per fade and reused on later steps; the widget owns it and
    // deletes it when it is taken off.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(attach_);
        attach_->setGraphicsEffect(effect);
    }
    effect->setOpacity(f.opacity());
}

// ---- ComposeStrip

ComposeStrip::ComposeStrip(const QString& name, const QString& icon, bool mirrored, std::function<void()> onClose,
                           std::function<void()> onWordsTap, QWidget* parent)
    : QWidget(parent), icon_(icon), mirrored_(mirrored), onWordsTap_(std::move(onWordsTap)) {
    setObjectName(name);
    setFixedHeight(kComposerMetrics.strip.height);
    const Theme& theme = Theme::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kComposerMetrics.strip.boxWidth, 0, 0, 0);  // the icon is painted in the box on the left
    row->setSpacing(0);
    words_ = new QWidget(this);
    auto* column = new QVBoxLayout(words_);
    column->setContentsMargins(0, kComposerMetrics.strip.height - kComposerMetrics.strip.boxHeight + 4, 0, 0);
    column->setSpacing(0);
    title_ = new QLabel(words_);
    title_->setObjectName(name + QStringLiteral("-title"));
    title_->setFont(theme.text.quoteName.font());
    text_ = new QLabel(words_);
    text_->setObjectName(name + QStringLiteral("-text"));
    text_->setFont(theme.text.quoteText.font());
    QPalette titleColours = title_->palette();
    titleColours.setColor(QPalette::WindowText, theme.colors.text);
    title_->setPalette(titleColours);
    QPalette textColours = text_->palette();
    textColours.setColor(QPalette::WindowText, theme.colors.textSecondary);
    text_->setPalette(textColours);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addStretch(1);
    // Without a tap handler the words keep the normal cursor and no filter is installed.
    if (onWordsTap_) {
        words_->setObjectName(name + QStringLiteral("-words"));
        words_->setCursor(Qt::PointingHandCursor);
        words_->installEventFilter(this);
    }
    row->addWidget(words_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(name + QStringLiteral("-close"));
    setButtonGlyph(close_, Glyph::close);
    close_->setToolTip(AppLocalizations::of(this).text("inputClose"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setFixedSize(kComposerMetrics.strip.boxWidth, kComposerMetrics.strip.boxHeight);
    connect(close_, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

// Keeps the full strings, since the labels hold only what fits the current width.
void ComposeStrip::setContent(const QString& title, const QString& text) {
    fullTitle_ = title;
    fullText_ = text;
    elide();
}

void ComposeStrip::setIcon(const QString& icon, bool mirrored) {
    icon_ = icon;
    mirrored_ = mirrored;
    update();
}

void ComposeStrip::elide() {
    // One line each, cut with an ellipsis.
    const int width = std::max(0, words_->width());
    title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, width));
    // Line breaks become spaces in a copy, so the text stays on one line and fullText_ is
    // unchanged.
    text_->setText(text_->fontMetrics().elidedText(QString(fullText_).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                   Qt::ElideRight, width));
}

void ComposeStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Cut again from the full strings, so a wider strip brings back words that were cut before.
    elide();
}

bool ComposeStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == words_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onWordsTap_) {
        onWordsTap_();
        // The release counts as handled and goes no further; other events take the normal path.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ComposeStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.inputBar);
    p.setFont(glyphFont(theme.metrics.iconSize));
    p.setPen(theme.colors.accent);
    const QRectF box(0, (kComposerMetrics.strip.height - kComposerMetrics.strip.boxHeight) / 2.0, kComposerMetrics.strip.boxWidth, kComposerMetrics.strip.boxHeight);
    // Flips the icon left to right about the middle of its box. This comes after the background
    // fill, so only the icon is mirrored.
    if (mirrored_) {
        p.translate(box.center());
        p.scale(-1, 1);
        p.translate(-box.center());
    }
    p.drawText(box, Qt::AlignCenter, icon_);
}

} // namespace tolm
