#pragma once
// The timeline of one open chat: a reversed painted list (newest row at the
// bottom) over the chat items its owner hands in. It opens at the newest row
// or at the unread line, keeps the row in view in place while rows come and
// go, pages older history in near the top, reports what the user has seen,
// floats a day pill while scrolling, shows the down buttons with counters,
// slides arriving rows in and fades leaving ones out on the animation ticker,
// goes to a message (paging it in) and lights it, and turns a swipe to the
// left or a double click into a reply. It reads no providers: rows, flags
// and callbacks come from the owner.

#include "base/feed.h"
#include "base/row_changes.h"
#include "base/task_scope.h"
#include "content/model_enums.h"
#include "data/chat_service_types.h"
#include "features/chat/bubble_list_view.h"
#include "features/chat/chat_items.h"
#include "features/chat/down_buttons.h"
#include "features/chat/list_motion.h"
#include "features/chat/sticky_date.h"

#include <QPointer>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolm {

class AnimationTicker;
class BusyRing;
class FlightRun;
class MessageFlight;
class MessageListLanding;
class SendTimings;
struct Flight;

// Whether a sent text may fly from the field into its row: never on the
// desktop look, nor for more than ten lines, nor farther than a list height.
bool fliesFromField(bool desktop, int lines, double listHeight, double distance);

struct RowKeyHash {
    std::size_t operator()(const RowKey& key) const;
};

// What the list stands for: its rows, or without rows the history still on
// its way, a history the server said is empty, or one that could not be had.
enum class HistoryShown { rows, loading, empty, failed };

struct MessageListCallbacks {
    // One page of older history.
    std::function<QCoro::Task<OlderMessages>()> loadOlder;
    // The history could not be had (a load failed while there are no rows).
    std::function<void()> historyFailed;
    // What the user has read: the newest seen message (none at the end), and
    // whether the list sits at the newest end.
    std::function<void(const ChatMessagePtr& message, bool atEnd)> reading;
    // The time of the newest visible message; none at the bottom.
    std::function<void(const std::optional<QDateTime>&)> newestVisible;
    std::function<void(bool towardOlder)> userScroll;
};

class MessageListView : public bubble::BubbleListView {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kOpenWait{2000};
    static constexpr int kMostGoToLoads = 100;
    static constexpr int kMostFills = 5;

    explicit MessageListView(QWidget* parent = nullptr);
    ~MessageListView() override;

    // The ticker the motion runs on (else the one of the provider scope).
    void setTicker(std::shared_ptr<AnimationTicker> ticker);
    // The owner's send flight and send timings (borrowed; null: none). The
    // list takes the flight when the user's new text arrives with motion,
    // hides that row and lands the flight when the row's motion ends.
    void setFlight(MessageFlight* flight, SendTimings* timings);
    void setCallbacks(MessageListCallbacks callbacks) { callbacks_ = std::move(callbacks); }

    // The messages, newest first, with what changed since the last ones (as
    // a list feed tells them): only the rows around changed messages are
    // built, measured and laid out again. now names the days.
    void setMessages(const MessageList& messages, const RowChanges& changes, const QDateTime& now);
    // The rows, newest first, whole; what changed is found by key.
    void setItems(ChatItemList items, const QDateTime& now);
    void setInGroup(bool inGroup);
    // Set before the first rows: where the list opens.
    void setUnreadFrom(std::optional<QString> eventId, bool openAtUnread);
    void setHoldReading(bool hold);
    void setMentionCount(int count);
    void setConnected(bool connected);
    // The owner's messages could not be had: the list says so.
    void setFailed(bool failed);
    void setMotionAllowed(bool allowed) { motionAllowed_ = allowed; }
    // Chosen messages; none ends selection mode.
    void setSelected(std::optional<std::set<QString>> selected);
    // Swipe to reply (phone look, the user may write) and double click.
    void setSwipeEnabled(bool enabled) { swipeEnabled_ = enabled; }
    // Room above (header, panels) and below (the bottom bar) the rows.
    void setListInsets(double top, double bottom);
    // The messages the search in the chat found, marked under their rows,
    // with the searched text lit in them; none: no marks.
    void setSearchHits(std::optional<std::set<QString>> hits, QString text = {});
    bool searchHit(const QString& eventId) const { return hits_ && hits_->count(eventId) > 0; }
    // The owner's search arrows stand where the down buttons would.
    void setDownButtonsHidden(bool hidden);

    // Brings a message (event or transaction id) into view, paging older
    // history in until it is among the rows; false when it is not found, a
    // load failed or a newer request took over.
    QCoro::Task<bool> showMessage(QString eventId, bool light = true);
    // The offset grows toward older rows: a negative delta moves toward them.
    void scrollBy(double delta);
    void scrollPage(bool up);
    void scrollToBottom();

