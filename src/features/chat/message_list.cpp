/*
 * Shows a newest-first list of chat items as oldest-first view entries, and owns their scrolling,
 * paging, read reports, motion and overlays. An update goes through applyRows, which holds the
 * anchor row, plans slides and fades, mixes ghosts in, then patches or rebuilds the entries. The
 * position is kept as offset_, the distance from the bottom, from which the scroll bar's value is
 * derived. Page filling and read reports wait for one queued call after a change. A single ticker
 * subscription drives frame, which advances the motions and is dropped when nothing moves.
 */
#include "features/chat/message_list.h"

#include "base/pause.h"
#include "data/chat_service_types.h"
#include "data/ops/timeline_ops.h"
#include "data/ops/translation_ops.h"
#include "features/chat/message_flight.h"
#include "features/diagnostics/send_timings.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/busy_ring.h"
#include "widgets/texts/local_time.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/message_list_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/touched_rows.h"

#include <QApplication>
#include <QCoroTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolm {
namespace {

const QString kLineKey = QStringLiteral("unread line");

double easeOutQuint(double t) { return 1 - std::pow(1 - t, 5); }
double decelerate(double t) { return 1 - (1 - t) * (1 - t); }

const MessageItem* messageItem(const ChatItem& item) { return std::get_if<MessageItem>(&item); }

// An album answers for each message in it, and a message for its local id as well as its id. An
// empty local id is not compared, since it identifies nothing.
bool holdsEvent(const MessageItem& item, const QString& id) {
    auto matches = [&](const ChatMessagePtr& m) { return m && (m->id == id || (!m->localId.isEmpty() && m->localId == id)); };
    if (matches(item.message)) return true;
    return std::any_of(item.album.begin(), item.album.end(), matches);
}

// The rows before the changes: the staying rows with the removed ones back
// in their places.
ChatItemList oldRowsOf(const ChatItemList& items, const RowChanges& changes,
                                const ChatItemList& removedRows) {
    // Undoes the update's arithmetic: 10 rows now with 2 inserted and 1 removed were 9 before.
    const std::size_t oldCount = items.size() + changes.removed.size() - changes.inserted.size();
    ChatItemList out;
    std::size_t r = 0, k = 0, j = 0;
    for (std::size_t i = 0; i < oldCount; ++i) {
        // i walks the old rows and j the new ones. With rows N, A, B now, inserted {0} and removed
        // {1} holding X, the loop skips N, takes A, then X, then B, and so restores A, X, B.
        if (r < changes.removed.size() && changes.removed[r] == i && r < removedRows.size()) {
            out.push_back(removedRows[r++]);
            continue;
        }
        while (k < changes.inserted.size() && changes.inserted[k] == j) {
            ++k;
            ++j;
        }
        if (j < items.size()) out.push_back(items[j++]);
    }
    return out;
}

std::vector<ChatMessagePtr> messagesOf(const MessageItem& item) {
    if (!item.album.empty()) return item.album;
    return {item.message};
}

} // namespace

// Hashes by the content of the key's kind, so that equal keys meet in one bucket. The empty key
// always gives 0.
std::size_t RowKeyHash::operator()(const RowKey& key) const {
    if (const auto* s = std::get_if<QString>(&key)) return qHash(*s);
    if (const auto* d = std::get_if<QDate>(&key)) return std::hash<qint64>{}(d->toJulianDay()) ^ 0x9e3779b9u;
    return 0;
}

// The batch's motion as the flight follows it: the linear progress of the
// batch, with a tick on every frame of the list.
class MessageListLanding final : public LandingAnimation {
public:
    double value() const override { return value_; }
    // A handle may outlive the landing; a tick may drop its own listener.
    Subscription listen(std::function<void()> onTick) override {
        // The tick's value is dropped: a listener reads value() instead, which set has stored by
        // then.
        return ticks_.listen([onTick = std::move(onTick)](const double&) { onTick(); });
    }
    void set(double value) {
        // Stored before the tick goes out, because the listeners call value() from inside it.
        value_ = value;
        ticks_.emit(value);
    }

private:
    double value_ = 0;
    EventStream<double> ticks_;
};

// Long texts and far rows go without a flight: 10 lines still fly, 11 do not, and the distance
// must stay below the list's height.
bool fliesFromField(bool desktop, int lines, double listHeight, double distance) {
    if (desktop || lines > 10) return false;
    return std::abs(distance) < listHeight;
}

MessageListView::MessageListView(QWidget* parent) : BubbleListView(parent) {
    setBottomAligned(true);
    verticalScrollBar()->setSingleStep(60);
    connect(this, &BubbleListView::selectionToggled, this, [this](int row) {
        // A day row or the unread line has no message, so a toggle there reports nothing.
        if (const ChatMessagePtr m = messageAt(row)) Q_EMIT selectionTapped(m->id);
    });
    // The history on its way: a turning indicator in the middle of the pane.
    busy_ = new BusyRing(viewport());
    busy_->setObjectName(QStringLiteral("chat-loading"));
    showHistoryState();
}

MessageListView::~MessageListView() {
    tasks_.cancel();  // nothing the landing sets off reaches back into the view
    for (Batch& b : batches_) landFlight(b);
}

// Runs held by batches belong to the present flight object, so they are landed while flight_ still
// points to it. After the switch landFlight would hand them to the wrong one.
void MessageListView::setFlight(MessageFlight* flight, SendTimings* timings) {
    if (flight != flight_)
        for (Batch& b : batches_) landFlight(b);
    flight_ = flight;
    timings_ = timings;
}

std::optional<RowKey> MessageListView::flightHidden() const {
    for (const Batch& b : batches_)
        if (b.hiddenKey) return b.hiddenKey;
    return std::nullopt;
}

// The subscription belongs to the old ticker and has to go before the exchange; animate then
// subscribes to the new one if something is moving.
void MessageListView::setTicker(std::shared_ptr<AnimationTicker> ticker) {
    frames_.cancel();
    ownTicker_ = std::move(ticker);
    animate();
}

AnimationTicker& MessageListView::ticker() { return ownTicker_ ? *ownTicker_ : AnimationTicker::of(this); }

void MessageListView::setInGroup(bool inGroup) {
    if (inGroup == inGroup_) return;
    inGroup_ = inGroup;
    // With built_ empty, rebuild matches no old row, so each message row is made anew with the new
    // flags and none is altered in place through setFlags.
    built_.clear();
    rebuild();
}

// Stores the values without acting on them. open reads them when it settles the opening place, so
// they have to be set before that.
void MessageListView::setUnreadFrom(std::optional<QString> eventId, bool openAtUnread) {
    unreadFrom_ = std::move(eventId);
    openAtUnread_ = openAtUnread;
}

void MessageListView::setHoldReading(bool hold) {
    if (hold == holdReading_) return;
    holdReading_ = hold;
    // noteSeen reports nothing while reading is held, so the release asks for a pass that catches
    // up on what is in view.
    if (!hold) scheduleVisibility();
}

void MessageListView::setMentionCount(int count) {
    // The count shows on the mention button only: the rows stay as painted.
    if (count == mentionCount_) return;
    mentionCount_ = count;
    repaintLayers();
}

void MessageListView::setConnected(bool connected) {
    const bool rose = connected && !connected_;
    connected_ = connected;
    // Only the change to connected renews the paging budget. A page that failed offline left
    // exhausted_ set, which would otherwise keep fillCheck from trying again.
    if (rose) {
        exhausted_ = false;
        fills_ = 0;
        scheduleFillCheck();
    }
}

void MessageListView::setFailed(bool failed) {
    if (failed == failed_) return;
    failed_ = failed;
    showHistoryState();
}

// Takes the card over: the earlier one is deleted and the new one becomes a child of the viewport.
// It starts hidden, and showHistoryState decides whether it is seen.
void MessageListView::setEmptyCard(QWidget* card) {
    if (card == emptyCard_) return;
    delete emptyCard_.data();
    emptyCard_ = card;
    if (emptyCard_) {
        emptyCard_->setParent(viewport());
        emptyCard_->hide();
    }
    // Forgetting the painted state forces a repaint, since the card replaces the painted pill
    // while the state itself may stay the same.
    historyPainted_.reset();
    showHistoryState();
}

// The order of the tests decides: rows on screen win over a failure, a general failure wins over
// loading, and a known start of the history wins over a failed page. An empty list therefore
// counts as empty only once startReached_ is set.
HistoryShown MessageListView::historyShown() const {
    if (everSet_ && opened_ && !shown().empty()) return HistoryShown::rows;
    if (failed_) return HistoryShown::failed;
    // Rows not placed yet (the opening waits for the unread row) show as loading.
    if (!everSet_ || !opened_) return HistoryShown::loading;
    if (startReached_) return HistoryShown::empty;
    if (historyFailed_) return HistoryShown::failed;
    return HistoryShown::loading;
}

void MessageListView::showHistoryState() {
    if (!busy_) return;
    const bool loading = historyShown() == HistoryShown::loading;
    if (loading) {
        // The band is what the top and bottom insets leave free. In a viewport of 800 with insets
        // of 100 and 60 it is 640 high, and an indicator of 40 lands at 100 + 300 = 400.
        const double band = viewport()->height() - topInset_ - bottomInset_;
        busy_->move((viewport()->width() - busy_->width()) / 2,
                    int(topInset_ + (band - busy_->height()) / 2));
    }
    busy_->setVisible(loading);
    if (emptyCard_) {
        const bool empty = historyShown() == HistoryShown::empty;
        if (empty) {
            const int width = std::min(emptyCard_->sizeHint().width(), viewport()->width());
            const int height = emptyCard_->hasHeightForWidth() ? emptyCard_->heightForWidth(width)
                                                               : emptyCard_->sizeHint().height();
            const double band = viewport()->height() - topInset_ - bottomInset_;
            emptyCard_->setGeometry((viewport()->width() - width) / 2, int(topInset_ + (band - height) / 2), width,
                                    height);
        }
        emptyCard_->setVisible(empty);
    }
    // The pill of an empty or failed history is painted over the view; rows
    // shown before and after need nothing here.
    const HistoryShown state = historyShown();
    if (state != HistoryShown::rows || historyPainted_ != state) viewport()->update();
    historyPainted_ = state;
}

