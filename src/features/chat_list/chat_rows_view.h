#pragma once
// The painted list of chat rows of one page: one scrolling widget, rows kept
// by chat id with their cached layouts, only the rows in view painted. It
// reports taps, long presses (secondary click), the desktop press-and-hold
// preview (only once its page gives a preview to open; until then the press
// is a tap) and hover; pinned rows with a handle are dragged into a new order
// after a hold. What a tap means (open or toggle) is the page's choice.

#include "base/clock.h"
#include "base/feed.h"
#include "base/row_changes.h"
#include "features/chat_list/chat_list_model.h"
#include "features/chat_list/chat_tile.h"
#include "l10n/app_localizations.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolm {
class AnimationTicker;
class AvatarCache;
class ChatStoryRings;
}

namespace tolm::chatlist {

struct RowEntry {
    ChatSummaryPtr chat;
    bool pinned = false;
    bool handle = false;  // a pinned row that drags (while selecting)
    bool menu = true;     // a long press is reported
    int pinIndex = -1;    // the position among the pinned rows
    RowSwipe swipe = RowSwipe::none;
    bool inArchive = false;  // the band colours of the archive list
    bool highlight = false;  // the view's highlight text applies to this row
    bool operator==(const RowEntry&) const = default;  // the same chat snapshot, not an equal one
};

// The header over one section of a list divided by network, standing
// before the row at start (a folded section has no rows).
struct SectionHead {
    QString id;
    QString title;
    ChatNetwork network = ChatNetwork::vantor;
    bool folded = false;
    int unread = 0;
    bool mention = false;
    bool onlyMuted = false;
    std::size_t start = 0;

    bool operator==(const SectionHead&) const = default;
};

// The ids of the pinned chats after moving the one at from to to (both
// positions in the list before the move); the list unchanged when either
// lies outside it.
std::vector<QString> movedPins(std::vector<QString> ids, int from, int to);

class ChatRowsView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{1000};      // the desktop preview
    static constexpr std::chrono::milliseconds kDragHold{400};   // lifting a pinned row

    explicit ChatRowsView(QWidget* parent = nullptr);
    ~ChatRowsView() override;

    // The rows in order. A row whose summary and options did not change
    // keeps its measured layout.
    void setEntries(std::vector<RowEntry> entries);
    // The rows with what changed since the last ones: only the touched rows
    // are placed again and repainted.
    void setEntries(std::vector<RowEntry> entries, const RowChanges& changes);
    // The same, with only the rows the changes touch given: rowAt(j) is the
    // row at j in the new order, asked for each inserted and updated row.
    // Rows changed in place cost only themselves.
    void applyChanges(const RowChanges& changes, const std::function<RowEntry(std::size_t)>& rowAt);
    // One chat's new summary in place (same position).
    void updateChat(const ChatSummaryPtr& chat);
    const std::vector<RowEntry>& entries() const { return entries_; }
    // Section headers between the rows, in row order (none: a plain list).
    void setSections(std::vector<SectionHead> heads);
    // Rows and headers together: a section that folds keeps its rows drawn
    // while it closes (the new rows no longer hold them).
    void setSectioned(std::vector<RowEntry> entries, std::vector<SectionHead> heads);
    // The height a section's rows take now: scaled by the fold's ease-out
    // while it runs, every row once it rests open, none once folded.
    double sectionRowsHeight(const QString& id) const;
    const std::vector<SectionHead>& sections() const { return heads_; }
    double sectionHeight() const;
    // A header's box in viewport coordinates.
    std::optional<QRectF> sectionRect(const QString& id) const;
    // The chevron's turn now: 0 open, 1 folded; it turns over 200 ms when
    // chat motion is on.
    double sectionTurn(const QString& id) const;