    // The state, for the owner and for tests.
    double offset() const;  // 0 at the bottom
    bool nearBottom() const { return offset() <= 5; }
    bool opened() const { return opened_; }
    bool loading() const { return loading_; }
    // Without rows: loading until the first rows, or until the server says the
    // history is empty; failed when the owner's messages or a load failed.
    HistoryShown historyShown() const;
    // A card shown in the middle of an empty history in place of the "No
    // messages here yet" pill (a bot's help); the view takes it. Null: the pill.
    void setEmptyCard(QWidget* card);
    QWidget* emptyCard() const { return emptyCard_; }
    const ChatItemList& shown() const { return ghosted_ ? ghostShown_ : items_.items(); }
    const std::optional<RowKey>& seenMark() const { return seenMark_; }
    std::optional<QString> unreadLineAt() const;  // the key of the row under the line
    // The day its day rows ("Today", "Yesterday") were named on.
    QDate labelsDay() const { return labelsDay_; }
    double slideShiftNow() const;
    double ghostOpacity(const RowKey& key) const;
    // The row the flight is landing in (laid out, not painted).
    std::optional<RowKey> flightHidden() const;
    std::optional<RowKey> highlighted() const { return highlightKey_; }
    double highlightAlpha() const;
    bool downShown() const;
    int unseen() const;
    std::optional<QString> mentionTarget() const;
    std::optional<QDate> stickyDay() const { return stickyDay_; }
    bool stickyShown() const;
    double swipeOffset() const { return swipe_ ? swipe_->offset : 0; }
    // Rectangles in viewport coordinates.
    std::optional<QRectF> rowRect(const QString& eventId);
    // A named part of a message's painted row ("bubble", "reaction-👍", ...).
    std::optional<QRectF> partRect(const QString& eventId, const QString& part);
    QRectF downButtonRect() const;
    QRectF mentionButtonRect() const;
    // Runs the pass that reports what is seen (queued after every change).
    void visibilityPass();
    // The message at a painted row index (as the base signals give).
    ChatMessagePtr messageAt(int row) const;

Q_SIGNALS:
    void swipedReply(const QString& eventId);
    void doubleClicked(const QString& eventId);
    void selectionTapped(const QString& eventId);

protected:
    double paintShift() const override;
    bool plainRows() const override;
    double rowOpacity(std::size_t entry) const override;
    double rowOffsetX(std::size_t entry) const override;
    void paintUnderRow(QPainter& p, std::size_t entry, const QRectF& rect) override;
    void paintOver(QPainter& p) override;
    void measured() override;
    void inlineKeysShownChanged() override;
    double exactReach() const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Built {
        ChatMessagePtr message;               // the row was made from these
        std::vector<ChatMessagePtr> album;
        bool operator==(const Built&) const = default;
    };
    struct Batch {
        SlideBatch slide;
        std::set<RowKey> leaving;
        double elapsed = 0;
        // The send flight that lands with this batch.
        std::optional<RowKey> hiddenKey;
        std::shared_ptr<FlightRun> run;
        std::shared_ptr<MessageListLanding> landing;
    };
    struct ScrollMotion {
        double from = 0;
        double to = 0;  // offsets
        double duration = 0;
        double elapsed = 0;
        bool quint = true;  // else the list's motion curve
    };
    struct Swipe {
        QPointF start;
        std::size_t entry = 0;
        QString eventId;
        bool own = false;
        bool dragging = false;
        bool past = false;
        double offset = 0;
        double from = 0;
        double back = -1;  // elapsed of the slide back, -1: none
    };

