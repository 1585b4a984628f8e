/*
 * Shows a delayed label with a link's address inside the window of the widget that asked for it. A
 * show request stores its text and position and starts a timer; when the timer fires, the label is
 * built as a child of the top-level window, measured, placed below the stored position and raised.
 * Measuring and painting share the same font, flags and paddings, so the text wraps in paint as it
 * was measured. Hiding drops a pending wait as well as a visible label, so the two never exist
 * together.
 */
#include "widgets/link_tooltip.h"

#include "base/clock.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// A long address has no spaces: it wraps anywhere.
int tooltipTextFlags() { return int(Qt::TextWrapAnywhere) | int(Qt::AlignLeft) | int(Qt::AlignTop); }

} // namespace

LinkTooltipEntry::LinkTooltipEntry(QWidget* root, QString text) : QWidget(root), text_(std::move(text)) {
    setObjectName(QStringLiteral("link-tooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

QSize LinkTooltipEntry::measure() {
    const Theme& theme = Theme::of(this);
    const double k = theme.metrics.scale;
    const QFontMetricsF fm(theme.text.linkTooltip.font());
    const double inner = kWidgetsMetrics.linkTooltip.maxWidth * k - 2 * kWidgetsMetrics.linkTooltip.paddingX * k;
    // The height of 1e6 is only ample room: the wrapped lines alone decide the box's height.
    const QRectF box = fm.boundingRect(QRectF(0, 0, inner, 1e6), tooltipTextFlags(), text_);
    const QSize size(int(std::ceil(std::min(box.width(), inner) + 2 * kWidgetsMetrics.linkTooltip.paddingX * k)),
                     int(std::ceil(box.height() + 2 * kWidgetsMetrics.linkTooltip.paddingY * k)));
    resize(size);
    return size;
}

void LinkTooltipEntry::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const double k = theme.metrics.scale;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kWidgetsMetrics.linkTooltip.radius * k, kWidgetsMetrics.linkTooltip.radius * k);
    p.fillPath(path, theme.colors.toastBackground);
    p.setFont(theme.text.linkTooltip.font());
    p.setPen(theme.text.linkTooltip.colorOr(theme.colors.toastText));
    p.drawText(QRectF(rect()).adjusted(kWidgetsMetrics.linkTooltip.paddingX * k, kWidgetsMetrics.linkTooltip.paddingY * k,
                                       -kWidgetsMetrics.linkTooltip.paddingX * k, -kWidgetsMetrics.linkTooltip.paddingY * k),
               tooltipTextFlags(), text_);
}

LinkTooltip::LinkTooltip(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = SystemClock::shared();
}

LinkTooltip::~LinkTooltip() { hide(); }

void LinkTooltip::show(QWidget* context, const QString& text, QPoint position) {
    hide();
    context_ = context;
    text_ = text;
    position_ = position;
    timer_ = clock_->startTimer(kWait, [this] { fire(); });
}

void LinkTooltip::hide() {
    timer_.reset();
    // The entry is a child of the window and may already have gone with it; the QPointer is null
    // then. Otherwise it vanishes at once, while its deletion waits for the event loop.
    if (entry_) {
        entry_->hide();
        entry_->deleteLater();
        entry_.clear();
    }
}

void LinkTooltip::fire() {
    // Dropped before the checks, so waiting() turns false even when no label follows.
    timer_.reset();
    if (!context_ || !context_->isVisible()) return;
    QWidget* root = context_->window();
    if (!root || root->size().isEmpty()) return;
    // The stored position is in screen coordinates, a child's position in those of its window.
    const QPoint local = root->mapFromGlobal(position_);
    auto* entry = new LinkTooltipEntry(root, text_);
    entry->measure();
    const double k = Theme::of(entry).metrics.scale;
    entry->move(local.x(), local.y() + int(std::lround(kWidgetsMetrics.linkTooltip.belowPointer * k)));
    entry->show();
    entry->raise();
    entry_ = entry;
}

} // namespace tolm