void MessageListView::setSelected(std::optional<std::set<QString>> selected) {
    selected_ = std::move(selected);
    setSelecting(selected_.has_value());
    // A swipe for a reply and a selection do not go together, so a swipe under way is dropped
    // without its return motion.
    if (selected_) swipe_.reset();
    viewport()->update();
}

void MessageListView::setListInsets(double top, double bottom) {
    topInset_ = top;
    bottomInset_ = bottom;
    setInsets(top, bottom);
    // A view resting at the bottom, up to one pixel off, is put exactly there, so changing insets
    // do not leave a small remainder.
    if (stick_ && offset_ <= 1) offset_ = 0;
}

// ---- rows

void MessageListView::setMessages(const MessageList& messages, const RowChanges& changes, const QDateTime& now) {
    items_.apply(messages, changes);
    applyRows(now);
}

void MessageListView::setItems(ChatItemList items, const QDateTime& now) {
    items_.assign(std::move(items));
    applyRows(now);
}

void MessageListView::inlineKeysShownChanged() {
    // A keyboard under a message ends its run: the runs are read again.
    items_.setInlineKeysShown(inlineKeysShown());
    if (everSet_) applyRows(now_);
}

// Turns an entry, counted from the oldest, into an index into shown(), counted from the newest.
// With 5 rows, place 0 gives 4 and place 4 gives 0. The unread line takes an entry but is no row,
// hence -1.
int MessageListView::shownAt(std::size_t entry) const {
    if (entry >= shownOfEntry_.size() || shownOfEntry_[entry] < 0) return -1;
    return int(shownKeys_.size() - 1 - std::size_t(shownOfEntry_[entry]));
}

// Needs an entry that is a row: the -1 of the unread line would be cast to a huge index. It also
// needs entries that match shown(), which does not hold between a change of the items and the
// rebuild or patch.
const ChatItem& MessageListView::itemOfEntry(std::size_t entry) const { return shown()[std::size_t(shownAt(entry))]; }

// Remembers one row's key and its distance from the viewport's top, for keepPlace to restore after
// the next measuring. It has to run before the entries change, because it reads the old row tops.
void MessageListView::holdAnchor() {
    // Keep the row the user looks at where it is, unless the view sits at the bottom.
    anchor_.reset();
    if (!opened_ || placing_ || (stick_ && offset_ <= 1)) return;
    ensureMeasured();
    const auto& tops = rowTops();
    const double value = verticalScrollBar()->value();
    // The newest message row that starts above the view's bottom: a day
    // row would move when older rows of its day come in. (The rows may be
    // new already: the old row is read by its key.)
    for (std::size_t j = tops.size() - 1; j-- > 0;) {
        if (tops[j] - value >= viewport()->height() || shownAt(j) < 0) continue;
        const RowKey& key = shownKeys_[std::size_t(shownOfEntry_[j])];
        if (!std::holds_alternative<QString>(key)) continue;
        anchor_ = std::make_pair(key, tops[j] - value);
        break;
    }
}

// Brings a new item list on screen. The order matters: the anchor is held on the old geometry,
// motion is planned from the changes, ghosts are mixed in, and then the entries are rebuilt or
// patched and measured. Slide heights are read last, as they need the new rows.
void MessageListView::applyRows(const QDateTime& now) {
    const ChatItemList& items = items_.items();
    const RowChanges& changes = items_.changes();
    const std::size_t oldCount = items.size() + changes.removed.size() - changes.inserted.size();
    const bool first = !everSet_;
    const bool wasOpened = opened_;
    const std::optional<RowKey> lineBefore = lineKey_;
    everSet_ = true;
    now_ = now;
    // One repaint for the whole change, once the view stands where it will.
    holdRepaints(true);

    // items_ is new already, but the entries and keys still describe the old rows, which is what
    // the anchor needs.
    holdAnchor();

    // Rows newer than anything before: unseen while the user reads older history.
    std::optional<RowKey> oldestNew;
    // Walks the run of insertions at the newest end. A key that was shown before ends it, so a row
    // that comes back does not count as new. oldestNew is left at the last, thus oldest, of the
    // run.
    for (std::size_t k = 0; k < changes.inserted.size() && changes.inserted[k] == k; ++k) {
        RowKey key = rowKeyOf(items[k]);
        if (shownIndex_.count(key)) break;
        oldestNew = std::move(key);
    }
    // An empty list that comes again (the chat became known, a page brought
    // nothing to show) pages on until rows come or the history's start.
    if (items.empty() && !startReached_ && !historyFailed_) {
        fills_ = 0;
        exhausted_ = false;
    }
    if (!first && oldestNew && oldCount > 0) {
        // The user's own message at the newest end drops the unread line.
        if (const MessageItem* newest = items.empty() ? nullptr : messageItem(items.front());
            newest && newest->message && newest->message->isMine)
            lineKey_.reset();
        if (opened_ && !nearBottom()) {
            // An existing mark stays: it stands for the oldest unseen row, and rows that arrive
            // later are newer than that.
            if (!seenMark_) seenMark_ = oldestNew;
            down_.show();
        }
    }

    if (timings_) timings_->listChanged();
    // The anchor's row left: the next older row still shown takes its place.
    const bool anchorLeft =
        anchor_ && std::any_of(items_.removedRows().begin(), items_.removedRows().end(),
                               [&](const ChatItem& row) { return rowKeyOf(row) == anchor_->first; });
    std::vector<RowKey> oldShownKeys;
    // Copied now because the rebuild or patch below replaces shownKeys_, while keptAnchor needs
    // the old order to find a neighbour.
    if (anchorLeft)
        for (std::size_t i = 0; i < shownKeys_.size(); ++i) oldShownKeys.push_back(keyAt(i));
    // patch understands insertions and removals against the rows as they were shown. Ghosts, a
    // changed unread line, moved rows, an opening view, or day labels made on another date go
    // beyond that and need a full rebuild.
    bool whole = !wasOpened || ghosted_ || lineBefore != lineKey_ || !changes.moved.empty()
                 || now_.date() != labelsDay_;
    if (opened_) {
        // planMotion comes first because it may take the waiting flight; skipFlight then ends just
        // a run that nobody took.
        planMotion(changes, oldCount);
        skipFlight(changes);
        if (ghosted_ || !ghosts_.empty()) {
            // Ghosts stand among the rows they were shown with.
            const ChatItemList before =
                ghosted_ ? ghostShown_ : oldRowsOf(items, changes, items_.removedRows());
            // Removes from ghosts_ the rows that came back, so whether ghosts remain can be read
            // only afterwards.
            ghostShown_ = withGhosts(before, items, ghosts_);
            ghosted_ = !ghosts_.empty();
            if (!ghosted_) ghostShown_.clear();
            whole = true;
        }
    } else {
        ghosted_ = false;
        ghostShown_.clear();
    }
    if (anchorLeft) {
        std::vector<RowKey> nowShown;
        for (const ChatItem& row : shown()) nowShown.push_back(rowKeyOf(row));
        const auto kept = keptAnchor(anchor_->first, oldShownKeys, nowShown);
        // Just the key changes. The stored distance stays, so the neighbour takes the place on
        // screen where the lost row began.
        if (kept) anchor_->first = *kept;
        else anchor_.reset();
    }
    if (!opened_) open();
    if (whole || lineBefore != lineKey_) rebuild();
    else patch(changes);
    if (placing_) placeAtLine();
    // The slide of arriving rows is as high as the rows.
    if (!batches_.empty() && batches_.back().slide.blockHeight < 0) {
        Batch& b = batches_.back();
        double height = 0;
        const auto& tops = rowTops();
        for (const RowKey& key : arriving_)
            if (const auto j = entryOfKey(key)) height += tops[*j + 1] - tops[*j];
        b.slide.blockHeight = height;
    }
    arriving_.clear();
    scheduleFillCheck();
    scheduleVisibility();
    showHistoryState();
    holdRepaints(false);
}

// Opens the view once its starting place can be known: no unread message was asked for, that
// message is among the rows, or the wait is over. Until then opened_ stays false and paintEvent
// draws no rows.
void MessageListView::open() {
    std::optional<std::size_t> found;
    const ChatItemList& items = items_.items();
    if (unreadFrom_)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const MessageItem* m = messageItem(items[i]); m && holdsEvent(*m, *unreadFrom_)) {
                found = i;
                break;
            }
    if (!unreadFrom_ || found || waitedEnough_) {
        openTimer_.reset();
        opened_ = true;
        if (found) {
            const RowKey key = rowKeyOf(items[*found]);
            // The first unread message becomes the seen mark even when the view does not open at
            // it, so the unseen count starts from there.
            seenMark_ = key;
            if (openAtUnread_) {
                lineKey_ = key;
                // The scroll itself is left to placeAtLine, which needs built rows and a visible
                // view.
                placing_ = true;
                stick_ = false;
            }
        }
        scheduleVisibility();
        return;
    }
    // Started once and not renewed by further updates, so the wait has a fixed end. No update is
    // under way when it fires, so the callback has to rebuild and place by itself.
    if (!openTimer_)
        openTimer_ = clock()->startTimer(kOpenWait, [this] {
            waitedEnough_ = true;
            open();
            rebuild();
            if (placing_) placeAtLine();
            showHistoryState();
        });
}

