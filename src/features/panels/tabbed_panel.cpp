/*
 * Opens, fades and closes a pop-up over the chat screen. The controller keeps the open flag, the
 * holds and the delayed close and emits changed(); the panel answers in follow(), which builds the
 * content on opening and drops it once the fade-out ends. Two animations, reveal and fade, feed
 * tabbedRevealAt(), whose box shapes both the content's mask and the painted background. Pointer
 * events of the panel go back to the controller, which closes the loop.
 */
#include "features/panels/tabbed_panel.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tolm::panels {

TabbedPanelController::TabbedPanelController(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void TabbedPanelController::show() {
    // Cancelled before the open check: a pointer that comes back within the 300 ms wait stops the
    // close, although no state changes and no signal goes out.
    cancelTimer();
    if (open_) return;
    open_ = true;
    instant_ = false;
    Q_EMIT changed();
}

void TabbedPanelController::hide(bool instant) {
    cancelTimer();
    if (!open_) return;
    open_ = false;
    instant_ = instant;
    Q_EMIT changed();
}

void TabbedPanelController::toggle() {
    if (open_) hide();
    else show();
}

void TabbedPanelController::keepOpen(bool hold) {
    if (hold) {
        ++holds_;
        cancelTimer();
    } else {
        // An unmatched release stays at 0. The last release starts no close by itself.
        holds_ = std::max(0, holds_ - 1);
    }
}

void TabbedPanelController::leaveButton() {
    if (holds_ == 0) hide();
}

void TabbedPanelController::leavePanel() {
    if (holds_ > 0) return;
    cancelTimer();
    hideTimer_ = clock_->startTimer(kHideWait, [this] {
        // The handle is the one whose call runs now: dropped after it.
        hideTimer_->cancel();
        // hide() resets hideTimer_, which would destroy the handle during its own call. Moving it
        // out first leaves hide() an empty pointer, and the queued lambda frees the handle from
        // the event loop.
        std::shared_ptr<TimerHandle> spent(std::move(hideTimer_));
        QTimer::singleShot(0, this, [spent] {});
        hide();
    });
}

// The clamp bounds the result to 356 to 718. With 600 available, 522 * 0.75 rounds to 392, less 20
// is 372, plus 78 gives 450; with 400 the scaled 222 is raised to 278, giving 356.
double tabbedPanelSelectorHeight(double available) {
    const double scaled = std::round((available - 78) * 0.75) - 20;
    return std::clamp(scaled, 278.0, 640.0) + 78;
}

// Alpha reaches its full value at t = 0.3, the width at 0.6 and the height at 0.9. At t = 0.15 and
// fade 1 the alpha is 0.2 + 0.8 * 0.5 = 0.6. The box's origin is the size still missing, which
// pins its bottom right corner.
TabbedReveal tabbedRevealAt(double t, double fade, QSizeF full) {
    const double w = 0.5 + 0.5 * easeOutCircular(std::min(t / 0.6, 1.0));
    const double h = 0.3 + 0.7 * easeOutCircular(std::min(t / 0.9, 1.0));
    const double alpha = std::clamp((0.2 + 0.8 * std::min(t / 0.3, 1.0)) * fade, 0.0, 1.0);
    const QSizeF size(full.width() * w, full.height() * h);
    return {QRectF(QPointF(full.width() - size.width(), full.height() - size.height()), size), alpha};
}

TabbedPanel::TabbedPanel(TabbedPanelController& controller, ContentBuilder build, QWidget* chatScreen)
    : QWidget(chatScreen), controller_(controller), build_(std::move(build)) {
    setObjectName(QStringLiteral("tabbed-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks in the panel leave the keyboard focus in the composer.
    setFocusPolicy(Qt::NoFocus);
    hide();
    chatScreen->installEventFilter(this);
    connect(&controller_, &TabbedPanelController::changed, this, &TabbedPanel::follow);
    // A controller opened earlier sends no signal for it, so the panel catches up here.
    if (controller_.isOpen()) follow();
}

TabbedPanel::~TabbedPanel() = default;

bool TabbedPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void TabbedPanel::place() {
    QWidget* screen = parentWidget();
    if (!screen) return;
    contentHeight_ = tabbedPanelSelectorHeight(screen->height() - kPanelsMetrics.panel.bottomInset);
    const double h = contentHeight_ + 2 * kPanelsMetrics.panel.margin;
    setGeometry(QRectF(screen->width() - kPanelsMetrics.panel.width, screen->height() - kPanelsMetrics.panel.bottomInset - h, kPanelsMetrics.panel.width, h).toRect());
    if (content_) content_->setGeometry(int(kPanelsMetrics.panel.margin), int(kPanelsMetrics.panel.margin), int(kPanelsMetrics.panel.width - 2 * kPanelsMetrics.panel.margin), int(contentHeight_));
    applyReveal();
}

void TabbedPanel::follow() {
    AnimationTicker& ticker = AnimationTicker::of(this);
    if (controller_.isOpen()) {
        if (!shown_) {
            shown_ = true;
            fade_.set(1);
            content_ = build_(this);
            place();
            show();
            raise();
            if (content_) content_->show();
            reveal_.run(ticker, 0, 1, [this] { applyReveal(); });
        } else {
            // Fading out: back in, without a new reveal.
            fade_.animateTo(ticker, 1, [this] { applyReveal(); });
        }
        applyReveal();
        return;
    }
    if (!shown_) return;
    if (controller_.instant()) {
        fade_.set(0);
        drop();
        return;
    }
    fade_.animateTo(ticker, 0, [this] { applyReveal(); }, [this] {
        // The panel may have been reopened during the fade, so the content goes only if it is
        // still closed and fully faded.
        if (!controller_.isOpen() && fade_.value() == 0) drop();
    });
}

void TabbedPanel::finishMotion() {
    if (!shown_) return;
    reveal_.set(1);
    fade_.set(controller_.isOpen() ? 1 : 0);
    if (!controller_.isOpen()) drop();
    else applyReveal();
}

void TabbedPanel::drop() {
    reveal_.set(1);
    shown_ = false;
    hide();
    if (content_) content_->deleteLater();
    content_ = nullptr;
    setGraphicsEffect(nullptr);
}

void TabbedPanel::applyReveal() {
    if (!shown_) return;
    const QSizeF full(kPanelsMetrics.panel.width - 2 * kPanelsMetrics.panel.margin, contentHeight_);
    const TabbedReveal r = tabbedRevealAt(reveal_.value(), fade_.value(), full);
    if (content_) {
        if (r.box.size() == full) {
            content_->clearMask();
        } else {
            QPainterPath path;
            path.addRoundedRect(r.box, 8, 8);
            // The mask is in the content's own coordinates, so the box is used without the margin
            // that paintEvent() adds.
            content_->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }
    if (r.alpha < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(r.alpha);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    update();
}

void TabbedPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    controller_.show();
}

void TabbedPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    controller_.leavePanel();
}

void TabbedPanel::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    const Theme& theme = Theme::of(this);
    const QSizeF full(kPanelsMetrics.panel.width - 2 * kPanelsMetrics.panel.margin, contentHeight_);
    // Fade is passed as 1 because only the box is used: the opacity effect applies the alpha to
    // the whole widget.
    QRectF box = tabbedRevealAt(reveal_.value(), 1, full).box.translated(kPanelsMetrics.panel.margin, kPanelsMetrics.panel.margin);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow: offset (0, 2), spread over about 8 pixels.
    QColor shadow = theme.metrics.menuShadow;
    if (shadow.alpha() > 0) {
        const int steps = 4;
        for (int i = steps; i >= 1; --i) {
            QColor c = shadow;
            // Four nested layers, grown by 8, 6, 4 and 2 pixels, each take a sixth of the shadow's
            // alpha and overlap towards the box, so the shadow darkens inward. An alpha of 0.24
            // gives 0.04 a layer.
            c.setAlphaF(float(shadow.alphaF() / (steps * 1.5)));
            painter.setBrush(c);
            const double grow = i * 2.0;
            painter.drawRoundedRect(box.translated(0, 2).adjusted(-grow, -grow, grow, grow), 8 + grow, 8 + grow);
        }
    }
    painter.setBrush(theme.colors.panelBackground);
    painter.drawRoundedRect(box, 8, 8);
}

} // namespace tolm::panels
