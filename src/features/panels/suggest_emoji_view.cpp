/*
 * Offers the candidates in a tailed bubble that waits before it appears and then follows the typed
 * emoji. sync() computes the rows, gives them to the controller and keeps them in pending_;
 * appear() copies them to shown_ after the wait, while a visible bubble takes them at once.
 * Painting and hit testing use shown_, which dismiss() leaves filled so that the closing bubble
 * still has its pictures. show_ drives both the opening and the closing.
 */
#include "features/panels/suggest_emoji_view.h"

#include "base/registry/registry.h"
#include "content/emoji_catalog.h"
#include "data/composer_memory_controller.h"
#include "data/providers.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions.h"
#include "features/panels/emoji_suggestions_layer.h"
#include "features/chat/bubble_shape.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm::panels {

namespace {

// Lists are equal when they have the same length and the same pack and id in each place; a
// difference in another field does not count as a new list.
bool sameRows(const std::vector<RecentCustomEmoji>& a, const std::vector<RecentCustomEmoji>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const RecentCustomEmoji& x, const RecentCustomEmoji& y) {
                          return x.pack == y.pack && x.id == y.id;
                      });
}

} // namespace

// Say cell is 50, edge 10 and tailKeep 20: four rows at x 280 in a width of 300 want left 214, but
// 214 + 200 passes 290, so left becomes 90, width 200, and the tail is held at 180 instead of 190.
SuggestBubbleLayout suggestBubbleLayout(int n, double W, double x, double y) {
    const double d = kPanelsMetrics.suggest.cell * n;
    // How far the bubble reaches left of x: half its width up to 132 px, so it is centred, then 66
    // px, and a quarter of the width beyond 264 px.
    const double f = std::max(d / 4, std::min(d / 2, 66.0));
    const double a = std::max(W - kPanelsMetrics.suggest.edge, kPanelsMetrics.suggest.edge);
    double g = x - f;
    if (g + d > a) g = a - d;
    // The left edge is applied last and wins; a row too long for the view is then cut at the right
    // limit and scrolls.
    if (g < kPanelsMetrics.suggest.edge) g = kPanelsMetrics.suggest.edge;
    const double w = std::min(g + d, a) - g;
    // The halves keep the bounds in order when the bubble is narrower than twice tailKeep, as
    // std::clamp requires; the tail then stands in the middle.
    const double t = std::clamp(x - g, std::min(w / 2, kPanelsMetrics.suggest.tailKeep), std::max(w / 2, w - kPanelsMetrics.suggest.tailKeep));
    return SuggestBubbleLayout{g, y - kPanelsMetrics.suggest.height, w, t};
}

SuggestEmojiView::SuggestEmojiView(Uses uses, EmojiSuggestionsController& controller, QTextEdit* field,
                                   std::function<Use()> use, std::shared_ptr<StickerArt> art, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), controller_(&controller), field_(field), use_(std::move(use)),
      art_(std::move(art)) {
    setObjectName(QStringLiteral("suggest-emoji-bubble"));
    // Touching the bubble leaves the focus in the composer field.
    setFocusPolicy(Qt::NoFocus);
    hide();
    clock_ = uses_.clock;
    memory_ = uses_.memory;
    connect(controller_, &EmojiSuggestionsController::changed, this, [this] { sync(); });
    if (field_) connect(field_, &QTextEdit::cursorPositionChanged, this, [this] {
            if (visible_) place();
        });
    auto known = [this](const AsyncValue<EmojiCatalog>& value) {
        if (!controller_ || !value.hasData() || !value.value()) return;
        if (controller_->knownEmoji().isEmpty()) controller_->setKnownEmoji(emojiOriginalsOf(*value.value()));
    };
    catalogWatch_ = uses_.catalog.follow(known);
    if (uses_.packs) packs_ = uses_.packs();
    packsWatch_ = uses_.packs.listen([this](const EmojiPacks& packs) {
        packs_ = packs;
        sync();
    });
}

SuggestEmojiView::~SuggestEmojiView() = default;

void SuggestEmojiView::sync() {
    if (!controller_ || !field_) return;
    const Use use = use_ ? use_() : Use{};
    std::vector<RecentCustomEmoji> rows;
    if (controller_->query() && use.use != CustomEmojiUse::none) {
        const EmojiPacks& packs = packs_;
        if (customEmojiAllowed(use.use, packs, use.account)) {
            std::vector<RecentCustomEmoji> recent;
            if (memory_)
                for (const RecentEmoji& r : memory_->memory().recentAll())
                    if (r.custom) recent.push_back(*r.custom);
            rows = phoneEmojiSuggestionsFor(controller_->query()->emoji, packs.packs, recent);
        }
    }
    // The controller gets its rows before shown() is asked below, and rows itself is still needed
    // for pending_.
    controller_->showRows(rows);
    if (!sameRows(rows, pending_)) pending_ = std::move(rows);
    if (controller_->shown() && !pending_.empty()) {
        if (visible_) {
            if (!sameRows(shown_, pending_)) shown_ = pending_;
            place();
            update();
        } else if (!appear_) {
            // A running wait is not restarted: rows that change 400 ms into it just replace
            // pending_, and the bubble comes 200 ms later with the latest. Without a clock it
            // appears at once.
            if (clock_) appear_ = clock_->startTimer(kAppear, [this] { appear(); });
            else appear();
        }
        return;
    }
    // Clearing the handle also lets the next candidates start a new wait.
    appear_.reset();
    if (visible_) dismiss();
}

// The first part of show_, up to revealFrom, reveals nothing; the rest is stretched to 0..1 and
// eased. Were revealFrom 0.2, a show_ of 0.6 would give 0.5 before easing.
double SuggestEmojiView::reveal() const {
    return bubble::easeOutQuint(std::clamp((show_.value() - kPanelsMetrics.suggest.revealFrom) / (1 - kPanelsMetrics.suggest.revealFrom), 0.0, 1.0));
}