// Makes the entries and their four look-up tables anew from shown(). Tables indexed by place count
// rows from the oldest; shownOfEntry_ counts entries, the unread line included. All of them have
// to change together, since the look-ups go from one to another.
void MessageListView::rebuild() {
    // Rows made from the same messages are kept with their layouts; the old
    // row of a key is found through the old index, one lookup a row.
    const ChatItemList& shownRows = shown();
    auto& entries = this->entries();
    std::vector<Entry> oldEntries = std::move(entries);
    entries.clear();
    entries.reserve(shownRows.size() + 1);
    const std::vector<Built> oldBuilt = std::move(built_);
    const auto oldIndex = std::move(shownIndex_);
    const std::vector<std::size_t> oldEntryOf = std::move(entryOfShown_);
    shownOfEntry_.clear();
    shownKeys_.clear();
    shownKeys_.reserve(shownRows.size());
    shownIndex_.clear();
    entryOfShown_.clear();
    entryOfShown_.reserve(shownRows.size());
    const AppLocalizations l10n = AppLocalizations::of(this);
    labelsDay_ = now_.date();
    std::vector<Built> built;
    built.reserve(shownRows.size());
    // Oldest first: a row's place counts from the oldest.
    for (std::size_t k = shownRows.size(); k-- > 0;) {
        const std::size_t place = shownRows.size() - 1 - k;
        RowKey key = rowKeyOf(shownRows[k]);
        // The line's entry goes in just before the row it belongs to, so it appears above the
        // first unread message. It has no place among the rows and is marked -1.
        if (lineKey_ && *lineKey_ == key) {
            entries.emplace_back(bubble::UnreadEntry{});
            shownOfEntry_.push_back(-1);
        }
        entryOfShown_.push_back(entries.size());
        if (const auto* date = std::get_if<DateItem>(&shownRows[k])) {
            entries.emplace_back(bubble::DateEntry{dayLabel(date->day.startOfDay(), now_, l10n)});
            // A day row adds an empty record, so that built_ keeps one element for each place.
            built.emplace_back();
        } else {
            const auto& item = std::get<MessageItem>(shownRows[k]);
            Built now{item.message, item.album};
            std::unique_ptr<bubble::MessageRow> row;
            if (const auto was = oldIndex.find(key); was != oldIndex.end()) {
                const std::size_t i = was->second;
                // A row is reused only if its key and its messages are both unchanged; an edited
                // message gets a new row and a new layout. The pointer is moved out of the old
                // entries, which are dropped at the end.
                if (i < oldBuilt.size() && i < oldEntryOf.size() && oldBuilt[i] == now)
                    if (auto* kept = std::get_if<std::unique_ptr<bubble::MessageRow>>(&oldEntries[oldEntryOf[i]]);
                        kept && *kept)
                        row = std::move(*kept);
            }
            entries.emplace_back(rowFor(item, std::move(row)));
            built.push_back(std::move(now));
        }
        shownOfEntry_.push_back(int(place));
        shownIndex_.emplace(key, place);
        shownKeys_.push_back(std::move(key));
    }
    built_ = std::move(built);
    invalidateLayout();
    ensureMeasured();
    viewport()->update();
}

// Gives back the kept row with its flags brought up to date, or makes a new one from copies of the
// messages. Neighbours that come or go can change a row's place in its run while its messages stay
// the same, hence the flag check on a kept row.
std::unique_ptr<bubble::MessageRow> MessageListView::rowFor(const MessageItem& item,
                                                               std::unique_ptr<bubble::MessageRow> kept) const {
    const bubble::RunFlags flags{item.firstOfRun, item.lastOfRun, inGroup_ && item.message && !item.message->isMine};
    if (kept) {
        // The rows' motion reads times in UTC: the same instant, without a
        // time zone look-up on every frame that compares it.
        if (!(kept->flags() == flags)) kept->setFlags(flags, now_.toUTC(), motionAllowed_);
        return kept;
    }
    std::vector<ChatMessage> copies;
    for (const auto& m : messagesOf(item))
        if (m) copies.push_back(*m);
    // An item without a message still gets a row, built from a default message, so MessageRow is
    // not handed an empty list.
    if (copies.empty()) copies.emplace_back();
    return std::make_unique<bubble::MessageRow>(std::move(copies), flags);
}

// Replaces only the newest part of the entries, where the changes lie. The tables are cut back to
// the rows that stay and then grown again as rebuild would grow them, so both must lead to the
// same result.
void MessageListView::patch(const RowChanges& changes) {
    // Newest first, rows [0, span.old) of the old list became rows
    // [0, span.fresh) of the new one; the older rows stay, with their places
    // (counted from the oldest), entries and measured heights.
    const ChatItemList& rows = shown();
    const TouchedSpan span = touchedSpan(changes);
    const std::size_t oldCount = shownKeys_.size();
    // The untouched tails of both lists must be equally long. With 10 rows before, 11 now and a
    // span of 0 old and 1 fresh, both tails are 10; if they differ, the changes do not fit what is
    // shown and a rebuild is used.
    if (span.old > oldCount || span.fresh > rows.size() || oldCount - span.old != rows.size() - span.fresh) {
        rebuild();
        return;
    }
    if (changes.empty()) return;
    const std::size_t stay = oldCount - span.old;  // places below stay
    // Counted from the last staying row and not from the first replaced one: an unread line
    // between the two falls into the replaced part, where the loop below puts it back if it is
    // still wanted.
    const std::size_t firstEntry = stay == 0 ? 0 : entryOfShown_[stay - 1] + 1;
    auto& entries = this->entries();
    std::vector<Entry> oldEntries(std::make_move_iterator(entries.begin() + std::ptrdiff_t(firstEntry)),
                                  std::make_move_iterator(entries.end()));
    entries.resize(firstEntry);
    std::vector<Built> oldBuilt(std::make_move_iterator(built_.begin() + std::ptrdiff_t(stay)),
                                std::make_move_iterator(built_.end()));
    const std::vector<std::size_t> oldEntryAt(entryOfShown_.begin() + std::ptrdiff_t(stay), entryOfShown_.end());
    // Only index entries that point to a replaced place are erased. If an older staying row has
    // the same key, the index names that row and has to keep it.
    for (std::size_t place = stay; place < oldCount; ++place)
        if (const auto it = shownIndex_.find(shownKeys_[place]); it != shownIndex_.end() && it->second == place)
            shownIndex_.erase(it);
    built_.resize(stay);
    entryOfShown_.resize(stay);
    shownKeys_.resize(stay);
    shownOfEntry_.resize(firstEntry);
    // The old row (newest first) of each new row of the span; none for a new one.
    std::vector<std::size_t> oldOf(span.fresh, SIZE_MAX);
    // Pairs new rows with old ones by walking both lists. With inserted {0}, removed {1} and a
    // fresh span of 3, new row 0 has no old row, row 1 was old row 0, and row 2 was old row 2.
    for (std::size_t j = 0, i = 0, r = 0, n = 0; j < span.fresh; ++j) {
        if (n < changes.inserted.size() && changes.inserted[n] == j) {
            ++n;
            continue;
        }
        while (r < changes.removed.size() && changes.removed[r] == i) {
            ++r;
            ++i;
        }
        oldOf[j] = i++;
    }
    // Read once a day row needs it: a new message alone takes none.
    std::optional<AppLocalizations> l10n;
    for (std::size_t place = stay; place < rows.size(); ++place) {
        const std::size_t k = rows.size() - 1 - place;
        RowKey key = rowKeyOf(rows[k]);
        if (lineKey_ && *lineKey_ == key) {
            entries.emplace_back(bubble::UnreadEntry{});
            shownOfEntry_.push_back(-1);
        }
        entryOfShown_.push_back(entries.size());
        if (const auto* date = std::get_if<DateItem>(&rows[k])) {
            if (!l10n) l10n.emplace(AppLocalizations::of(this));
            entries.emplace_back(bubble::DateEntry{dayLabel(date->day.startOfDay(), now_, *l10n)});
            built_.emplace_back();
        } else {
            const auto& item = std::get<MessageItem>(rows[k]);
            Built now{item.message, item.album};
            std::unique_ptr<bubble::MessageRow> row;
            if (oldOf[k] != SIZE_MAX) {
                // Converts an index from the newest into one within the replaced part, which
                // counts from the oldest. With 10 old rows of which 8 stay, old row 0 is element
                // 10 - 1 - 0 - 8 = 1, the last of two.
                const std::size_t was = oldCount - 1 - oldOf[k] - stay;
                if (was < oldBuilt.size() && oldBuilt[was] == now)
                    if (auto* kept = std::get_if<std::unique_ptr<bubble::MessageRow>>(
                            &oldEntries[oldEntryAt[was] - firstEntry]);
                        kept && *kept)
                        row = std::move(*kept);
            }
            entries.emplace_back(rowFor(item, std::move(row)));
            built_.push_back(std::move(now));
        }
        shownOfEntry_.push_back(int(place));
        shownIndex_.try_emplace(key, place);  // of two rows of one key the oldest, as a rebuild has it
        shownKeys_.push_back(std::move(key));
    }
    entriesChanged(firstEntry);
    ensureMeasured();
    repaintRows();
}

