#pragma once
// The quick reaction at a hovered message on the desktop: when the pointer
// rests 300 ms on a bubble, a small pill with the first quick reaction sits
// at the bubble's lower outer corner; over the pill it widens into a strip of
// all quick reactions, and a click reacts with one. It goes when the pointer
// leaves it and its bubble, on another bubble, a scroll, a press elsewhere,
// and while messages are being chosen.
// Element keys: "corner-reaction" (the pill).

#include "base/clock.h"
#include "data/models.h"
#include "features/panels/panel_motion.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {
class MessageListView;
}

namespace tolm::panels {

struct CornerTarget {
    ChatMessagePtr message;
    QRectF bubble;  // in the list viewport's coordinates
};

// The pill's extra height when widened over n reactions.
double cornerWidenedExtra(int n);
// The pill at a bubble: collapsed 36 × 32 on the outer lower corner, or
// grown by the extra height upward (downward when it would leave the top).
QRectF cornerPillRect(const QRectF& bubble, bool mine, int n, bool widened);
// Whether a message may get the pill.
bool cornerTakes(const ChatMessage& message, bool enabled);

class CornerReactionArea : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowWait{300};
    static constexpr std::chrono::milliseconds kHideWait{300};
    static constexpr std::chrono::milliseconds kWidenWait{25};

    using React = std::function<void(const ChatMessagePtr& message, const QString& key)>;

    // list: the message list whose viewport the area watches; reactions:
    // the quick reactions, read at each showing.
    CornerReactionArea(MessageListView* list, React react, std::function<std::vector<QString>()> reactions,
                       std::shared_ptr<Clock> clock);
    ~CornerReactionArea() override;

    // The target under a point (defaults to the list's bubble under it).
    std::function<std::optional<CornerTarget>(QPointF)> targetAt;

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    const std::optional<CornerTarget>& shown() const { return shown_; }
    bool overPill() const { return over_; }
    bool widened() const { return widened_; }
    QRectF pillRect() const;
    QWidget* pill() const { return pill_; }
    const std::vector<QString>& reactions() const { return reactions_; }

    // Pointer input in the viewport's coordinates.
    void hover(QPointF point);
    void leave();
    void press(QPointF point);
    void hideNow();
    // A click on one of the pill's reactions.
    void pick(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule(const CornerTarget& target, QPointF point);
    void hideSoon();
    void place();
    std::optional<CornerTarget> listTargetAt(QPointF point) const;

    QPointer<MessageListView> list_;
    // Compared in the event filter as widgets: the viewport's last events
    // arrive while the list is being destroyed.
    QPointer<QWidget> viewport_;
    React react_;
    std::function<std::vector<QString>()> readReactions_;
    std::shared_ptr<Clock> clock_;
    std::vector<QString> reactions_;
    bool enabled_ = true;
    std::optional<CornerTarget> pending_;
    std::optional<CornerTarget> shown_;
    bool over_ = false;
    bool widened_ = false;
    std::unique_ptr<TimerHandle> showTimer_;
    std::unique_ptr<TimerHandle> hideTimer_;
    std::unique_ptr<TimerHandle> widenTimer_;
    QWidget* pill_ = nullptr;
};

} // namespace tolm::panels
