/*
 * Paints a strip that leads back to the running call and takes the tap on it. Changes of the call
 * and of the call screen's open state both end in follow(), which reads the two afresh, sets the
 * visibility and repaints. Painting uses the call_ stored there.
 */
#include "features/calls/call_bar.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/call_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace tolm {

QLinearGradient callBarGradient(const CallInfo& call, const QRectF& bar) {
    const CallBarMetrics& m = kCallMetrics.bar;
    QLinearGradient g(bar.topLeft(), bar.topRight());
    // Both ends start with the same colour, so every phase but connected gives a flat fill. Muting
    // changes the colour only once connected: a muted call that is still ringing keeps the waiting
    // colour.
    QRgb from = m.waiting, to = m.waiting;
    if (call.phase == CallPhase::connected) {
        from = call.muted ? m.mutedStart : m.connectedStart;
        to = call.muted ? m.mutedEnd : m.connectedEnd;
    }
    g.setColorAt(0, QColor::fromRgb(from));
    g.setColorAt(1, QColor::fromRgb(to));
    return g;
}

bool callBarShown(const CallInfo* call, bool screenOpen) {
    return call && call->phase != CallPhase::ended && !screenOpen;
}

CallBar::CallBar(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("call-bar"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(kCallMetrics.bar.height));
    if (uses_.calls)
        calls_ = uses_.calls->changes().listen([this](const CallInfoPtr&) { follow(); });
    if (uses_.open) open_ = uses_.open->changes().listen([this](bool) { follow(); });
    // Sets the first state, as a call may already be running when the bar is made.
    follow();
}

void CallBar::follow() {
    // Without a call service call_ is null, which hides the bar and makes paintEvent() draw
    // nothing.
    call_ = uses_.calls ? uses_.calls->call() : nullptr;
    setVisible(callBarShown(call_.get(), uses_.open && uses_.open->open()));
    update();
}

QSize CallBar::sizeHint() const { return QSize(0, static_cast<int>(kCallMetrics.bar.height)); }

void CallBar::paintEvent(QPaintEvent*) {
    if (!call_) return;
    QPainter p(this);
    p.fillRect(rect(), callBarGradient(*call_, QRectF(rect())));
    const TextStyle style = Theme::of(this)
                                .text.body.withSize(kCallMetrics.bar.textPt)
                                .withWeight(kCallMetrics.bar.textWeight)
                                .withColor(Qt::white);
    p.setFont(style.font());
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, AppLocalizations::of(this).text("callReturn"));
}

void CallBar::mouseReleaseEvent(QMouseEvent* event) {
    // Counts only when released inside the bar, so sliding off before letting go cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (uses_.openScreen) uses_.openScreen();
    else if (uses_.open) uses_.open->requestOpen();
}

} // namespace tolm