// Scrolls an opening view to its unread line, or to the bottom if little is unread. It may be
// called repeatedly: while the view is hidden it returns with placing_ still set, and showEvent
// and resizeEvent try again.
void MessageListView::placeAtLine() {
    // The place depends on the view's height: wait until it is shown.
    if (!isVisible()) return;
    // The target counts all the rows, so guessed heights of older ones would put the line in the
    // wrong place.
    measureAllRows();
    placing_ = false;
    stick_ = true;
    std::optional<std::size_t> line;
    for (std::size_t j = 0; j < shownOfEntry_.size(); ++j)
        if (shownOfEntry_[j] < 0) line = j;
    if (!line) return;
    const auto& tops = rowTops();
    // A short unread part shows without the line, the newest row at the bottom.
    const double unreadHeight = tops.back() - tops[*line + 1];
    // In a viewport of 800, unread rows of 400 or less fit well enough that the line is dropped.
    // Its entry goes with it, so the rows are rebuilt before the view is put at the bottom.
    if (unreadHeight <= viewport()->height() / 2.0) {
        lineKey_.reset();
        rebuild();
        setOffset(0);
        return;
    }
    // Leaves the line a fixed gap below the top inset. The clamp covers a line near either end of
    // the history, where the view cannot scroll that far.
    const double value = std::clamp(tops[*line] - topInset_ - kMessageListMetrics.unreadLineTop, 0.0, double(verticalScrollBar()->maximum()));
    // The offset counts from the bottom: with a maximum of 3000, a bar value of 2200 is an offset
    // of 800.
    setOffset(maxOffset() - value);
    if (!nearBottom()) down_.show();
    scheduleVisibility();
}

std::optional<QString> MessageListView::unreadLineAt() const {
    if (!lineKey_) return std::nullopt;
    if (const auto* s = std::get_if<QString>(&*lineKey_)) return *s;
    return std::nullopt;
}

// The argument counts entries, the unread line included, and not positions in shown(). For an
// album the result is its lead message.
ChatMessagePtr MessageListView::messageAt(int row) const {
    if (row < 0 || shownAt(std::size_t(row)) < 0) return nullptr;
    const MessageItem* item = messageItem(itemOfEntry(std::size_t(row)));
    return item ? item->message : nullptr;
}

std::optional<std::size_t> MessageListView::shownIndexOf(const RowKey& key) const {
    const auto it = shownIndex_.find(key);
    if (it == shownIndex_.end() || it->second >= shownKeys_.size()) return std::nullopt;
    return shownKeys_.size() - 1 - it->second;
}

std::optional<std::size_t> MessageListView::entryOfKey(const RowKey& key) const {
    const auto it = shownIndex_.find(key);
    if (it == shownIndex_.end() || it->second >= entryOfShown_.size()) return std::nullopt;
    return entryOfShown_[it->second];
}

// Ghosts are passed over, as a row that is fading out is no place to scroll to or land on. The
// result indexes shown(), from the newest; entryOfKey leads from its key to an entry.
std::optional<std::size_t> MessageListView::rowOfEvent(const QString& eventId) const {
    const ChatItemList& rows = shown();
    for (std::size_t i = 0; i < rows.size() && i < shownKeys_.size(); ++i)
        if (const MessageItem* m = messageItem(rows[i]); m && holdsEvent(*m, eventId) && !ghosts_.count(keyAt(i)))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> MessageListView::entryAt(double y) {
    ensureMeasured();
    const auto& tops = rowTops();
    const double at = y + verticalScrollBar()->value();
    // Finds the first top below the point, so the entry is the one before it. With tops 0, 50, 120
    // and a point at 60 the search stops at 120 and gives entry 1. A point above the first or past
    // the last entry gives none.
    const auto it = std::upper_bound(tops.begin(), tops.end(), at);
    if (it == tops.begin() || it == tops.end()) return std::nullopt;
    return std::size_t(it - tops.begin()) - 1;
}

// The rectangle is in viewport coordinates and leaves out the shift of a running slide, which
// callers that need the painted place have to add.
std::optional<QRectF> MessageListView::rowRect(const QString& eventId) {
    ensureMeasured();
    const auto i = rowOfEvent(eventId);
    if (!i) return std::nullopt;
    const auto j = entryOfKey(keyAt(*i));
    if (!j) return std::nullopt;
    const auto& tops = rowTops();
    const double value = verticalScrollBar()->value();
    return QRectF(0, tops[*j] - value, viewport()->width(), tops[*j + 1] - tops[*j]);
}

std::optional<QRectF> MessageListView::partRect(const QString& eventId, const QString& part) {
    const auto row = rowRect(eventId);
    if (!row) return std::nullopt;
    // rowRect has just found this event, so the second look-up cannot come back empty.
    const auto i = rowOfEvent(eventId);
    const auto j = entryOfKey(keyAt(*i));
    const bubble::MessageRow* painted = j ? messageRowAt(*j) : nullptr;
    if (!painted || !painted->layout().has(part)) return std::nullopt;
    return painted->layout().rect(part).translated(rowOffsetX(*j), row->top());
}

// ---- where the view stands

double MessageListView::maxOffset() const { return verticalScrollBar()->maximum(); }

double MessageListView::offset() const { return offset_; }

// The one way to move the view from code. adjusting_ marks the bar's change as the view's own, so
// scrollContentsBy does not take it for the user's. The bar gets a whole number while offset_
// keeps its fraction, so small steps of a motion are not lost.
void MessageListView::setOffset(double offset) {
    offset_ = std::clamp(offset, 0.0, maxOffset());
    adjusting_ = true;
    verticalScrollBar()->setValue(int(std::lround(maxOffset() - offset_)));
    adjusting_ = false;
    repaintRows();
}

void MessageListView::measured() { keepPlace(); }

// Tells how far up from the bottom heights must be exact, and remembers it so that afterScroll
// knows when more is needed. In a viewport of 800 at an offset of 400 it is 2800: the view itself
// and two screens above.
double MessageListView::exactReach() const {
    // Two screens above the view are measured; older rows are guessed until
    // the user comes near them.
    reachUsed_ = measureAll_ ? std::numeric_limits<double>::infinity() : offset_ + 3.0 * viewport()->height();
    return reachUsed_;
}

void MessageListView::measureAllRows() {
    // An infinite reach means the last measuring already covered all rows.
    if (std::isinf(reachUsed_)) return;
    measureAll_ = true;
    invalidateLayout();
    ensureMeasured();
    measureAll_ = false;
}

// Puts the view back after a measuring. With an anchor, its row returns to the same distance from
// the top: a row now at 1500 that stood at 100 needs the value 1400, which is an offset of 600 for
// a maximum of 2000. Without one, the distance from the bottom is kept.
void MessageListView::keepPlace() {
    if (adjusting_) return;
    if (anchor_) {
        const auto j = entryOfKey(anchor_->first);
        const auto place = anchor_;
        // Used up by one measuring, because a later scroll would make the stored distance wrong.
        anchor_.reset();
        if (j) {
            const double value = rowTops()[*j] - place->second;
            offset_ = maxOffset() - value;
        }
    }
    setOffset(offset_);
}

void MessageListView::scrollContentsBy(int dx, int dy) {
    BubbleListView::scrollContentsBy(dx, dy);
    // Changes made by setOffset or by a measuring end here. What remains is the user's scrolling,
    // which takes over from a running scroll motion.
    if (adjusting_ || measuring()) return;
    const double before = offset_;
    offset_ = std::clamp(maxOffset() - verticalScrollBar()->value(), 0.0, maxOffset());
    scrollMotion_.reset();
    afterScroll(before - offset_, true);
}

// Follow-up shared by all scrolls. travel is positive toward the newest row, since it is the old
// offset less the new one. Only user scrolls raise the scrolling flag, which the sticky day pill
// depends on.
void MessageListView::afterScroll(double travel, bool byUser) {
    if (travel != 0) {
        down_.scrolled(offset_ <= 5, travel);
        if (byUser) {
            if (!scrolling_) scrolling_ = std::make_unique<ScrollingFlag>(clock());
            scrolling_->dragStarted();
            scrolling_->scrollEnded();
            if (callbacks_.userScroll) callbacks_.userScroll(travel < 0);
        }
    }
    if (nearBottom()) down_.hide();
    // Measures again while one screen of exact rows is still left above the view. With a viewport
    // of 800 measured at offset 0 the reach is 2400, so scrolling past 800 triggers it.
    if (offset_ + 2.0 * viewport()->height() > reachUsed_) {
        // Coming near guessed rows: measure them; the view keeps its offset.
        invalidateLayout();
        ensureMeasured();
    }
    // A list too short to scroll is not paged from here, since each position would count as near
    // its top; fillCheck deals with it.
    if (maxOffset() > 0 && offset_ >= maxOffset() - kMessageListMetrics.pagingReach) loadOlder();
    scheduleVisibility();
    repaintRows();
}

void MessageListView::scrollBy(double delta) {
    // A positive delta goes toward the newest row and so lowers the offset: 500 with a delta of
    // 200 becomes 300.
    const double target = std::clamp(offset_ - delta, 0.0, maxOffset());
    if (target == offset_) return;
    const double before = offset_;
    setOffset(target);
    afterScroll(before - offset_, false);
}

void MessageListView::scrollPage(bool up) {
    const double band = viewport()->height() - topInset_ - bottomInset_;
    // A tenth of the band stays in view from one page to the next. A hidden view or one without a
    // free band moves by 300.
    const double page = band > 0 && isVisible() ? 0.9 * band : 300;
    scrollBy(up ? -page : page);
}

void MessageListView::scrollToBottom() {
    const ScrollDownPlan plan = scrollDownPlan(offset_, viewport()->height());
    // From far away the view first jumps to the plan's starting distance, so the motion has only
    // that much to cover.
    if (offset_ > plan.startDistance) setOffset(plan.startDistance);
    scrollMotion_ = ScrollMotion{offset_, 0, double(plan.duration.count()), 0, false};
    down_.hide();
    animate();
}

// ---- paging

void MessageListView::loadOlder() {
    // One page at a time: loading_ stays set until the answer comes, so the many scroll steps near
    // the top ask once.
    if (loading_ || !callbacks_.loadOlder) return;
    // The view is passed as a parameter and not captured: a coroutine keeps its parameters in its
    // frame, while captures would die with the temporary lambda at the first suspension.
    tasks_.spawn([](MessageListView* self) -> QCoro::Task<> {
        const CancelToken token = self->tasks_.token();
        const OlderMessages answer = co_await token.run(self->runLoad());
        // A page counts against the automatic fills; an end or a failure stops them until the row
        // count changes or the connection returns.
        if (answer == OlderMessages::more) ++self->fills_;
        else self->exhausted_ = true;
        // Only the server's word that nothing older exists makes an empty chat empty.
        if (answer == OlderMessages::end) self->startReached_ = true;
        else if (answer == OlderMessages::more) self->startReached_ = false;
        self->historyFailed_ = answer == OlderMessages::failed;
        if (self->historyFailed_ && self->shown().empty() && self->callbacks_.historyFailed)
            self->callbacks_.historyFailed();
        self->showHistoryState();
        self->scheduleFillCheck();
    }(this));
}

// Runs one page request and turns errors into the answer failed. Both loadOlder and showMessage go
// through it, so loading_ covers either of them.
QCoro::Task<OlderMessages> MessageListView::runLoad() {
    loading_ = true;
    OlderMessages answer = OlderMessages::failed;
    try {
        // Through the view's scope: a view gone while the page loads is
        // not touched when the answer comes.
        auto loading = tasks_.run(callbacks_.loadOlder());
        answer = co_await std::move(loading);
    } catch (const TaskCancelled&) {
        // Passed on without clearing loading_, since the view may no longer exist at this point.
        throw;
    } catch (...) {
        answer = OlderMessages::failed;
    }
    loading_ = false;
    co_return answer;
}

// Asks for older pages while the rows do not yet fill the view. At most kMostFills pages are
// fetched for one row count, which stops a history whose pages bring nothing to show; a new count
// renews the budget.
void MessageListView::fillCheck() {
    if (loading_ || !opened_) return;
    if (maxOffset() > 0) return;
    if (int(shown().size()) != fillCount_) {
        fillCount_ = int(shown().size());
        fills_ = 0;
        exhausted_ = false;
    }
    if (!exhausted_ && fills_ < kMostFills) loadOlder();
}

// ---- reading

void MessageListView::scheduleFillCheck() {
    fillPending_ = true;
    schedulePasses();
}

void MessageListView::scheduleVisibility() {
    visibilityPending_ = true;
    schedulePasses();
}

void MessageListView::schedulePasses() {
    // The fill check and the reading pass wait for the change to settle in
    // one queued call: a new message posts one event, not two.
    if (passesQueued_) return;
    passesQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        passesQueued_ = false;
        // The flag is cleared before the check runs, so a request made during the check is not
        // lost.
        if (std::exchange(fillPending_, false)) fillCheck();
        if (visibilityPending_) visibilityPass();
    });
}

