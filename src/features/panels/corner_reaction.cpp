/*
 * Follows the pointer over the message list and takes a reaction pill from waiting to shown,
 * hovered and widened. The viewport's moves come through an event filter and the pill forwards its
 * own, so both end in hover, in viewport coordinates. Separate timers delay showing, widening and
 * hiding, and hideNow drops all three together with the state. Placing, hit testing and painting
 * share the geometry helpers, since they must agree on whether the pill grows up or down.
 */
#include "features/panels/corner_reaction.h"

#include "data/ops/translation_ops.h"
#include "features/chat/message_list.h"
#include "widgets/reaction_glyph.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace tolm::panels {

double cornerWidenedExtra(int n) {
    const auto& m = kPanelsMetrics.cornerReaction;
    // One reaction needs no extra room. From two on, each further one adds a step until the cap,
    // beyond which the column scrolls.
    return n >= 2 ? std::min(m.mostExtra, (n - 1) * m.step + m.stepBase) : 0;
}

QRectF cornerPillRect(const QRectF& bubble, bool mine, int n, bool widened) {
    const auto& m = kPanelsMetrics.cornerReaction;
    // The centre lies outside the bubble: left of one's own messages, right of the others.
    const QPointF centre(mine ? bubble.left() - m.side : bubble.right() + m.side, bubble.bottom() - m.lift);
    QRectF pill(centre.x() - m.pillWidth / 2, centre.y() - m.pillHeight / 2, m.pillWidth, m.pillHeight);
    if (!widened) return pill;
    const double h = cornerWidenedExtra(n);
    // The edge next to the bubble's corner stays put while the other moves. With a top of 50 and
    // an extra of 80 the top would be -30, above the viewport, so the bottom moves down by 80
    // instead.
    if (pill.top() - h >= 0) pill.setTop(pill.top() - h);
    else pill.setBottom(pill.bottom() + h);
    return pill;
}

bool cornerTakes(const ChatMessage& message, bool enabled) {
    return enabled && !message.asLine &&
           (message.status == MessageStatus::sent || message.status == MessageStatus::read);
}

namespace {

bool growsUp(const CornerReactionArea& area) {
    if (!area.shown()) return true;
    // Repeats the test of cornerPillRect on the collapsed pill. The widened rectangle would not
    // do, as its top has already moved.
    const QRectF collapsed = cornerPillRect(area.shown()->bubble, area.shown()->message->isMine,
                                            int(area.reactions().size()), false);
    return collapsed.top() - cornerWidenedExtra(int(area.reactions().size())) >= 0;
}

// The pill: the first reaction, or when widened a scrolling column of all.
class CornerPill final : public QWidget {
public:
    CornerPill(CornerReactionArea& area, QWidget* parent) : QWidget(parent), area_(area) {
        setObjectName(QStringLiteral("corner-reaction"));
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        hide();
    }
    // How far the column is moved from its start, in pixels; 0 shows the first reaction at the
    // anchored edge.
    double scroll = 0;
    // A reaction's cell in the pill's coordinates.
    QRectF cellRect(int i) const {
        const int n = int(area_.reactions().size());
        const bool up = growsUp(area_);
        const int slot = up ? n - 1 - i : i;  // the first one next to the anchor
        // Rows are 28 high, with 4 of padding at each end. For five reactions in a widget 110 high
        // that grows up, the content is 148 and the base -38; reaction 0 takes slot 4 and spans 78
        // to 106, just above the bottom edge. Scrolling adds to the base and brings later
        // reactions down into view.
        const double contentHeight = n * 28.0 + 8;
        const double base = up ? height() - contentHeight + scroll : -scroll;
        return QRectF(0, base + 4 + slot * 28.0, width(), 28);
    }
    std::optional<int> cellAt(QPointF p) const {
        // While collapsed, the whole widget stands for the first reaction.
        if (!area_.widened()) return area_.reactions().empty() ? std::nullopt : std::optional<int>(0);
        for (int i = 0; i < int(area_.reactions().size()); ++i)
            if (cellRect(i).contains(p)) return i;
        return std::nullopt;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Until the pointer reaches it, the pill is drawn at two thirds of its size. Only the
        // painting shrinks, towards the anchored edge; the widget keeps its full geometry.
        const double scale = area_.overPill() || area_.widened() ? 1.0 : 2.0 / 3.0;
        const bool up = growsUp(area_);
        const QPointF anchor(width() / 2.0, up ? height() : 0);
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
        // Takes off the margin of 3 that place adds around the pill for the shadow.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0x40000000u));
        painter.drawRoundedRect(box.translated(0, 1).adjusted(-1, -1, 1, 1), 16, 16);
        painter.setBrush(theme.colors.card);
        painter.drawRoundedRect(box, 16, 16);
        QPainterPath clip;
        clip.addRoundedRect(box, 16, 16);
        // Cuts off cells that are scrolled partly past the rounded box.
        painter.setClipPath(clip);
        const auto& reactions = area_.reactions();
        if (reactions.empty()) return;
        if (!area_.widened()) {
            paintReactionGlyph(painter, box.center() - QPointF(11, 11), reactions.front(), 22, std::nullopt, theme);
            return;
        }
        for (int i = 0; i < int(reactions.size()); ++i) {
            const QRectF cell = cellRect(i);
            paintReactionGlyph(painter, cell.center() - QPointF(11, 11), reactions[std::size_t(i)], 22, std::nullopt,
                               theme);
        }
    }
    // The pill covers part of the viewport, so its moves are mapped to the parent to keep the
    // hover state current.
    void mouseMoveEvent(QMouseEvent* event) override { area_.hover(mapToParent(event->position())); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (const std::optional<int> i = cellAt(event->position())) area_.pick(area_.reactions()[std::size_t(*i)]);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!area_.widened()) return;
        // The part of the column that does not fit: content of 148 in a height of 110 can scroll
        // by 38.
        const double most = std::max(0.0, double(area_.reactions().size()) * 28.0 + 8 - height());
        const double d = event->pixelDelta().isNull() ? event->angleDelta().y() / 4.0 : event->pixelDelta().y();
        // The sign depends on the direction because a larger scroll moves the column down when it
        // grows up, and up otherwise. An angle delta of 120 counts as 30 pixels.
        scroll = std::clamp(scroll + (growsUp(area_) ? d : -d), 0.0, most);
        update();
    }
    void leaveEvent(QEvent*) override {}

private:
    CornerReactionArea& area_;
};

} // namespace

