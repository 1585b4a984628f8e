/*
 * Turns a connection state into text and shows titles with two kinds of motion. The ellipsis text
 * listens to a ticker only while it is visible and ends in an ellipsis; frames advance a cycle
 * position, from which painting computes three dot opacities. The title switcher holds up to three
 * children: the one shown, the one leaving and the newest one waiting. A title set during a
 * transition waits or is swapped in place, and the end of the transition starts the next if a
 * different title waits.
 */
#include "widgets/connection_title.h"

#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cstring>

#include <cmath>
#include <numbers>

namespace tolm {

std::optional<QString> connectionTitle(const AppLocalizations& l10n, std::optional<ConnectionStatus> status) {
    switch (status.value_or(ConnectionStatus::connected)) {
    case ConnectionStatus::waitingForNetwork: return l10n.text("connectionWaitingForNetwork");
    case ConnectionStatus::connecting: return l10n.text("connectionConnecting");
    case ConnectionStatus::updating: return l10n.text("connectionUpdating");
    case ConnectionStatus::connected: break;
    }
    return std::nullopt;
}

std::optional<QString> connectionStatusLine(const AppLocalizations& l10n, std::optional<ConnectionStatus> status) {
    auto title = connectionTitle(l10n, status);
    if (!title) return std::nullopt;
    // Every title starts with one capital letter; the rest is already lower case.
    return title->left(1).toLower() + title->mid(1);
}

QString connectionTitleKey(ConnectionStatus status) {
    return QStringLiteral("connection-") + connectionStatusName(status);
}

// Text that is nothing but an ellipsis gives an empty stem, which still counts as a match; nullopt
// alone means no ellipsis. "Updating..." has 11 characters and keeps the first 8.
std::optional<QString> ellipsisStem(const QString& text) {
    if (text.endsWith(QChar(0x2026))) return text.left(text.size() - 1);
    if (text.endsWith(QLatin1String("..."))) return text.left(text.size() - 3);
    return std::nullopt;
}

// Dots start 150 ms apart and take 300 ms to appear, so the last is full at 600; all hold until
// 1000, fade together until 1400 and stay blank for the rest of the cycle. For dot 1 at 250, b is
// 150 and the curve is read at 100/300.
double ellipsisDotAlpha(int dot, double a) {
    static const QEasingCurve ease = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
        return c;
    }();
    const double b = 150.0 * dot;
    if (a < b) return 0;
    if (a < b + 300) return ease.valueForProgress((a - b) / 300);
    if (a < 1000) return 1;
    if (a < 1400) return 1 - ease.valueForProgress((a - 1000) / 400);
    return 0;
}

double overlayCurve(double t) { return std::cos((t + 1) * std::numbers::pi) / 2 + 0.5; }

AnimatedEllipsisText::AnimatedEllipsisText(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAccessibleName(text_);
}

void AnimatedEllipsisText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    follow();
    updateGeometry();
    update();
}

QSize AnimatedEllipsisText::sizeHint() const {
    const QFontMetricsF m(style_.font());
    const auto stem = ellipsisStem(text_);
    // Measures three full stops even for text ending in the single ellipsis character, because
    // painting draws three separate dots; the width is the same at every opacity.
    const QString shown = stem ? *stem + QStringLiteral("...") : text_;
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(shown))) + 1,
                 static_cast<int>(std::ceil(std::max(m.height(), style_.lineHeight()))));
}

// Matches the subscription to visibility and text. A running ticker is left alone, so going from
// one ellipsis text to another does not restart the cycle.
void AnimatedEllipsisText::follow() {
    const bool wanted = isVisible() && ellipsisStem(text_).has_value();
    if (wanted && !frames_.active()) {
        frames_ = AnimationTicker::of(this).listen([this](double ms) {
            // The remainder carries over: in a 1700 ms cycle, 1690 plus a 16 ms frame gives 6.
            cycle_ = std::fmod(cycle_ + ms, kWidgetsMetrics.ellipsisCycleMs);
            update();
        });
    } else if (!wanted) {
        frames_.cancel();
    }
}

void AnimatedEllipsisText::showEvent(QShowEvent* event) {
    follow();
    QWidget::showEvent(event);
}

void AnimatedEllipsisText::hideEvent(QHideEvent* event) {
    // Cancelled directly instead of through follow(): when a window is minimised Qt sends hide
    // events while isVisible() stays true.
    frames_.cancel();
    QWidget::hideEvent(event);
}

void AnimatedEllipsisText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(style_.font());
    const QColor base = style_.colorOr(palette().color(QPalette::WindowText));
    const QRectF box = rect();
    const auto stem = ellipsisStem(text_);
    p.setPen(base);
    if (!stem) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
        return;
    }
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *stem);
    const QFontMetricsF m(p.font());
    double x = m.horizontalAdvance(*stem);
    for (int i = 0; i < 3; ++i) {
        QColor c = base;
        c.setAlphaF(static_cast<float>(base.alphaF() * ellipsisDotAlpha(i, cycle_)));
        p.setPen(c);
        p.drawText(QRectF(x, box.top(), box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("."));
        x += m.horizontalAdvance(QLatin1Char('.'));
    }
}