// Works out from the rows in view which is the newest fully seen, which message time to report,
// and which day the pill names. It measures first, because a change may have left the row tops out
// of date.
void MessageListView::visibilityPass() {
    visibilityPending_ = false;
    if (!opened_ || placing_) return;
    ensureMeasured();
    const auto& tops = rowTops();
    const double value = verticalScrollBar()->value();
    const double topLine = topInset_;
    const double bottomLine = viewport()->height() - bottomInset_;
    std::optional<std::size_t> newestSeen;
    std::vector<LaidRow> laid;
    double newestBottom = -1e18;
    std::optional<QDateTime> newestTime;
    // Only the rows in view: from the first whose bottom is below the top line.
    const auto firstBelow = std::upper_bound(tops.begin(), tops.end(), value + topLine);
    // The search finds the first entry that starts below the top line, so the one before it is the
    // entry crossing that line.
    const std::size_t from = firstBelow == tops.begin() ? 0 : std::size_t(firstBelow - tops.begin()) - 1;
    for (std::size_t j = from; j + 1 < tops.size(); ++j) {
        const double top = tops[j] - value;
        if (top > viewport()->height()) break;
        const int i = shownAt(j);
        if (i < 0) continue;
        const double bottom = tops[j + 1] - value;
        if (bottom <= topLine) continue;
        // Seen means that the row's bottom has cleared the lower inset, with a pixel of tolerance
        // for rounding. The smallest index is the newest row.
        if (bottom <= bottomLine + 1 && (!newestSeen || std::size_t(i) < *newestSeen)) newestSeen = std::size_t(i);
        const ChatItem& item = shown()[std::size_t(i)];
        if (const auto* date = std::get_if<DateItem>(&item)) {
            laid.push_back({top, bottom, date->day, true});
        } else if (const MessageItem* m = messageItem(item); m && m->message) {
            // The day pill reads the highest row's day only (a local day costs a time zone look-up).
            laid.push_back({top, bottom, laid.empty() ? localDate(m->message->time) : QDate(), false});
            if (top < bottomLine && bottom > newestBottom) {
                newestBottom = bottom;
                newestTime = m->message->time;
            }
        }
    }
    // At the bottom no time is reported, which sets that state apart from reading further up.
    if (nearBottom()) newestTime.reset();
    // The first pass reports even an absent time, so the receiver learns the starting state.
    if (!newestReported_ || newestTime != newestTime_) {
        newestReported_ = true;
        newestTime_ = newestTime;
        if (callbacks_.newestVisible) callbacks_.newestVisible(newestTime);
    }
    stickyDay_ = stickyDayOf(laid, topLine);
    noteSeen(newestSeen);
    repaintLayers();  // the day pill and the down buttons' counters
}

// Moves the seen mark forward and reports what was read. The mark is the oldest unseen row, and
// being at the bottom clears it.
void MessageListView::noteSeen(std::optional<std::size_t> newestSeen) {
    if (holdReading_ || placing_ || !opened_ || shown().empty()) return;
    const bool atEnd = nearBottom();
    ChatMessagePtr report;
    if (atEnd) {
        seenMark_.reset();
    } else if (seenMark_ && newestSeen) {
        const auto mark = shownIndexOf(*seenMark_);
        if (!mark) {
            // Indices count from the newest, so a mark at or above newestSeen has been reached.
            // With the mark at 4 and row 2 seen, rows 4 to 2 are read, the mark moves to row 1,
            // and the report names row 2, or the next older message row if 2 is a day or a ghost.
            seenMark_.reset();
        } else if (*mark >= *newestSeen) {
            if (*newestSeen == 0) seenMark_.reset();
            else seenMark_ = keyAt(*newestSeen - 1);
            const ChatItemList& rows = shown();
            for (std::size_t i = *newestSeen; i < rows.size() && !report; ++i)
                if (const MessageItem* m = messageItem(rows[i]); m && !ghosts_.count(keyAt(i)))
                    report = m->message;
        }
    }
    // Without a message to report, the callback runs only when the view reaches or leaves the
    // bottom.
    if (!report && atEndReported_ && *atEndReported_ == atEnd) return;
    atEndReported_ = atEnd;
    if (callbacks_.reading) callbacks_.reading(atEnd ? nullptr : report, atEnd);
    repaintLayers();
}

// ---- motion

void MessageListView::planMotion(const RowChanges& changes, std::size_t oldCount) {
    const ChatItemList& items = items_.items();
    // An update that leaves the number of rows as it was goes without motion, even if rows were
    // exchanged.
    if (oldCount == items.size() || !motionAllowed_) return;
    const MotionGate gate{motionAllowed_, opened_ && !placing_};
    std::vector<RowKey> arriving;
    for (std::size_t i : arrivingRows(changes, oldCount, offset_ <= 5, gate)) arriving.push_back(rowKeyOf(items[i]));
    arriving_ = arriving;
    // The removed rows in old order, as the leaving indices name them.
    std::vector<RowKey> leaving;
    // leavingRows gives back either all removed rows or none, so its answer serves as a yes or no
    // and the removed rows are taken whole.
    if (!leavingRows(changes, items.size(), gate).empty())
        for (const ChatItem& row : items_.removedRows()) leaving.push_back(rowKeyOf(row));
    if (arriving.empty() && leaving.empty()) return;
    Batch batch;
    batch.slide.blockHeight = arriving.empty() ? 0 : -1;  // measured once the rows are built
    batch.slide.startOffset = offset_ <= 5 ? offset_ : 0;
    batch.leaving.insert(leaving.begin(), leaving.end());
    // Kept for the whole view as well as in the batch: withGhosts reads this set, and endBatch
    // removes just its own rows from it.
    ghosts_.insert(leaving.begin(), leaving.end());
    batches_.push_back(std::move(batch));
    // The batch has to be in batches_ already, since the flight's builder looks for its run there.
    takeFlight(batches_.back(), arriving, offset_ <= 5);
    animate();
}