CornerReactionArea::CornerReactionArea(MessageListView* list, React react,
                                       std::function<std::vector<QString>()> reactions, std::shared_ptr<Clock> clock)
    : QObject(list), list_(list), viewport_(list->viewport()), react_(std::move(react)), readReactions_(std::move(reactions)),
      clock_(std::move(clock)) {
    targetAt = [this](QPointF p) { return listTargetAt(p); };
    pill_ = new CornerPill(*this, list->viewport());
    list->viewport()->installEventFilter(this);
    list->viewport()->setMouseTracking(true);
    // The stored bubble is in viewport coordinates, so a scroll makes it stale.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideNow(); });
}

CornerReactionArea::~CornerReactionArea() = default;

std::optional<CornerTarget> CornerReactionArea::listTargetAt(QPointF point) const {
    if (!list_) return std::nullopt;
    const auto hit = list_->hitAt(point);
    if (!hit) return std::nullopt;
    ChatMessagePtr message = list_->messageAt(int(hit->first));
    if (!message) return std::nullopt;
    const std::optional<QRectF> bubble = list_->partRect(message->id, QStringLiteral("bubble"));
    if (!bubble || bubble->isEmpty()) return std::nullopt;
    return CornerTarget{message, *bubble};
}

void CornerReactionArea::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) hideNow();
}

QRectF CornerReactionArea::pillRect() const {
    if (!shown_) return {};
    return cornerPillRect(shown_->bubble, shown_->message->isMine, int(reactions_.size()), widened_);
}

void CornerReactionArea::place() {
    if (!shown_) {
        pill_->hide();
        return;
    }
    // The widget is a little larger than the pill, for its shadow.
    pill_->setGeometry(pillRect().adjusted(-3, -3, 3, 3).toAlignedRect());
    pill_->show();
    pill_->raise();
    pill_->update();
}

void CornerReactionArea::hideNow() {
    // The timers and the pending target go before the early return, so a showing still being
    // waited for is called off too.
    showTimer_.reset();
    hideTimer_.reset();
    widenTimer_.reset();
    pending_.reset();
    if (!shown_) return;
    shown_.reset();
    over_ = false;
    widened_ = false;
    static_cast<CornerPill*>(pill_)->scroll = 0;
    place();
}