    void applyRows(const QDateTime& now);
    void holdAnchor();
    void open();
    void rebuild();
    // Builds again only the rows the changes touched (no ghosts, no moves).
    void patch(const RowChanges& changes);
    // The painted row of a message row, kept (its flags set) or made.
    std::unique_ptr<bubble::MessageRow> rowFor(const MessageItem& item, std::unique_ptr<bubble::MessageRow> kept) const;
    void placeAtLine();
    void keepPlace();
    void setOffset(double offset);
    double maxOffset() const;
    void afterScroll(double travel, bool byUser);
    void scheduleVisibility();
    void scheduleFillCheck();
    void schedulePasses();
    void noteSeen(std::optional<std::size_t> newestSeen);
    void planMotion(const RowChanges& changes, std::size_t oldCount);
    void endBatch(std::size_t index);
    void takeFlight(Batch& batch, const std::vector<RowKey>& arriving, bool atBottom);
    void landFlight(Batch& batch);
    void missedFlight(const std::shared_ptr<FlightRun>& run);
    void skipFlight(const RowChanges& changes);
    std::optional<Flight> flightOf(const RowKey& key, const std::shared_ptr<FlightRun>& run, bool desktop,
                                   const QColor& color, const QString& text);
    void frame(double dt);
    void animate();
    void fillCheck();
    void loadOlder();
    void showHistoryState();
    void paintNoRows(QPainter& p);
    QCoro::Task<OlderMessages> runLoad();
    void goTo(const RowKey& key, bool light);
    std::optional<std::size_t> shownIndexOf(const RowKey& key) const;
    std::optional<std::size_t> entryOfKey(const RowKey& key) const;
    std::optional<std::size_t> entryAt(double y);
    std::optional<std::size_t> rowOfEvent(const QString& eventId) const;
    // Shown rows by index, newest first: a row's key, its entry; and the
    // shown index of an entry (-1: the unread line).
    const RowKey& keyAt(std::size_t shownIndex) const { return shownKeys_[shownKeys_.size() - 1 - shownIndex]; }
    int shownAt(std::size_t entry) const;
    const ChatItem& itemOfEntry(std::size_t entry) const;
    double rowHeights(std::size_t fromEntry) const;
    AnimationTicker& ticker();

    MessageListCallbacks callbacks_;
    std::shared_ptr<AnimationTicker> ownTicker_;
    ChatItems items_;
    // The rows shown while ghosts fade; else the rows are the items.
    ChatItemList ghostShown_;
    bool ghosted_ = false;
    // By place from the oldest shown row, so that rows arriving at the
    // newest end leave the places of the others as they are.
    std::vector<RowKey> shownKeys_;
    std::vector<int> shownOfEntry_;  // -1: the unread line
    std::vector<std::size_t> entryOfShown_;
    std::unordered_map<RowKey, std::size_t, RowKeyHash> shownIndex_;
    std::vector<Built> built_;
    std::vector<RowKey> arriving_;  // rows of the batch being planned
    QDate labelsDay_;  // the day the day rows were named on
    std::set<RowKey> ghosts_;
    QDateTime now_;
    bool inGroup_ = false;
    bool everSet_ = false;

    std::optional<QString> unreadFrom_;
    bool openAtUnread_ = true;
    bool opened_ = false;
    bool placing_ = false;
    bool waitedEnough_ = false;
    std::unique_ptr<TimerHandle> openTimer_;
    std::optional<RowKey> lineKey_;
    std::optional<RowKey> seenMark_;
    std::optional<bool> atEndReported_;
    bool newestReported_ = false;
    std::optional<QDateTime> newestTime_;
    bool holdReading_ = false;

    // Where the view stands: the offset from the bottom, or a row kept at
    // its place while rows change elsewhere.
    double offset_ = 0;
    bool stick_ = true;
    bool adjusting_ = false;
    std::optional<std::pair<RowKey, double>> anchor_;  // row and its top in the view
    double topInset_ = 0;
    double bottomInset_ = 0;
    // How far up from the bottom rows were measured for real; all of them
    // while placing or going to a row.
    mutable double reachUsed_ = 0;
    bool measureAll_ = false;
    void measureAllRows();

    bool loading_ = false;
    bool startReached_ = false;   // a load answered that the history has no older events
    bool historyFailed_ = false;  // the last load failed
    bool failed_ = false;         // the owner's messages failed
    BusyRing* busy_ = nullptr;
    QPointer<QWidget> emptyCard_;
    std::optional<HistoryShown> historyPainted_;
    int fills_ = 0;
    bool exhausted_ = false;
    int fillCount_ = -1;
    bool connected_ = true;

    std::vector<Batch> batches_;
    MessageFlight* flight_ = nullptr;
    SendTimings* timings_ = nullptr;
    bool motionAllowed_ = true;
    std::optional<ScrollMotion> scrollMotion_;
    std::optional<RowKey> highlightKey_;
    double lightElapsed_ = 0;
    int goToCount_ = 0;
    Subscription frames_;

    DownButtonRule down_;
    int mentionCount_ = 0;
    std::optional<std::set<QString>> hits_;
    QString hitsText_;
    bool downHidden_ = false;
    std::unique_ptr<ScrollingFlag> scrolling_;
    std::optional<QDate> stickyDay_;
    bool visibilityPending_ = false;
    bool fillPending_ = false;
    bool passesQueued_ = false;  // one queued call runs both

    std::optional<std::set<QString>> selected_;
    bool swipeEnabled_ = false;
    std::optional<Swipe> swipe_;
    std::optional<std::pair<QDateTime, QPointF>> lastDown_;

    TaskScope tasks_;
};

} // namespace tolm