TitleOverlaySwitcher::TitleOverlaySwitcher(QWidget* parent) : QWidget(parent) {}

TitleOverlaySwitcher::~TitleOverlaySwitcher() { frames_.cancel(); }

// The same class and object name make two widgets versions of one title, swapped without a
// transition. A null on either side never matches.
bool TitleOverlaySwitcher::sameTitle(const QWidget* a, const QWidget* b) {
    return a && b && std::strcmp(a->metaObject()->className(), b->metaObject()->className()) == 0 &&
           a->objectName() == b->objectName();
}

// Callers must first move the member pointers off the widget, as one still held is kept. Hiding
// takes effect at once, while deletion waits for the event loop.
void TitleOverlaySwitcher::drop(QWidget* title) {
    if (!title || title == shown_ || title == outgoing_ || title == latest_) return;
    title->hide();
    title->deleteLater();
}

// Takes ownership of title by becoming its parent. Whether to animate depends on the previous
// call's known: after A with false, B with true still appears at once, and a different C after it
// is the first to cross-fade.
void TitleOverlaySwitcher::setTitle(QWidget* title, bool known) {
    if (!title) return;
    title->setParent(this);
    title->show();
    const bool wasKnown = known_;
    known_ = known;
    if (!shown_ || !wasKnown) {
        // The first value of the source replaces the placeholder at once.
        frames_.cancel();
        elapsed_ = kWidgetsMetrics.titleSwitchMs;
        QWidget* old = shown_;
        QWidget* gone = outgoing_;
        QWidget* pending = latest_;
        shown_ = title;
        outgoing_ = nullptr;
        latest_ = nullptr;
        drop(old);
        drop(gone);
        drop(pending);
    } else if (!running()) {
        switchIfNeeded(title);
    } else if (sameTitle(title, shown_)) {
        // The newest text of the title coming in shows at once.
        QWidget* old = shown_;
        shown_ = title;
        QWidget* pending = latest_;
        latest_ = nullptr;
        drop(old);
        drop(pending);
    } else {
        QWidget* pending = latest_;
        // Only the newest waiting title survives: if C and then D arrive while B comes in, C is
        // dropped and B gives way straight to D.
        latest_ = title;
        drop(pending);
    }
    place();
}

void TitleOverlaySwitcher::switchIfNeeded(QWidget* next) {
    if (!next || next == shown_) return;
    if (sameTitle(next, shown_)) {
        QWidget* old = shown_;
        shown_ = next;
        drop(old);
        return;
    }
    outgoing_ = shown_;
    shown_ = next;
    elapsed_ = 0;
    ++transitions_;
    frames_ = AnimationTicker::of(this).listen([this](double ms) {
        elapsed_ = std::min(kWidgetsMetrics.titleSwitchMs, elapsed_ + ms);
        // finish() may start the next transition at once, which resets elapsed_ to 0; place() then
        // lays out its first frame.
        if (elapsed_ >= kWidgetsMetrics.titleSwitchMs) finish();
        place();
    });
}

void TitleOverlaySwitcher::finish() {
    frames_.cancel();
    QWidget* gone = outgoing_;
    outgoing_ = nullptr;
    drop(gone);
    QWidget* next = latest_;
    latest_ = nullptr;
    if (next) switchIfNeeded(next);
}

void TitleOverlaySwitcher::place() {
    // Without a leaving title the shown one is fully opaque and centred, whatever elapsed_ holds.
    const double p = outgoing_ ? overlayCurve(elapsed_ / kWidgetsMetrics.titleSwitchMs) : 1.0;
    auto lay = [this](QWidget* w, double opacity, double dy) {
        if (!w) return;
        const QSize hint = w->sizeHint();
        const int h = std::min(height(), std::max(hint.height(), 1));
        w->setGeometry(0, static_cast<int>(std::lround((height() - h) / 2.0 + dy)), width(), h);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        if (opacity >= 1.0) {
            if (effect) w->setGraphicsEffect(nullptr);
        } else {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(w);
                w->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        }
        w->show();
    };
    // The old title moves down as it fades and the new one comes down from above. When p is 0.5
    // both are half opaque, one 10 px below centre and the other 10 px above.
    lay(outgoing_, 1 - p, 20 * p);
    lay(shown_, p, -20 * (1 - p));
    if (shown_) shown_->raise();
    // setTitle() has shown it; it stays hidden until its own transition.
    if (latest_) latest_->hide();
}

void TitleOverlaySwitcher::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

QSize TitleOverlaySwitcher::sizeHint() const {
    QSize size(0, 0);
    for (const QWidget* w : {shown_.data(), outgoing_.data()})
        if (w) size = size.expandedTo(w->sizeHint());
    return size;
}

} // namespace tolm