// Claims the waiting flight for the newest row, if that row is the user's own single text message,
// is among the arriving ones, and the view is at the bottom. Other rows leave the run untouched
// for skipFlight to judge.
void MessageListView::takeFlight(Batch& batch, const std::vector<RowKey>& arriving, bool atBottom) {
    const ChatItemList& items = items_.items();
    if (!flight_ || !atBottom || items.empty()) return;
    const MessageItem* newest = messageItem(items.front());
    if (!newest || !newest->message || !newest->album.empty() || !newest->message->isMine ||
        newest->message->kind != MessageKind::text)
        return;
    const RowKey key = rowKeyOf(items.front());
    if (std::find(arriving.begin(), arriving.end(), key) == arriving.end()) return;
    std::shared_ptr<FlightRun> run = flight_->take();
    if (!run) return;
    if (timings_) timings_->note(QString::number(arriving.size()) + QStringLiteral(" rows"));
    const Theme& theme = Theme::of(this);
    const bool desktop = theme.desktop;
    QColor color = theme.colors.bubbleOutAccent;
    color.setAlpha(255);
    const QString text = newest->message->text;
    // The row is hidden only if the run really draws; otherwise it slides in visibly like any
    // other.
    if (run->draws()) batch.hiddenKey = key;
    batch.run = run;
    batch.landing = std::make_shared<MessageListLanding>();
    // The run keeps these after the view may have gone (a queued call).
    const CancelToken scope = tasks_.token();
    std::weak_ptr<FlightRun> weak = run;
    flight_->fly(
        run,
        [this, scope, weak] {
            // Tested before the view is touched: the call is queued and can arrive when the view
            // no longer exists.
            if (scope.cancelled()) return;
            if (auto r = weak.lock()) missedFlight(r);
        },
        batch.landing,
        [this, scope, weak, key, desktop, color, text]() -> std::optional<Flight> {
            auto r = weak.lock();
            if (scope.cancelled() || !r) return std::nullopt;
            // The batch may have ended between the takeover and the first paint, and its row is
            // then already at rest.
            const bool running =
                std::any_of(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.run == r; });
            if (!running) return std::nullopt;
            return flightOf(key, r, desktop, color, text);
        });
}

// Can be called more than once: the run is taken out of the batch, so a second call has nothing to
// land. Clearing the key makes the real row visible again.
void MessageListView::landFlight(Batch& batch) {
    batch.hiddenKey.reset();
    auto run = std::exchange(batch.run, nullptr);
    if (run && flight_) flight_->land(run);
}

void MessageListView::missedFlight(const std::shared_ptr<FlightRun>& run) {
    for (Batch& b : batches_)
        if (b.run == run) {
            landFlight(b);
            viewport()->update();
        }
}

// Ends a waiting run as soon as the user's new row is in the list but was not given the flight,
// for example because the view is scrolled up. Otherwise the run would wait for its frame limit.
void MessageListView::skipFlight(const RowChanges& changes) {
    const ChatItemList& items = items_.items();
    if (!flight_ || !flight_->running() || flight_->running()->taken() || items.empty()) return;
    const MessageItem* newest = messageItem(items.front());
    if (!newest || !newest->message || !newest->message->isMine) return;
    // Only a newest row that was not there before.
    if (changes.inserted.empty() || changes.inserted.front() != 0) return;
    flight_->skip();
}

// Measures both ends of the flight in the window's coordinates. It gives none if the row is not
// built, has no bubble or text part, or is too far away, and the run then ends through its missed
// callback.
std::optional<Flight> MessageListView::flightOf(const RowKey& key, const std::shared_ptr<FlightRun>& run, bool desktop,
                                                const QColor& color, const QString& text) {
    const auto* eventId = std::get_if<QString>(&key);
    QWidget* layer = window();
    if (!eventId || !layer) return std::nullopt;
    const auto row = rowRect(*eventId);
    const auto i = rowOfEvent(*eventId);
    const auto j = i ? entryOfKey(keyAt(*i)) : std::nullopt;
    const bubble::MessageRow* painted = j ? messageRowAt(*j) : nullptr;
    if (!row || !painted || !painted->layout().has(QStringLiteral("bubble")) ||
        !painted->layout().has(QStringLiteral("text")))
        return std::nullopt;
    const FlightOrigin& origin = run->origin();
    // Where the row rests once the batch is over and the view at the bottom.
    const double restY = row->top() - offset_;
    const double distance = row->top() + slideShiftNow() - restY;
    if (!fliesFromField(desktop, origin.lines, viewport()->height(), distance)) return std::nullopt;

    const Theme& theme = Theme::of(this);
    const QRectF bubbleRect = painted->layout().rect(QStringLiteral("bubble"));
    const QRectF textRect = painted->layout().rect(QStringLiteral("text"));
    const QFont font = theme.text.bubbleText.font();
    auto rowText = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rowText->setTextOption(option);
    QList<QTextLayout::FormatRange> colour{{0, static_cast<int>(text.size()), {}}};
    colour[0].format.setForeground(theme.colors.bubbleOutText);
    rowText->setFormats(colour);
    rowText->beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = rowText->createLine(); line.isValid(); line = rowText->createLine()) {
        // Wrapped at the width of the row's own text part, so that the flying text ends with the
        // same line breaks.
        line.setLineWidth(std::max(1.0, textRect.width()));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    rowText->endLayout();

    // Rounds to whole pixels on the way from the viewport to the window.
    const auto onLayer = [&](QPointF inViewport) { return QPointF(viewport()->mapTo(layer, inViewport.toPoint())); };
    const QPointF rest(rowOffsetX(*j), restY);
    Flight f;
    const QRectF field = run->fieldOnLayer();
    f.from = QRectF(QPointF(field.left(), run->standsAt().y() - 6), QPointF(field.right(), field.bottom() + 8));
    f.to = QRectF(onLayer(rest + bubbleRect.topLeft()), bubbleRect.size());
    f.startText = run->standsAt();
    f.endText = onLayer(rest + textRect.topLeft());
    const double rowSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // A field font of 18 over a row font of 15 gives 1.2; the flight starts at that size and
    // shrinks to 1.
    f.scale = rowSize > 0 ? origin.fontSize / rowSize : 1;
    f.shape = painted->shape();
    f.colors = theme.colors.bubbleOutGradient.empty() ? std::vector<QColor>{theme.colors.bubbleOutAccent}
                                                      : theme.colors.bubbleOutGradient;
    f.diagonal = false;
    f.viewport = QRectF(onLayer(QPointF(0, 0)), QSizeF(viewport()->size()));
    f.rowText = std::move(rowText);
    f.color = color;
    f.crossfade = true;
    // With the same text broken into as many lines, one layout can fly all the way, and a
    // crossfade is needed only for a change of colour. A different line count means the two
    // layouts would not match.
    if (text == origin.text && origin.lines == lines)
        f.crossfade = origin.color && *origin.color != theme.colors.bubbleOutText;
    return f;
}

double MessageListView::slideShiftNow() const {
    std::vector<SlideBatch> slides;
    for (const Batch& b : batches_)
        if (b.slide.blockHeight > 0) slides.push_back(b.slide);
    return slides.empty() ? 0 : slideShift(slides, offset_);
}

// On whole pixels, so that a frame of the slide moves the painted rows.
double MessageListView::paintShift() const { return std::round(slideShiftNow()); }

// True when the slide's shift is the only thing that can change how the rows look. Anything
// painted at a fixed place or on single rows rules it out: pills, buttons, marks, a swipe, hidden
// or fading rows.
bool MessageListView::plainRows() const {
    if (!opened_ || placing_ || shown().empty() || ghosted_ || !ghosts_.empty()) return false;
    if (selected_ || swipe_ || highlightKey_ || downShown() || stickyShown()) return false;
    if (hits_) return false;  // the marks under found rows
    return std::none_of(batches_.begin(), batches_.end(),
                        [](const Batch& b) { return b.hiddenKey || !b.leaving.empty(); });
}

// Fades in a straight line from the batch's start: after half of fadeMs the row is at 0.5. A key
// that no batch lists as leaving is opaque.
double MessageListView::ghostOpacity(const RowKey& key) const {
    for (const Batch& b : batches_)
        if (b.leaving.count(key)) return std::clamp(1 - b.elapsed / kMessageListMetrics.fadeMs, 0.0, 1.0);
    return 1;
}

double MessageListView::rowOpacity(std::size_t entry) const {
    if (entry >= shownOfEntry_.size() || shownOfEntry_[entry] < 0) return 1;
    const RowKey& key = shownKeys_[std::size_t(shownOfEntry_[entry])];
    for (const Batch& b : batches_)
        if (b.hiddenKey == key) return 0;
    if (ghosts_.empty()) return 1;
    return ghostOpacity(key);
}

double MessageListView::rowOffsetX(std::size_t entry) const {
    if (swipe_ && swipe_->entry == entry) return swipe_->offset;
    // Own bubbles make room for the selection circle at the right edge.
    if (selected_ && shownAt(entry) >= 0)
        if (const MessageItem* m = messageItem(itemOfEntry(entry)); m && m->message && m->message->isMine)
            return -kMessageListMetrics.selectionRoom;
    return 0;
}

// The batch is taken out of the list before its flight is landed, because landing sets off
// notifications and the view should no longer count the batch by then.
void MessageListView::endBatch(std::size_t index) {
    Batch batch = std::move(batches_[index]);
    batches_.erase(batches_.begin() + std::ptrdiff_t(index));
    landFlight(batch);
    if (!batch.leaving.empty()) {
        for (const RowKey& key : batch.leaving) ghosts_.erase(key);
        // The row read stays in place while the faded rows go.
        holdAnchor();
        // The rows as shown serve as the old list, so ghosts of other running batches keep their
        // places while this batch's rows drop out.
        ghostShown_ = withGhosts(shown(), items_.items(), ghosts_);
        ghosted_ = !ghosts_.empty();
        if (!ghosted_) ghostShown_.clear();
        rebuild();
    }
    scheduleVisibility();
}