    void setSelected(std::set<QString> ids);
    void setOpenChat(std::optional<QString> id);
    void setThreeLines(bool threeLines);
    // Room after the last row, in app pixels (the phone list's floating button stands there).
    void setEndSpace(double space);
    // Room before the first row, in widget pixels, that scrolls with the
    // rows (the page lays the stories row over it). away: the list scrolls
    // at least that far, however short, so what lies there can leave.
    void setLead(double lead, bool away = false);
    double lead() const { return lead_; }
    // Whether a drag or a touchpad's scroll past the top pulls the list now
    // (something is there to reveal); without it the list is never pulled.
    void setPullable(std::function<bool()> pullable) { pullable_ = std::move(pullable); }
    void setShowDraft(bool showDraft);
    void setHighlight(QString text);
    void setClock(std::shared_ptr<Clock> clock);
    // What the desktop's Alt-press and hold on the avatar open; without one
    // neither gesture exists.
    using PreviewAction = std::function<void(const QString& id, QPoint globalPosition)>;
    void setPreviewAction(PreviewAction action) { preview_ = std::move(action); }
    // The ticker of the swipe motion; the scope's when none is given.
    void setTicker(std::shared_ptr<AnimationTicker> ticker) { ticker_ = std::move(ticker); }
    void setLocalizations(AppLocalizations l10n);
    void setVerified(std::set<QString> verifiedUsers, ServiceAccountIds ids);
    // The marks a row takes from outside its summary: the rosette, the online dot.
    TileExtras extrasOf(const ChatSummary& chat) const;
    void setOnline(std::set<QString> onlineUsers);
    // Pictures: the shared cache, and how to fetch bytes it lacks (the
    // fetch puts them into the cache and calls back).
    using AvatarFetch = std::function<void(const QString& address, std::function<void()> done)>;
    void setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch);
    // Where rows find their chats' story rings (borrowed; none: no rings).
    // A tap on a ringed avatar is storyTapped, not tapped.
    void setStoryRings(ChatStoryRings* rings);

    double rowHeight() const;
    // The row at a point of the viewport, if any.
    std::optional<std::size_t> rowAt(QPointF point) const;
    // A row's layout (measured at the viewport's width) and its top in
    // viewport coordinates.
    const TileLayout* layoutOf(const QString& id);
    std::optional<double> rowTop(const QString& id) const;
    const std::optional<QString>& hovered() const { return hovered_; }
    bool dragging() const { return drag_.has_value(); }
    // A row's swipe offset now (0 at rest; negative toward the start edge).
    double swipeOffset(const QString& id) const;
    // Rows measured now (others dropped their text layouts).
    std::size_t measuredRows() const;
    // The chats whose rows are in view now, top to bottom.
    std::vector<QString> rowsInView() const;
    // Scrolling, a new list or a new size is told as rowsInViewChanged once
    // the view held still this long.
    static constexpr std::chrono::milliseconds kViewSettle{150};

    // Paints the rows in view onto painter (the benchmark's frame).
    void paintRows(QPainter& painter, const QRect& area);