void SuggestEmojiView::dismiss() {
    // Cleared before the closing run, so candidates that come meanwhile go through the wait again.
    visible_ = false;
    // Without chat motion it goes at once; else it closes into its tail.
    if (!PowerSavingScope::chatMotionOf(this)) {
        show_.set(0);
        hide();
        return;
    }
    // The run starts from the present value and takes time in proportion: closing from 0.5 needs
    // half of showMs. An appear() on the way replaces this run and opens from wherever it stands.
    show_.animateTo(AnimationTicker::of(this), 0, [this] { update(); }, [this] {
        if (!visible_) hide();
    });
}

void SuggestEmojiView::appear() {
    appear_.reset();
    // The candidates may have gone during the wait.
    if (!controller_ || !controller_->shown() || pending_.empty()) return;
    visible_ = true;
    // Filled before place(), which takes the bubble's width from the number of shown rows.
    shown_ = pending_;
    scroll_ = 0;
    place();
    show();
    raise();
    if (PowerSavingScope::chatMotionOf(this)) show_.animateTo(AnimationTicker::of(this), 1, [this] { update(); });
    else show_.set(1);
    update();
}

void SuggestEmojiView::place() {
    if (!controller_ || !controller_->query() || !field_ || !parentWidget()) return;
    const EmojiSuggestionQuery& q = *controller_->query();
    const int length = int(q.emoji.size());
    const int chars = field_->document()->characterCount() - 1;
    auto caretAt = [&](int offset) {
        QTextCursor at(field_->document());
        at.setPosition(std::clamp(offset, 0, chars));
        const QRect local = field_->cursorRect(at);
        return QRect(field_->viewport()->mapTo(parentWidget(), local.topLeft()), local.size());
    };
    // The end of the run and the start of its last copy; the tail points midway between them. A
    // run at 3 of two copies, 2 units each, gives offsets 7 and 5.
    const QRect end = caretAt(q.start + q.count * length);
    const QRect last = caretAt(q.start + (q.count - 1) * length);
    // The run broke across lines: the end alone.
    const double x = last.left() <= end.left() ? (last.left() + end.left()) / 2.0 : end.left();
    const SuggestBubbleLayout layout = suggestBubbleLayout(int(shown_.size()), parentWidget()->width(), x, end.top());
    tail_ = layout.tail;
    setGeometry(QRectF(layout.left, layout.top, layout.width, kPanelsMetrics.suggest.height).toAlignedRect());
}

void SuggestEmojiView::paintEvent(QPaintEvent*) {
    const double progress = reveal();
    if (progress <= 0) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    if (progress < 1) {
        // A circle around the tail's tip, out to the farthest corner.
        const QPointF tip(tail_, kPanelsMetrics.suggest.height);
        const double far = std::max(std::hypot(tip.x(), tip.y()), std::hypot(w - tip.x(), tip.y()));
        QPainterPath circle;
        circle.addEllipse(tip, far * progress, far * progress);
        p.setClipPath(circle);
        p.setOpacity(progress);
    }
    const double r = std::min(w / 2, 9.0);
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, kPanelsMetrics.suggest.body), r, r);
    QPainterPath tail;
    // The tail's base lies half a pixel inside the body, so the united shape has no seam.
    tail.moveTo(tail_ - kPanelsMetrics.suggest.tailHalf, kPanelsMetrics.suggest.body - 0.5);
    tail.lineTo(tail_, kPanelsMetrics.suggest.height);
    tail.lineTo(tail_ + kPanelsMetrics.suggest.tailHalf, kPanelsMetrics.suggest.body - 0.5);
    tail.closeSubpath();
    const QPainterPath shape = body.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0x33000000u));
    p.drawPath(shape.translated(0, 1));
    p.setBrush(theme.colors.panelBackground);
    p.drawPath(shape);
    // While the bubble grows the pictures must stay within the circle too, so the body's clip is
    // intersected with it rather than replacing it.
    p.setClipPath(body, progress < 1 ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setPen(theme.colors.text);
    for (int i = 0; i < int(shown_.size()); ++i) {
        const QRectF cell(kPanelsMetrics.suggest.cell * i - scroll_, 0, kPanelsMetrics.suggest.cell, kPanelsMetrics.suggest.body);
        if (cell.right() < 0 || cell.left() > w) continue;
        const QRectF picture(cell.center() - QPointF(19, 19), QSizeF(38, 38));
        paintCustomEmojiStill(p, art_.get(), shown_[size_t(i)], picture, theme);
    }
}

void SuggestEmojiView::mousePressEvent(QMouseEvent* event) {
    // A bubble still growing or closing takes no touches.
    if (!controller_ || reveal() < 1 || event->button() != Qt::LeftButton || event->position().y() > kPanelsMetrics.suggest.body) return;
    // With 50 px cells and scroll_ at 60, a press at x 95 gives 155 / 50, row 3.
    const int i = int((event->position().x() + scroll_) / kPanelsMetrics.suggest.cell);
    if (i < 0 || i >= int(shown_.size())) return;
    // The controller's rows are the same list; a pick by the shown index.
    controller_->pick(i);
}

void SuggestEmojiView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    const double step = delta.x() != 0 ? delta.x() : delta.y();
    // Zero when the whole row fits, which pins scroll_ to 0.
    const double most = std::max(0.0, kPanelsMetrics.suggest.cell * double(shown_.size()) - width());
    scroll_ = std::clamp(scroll_ - step, 0.0, most);
    update();
    event->accept();
}

} // namespace tolm::panels