// Subscribes to the ticker when something moves and lets go when nothing does. Calling it again is
// harmless, so whatever starts a motion calls it without checking. A swipe counts only after
// release, since the pointer moves it before that.
void MessageListView::animate() {
    const bool busy = !batches_.empty() || highlightKey_ || scrollMotion_ || (swipe_ && swipe_->back >= 0);
    if (!busy) {
        frames_.cancel();
        return;
    }
    if (frames_.active()) return;
    // The handle is a member: no tick comes after the view went.
    frames_ = ticker().listen([this](double dt) { frame(dt); });
}

void MessageListView::frame(double dt) {
    // No increment in the header: endBatch erases element k, so the next batch slides into that
    // index and must not be skipped.
    for (std::size_t k = 0; k < batches_.size();) {
        Batch& b = batches_[k];
        b.elapsed += dt;
        b.slide.t = std::min(1.0, b.elapsed / kMessageListMetrics.motionMs);
        // Comes before endBatch, so the flight gets its last progress value before it is landed.
        if (b.landing) b.landing->set(b.slide.t);
        if (b.elapsed >= kMessageListMetrics.motionMs) endBatch(k);
        else ++k;
    }
    if (highlightKey_) {
        lightElapsed_ += dt;
        if (lightElapsed_ >= kMessageListMetrics.lightMs) highlightKey_.reset();
    }
    if (scrollMotion_) {
        ScrollMotion& m = *scrollMotion_;
        m.elapsed += dt;
        // A motion without a duration is complete in its first frame; the test avoids a division
        // by zero.
        const double t = m.duration > 0 ? std::min(1.0, m.elapsed / m.duration) : 1;
        const double eased = m.quint ? easeOutQuint(t) : motionCurve(t);
        const double before = offset_;
        const double target = m.from + (m.to - m.from) * eased;
        const bool done = t >= 1;
        // m refers into scrollMotion_, so target and done are worked out before the reset and m is
        // not used after it.
        if (done) scrollMotion_.reset();
        setOffset(target);
        afterScroll(before - offset_, false);
        if (done) stick_ = true;
    }
    if (swipe_ && swipe_->back >= 0) {
        swipe_->back += dt;
        const double t = std::min(1.0, swipe_->back / kMessageListMetrics.swipeBackMs);
        // Slows toward the end: from -60 at half time the eased value is 0.75, which leaves -15.
        swipe_->offset = swipe_->from * (1 - decelerate(t));
        if (t >= 1) swipe_.reset();
    }
    repaintRows();
    animate();
}

// Full for the first 80 percent of the time, then falling evenly to 0: at 90 percent it is 0.5.
double MessageListView::highlightAlpha() const {
    if (!highlightKey_) return 0;
    const double v = lightElapsed_ / kMessageListMetrics.lightMs;
    return v < 0.8 ? 1 : std::clamp((1 - v) / 0.2, 0.0, 1.0);
}

// ---- going to a message

QCoro::Task<bool> MessageListView::showMessage(QString eventId, bool light) {
    // Each call takes a number. When a newer call has raised the counter, the older one stops with
    // false after its next wait, so the latest request decides where the view goes.
    const int n = ++goToCount_;
    const CancelToken token = tasks_.token();
    for (int loads = 0;; ++loads) {
        if (goToCount_ != n) co_return false;
        if (const auto i = rowOfEvent(eventId)) {
            goTo(keyAt(*i), light);
            co_return true;
        }
        if (loads >= kMostGoToLoads || !callbacks_.loadOlder) co_return false;
        // Another page is coming: wait for it first.
        while (loading_) {
            co_await token.run(pauseFor(std::chrono::milliseconds(50)));
            if (goToCount_ != n) co_return false;
        }
        // Goes to runLoad directly because the answer is needed here. These pages do not count
        // against the automatic fills.
        const OlderMessages answer = co_await token.run(runLoad());
        if (answer == OlderMessages::failed) co_return false;
        // The last page may itself have brought the message, so the search ends only if it is
        // still absent; otherwise the next turn finds it.
        if (answer == OlderMessages::end && !rowOfEvent(eventId)) co_return false;
    }
}

// Scrolls a row into the middle of the free band and lights it if asked. The light is set first
// and stays on its key, so it is seen wherever the motion ends.
void MessageListView::goTo(const RowKey& key, bool light) {
    if (light) {
        highlightKey_ = key;
        lightElapsed_ = 0;
    }
    // The distance to a far row is only right with exact heights in between.
    measureAllRows();
    const auto j = entryOfKey(key);
    if (!j) return;
    const auto& tops = rowTops();
    const double value = verticalScrollBar()->value();
    const double rowTop = tops[*j] - value;
    const double rowBottom = tops[*j + 1] - value;
    const double bandTop = topInset_;
    const double bandBottom = viewport()->height() - bottomInset_;
    // A row taller than the band is aligned with its top so that reading starts at the beginning.
    // Otherwise the centres are matched: with a band from 100 to 700 and a row from 200 to 300,
    // the delta is 400 - 250 = 150.
    const double delta = rowBottom - rowTop > bandBottom - bandTop ? bandTop - rowTop
                                                                   : (bandTop + bandBottom) / 2 - (rowTop + rowBottom) / 2;
    // Moving the row down the view moves toward older rows.
    const double target = std::clamp(offset_ + delta, 0.0, maxOffset());
    // Off while the view travels; frame sets it again when the motion is done, and the direct jump
    // below does so at once.
    stick_ = false;
    if (std::abs(target - offset_) > 1 && isVisible()) {
        scrollMotion_ = ScrollMotion{offset_, target, kMessageListMetrics.centerMs, 0, true};
    } else {
        const double before = offset_;
        setOffset(target);
        afterScroll(before - offset_, false);
        stick_ = true;
    }
    if (!nearBottom() && target > 5) down_.show();
    animate();
}

// ---- down buttons

bool MessageListView::downShown() const { return !downHidden_ && opened_ && !placing_ && down_.shown() && offset_ > 5; }

void MessageListView::setSearchHits(std::optional<std::set<QString>> hits, QString text) {
    if (hits == hits_ && text == hitsText_) return;
    hits_ = std::move(hits);
    hitsText_ = std::move(text);
    // No search and a search without hits are different states: null is passed only for the first,
    // while an empty set still counts as a running search.
    setSearchLight(hits_ ? std::make_shared<const std::set<QString>>(*hits_) : nullptr, hitsText_);
}

void MessageListView::setDownButtonsHidden(bool hidden) {
    if (hidden == downHidden_) return;
    downHidden_ = hidden;
    viewport()->update();
}

int MessageListView::unseen() const { return unseenCount(shown(), seenMark_); }

std::optional<QString> MessageListView::mentionTarget() const {
    // The count is checked first, so the rows are not searched when no mention is open.
    if (mentionCount_ <= 0) return std::nullopt;
    return unseenMention(shown(), seenMark_);
}

QRectF MessageListView::downButtonRect() const {
    // The button may reach 16 into the bottom inset: with an inset of 60 its lower edge stands 44
    // plus the gap above the viewport's end.
    const double bottom = viewport()->height() - std::max(0.0, bottomInset_ - 16) - kMessageListMetrics.buttonGap;
    return QRectF(viewport()->width() - kMessageListMetrics.buttonGap - kMessageListMetrics.buttonSide, bottom - kMessageListMetrics.buttonSide, kMessageListMetrics.buttonSide, kMessageListMetrics.buttonSide);
}

QRectF MessageListView::mentionButtonRect() const {
    return downButtonRect().translated(0, -(kMessageListMetrics.buttonSide + kMessageListMetrics.buttonGap));
}

bool MessageListView::stickyShown() const { return stickyDay_ && scrolling_ && scrolling_->on(); }

// ---- painting

void MessageListView::showEvent(QShowEvent* event) {
    BubbleListView::showEvent(event);
    // placeAtLine does nothing while the view is hidden, so an opening that was settled earlier is
    // carried out here.
    if (placing_) placeAtLine();
}

void MessageListView::resizeEvent(QResizeEvent* event) {
    BubbleListView::resizeEvent(event);
    if (placing_) placeAtLine();
    showHistoryState();
}

void MessageListView::paintEvent(QPaintEvent* event) {
    if (!opened_ || placing_) {
        // Invisible until the opening place is settled.
        forgetPainted();
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Theme::of(this).colors.chatBackground);
        if (historyShown() == HistoryShown::failed) paintNoRows(p);
        return;
    }
    BubbleListView::paintEvent(event);
}

void MessageListView::paintNoRows(QPainter& p) {
    // The pill of an empty or failed history; while it loads the indicator shows.
    const HistoryShown state = historyShown();
    if (state != HistoryShown::empty && state != HistoryShown::failed) return;
    // The card takes the place of the empty pill. A failed history still gets its pill, as the
    // card is shown only for the empty state.
    if (state == HistoryShown::empty && emptyCard_) return;
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString text = l10n.text(state == HistoryShown::empty ? "chatNoMessagesYet" : "errorUnknown");
    const bubble::RowLayout pill = bubble::dateSeparatorLayout(viewport()->width(), text, theme);
    const double band = viewport()->height() - topInset_ - bottomInset_;
    p.save();
    p.translate(0, topInset_ + (band - pill.height) / 2);
    bubble::paintDateSeparator(p, pill, text, theme);
    p.restore();
}