Q_SIGNALS:
    void tapped(const QString& id);
    void storyTapped(const QString& id);
    void longPressed(const QString& id, QPoint globalPosition);
    void hoveredChanged(const std::optional<QString>& id);
    // The full new order of the pinned rows' ids.
    void reordered(const std::vector<QString>& ids);
    // A row swiped beyond the threshold. Archive and unarchive leave the
    // row aside (the list drops it); others spring back.
    void swiped(const QString& id, tolm::chatlist::RowSwipe swipe);
    void sectionTapped(const QString& id);
    // The rows in view once the view settled, when they differ from the last told.
    void rowsInViewChanged(const std::vector<QString>& ids);
    // The list was dragged down past its top by amount more (a press that
    // moves down at the top, or a touchpad's scroll up there), and that drag ended.
    void pulledPastTop(double amount);
    void pullEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TileContext context(const QString& id) const;
    TileOptions optionsOf(const RowEntry& entry) const;
    ChatTileRow& row(const RowEntry& entry);
    void setAllEntries(std::vector<RowEntry> entries);
    // Whether changes to a list of count rows can be applied to the rows
    // shown; applied keeps what the untouched rows hold while replace puts
    // the new rows in.
    bool appliable(const RowChanges& changes, std::size_t count) const;
    void applied(const RowChanges& changes, const std::function<void()>& replace);
    void updateScroll();
    void setHovered(std::optional<QString> id);
    void cancelPress();
    void armNextDay();
    QImage avatarOf(const ChatSummary& chat, double size);
    void startDrag();
    void dropRowsOutOfView();
    // The rows in view may have changed: told once the view settles.
    void noteViewMoved();
    void viewSettled();
    void paintBand(QPainter& painter, const RowEntry& entry, double width, double height, const Theme& theme);
    void settleSwipe(const QString& id, double to);
    // Content coordinates: a row's top, the row or header at a height.
    double topOf(std::size_t index) const;
    std::optional<std::size_t> indexAt(double y) const;
    std::optional<std::size_t> sectionAt(double y) const;
    double headTop(std::size_t head) const;
    std::size_t startOf(std::size_t head) const;
    std::size_t endOf(std::size_t head) const;
    bool moving(std::size_t head) const;
    std::size_t foldCap() const;
    double rowsHeight(std::size_t head) const;
    double contentHeight() const;
    void paintTile(QPainter& painter, ChatTileRow& row, const RowEntry& entry, double width, const Theme& theme,
                   bool hovered);

    std::vector<RowEntry> entries_;
    std::vector<SectionHead> heads_;
    std::unordered_map<QString, double> turns_;
    std::unordered_map<QString, Subscription> turning_;
    // The rows of sections that are folding, drawn until the fold ends.
    struct Closing {
        std::vector<RowEntry> entries;
        std::vector<std::unique_ptr<ChatTileRow>> rows;
    };
    std::unordered_map<QString, Closing> closing_;
    // by chat id: the row's place counted from the last row, which a row
    // coming or going near the top leaves as it is
    std::unordered_map<QString, std::size_t> index_;
    std::size_t indexOf(std::size_t place) const { return entries_.size() - 1 - place; }
    // Rows painted or asked for since they last left the view.
    std::unordered_map<QString, std::unique_ptr<ChatTileRow>> rows_;
    std::set<QString> selected_;
    std::optional<QString> open_;
    bool threeLines_ = false;
    double endSpace_ = 0;
    double lead_ = 0;
    bool leadAway_ = false;
    bool showDraft_ = true;
    QString highlight_;
    std::shared_ptr<Clock> clock_;
    // Row times read "Yesterday" once the day turns, even on a list left alone.
    std::unique_ptr<TimerHandle> nextDay_;
    PreviewAction preview_;
    std::shared_ptr<AnimationTicker> ticker_;
    AppLocalizations l10n_;
    std::set<QString> verified_;
    ServiceAccountIds ids_;
    std::set<QString> online_;
    std::shared_ptr<AvatarCache> avatars_;
    AvatarFetch fetch_;
    ChatStoryRings* rings_ = nullptr;
    std::set<QString> fetching_;

    std::optional<QString> hovered_;
    struct Press {
        QString id;
        std::size_t index = 0;
        QPointF at;
        QPoint global;
        std::unique_ptr<TimerHandle> timer;
        bool previewOpened = false;
        bool dragTimer = false;
    };
    std::optional<Press> press_;
    struct Drag {
        std::size_t index = 0;  // the dragged row's place in entries_
        double grab = 0;        // the press's offset inside the row
        double y = 0;           // the pointer in viewport coordinates
    };
    std::optional<Drag> drag_;
    // Row offsets of swipes: the one under the pointer and those moving.
    struct Swipe {
        QString id;
        double startX = 0;
    };
    std::optional<Swipe> swipe_;
    std::function<bool()> pullable_;
    std::optional<double> pull_;  // the pointer's last height while pulling past the top
    bool wheelPull_ = false;      // a touchpad's scroll pulls past the top
    std::unordered_map<QString, double> offsets_;
    std::unordered_map<QString, Subscription> settling_;
    // Set by a press that opened the preview: its release opens nothing.
    bool previewTap_ = false;
    // The settling of the rows in view: a move while the timer runs only
    // marks it, so a scroll costs nothing per step.
    std::unique_ptr<TimerHandle> viewSettle_;
    bool viewMoved_ = false;
    std::vector<QString> viewTold_;
};

} // namespace tolm::chatlist
