#pragma once
// The pointer and keys of the desktop timeline's selection, over the painted
// message list: a press in a bubble's text and a drag select letters of that
// one message (words after a double click, the line after a triple click);
// dragging out of the bubble, or from a row's margin, selects whole
// messages, which the area reports as ranges to the conversation screen (it
// owns the chosen set); a click on a message's time selects it. Command-C
// copies the text, Command-A selects all of it, Shift with the arrows, Home
// and End moves its end, Escape drops it. While selecting, a pointer above
// or below the list scrolls it. The highlight is drawn by a layer over the
// list's viewport. Presses on links and other active parts, and every press
// outside text, still reach the list.

#include "base/clock.h"
#include "data/models.h"
#include "features/chat/history_selection.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;


namespace tolm {

class MessageListView;

class HistorySelectionArea : public QObject {
    Q_OBJECT
public:
    enum class Action { none, prepareSelect, prepareDrag, dragging, selecting };
    enum class Unit { letters, words, paragraphs };

    struct Hooks {
        // The messages chosen as items now.
        std::function<std::set<QString>()> selectedIds;
        // The messages a drag covers now and whether it selects; none: the
        // drag ended. Unset: item selection is not offered.
        std::function<void(std::optional<std::vector<ChatMessagePtr>> messages, bool select)> onDragSelect;
        std::function<void()> focusComposer;
        // A double click on a row outside its words and active parts.
        std::function<void(const ChatMessagePtr& message)> onDoubleClick;
    };

    // Watches the list's viewport; the list and the selection are borrowed
    // and must outlive the area.
    HistorySelectionArea(MessageListView& list, HistorySelection& selection, std::shared_ptr<Clock> clock,
                         Hooks hooks);
    ~HistorySelectionArea() override;

    static constexpr std::chrono::milliseconds kClickWindow{500};
    static constexpr std::chrono::milliseconds kScrollTick{16};

    // The gesture, in the list viewport's coordinates (the events call these).
    // press answers whether the list should not see the press.
    bool press(QPointF at);
    void move(QPointF at, bool primaryHeld = true);
    void release(QPointF at);
    void cancel();
    bool key(QKeyEvent* event);

    Action action() const { return action_; }
    Unit unit() const { return unit_; }
    bool scrolling() const { return scrollTimer_ != nullptr; }
    // The text of a message as the selection reads it (made on first ask).
    std::shared_ptr<SelectableMessageText> textFor(const QString& eventId);
    QWidget* highlightLayer() const { return layer_.data(); }
    // The viewport rectangles of the selected text.
    std::vector<QRectF> highlightRects() const;
    bool selectionInOwnMessage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hit {
        std::optional<std::size_t> row;
        ChatMessagePtr message;
        QRectF rowRect;     // viewport coordinates
        QRectF bubble;      // viewport coordinates; empty without bubble
        bool handler = false;
        bool date = false;  // over the time label
        std::shared_ptr<SelectableMessageText> text;
        bool overText = false;
        bool inside(QPointF p) const { return !bubble.isEmpty() && bubble.contains(p); }
        double marginTop() const { return bubble.isEmpty() ? 0 : bubble.top() - rowRect.top(); }
        double marginBottom() const { return bubble.isEmpty() ? 0 : rowRect.bottom() - bubble.bottom(); }
    };
    Hit hitAt(QPointF at);
    QRectF edges() const;
    QPointF clamped(QPointF at) const;
    bool near(QPointF a, QPointF b) const;
    double dragDistance() const;
    std::optional<std::size_t> rowOfMessage(const QString& eventId) const;
    ChatMessagePtr neighbour(const ChatMessagePtr& message, bool below) const;
    std::vector<ChatMessagePtr> rangeBetween(const ChatMessagePtr& from, const ChatMessagePtr& to) const;
    void start(QPointF at, bool triple);
    void doubleClick(QPointF at);
    void update();
    TextRange extend(const SelectableMessageText& text, int offset) const;
    void selectItems(const Hit& hit, QPointF local);
    void updateDragSelection(const ChatMessagePtr& from, const ChatMessagePtr& to, bool selects);
    void finish();
    void undoUnkept();
    void reset();
    void autoScroll();
    bool extendByKey(int key, bool command);
    void selectionChanged();

    QPointer<MessageListView> list_;
    // The list and its viewport as widgets, for the event filter: their last
    // events arrive while the list is being destroyed.
    QPointer<QWidget> listWidget_;
    QPointer<QWidget> viewport_;
    HistorySelection& selection_;
    std::shared_ptr<Clock> clock_;
    Hooks hooks_;
    QPointer<QWidget> layer_;

    Action action_ = Action::none;
    Unit unit_ = Unit::letters;
    ChatMessagePtr startMessage_;
    QPointF pressPoint_;  // in the start row's coordinates
    bool pressInBubble_ = false;
    double rowHeight_ = 0;
    double marginTop_ = 0;
    double marginBottom_ = 0;
    bool pressHandler_ = false;
    bool pressDate_ = false;
    bool pressText_ = false;
    TextRange anchor_;
    std::set<QString> itemsAtPress_;
    ChatMessagePtr dragFrom_;
    ChatMessagePtr dragTo_;
    bool dragSelects_ = false;
    bool dragReported_ = false;
    QPointF pointer_;
    std::optional<QDateTime> clickUntil_;
    std::optional<QPointF> lastPress_;
    std::optional<QDateTime> tripleUntil_;
    QPointF doublePoint_;
    std::unique_ptr<TimerHandle> scrollTimer_;
    double past_ = 0;
    // Events of a gesture the area took for itself.
    bool owned_ = false;
    std::map<QString, std::shared_ptr<SelectableMessageText>> texts_;
};

} // namespace tolm