void MessageListView::paintUnderRow(QPainter& p, std::size_t entry, const QRectF& rect) {
    // A found message of the search: a faint mark under its row.
    if (hits_) {
        if (const ChatMessagePtr m = messageAt(int(entry)); m && hits_->count(m->id)) {
            QColor c = Theme::of(this).colors.messageHighlight;
            // Scales the theme colour's own alpha, so the mark stays weaker than the full
            // highlight. Both can lie on one row, and the highlight is then painted over the mark.
            c.setAlphaF(float(c.alphaF() * 0.45));
            p.fillRect(rect, c);
        }
    }
    if (!highlightKey_ || entry >= shownOfEntry_.size() || shownOfEntry_[entry] < 0) return;
    if (shownKeys_[std::size_t(shownOfEntry_[entry])] != *highlightKey_) return;
    QColor c = Theme::of(this).colors.messageHighlight;
    c.setAlphaF(float(c.alphaF() * highlightAlpha()));
    p.fillRect(rect, c);
}

void MessageListView::paintOver(QPainter& p) {
    const Theme& theme = Theme::of(this);
    const double width = viewport()->width();
    if (shown().empty()) {
        paintNoRows(p);
        return;
    }
    // Selection circles beside the chosen and unchosen messages.
    if (selected_) {
        const auto& tops = rowTops();
        const double value = verticalScrollBar()->value();
        p.setRenderHint(QPainter::Antialiasing);
        // Passes over all entries, and those without a message are skipped. The margin of 20 is
        // wider than the circle's radius of 11, so circles half out of view are still drawn.
        for (std::size_t j = 0; j + 1 < tops.size(); ++j) {
            const ChatMessagePtr m = messageAt(int(j));
            if (!m || m->asLine) continue;
            const double cy = (tops[j] + tops[j + 1]) / 2 - value;
            if (cy < -20 || cy > viewport()->height() + 20) continue;
            const QRectF circle(width - 34, cy - 11, 22, 22);
            const bool chosen = selected_->count(m->id) > 0;
            p.setPen(QPen(chosen ? theme.colors.accent : theme.colors.checkBorder, 2));
            p.setBrush(chosen ? theme.colors.accent : Qt::transparent);
            p.drawEllipse(circle);
            if (chosen) {
                p.setPen(QPen(theme.colors.onAccent, 2));
                p.drawPolyline(QPolygonF({circle.center() + QPointF(-5, 0), circle.center() + QPointF(-1, 4),
                                          circle.center() + QPointF(5, -4)}));
            }
        }
    }
    // The day pill while scrolling.
    if (stickyShown()) {
        // (Read here: a paint without the pill looks up no texts.)
        const QString label = dayLabel(stickyDay_->startOfDay(), now_, AppLocalizations::of(this));
        const bubble::RowLayout pill = bubble::dateSeparatorLayout(width, label, theme);
        const QRectF r = pill.rect(QStringLiteral("date-pill"));
        p.save();
        // Cancels the pill's own top within its layout, so it stands 8 below the top inset
        // whatever margins the layout has.
        p.translate(0, topInset_ + 8 - r.top());
        bubble::paintDateSeparator(p, pill, label, theme);
        p.restore();
    }
    // The reply circle of a swipe.
    if (swipe_ && swipe_->offset <= -20) {
        if (const auto j = swipe_->entry; j + 1 < rowTops().size()) {
            // Grows over 30 pixels after the first 20: an offset of -35 gives 0.5, which makes the
            // radius 0.8 * 16 = 12.8. The circle starts at 9.6 and ends at 16.
            const double progress = std::clamp((-swipe_->offset - 20) / 30, 0.0, 1.0);
            // For an own message the circle follows at half the row's pace, for others at the full
            // pace.
            const double cx = width + swipe_->offset * (swipe_->own ? 0.5 : 1.0);
            const double cy = (rowTops()[j] + rowTops()[j + 1]) / 2 - verticalScrollBar()->value();
            QColor fill = theme.colors.servicePill;
            fill.setAlphaF(float(fill.alphaF() * 0.6 * progress));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            const double r = (0.4 * progress + 0.6) * 16;
            p.drawEllipse(QPointF(cx, cy), r, r);
            QColor arrow = theme.colors.onServicePill;
            arrow.setAlphaF(float(arrow.alphaF() * progress));
            p.setPen(QPen(arrow, 2));
            p.drawPolyline(QPolygonF({QPointF(cx + 5, cy + 5), QPointF(cx + 5, cy), QPointF(cx - 5, cy)}));
            p.drawPolyline(QPolygonF({QPointF(cx - 1, cy - 4), QPointF(cx - 5, cy), QPointF(cx - 1, cy + 4)}));
        }
    }
    // The down buttons with their counters.
    if (downShown()) {
        auto button = [&](const QRectF& r, int count, bool mention) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.floatingButton);
            p.drawEllipse(r);
            p.setPen(QPen(theme.colors.textSecondary, 2));
            const QPointF c = r.center();
            if (mention) {
                QFont f = p.font();
                f.setPixelSize(20);
                p.setFont(f);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("@"));
            } else {
                p.drawPolyline(QPolygonF({c + QPointF(-7, -3), c + QPointF(0, 4), c + QPointF(7, -3)}));
            }
            if (count <= 0) return;
            QFont f = p.font();
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            const QString text = QString::number(count);
            // The minimum equals the badge's height of 22, so a single digit sits in a circle and
            // longer numbers widen it to a pill.
            const double w = std::max(22.0, QFontMetricsF(f).horizontalAdvance(text) + 12);
            const QRectF badge(c.x() - w / 2, r.top() - 11, w, 22);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.floatingBadge);
            p.drawRoundedRect(badge, 11, 11);
            p.setPen(theme.colors.onBadge);
            p.drawText(badge, Qt::AlignCenter, text);
        };
        button(downButtonRect(), unseen(), false);
        if (mentionTarget()) button(mentionButtonRect(), mentionCount_, true);
    }
}

// ---- input

void MessageListView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The buttons float over the rows, so they are asked first. A hit returns before the base
    // class sees the press, and no row beneath reacts to it.
    if (event->button() == Qt::LeftButton && downShown()) {
        if (downButtonRect().contains(at)) {
            scrollToBottom();
            return;
        }
        if (const auto mention = mentionTarget(); mention && mentionButtonRect().contains(at)) {
            // The id is a parameter by value, so the coroutine keeps its own copy while pages
            // load.
            tasks_.spawn([](MessageListView* self, QString id) -> QCoro::Task<> {
                co_await self->showMessage(id);
            }(this, *mention));
            return;
        }
    }
    if (event->button() == Qt::LeftButton && !selected_) {
        // Two primary presses within 300 ms and 100 px make a double click.
        const QDateTime now = clock()->now();
        const auto hit = entryAt(at.y());
        if (lastDown_ && lastDown_->first.msecsTo(now) <= 300 &&
            QLineF(lastDown_->second, at).length() <= 100) {
            // Cleared after a double click, so a third quick press starts a new pair and does not
            // count as another double click.
            lastDown_.reset();
            // Quick taps on a poll's answers and buttons are taps, not a reply.
            const auto target = targetAt(at);
            const bool poll = target && target->second.scope == bubble::RowScope::poll;
            if (hit && !poll) {
                if (const ChatMessagePtr m = messageAt(int(*hit))) Q_EMIT doubleClicked(m->id);
            }
        } else {
            lastDown_ = std::make_pair(now, at);
        }
        if (swipeEnabled_ && hit) {
            const ChatMessagePtr m = messageAt(int(*hit));
            // Only messages with the status sent or read can be swiped. The swipe is merely
            // prepared here, and nothing moves until the pointer has gone far enough.
            if (m && !m->asLine && (m->status == MessageStatus::sent || m->status == MessageStatus::read)) {
                swipe_ = Swipe{};
                swipe_->start = at;
                swipe_->entry = *hit;
                swipe_->eventId = m->id;
                swipe_->own = m->isMine;
            }
        }
    } else if (event->button() != Qt::LeftButton) {
        // Another button between two left presses keeps them from making a double click.
        lastDown_.reset();
    }
    BubbleListView::mousePressEvent(event);
}

void MessageListView::mouseMoveEvent(QMouseEvent* event) {
    // A negative back means the pointer still holds the row; from release on, frame moves it.
    if (swipe_ && swipe_->back < 0 && (event->buttons() & Qt::LeftButton)) {
        const QPointF d = event->position() - swipe_->start;
        // The drag has to pass the system's drag distance and be more sideways than upright. Once
        // it has begun it stays a swipe, even if the pointer then moves up or down.
        if (!swipe_->dragging && std::abs(d.x()) > QApplication::startDragDistance() && std::abs(d.x()) > std::abs(d.y()))
            swipe_->dragging = true;
        if (swipe_->dragging) {
            // Moves to the left only, and no further than swipeMost; a pull to the right keeps the
            // row at 0.
            swipe_->offset = std::clamp(d.x(), -kMessageListMetrics.swipeMost, 0.0);
            swipe_->past = swipe_->offset <= -kMessageListMetrics.swipeThreshold;
            viewport()->update();
        }
    }
    BubbleListView::mouseMoveEvent(event);
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event) {
    if (swipe_ && swipe_->back < 0 && event->button() == Qt::LeftButton) {
        // The reply is sent out on release and judged by the offset at that moment, so pulling
        // back before letting go cancels it.
        if (swipe_->dragging && swipe_->offset <= -kMessageListMetrics.swipeThreshold) Q_EMIT swipedReply(swipe_->eventId);
        if (swipe_->offset != 0) {
            // The return starts from where the row was released, and setting back to 0 makes
            // animate count the swipe as a motion. A row that has not moved needs no return and is
            // dropped at once.
            swipe_->from = swipe_->offset;
            swipe_->back = 0;
            swipe_->dragging = false;
            animate();
        } else {
            swipe_.reset();
        }
    }
    BubbleListView::mouseReleaseEvent(event);
}

} // namespace tolm