void CornerReactionArea::hideSoon() {
    // A running timer is left alone, so further moves outside cannot put off the hiding. A widened
    // pill gets no wait.
    if (!shown_ || hideTimer_) return;
    hideTimer_ = clock_->startTimer(widened_ ? std::chrono::milliseconds(0) : kHideWait, [this] {
        hideTimer_->cancel();
        // hideNow resets hideTimer_, which would destroy the timer inside its own callback. The
        // handle is moved out and held until a later pass of the event loop; the show and widen
        // timers do the same.
        std::shared_ptr<TimerHandle> spent(std::move(hideTimer_));
        QTimer::singleShot(0, this, [spent] {});
        hideNow();
    });
}

void CornerReactionArea::schedule(const CornerTarget& target, QPointF point) {
    if (target.bubble.contains(point) && target.message && cornerTakes(*target.message, enabled_)) {
        pending_ = target;
        // Each move within the bubble sets a new timer, so the wait counts from the last one.
        showTimer_ = clock_->startTimer(kShowWait, [this] {
            showTimer_->cancel();
            std::shared_ptr<TimerHandle> spent(std::move(showTimer_));
            QTimer::singleShot(0, this, [spent] {});
            if (!pending_) return;
            shown_ = std::move(pending_);
            pending_.reset();
            over_ = false;
            widened_ = false;
            // Read once per showing and kept, so that size, painting and clicks use the same list.
            reactions_ = readReactions_ ? readReactions_() : std::vector<QString>();
            place();
        });
        return;
    }
    showTimer_.reset();
    pending_.reset();
}

void CornerReactionArea::hover(QPointF p) {
    if (!shown_) {
        const std::optional<CornerTarget> target = targetAt(p);
        if (!target || !target->bubble.contains(p)) {
            showTimer_.reset();
            pending_.reset();
            return;
        }
        schedule(*target, p);
        return;
    }
    // A margin of 10 around the pill counts as over it, which helps the pointer cross from the
    // bubble.
    if (pillRect().adjusted(-10, -10, 10, 10).contains(p)) {
        hideTimer_.reset();
        if (!over_) {
            // Being over the pill first draws it at full size; the widening follows after its own
            // short wait.
            over_ = true;
            pill_->update();
            widenTimer_ = clock_->startTimer(kWidenWait, [this] {
                widenTimer_->cancel();
                std::shared_ptr<TimerHandle> spent(std::move(widenTimer_));
                QTimer::singleShot(0, this, [spent] {});
                if (!over_ || !shown_) return;
                widened_ = true;
                place();
            });
        }
        return;
    }
    if (over_) {
        widenTimer_.reset();
        over_ = false;
        pill_->update();
    }
    const std::optional<CornerTarget> target = targetAt(p);
    if (target && target->message && target->message->id == shown_->message->id) {
        if (target->bubble.contains(p)) {
            hideTimer_.reset();
            // The same message may have moved or changed size, so the pill follows its bubble.
            if (target->bubble != shown_->bubble) {
                shown_->bubble = target->bubble;
                place();
            }
        } else {
            hideSoon();
        }
        return;
    }
    if (!target) {
        hideSoon();
        return;
    }
    // Another message hides the pill at once and starts its own wait, provided the pointer is
    // inside its bubble.
    hideNow();
    schedule(*target, p);
}

void CornerReactionArea::leave() {
    showTimer_.reset();
    pending_.reset();
    hideSoon();
}

void CornerReactionArea::press(QPointF p) {
    // A press on the pill must leave it up, because the pick comes only with the release.
    if (shown_ && pillRect().contains(p)) return;
    hideNow();
}

void CornerReactionArea::pick(const QString& key) {
    if (!shown_) return;
    // Copied before hideNow clears shown_. The key may refer into reactions_, which hideNow leaves
    // as it is.
    const ChatMessagePtr message = shown_->message;
    hideNow();
    if (react_) react_(message, key);
}

bool CornerReactionArea::eventFilter(QObject* watched, QEvent* event) {
    if (viewport_ && watched == viewport_.data()) {
        switch (event->type()) {
        case QEvent::MouseMove: hover(static_cast<QMouseEvent*>(event)->position()); break;
        case QEvent::Leave: leave(); break;
        case QEvent::MouseButtonPress: press(static_cast<QMouseEvent*>(event)->position()); break;
        default: break;
        }
    }
    // Events are only observed here, so the list still gets them.
    return QObject::eventFilter(watched, event);
}

} // namespace tolm::panels
