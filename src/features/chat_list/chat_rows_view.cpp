/*
 * Draws a chat list inside one scroll area with no widget per row: entries_ holds the rows in
 * order, index_ finds a row by chat id, and rows_ keeps tiles with their measured text, made when
 * a row is first painted or asked for. New data enters through setEntries, applyChanges or
 * setSectioned, which update entries_ and index_ together, fix the scroll range and ask for a
 * repaint. Painting and hit testing both derive positions from topOf, headTop and rowsHeight, so
 * these must agree. Mouse input moves through press_, pull_, swipe_ and drag_, and ends in a
 * signal that leaves acting on the choice to the listener.
 */
#include "features/chat_list/chat_rows_view.h"

#include "features/stories/story_avatar_ring.h"

#include "widgets/touched_rows.h"

#include "features/chat_list/network_sections.h"
#include "features/chat_list/tile_glyphs.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/power_saving.h"
#include "widgets/chat_avatar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolm::chatlist {

// The target is the place the id has in the result, after it was taken out. With a, b, c, d,
// moving 0 to 2 first leaves b, c, d and then gives b, c, a, d. Places outside the list, or equal
// ones, return the ids unchanged.
std::vector<QString> movedPins(std::vector<QString> ids, int from, int to) {
    const int n = static_cast<int>(ids.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return ids;
    QString moved = ids[static_cast<std::size_t>(from)];
    ids.erase(ids.begin() + from);
    ids.insert(ids.begin() + to, std::move(moved));
    return ids;
}

// Works at once with the shared system clock; setClock can replace it later. No tiles are made
// here, they come with the first paint.
ChatRowsView::ChatRowsView(QWidget* parent)
    : QAbstractScrollArea(parent), clock_(SystemClock::shared()), l10n_(AppLocalizations::of(this)) {
    setObjectName(QStringLiteral("chat-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only while a button is held, and rows could not follow
    // the pointer with their hover state.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

ChatRowsView::~ChatRowsView() = default;

void ChatRowsView::armNextDay() {
    // The repaint it asks for arms the next one, while a row still shows a time.
    nextDay_ = clock_->startTimer(untilNextDay(clock_->now()), [this] { viewport()->update(); });
}

// The height depends on the layout mode and scale only, never on a chat, so every row is equally
// high. The position arithmetic in this class, the division in indexAt for one, relies on that.
double ChatRowsView::rowHeight() const {
    TileContext c;
    c.desktop = Theme::of(this).desktop;
    c.threeLines = threeLines_;
    c.scale = Theme::of(this).metrics.scale;
    return tileHeight(c);
}

// Gathered anew for each layout, so a changed open chat, clock, language or scale reaches a tile
// with the next paint, without walking over rows_.
TileContext ChatRowsView::context(const QString& id) const {
    TileContext c;
    c.desktop = Theme::of(this).desktop;
    c.threeLines = threeLines_;
    c.open = open_ && *open_ == id;
    c.scale = Theme::of(this).metrics.scale;
    c.now = clock_->now();
    c.locale = l10n_.localeName();
    return c;
}

TileOptions ChatRowsView::optionsOf(const RowEntry& entry) const {
    TileOptions o;
    o.pinned = entry.pinned;
    o.selected = selected_.count(entry.chat->id) > 0;
    o.reorder = entry.handle;
    o.showDraft = showDraft_;
    // The searched text goes only to entries that ask for it, so one list can mix rows with and
    // without marked matches.
    if (entry.highlight) o.highlight = highlight_;
    return o;
}

// The online dot needs three things: a look that allows it, a known partner and that partner in
// online_. Story arcs are looked up for Telegram chats only and stay empty when the rings know no
// peer for the chat.
TileExtras ChatRowsView::extrasOf(const ChatSummary& chat) const {
    TileExtras e;
    e.verified = chatWearsVerifiedBadge(chat, verified_, ids_);
    const ChatAvatarLook look = chatAvatarLook(chat, true, ids_);
    e.online = look.mayShowOnline && chat.partnerId && online_.count(*chat.partnerId) > 0;
    if (rings_ && chat.network == ChatNetwork::telegram)
        if (const auto peer = rings_->peerOf(chat)) e.story = storyArcs(peer->peer);
    return e;
}

void ChatRowsView::setStoryRings(ChatStoryRings* rings) {
    rings_ = rings;
    viewport()->update();
}

// Makes the tile on first use and otherwise hands it the current chat and options. Since painting
// passes through here, setters such as setShowDraft or setHighlight need only ask for a repaint.
ChatTileRow& ChatRowsView::row(const RowEntry& entry) {
    auto& slot = rows_[entry.chat->id];
    if (!slot) slot = std::make_unique<ChatTileRow>(entry.chat, optionsOf(entry));
    else slot->set(entry.chat, optionsOf(entry));
    return *slot;
}

// Compares before replacing, so a rebuild with few differences costs little. Example: of 100 rows,
// the one at place 40 moves to the top. No row matches at the head, 59 match at the tail, and the
// 41 left on either side are few enough for diffRows.
void ChatRowsView::setEntries(std::vector<RowEntry> entries) {
    // The same rows at both ends stay; a few changed rows between are
    // worked out by id and applied, many are placed whole at once.
    std::size_t head = 0, tail = 0;
    while (head < entries.size() && head < entries_.size() && entries[head] == entries_[head]) ++head;
    // The tail is counted within what the head left over. Without that bound a row could be
    // counted at both ends, and the unsigned subtraction below would wrap.
    while (tail < entries.size() - head && tail < entries_.size() - head
           && entries[entries.size() - 1 - tail] == entries_[entries_.size() - 1 - tail])
        ++tail;
    constexpr std::size_t kFewRows = 64;
    if (entries.size() - head - tail > kFewRows || entries_.size() - head - tail > kFewRows) {
        setAllEntries(std::move(entries));
        return;
    }
    const RowChanges changes = diffRows(entries_, entries, [](const RowEntry& e) { return e.chat->id; });
    setEntries(std::move(entries), changes);
}

// Takes changes that are already worked out. They must describe the way from the shown rows to
// these entries; where they cannot be applied in part, the list is placed whole.
void ChatRowsView::setEntries(std::vector<RowEntry> entries, const RowChanges& changes) {
    if (!appliable(changes, entries.size())) {
        setAllEntries(std::move(entries));
        return;
    }
    applied(changes, [&] { entries_ = std::move(entries); });
}

// Tells whether the change can be limited to its span. The rows after the span must be equally
// many in the old and the new list, and index_ must be as large as entries_, which fails when a
// chat is listed twice.
bool ChatRowsView::appliable(const RowChanges& changes, std::size_t count) const {
    // Rows before the span and after it keep their places, their kept
    // layouts and their pixels; sections and a drag take the whole list.
    const TouchedSpan span = touchedSpan(changes);
    return heads_.empty() && closing_.empty() && !drag_ && span.old <= entries_.size() && span.fresh <= count
           && entries_.size() - span.old == count - span.fresh && index_.size() == entries_.size();
}

// Builds the new list from the old one and asks rowAt only for rows that were inserted or updated.
// Removed places count in the old list, inserted and updated ones in the new list.
void ChatRowsView::applyChanges(const RowChanges& changes, const std::function<RowEntry(std::size_t)>& rowAt) {
    // Changes that do not fit the rows shown leave them as they are.
    if (changes.removed.size() > entries_.size() + changes.inserted.size()) return;
    // The check above keeps this unsigned sum from wrapping when more rows are said to be removed
    // than there could be.
    const std::size_t count = entries_.size() + changes.inserted.size() - changes.removed.size();
    const std::vector<std::size_t> was = placesBefore(changes, entries_.size(), count);
    if (was.size() != count) return;
    const auto fresh = [&] {
        std::vector<RowEntry> out;
        out.reserve(count);
        // placesBefore gives each new place its old one, or SIZE_MAX for a row that was not there.
        // Kept rows are copied from entries_, so this must run before entries_ is replaced.
        for (std::size_t j = 0; j < count; ++j) out.push_back(was[j] == SIZE_MAX ? rowAt(j) : entries_[was[j]]);
        for (std::size_t j : changes.updated) out[j] = rowAt(j);
        return out;
    };
    // When rows only changed their content, they are overwritten where they stand and the list is
    // not copied.
    const bool inPlace = changes.removed.empty() && changes.inserted.empty() && changes.moved.empty();
    if (!appliable(changes, count)) {
        setAllEntries(fresh());
        return;
    }
    applied(changes, [&] {
        if (!inPlace) {
            entries_ = fresh();
            return;
        }
        for (std::size_t j : changes.updated) entries_[j] = rowAt(j);
    });
}

// Shared last step of both partial paths. The ids of removed rows and the old index entries are
// read before replace runs, because entries_ holds the new rows afterwards.
void ChatRowsView::applied(const RowChanges& changes, const std::function<void()>& replace) {
    const TouchedSpan span = touchedSpan(changes);
    if (changes.empty()) {
        replace();
        return;
    }
    // These ids are only candidates: a chat may be removed at one place and inserted at another in
    // the same change. Whether it really left is decided below, once index_ is up to date.
    std::vector<QString> gone;
    for (std::size_t i : changes.removed)
        if (i < entries_.size()) gone.push_back(entries_[i].chat->id);
    // Places count from the last row: the rows below the span keep theirs,
    // the rows above it too unless rows came or went.
    const std::size_t from = span.old == span.fresh ? span.lowest : 0;
    // index_ stores the distance from the last row. With 10 rows, row 0 has distance 9; after an
    // insert at the top it is row 1 of 11 and still has distance 9. So a chat arriving at the top
    // leaves the index entries below it alone.
    for (std::size_t i = from; i < span.old; ++i)
        if (const auto it = index_.find(entries_[i].chat->id);
            it != index_.end() && it->second == entries_.size() - 1 - i)
            index_.erase(it);
    replace();
    for (std::size_t j = from; j < span.fresh; ++j)
        index_.insert_or_assign(entries_[j].chat->id, entries_.size() - 1 - j);
    if (index_.size() != entries_.size()) {  // a chat twice: placed whole
        // Moving entries_ into the parameter leaves the member empty, so setAllEntries sees lists
        // of different size and repaints the whole view.
        setAllEntries(std::move(entries_));
        return;
    }
    // State kept by chat id goes with the chat: its tile, swipe offset and running settle
    // animation, and a hover or press on it. A chat that is still listed keeps all of it.
    for (const QString& id : gone) {
        if (index_.count(id)) continue;
        rows_.erase(id);
        offsets_.erase(id);
        settling_.erase(id);
        if (hovered_ && *hovered_ == id) setHovered(std::nullopt);
        if (press_ && press_->id == id) cancelPress();
    }
    updateScroll();
    if (span.old != span.fresh) {
        viewport()->update();  // the rows below moved
        return;
    }
    // The rows kept their places, so only the band from the first to the last touched row is
    // repainted. Rounding the top down and adding a pixel below covers rows that start between two
    // pixels.
    const double top = topOf(span.lowest) - verticalScrollBar()->value();
    const double bottom = topOf(span.fresh - 1) + rowHeight() - verticalScrollBar()->value();
    viewport()->update(QRect(0, static_cast<int>(std::floor(top)), viewport()->width(),
                             static_cast<int>(std::ceil(bottom - top)) + 1));
}

// The path for any change, with or without sections. It rebuilds index_, then drops the tiles,
// hover, press, offsets and animations of chats that are gone; surviving chats keep theirs.
void ChatRowsView::setAllEntries(std::vector<RowEntry> entries) {
    // The band of rows that differ, when the rows keep their places; any
    // other change repaints the view.
    std::optional<std::pair<std::size_t, std::size_t>> changed;
    const bool inPlace = heads_.empty() && closing_.empty() && entries.size() == entries_.size() && !drag_;
    if (inPlace)
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!(entries[i] == entries_[i])) changed = std::pair(changed ? changed->first : i, i);
    entries_ = std::move(entries);
    index_.clear();
    index_.reserve(entries_.size());
    // For a chat listed twice emplace keeps the first place. index_ is then smaller than entries_,
    // and appliable sends later changes here until the list has no duplicate.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].chat->id, entries_.size() - 1 - i);
    for (auto it = rows_.begin(); it != rows_.end();)
        it = index_.count(it->first) ? std::next(it) : rows_.erase(it);
    if (hovered_ && !index_.count(*hovered_)) setHovered(std::nullopt);
    if (press_ && !index_.count(press_->id)) cancelPress();
    for (auto it = offsets_.begin(); it != offsets_.end();) {
        if (index_.count(it->first)) {
            ++it;
            continue;
        }
        settling_.erase(it->first);
        it = offsets_.erase(it);
    }
    // A drag holds a row's place in the old list, which may mean another chat now, so a whole
    // placing ends it.
    drag_.reset();
    updateScroll();
    if (!inPlace) {
        viewport()->update();
    } else if (changed) {
        const double top = topOf(changed->first) - verticalScrollBar()->value();
        const double bottom = topOf(changed->second) + rowHeight() - verticalScrollBar()->value();
        viewport()->update(QRect(0, static_cast<int>(std::floor(top)), viewport()->width(),
                                 static_cast<int>(std::ceil(bottom - top)) + 1));
    }
}

// Replaces the summary of one shown chat without moving its row, and repaints that row alone. An
// unknown chat is ignored. The tile picks the new summary up when it is painted.
void ChatRowsView::updateChat(const ChatSummaryPtr& chat) {
    const auto it = index_.find(chat->id);
    if (it == index_.end()) return;
    entries_[indexOf(it->second)].chat = chat;
    const double top = topOf(indexOf(it->second)) - verticalScrollBar()->value();
    viewport()->update(QRect(0, static_cast<int>(std::floor(top)), viewport()->width(),
                             static_cast<int>(std::ceil(rowHeight())) + 1));
}

void ChatRowsView::setSelected(std::set<QString> ids) {
    if (ids == selected_) return;
    selected_ = std::move(ids);
    viewport()->update();
}

void ChatRowsView::setOpenChat(std::optional<QString> id) {
    if (id == open_) return;
    open_ = std::move(id);
    viewport()->update();
}

void ChatRowsView::setThreeLines(bool threeLines) {
    if (threeLines == threeLines_) return;
    threeLines_ = threeLines;
    // Three lines change the row height, and with it the height of the content, so the scroll
    // range has to follow.
    updateScroll();
    viewport()->update();
}

// The lead is the empty space above the first row, in pixels as given and never negative. With
// away set, the list can be scrolled by at least this much even when its rows would fit the
// viewport.
void ChatRowsView::setLead(double lead, bool away) {
    lead = std::max(0.0, lead);
    if (lead == lead_ && away == leadAway_) return;
    lead_ = lead;
    leadAway_ = away;
    updateScroll();
    viewport()->update();
}

void ChatRowsView::setEndSpace(double space) {
    if (space == endSpace_) return;
    endSpace_ = space;
    updateScroll();
}

void ChatRowsView::setShowDraft(bool showDraft) {
    if (showDraft == showDraft_) return;
    showDraft_ = showDraft;
    viewport()->update();
}

void ChatRowsView::setHighlight(QString text) {
    if (text == highlight_) return;
    highlight_ = std::move(text);
    viewport()->update();
}

// Timers started on the old clock are dropped with it: a hold under way, the wait for the view to
// settle and the day change. The next paint arms the day change again on the new clock.
void ChatRowsView::setClock(std::shared_ptr<Clock> clock) {
    cancelPress();
    viewSettle_.reset();
    clock_ = std::move(clock);
    nextDay_.reset();
}

void ChatRowsView::setLocalizations(AppLocalizations l10n) {
    if (l10n.language() == l10n_.language()) return;
    l10n_ = l10n;
    viewport()->update();
}

void ChatRowsView::setVerified(std::set<QString> verifiedUsers, ServiceAccountIds ids) {
    verified_ = std::move(verifiedUsers);
    ids_ = std::move(ids);
    viewport()->update();
}

void ChatRowsView::setOnline(std::set<QString> onlineUsers) {
    online_ = std::move(onlineUsers);
    viewport()->update();
}

void ChatRowsView::setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch) {
    avatars_ = std::move(cache);
    fetch_ = std::move(fetch);
    // A new cache or fetch may load addresses the old one was still busy with, so each may be
    // asked for again.
    fetching_.clear();
    viewport()->update();
}

// Called while painting, so it never waits: it returns the decoded picture or an empty image, and
// starts loading at the first miss. fetching_ keeps the repaints in between from starting the same
// load again.
QImage ChatRowsView::avatarOf(const ChatSummary& chat, double size) {
    if (!avatars_ || !chat.avatarUrl || chat.avatarUrl->isEmpty()) return {};
    const QString& address = *chat.avatarUrl;
    const int side = avatarDecodeSide(size, devicePixelRatioF());
    if (auto image = avatars_->decoded(address, side)) return *image;
    if (fetching_.count(address)) return {};
    fetching_.insert(address);
    // Loading may finish after the view was destroyed; the guarded pointer is null then and the
    // callbacks do nothing.
    QPointer<ChatRowsView> self(this);
    auto repaint = [self, address] {
        if (!self) return;
        self->fetching_.erase(address);
        self->viewport()->update();
    };
    if (avatars_->bytes(address)) {
        avatars_->decode(address, side, [repaint](const std::optional<QImage>&) { repaint(); });
    } else if (fetch_) {
        // Fetched once per address; a failed fetch leaves the initials.
        fetch_(address, [self, address, side] {
            if (!self || !self->avatars_) return;
            if (self->avatars_->bytes(address))
                self->avatars_->decode(address, side, [self](const std::optional<QImage>&) {
                    if (self) self->viewport()->update();
                });
        });
    }
    return {};
}

double ChatRowsView::sectionHeight() const {
    const Theme& theme = Theme::of(this);
    return (theme.desktop ? 26 : 30) * theme.metrics.scale;
}

// Takes rows and section heads together. A folded section arrives without its rows, so the rows it
// had are copied aside first, to have something to show while it closes.
void ChatRowsView::setSectioned(std::vector<RowEntry> entries, std::vector<SectionHead> heads) {
    // A rebuild that changed nothing keeps the rows, their tiles and a drag under way.
    if (heads == heads_ && entries == entries_) return;
    if (PowerSavingScope::chatMotionOf(this)) {
        for (const SectionHead& h : heads) {
            if (!h.folded) continue;
            for (std::size_t k = 0; k < heads_.size(); ++k) {
                if (heads_[k].id != h.id || heads_[k].folded) continue;
                // The closing column holds no more rows than fill the screen.
                Closing c;
                // Both bounds are read through the old heads_ and entries_, which is why this must
                // run before setEntries and setSections.
                const std::size_t end = std::min(endOf(k), startOf(k) + foldCap());
                for (std::size_t i = startOf(k); i < end; ++i) {
                    RowEntry e = entries_[i];
                    // The copies only play the closing animation and cannot be dragged, so they
                    // carry no handle.
                    e.handle = false;
                    c.rows.push_back(std::make_unique<ChatTileRow>(e.chat, optionsOf(e)));
                    c.entries.push_back(std::move(e));
                }
                closing_[h.id] = std::move(c);
            }
        }
    }
    setEntries(std::move(entries));
    setSections(std::move(heads));
}

// Starts, redirects or ends the fold animation of each section. A turn of 0 is open and 1 is
// folded; a section seen for the first time takes its final turn at once.
void ChatRowsView::setSections(std::vector<SectionHead> heads) {
    if (heads == heads_) return;
    const bool motion = PowerSavingScope::chatMotionOf(this);
    std::unordered_map<QString, double> turns;
    for (const SectionHead& h : heads) {
        const double target = h.folded ? 1 : 0;
        const auto was = turns_.find(h.id);
        // A section still turning goes on from where it is. Unfolded again at a turn of 0.4, it
        // runs from 0.4 to 0 and does not jump.
        const double from = was == turns_.end() ? target : was->second;
        turns[h.id] = from;
        if (!h.folded) closing_.erase(h.id);
        if (from == target || !motion) {
            turns[h.id] = target;
            turning_.erase(h.id);
            closing_.erase(h.id);
            continue;
        }
        // Folding or opening turns the chevron and scales the rows' height
        // with one ease-out.
        auto elapsed = std::make_shared<double>(0);
        AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
        turning_[h.id] = ticker.listen([this, id = h.id, from, target, elapsed](double ms) {
            *elapsed = std::min(kChatListMetrics.sectionTurnMs, *elapsed + ms);
            const double t = *elapsed / kChatListMetrics.sectionTurnMs;
            // Ease-out: half way through the time the turn has covered 1 - 0.5 * 0.5 = 0.75 of its
            // way.
            turns_[id] = from + (target - from) * (1 - (1 - t) * (1 - t));
            if (*elapsed >= kChatListMetrics.sectionTurnMs) {
                closing_.erase(id);
                turning_.erase(id);  // drops this very listener: nothing after it but the frame
            }
            updateScroll();
            viewport()->update();
        });
    }
    for (auto it = turning_.begin(); it != turning_.end();)
        it = turns.count(it->first) ? std::next(it) : turning_.erase(it);
    for (auto it = closing_.begin(); it != closing_.end();)
        it = turns.count(it->first) ? std::next(it) : closing_.erase(it);
    turns_ = std::move(turns);
    heads_ = std::move(heads);
    updateScroll();
    viewport()->update();
}

// setSectioned replaces the rows before the heads, so for a moment old heads stand over a new,
// perhaps shorter list. The clamp keeps their starts within it.
std::size_t ChatRowsView::startOf(std::size_t head) const { return std::min(heads_[head].start, entries_.size()); }

std::size_t ChatRowsView::endOf(std::size_t head) const {
    // The end never comes before the start, since rowsHeight subtracts the two as unsigned
    // numbers.
    return head + 1 < heads_.size() ? std::max(startOf(head + 1), startOf(head)) : entries_.size();
}

bool ChatRowsView::moving(std::size_t head) const { return turning_.count(heads_[head].id) > 0; }

// Limits how many rows an animated section shows and copies. A viewport 600 high gives 600 / 48 =
// 12.5, rounded up to 13, plus one: 14 rows.
std::size_t ChatRowsView::foldCap() const {
    return static_cast<std::size_t>(std::ceil(viewport()->height() / 48.0)) + 1;
}

// A resting section is as high as its rows. A turning one counts at most foldCap rows: 20 rows of
// height 70 under a cap of 14, at a turn of 0.75, give 14 * 70 * 0.25 = 245.
double ChatRowsView::rowsHeight(std::size_t head) const {
    const std::size_t shown = endOf(head) - startOf(head);
    if (!moving(head)) return static_cast<double>(shown) * rowHeight();
    // A moving section shows a column of its first rows, clipped to the
    // height scaled by the fold.
    std::size_t count = shown;
    // While a section folds, its rows have already left entries_; their number comes from the
    // copies in closing_. An opening section has its rows in entries_ already.
    if (count == 0)
        if (const auto c = closing_.find(heads_[head].id); c != closing_.end()) count = c->second.entries.size();
    return static_cast<double>(std::min(count, foldCap())) * rowHeight() * (1 - sectionTurn(heads_[head].id));
}

double ChatRowsView::sectionRowsHeight(const QString& id) const {
    for (std::size_t k = 0; k < heads_.size(); ++k)
        if (heads_[k].id == id) return rowsHeight(k);
    return 0;
}

// Top of a section header in content coordinates, before scrolling. Passing the number of heads
// gives the end of the last section, which contentHeight uses. Rows before the first start stand
// above it without a header.
double ChatRowsView::headTop(std::size_t head) const {
    if (heads_.empty()) return lead_;
    double top = lead_ + static_cast<double>(startOf(0)) * rowHeight();
    for (std::size_t j = 0; j < head && j < heads_.size(); ++j) top += sectionHeight() + rowsHeight(j);
    return top;
}

double ChatRowsView::contentHeight() const {
    if (heads_.empty()) return lead_ + static_cast<double>(entries_.size()) * rowHeight();
    return headTop(heads_.size());
}

// Top of a row in content coordinates. Empty sections share their start with the next one, and the
// last match wins: with starts 0, 5, 5, row 5 belongs to the third section and the second is
// empty.
double ChatRowsView::topOf(std::size_t index) const {
    if (heads_.empty() || index < startOf(0)) return lead_ + static_cast<double>(index) * rowHeight();
    // The last header at or before the row is its section's (folded ones hold none).
    std::size_t k = 0;
    for (std::size_t j = 0; j < heads_.size(); ++j)
        if (startOf(j) <= index) k = j;
    return headTop(k) + sectionHeight() + static_cast<double>(index - startOf(k)) * rowHeight();
}

// Expects a content coordinate, with the scroll value already added. The bottom edge belongs to
// what follows, so two adjoining headers never both match.
std::optional<std::size_t> ChatRowsView::sectionAt(double y) const {
    for (std::size_t i = 0; i < heads_.size(); ++i) {
        const double top = headTop(i);
        if (y >= top && y < top + sectionHeight()) return i;
    }
    return std::nullopt;
}

// The reverse of topOf for a content coordinate. The lead, headers, rows in motion and the space
// after the last row give none.
std::optional<std::size_t> ChatRowsView::indexAt(double y) const {
    y -= lead_;
    if (y < 0) return std::nullopt;
    const double h = rowHeight();
    const auto within = [&](std::size_t from, std::size_t to, double top) -> std::optional<std::size_t> {
        // Equal heights make this a plain division: with rows 70 high, 150 pixels below the top
        // lie in the third row, index 2.
        const std::size_t index = from + static_cast<std::size_t>((y - top) / h);
        if (index >= to) return std::nullopt;
        return index;
    };
    if (heads_.empty()) return within(0, entries_.size(), 0);
    double top = static_cast<double>(startOf(0)) * h;
    if (y < top) return within(0, startOf(0), 0);
    for (std::size_t k = 0; k < heads_.size(); ++k) {
        top += sectionHeight();
        if (y < top) return std::nullopt;  // the header
        const double rows = rowsHeight(k);
        if (y < top + rows) {
            // Rows of a folding or opening section take no input.
            if (moving(k)) return std::nullopt;
            return within(startOf(k), endOf(k), top);
        }
        top += rows;
    }
    return std::nullopt;
}

// A section without a stored turn counts as open.
double ChatRowsView::sectionTurn(const QString& id) const {
    const auto it = turns_.find(id);
    return it == turns_.end() ? 0 : it->second;
}

std::optional<QRectF> ChatRowsView::sectionRect(const QString& id) const {
    for (std::size_t i = 0; i < heads_.size(); ++i)
        if (heads_[i].id == id)
            return QRectF(0, headTop(i) - verticalScrollBar()->value(), viewport()->width(), sectionHeight());
    return std::nullopt;
}

// To be called after any change to the row count, row height, lead, sections or viewport size. It
// also starts the wait after which the rows in view are reported.
void ChatRowsView::updateScroll() {
    // The end space grows with the interface scale here, while the lead is taken in pixels as it
    // was set.
    const double content = contentHeight() + endSpace_ * Theme::of(this).metrics.scale;
    // The range counts only what does not fit. Content 300 high in a viewport of 600 gives 0; with
    // an away lead of 56 the next step raises it to 56.
    int range = std::max(0, static_cast<int>(std::ceil(content)) - viewport()->height());
    // A lead that scrolls away does so even over a short list.
    if (leadAway_) range = std::max(range, static_cast<int>(std::ceil(lead_)));
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(rowHeight()));
    noteViewMoved();
}

// Ids of the rows at least partly visible, top to bottom. The binary search spares a walk over all
// rows above the view in a long list.
std::vector<QString> ChatRowsView::rowsInView() const {
    std::vector<QString> out;
    if (entries_.empty()) return out;
    const double h = rowHeight();
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    // Rows stand in order: the first one reaching into the view, then on
    // until one starts below it.
    std::size_t first = 0, last = entries_.size();
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (topOf(mid) + h <= top) first = mid + 1;
        else last = mid;
    }
    for (std::size_t i = first; i < entries_.size() && topOf(i) < bottom; ++i) out.push_back(entries_[i].chat->id);
    return out;
}

// Starts a repeating timer with the first movement; later movements only set a flag. Continuous
// scrolling therefore does not restart a timer with every step.
void ChatRowsView::noteViewMoved() {
    if (viewSettle_ && viewSettle_->isActive()) {
        viewMoved_ = true;
        return;
    }
    viewMoved_ = false;
    viewSettle_ = clock_->startTimer(kViewSettle, [this] { viewSettled(); }, true);
}

// Runs at the end of each period. With a movement at 0 and another half a period later, the first
// run clears the flag and the second one reports. Listeners are told only when the list of visible
// ids differs from the last one told.
void ChatRowsView::viewSettled() {
    // Moved during the last period: not settled yet.
    if (std::exchange(viewMoved_, false)) return;
    viewSettle_->cancel();
    std::vector<QString> ids = rowsInView();
    if (ids == viewTold_) return;
    viewTold_ = ids;
    Q_EMIT rowsInViewChanged(viewTold_);
}

// Takes a point in viewport coordinates and adds the scroll value. Points beside the viewport hit
// no row, which matters because moves with a held button also arrive from outside it.
std::optional<std::size_t> ChatRowsView::rowAt(QPointF point) const {
    if (point.x() < 0 || point.x() >= viewport()->width()) return std::nullopt;
    return indexAt(point.y() + verticalScrollBar()->value());
}

// Brings the tile up to date and lays it out for the current width. The result belongs to the
// tile, so use it at once: scrolling or new entries may drop the tile.
const TileLayout* ChatRowsView::layoutOf(const QString& id) {
    const auto it = index_.find(id);
    if (it == index_.end()) return nullptr;
    const RowEntry& e = entries_[indexOf(it->second)];
    return &row(e).layout(viewport()->width(), Theme::of(this), context(id), l10n_, extrasOf(*e.chat));
}

std::optional<double> ChatRowsView::rowTop(const QString& id) const {
    const auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return topOf(indexOf(it->second)) - verticalScrollBar()->value();
}

std::size_t ChatRowsView::measuredRows() const {
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r.second->measured(); }));
}

// Keeps one screen above and one below the visible one. In a viewport 600 high scrolled to 1000,
// rows touching 400 to 2200 stay.
void ChatRowsView::dropRowsOutOfView() {
    // Rows more than a screen away are dropped with their text layouts;
    // they are made and measured again on return.
    const double h = rowHeight();
    const double scroll = verticalScrollBar()->value();
    const double margin = viewport()->height();
    for (auto it = rows_.begin(); it != rows_.end();) {
        const auto at = index_.find(it->first);
        const double top = at == index_.end() ? -1e9 : topOf(indexOf(at->second));
        const bool near = top + h >= scroll - margin && top <= scroll + 2 * margin;
        // The pressed and the hovered row keep their tiles at any distance. The press also covers
        // a dragged row, which may be scrolled far from its place while it is painted at the
        // pointer.
        const bool held = (press_ && press_->id == it->first) || (hovered_ && *hovered_ == it->first);
        it = near || held ? std::next(it) : rows_.erase(it);
    }
}

// Paints only what touches the area: section headers first, then the rows, and a dragged row last
// so that it lies above the others.
void ChatRowsView::paintRows(QPainter& p, const QRect& area) {
    const Theme& theme = Theme::of(this);
    const double h = rowHeight();
    const double scroll = verticalScrollBar()->value();
    const double width = viewport()->width();
    for (std::size_t i = 0; i < heads_.size(); ++i) {
        const double top = headTop(i) - scroll;
        if (top + sectionHeight() < area.top() || top > area.bottom()) continue;
        paintSectionHead(p, QRectF(0, top, width, sectionHeight()), heads_[i], theme, sectionTurn(heads_[i].id));
    }
    const auto paintRange = [&](std::size_t from, std::size_t to, double top, double bottom) {
        // top: the viewport height of row from; rows end at bottom.
        std::size_t i = from;
        // Jumps straight to the first row in the area. With the range starting at -700, rows 70
        // high and the area at 0, it begins 10 rows further on. A jump past the range just ends
        // the loop.
        if (top + h < area.top()) i += static_cast<std::size_t>((area.top() - top) / h);
        for (; i < to; ++i) {
            const double rowTopNow = top + static_cast<double>(i - from) * h;
            if (rowTopNow > area.bottom() || rowTopNow >= bottom) break;
            if (rowTopNow + h < area.top()) continue;
            // The lifted row leaves its place empty here and is painted at the pointer below.
            if (drag_ && drag_->index == i) continue;
            const RowEntry& e = entries_[i];
            p.save();
            p.translate(0, rowTopNow);
            const double offset = swipeOffset(e.chat->id);
            if (offset != 0) {
                // The band fills the whole row, then the shifted row covers it with the page
                // background. Only the strip the row has uncovered stays visible.
                paintBand(p, e, width, h, theme);
                p.translate(offset, 0);
                p.fillRect(QRectF(0, 0, width, h), theme.colors.background);
            }
            ChatTileRow& tile = row(e);
            paintTile(p, tile, e, width, theme, hovered_ && *hovered_ == e.chat->id);
            // Armed only when a painted row shows a time and no timer is running, so a view that
            // is not painted does not keep waking up at each new day.
            if (!tile.timeText().isEmpty() && !(nextDay_ && nextDay_->isActive())) armNextDay();
            p.restore();
        }
    };
    if (heads_.empty()) {
        paintRange(0, entries_.size(), lead_ - scroll, 1e18);
    } else {
        paintRange(0, startOf(0), lead_ - scroll, headTop(0) - scroll);
        for (std::size_t k = 0; k < heads_.size(); ++k) {
            const double top = headTop(k) + sectionHeight() - scroll;
            const double rows = rowsHeight(k);
            if (top > area.bottom()) break;
            if (top + rows < area.top() || rows <= 0) continue;
            const bool clip = moving(k);
            if (clip) {
                p.save();
                // A turning section is lower than its rows, which must not run over the next
                // header. Intersecting keeps the clip the painter already has.
                p.setClipRect(QRectF(0, top, width, rows), Qt::IntersectClip);
            }
            if (startOf(k) < endOf(k)) {
                paintRange(startOf(k), endOf(k), top, top + rows);
            } else if (const auto c = closing_.find(heads_[k].id); c != closing_.end()) {
                // The rows of a closing section are no longer in entries_, so they are painted
                // from their own tiles in closing_ and without hover.
                for (std::size_t i = 0; i < c->second.entries.size(); ++i) {
                    const double rowTopNow = top + static_cast<double>(i) * h;
                    if (rowTopNow >= top + rows) break;
                    p.save();
                    p.translate(0, rowTopNow);
                    paintTile(p, *c->second.rows[i], c->second.entries[i], width, theme, false);
                    p.restore();
                }
            }
            if (clip) p.restore();
        }
    }
    if (drag_) {
        // The lifted row on a surface in the page colour.
        const RowEntry& e = entries_[drag_->index];
        p.save();
        p.translate(0, drag_->y - drag_->grab);
        p.fillRect(QRectF(0, 0, width, h), theme.colors.background);
        paintTile(p, row(e), e, width, theme, false);
        p.restore();
    }
}

// The layout comes first because it tells the avatar's width, and that decides the size at which
// the picture is decoded.
void ChatRowsView::paintTile(QPainter& p, ChatTileRow& r, const RowEntry& e, double width, const Theme& theme,
                             bool hovered) {
    const TileLayout& layout = r.layout(width, theme, context(e.chat->id), l10n_, extrasOf(*e.chat));
    r.paint(p, theme, hovered, avatarOf(*e.chat, layout.rect(QStringLiteral("avatar")).width()));
}

// How far the row stands from its place: 0 at rest, negative while swiped toward the start edge.
// Rows at rest usually have no entry in offsets_.
double ChatRowsView::swipeOffset(const QString& id) const {
    const auto it = offsets_.find(id);
    return it == offsets_.end() ? 0 : it->second;
}

// Paints the action behind a swiped row. Deleting always has the danger colour; otherwise the
// colour tells whether the row stands in the archive.
void ChatRowsView::paintBand(QPainter& p, const RowEntry& e, double width, double height, const Theme& theme) {
    const ThemeColors& c = theme.colors;
    const QColor fill = e.swipe == RowSwipe::delete_ ? c.dangerFill : e.inArchive ? c.swipeAccent : c.swipeMuted;
    p.fillRect(QRectF(0, 0, width, height), fill);
    const char* key = "chatSwipeArchive";
    switch (e.swipe) {
    case RowSwipe::none:
    case RowSwipe::archive: key = "chatSwipeArchive"; break;
    case RowSwipe::unarchive: key = "chatSwipeUnarchive"; break;
    case RowSwipe::pin: key = "chatSwipePin"; break;
    case RowSwipe::unpin: key = "chatSwipeUnpin"; break;
    case RowSwipe::read: key = "chatSwipeRead"; break;
    case RowSwipe::unread: key = "chatSwipeUnread"; break;
    case RowSwipe::mute: key = "chatSwipeMute"; break;
    case RowSwipe::unmute: key = "chatSwipeUnmute"; break;
    case RowSwipe::delete_: key = "chatSwipeDelete"; break;
    }
    const TextStyle& style = theme.text.badge;
    const QFontMetricsF metrics(style.font());
    const double column = 86;
    // Icon, gap and label are centred as one block. With a height of 70 and a line height of 14
    // the top is (70 - 28 - 4 - 14) / 2 = 12, and the label starts 32 below it, at 44.
    const double top = (height - 28 - 4 - style.lineHeight()) / 2;
    const QRectF icon(width - column + (column - 28) / 2, top, 28, 28);
    const QColor white(Qt::white);
    switch (e.swipe) {
    case RowSwipe::pin:
    case RowSwipe::unpin: paintPinGlyph(p, icon, white); break;
    case RowSwipe::read:
    case RowSwipe::unread: paintCheckGlyph(p, icon, white); break;
    case RowSwipe::mute:
    case RowSwipe::unmute: paintMutedGlyph(p, icon, white); break;
    case RowSwipe::delete_: paintBinGlyph(p, icon, white); break;
    default: paintArchiveGlyph(p, icon, white); break;
    }
    p.setFont(style.font());
    p.setPen(white);
    const QString label = metrics.elidedText(l10n_.text(key), Qt::ElideRight, column);
    p.drawText(QRectF(width - column, top + 32, column, style.lineHeight()), Qt::AlignHCenter | Qt::AlignTop, label);
}

// Glides the row from its present offset to the given one. At 0 the offset entry is removed; a row
// carried aside keeps its offset until its chat leaves the list or it is swiped or settled again.
void ChatRowsView::settleSwipe(const QString& id, double to) {
    const double from = swipeOffset(id);
    auto elapsed = std::make_shared<double>(0);
    AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
    settling_[id] = ticker.listen([this, id, from, to, elapsed](double ms) {
        *elapsed = std::min(kChatListMetrics.swipeBackMs, *elapsed + ms);
        const double t = quinticOut(*elapsed / kChatListMetrics.swipeBackMs);
        offsets_[id] = from + (to - from) * t;
        viewport()->update();
        if (*elapsed >= kChatListMetrics.swipeBackMs) {
            if (to == 0) offsets_.erase(id);
            settling_.erase(id);  // drops this very listener: nothing after it
        }
    });
}

void ChatRowsView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    paintRows(p, event->rect());
}

void ChatRowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range depends on the viewport's height.
    updateScroll();
}

void ChatRowsView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A style change comes with a new interface scale: the rows' height with it.
    if (event->type() == QEvent::StyleChange) updateScroll();
}

// The distances are not needed, since painting reads the scroll bar itself. The view is repainted
// whole and its pixels are not shifted.
void ChatRowsView::scrollContentsBy(int, int) {
    dropRowsOutOfView();
    viewport()->update();
    noteViewMoved();
}

// The one place where the hover changes, so listeners hear of each change once and not of every
// mouse move within a row.
void ChatRowsView::setHovered(std::optional<QString> id) {
    if (id == hovered_) return;
    hovered_ = std::move(id);
    viewport()->update();
    Q_EMIT hoveredChanged(hovered_);
}

// Dropping the press drops its timer too, so a hold that has not ended yet neither lifts a row nor
// opens a preview.
void ChatRowsView::cancelPress() {
    press_.reset();
}

// Only records the press and starts a hold; opening a chat or its menu waits for the release.
// Section headers are the exception and answer at once.
void ChatRowsView::mousePressEvent(QMouseEvent* event) {
    cancelPress();
    previewTap_ = false;
    // Headers are asked first because rowAt finds no row on them, and the press would otherwise be
    // lost.
    if (const auto head = sectionAt(event->position().y() + verticalScrollBar()->value())) {
        if (event->button() == Qt::LeftButton) Q_EMIT sectionTapped(heads_[*head].id);
        return;
    }
    const auto index = rowAt(event->position());
    if (!index) return;
    const RowEntry& e = entries_[*index];
    Press press;
    press.id = e.chat->id;
    press.index = *index;
    press.at = event->position();
    press.global = event->globalPosition().toPoint();
    press_ = std::move(press);
    // Other buttons keep the recorded press, which the menu needs on release, but start no hold.
    // The same goes for the left button while another one is down.
    if (event->buttons() != Qt::LeftButton) return;
    if (e.handle) {
        // A hold lifts the row.
        press_->dragTimer = true;
        press_->timer = clock_->startTimer(kDragHold, [this] { startDrag(); });
        return;
    }
    if (!Theme::of(this).desktop || e.chat->isForum || !preview_) return;
    if (event->modifiers() & Qt::AltModifier) {
        press_->previewOpened = true;
        // Marks the press as used up by the preview, so its release does not open the chat as
        // well. Unlike press_, the flag survives when the row goes away, and it also keeps the
        // hover off.
        previewTap_ = true;
        setHovered(std::nullopt);
        preview_(press_->id, press_->global);
        return;
    }
    // Holding opens the preview on the avatar only; a hold elsewhere in the row stays a plain
    // press.
    const double avatarZone = kChatListMetrics.avatarZone * Theme::of(this).metrics.scale;
    if (event->position().x() < avatarZone)
        press_->timer = clock_->startTimer(kHold, [this] {
            if (!press_) return;
            press_->timer.reset();
            press_->previewOpened = true;
            previewTap_ = true;
            setHovered(std::nullopt);
            if (preview_) preview_(press_->id, press_->global);
        });
}

// Remembers where within the row it was taken hold of. Pressed at 165 in a row whose top is at
// 140, the grab is 25, and with the pointer at 300 the row is painted at 275.
void ChatRowsView::startDrag() {
    if (!press_) return;
    press_->timer.reset();
    Drag d;
    d.index = press_->index;
    const double top = topOf(press_->index) - verticalScrollBar()->value();
    d.grab = press_->at.y() - top;
    d.y = press_->at.y();
    drag_ = d;
    viewport()->update();
}

// A gesture under way takes every move until the release, in the order pull, swipe, drag. Only
// when none has begun do holds and hover get the move.
void ChatRowsView::mouseMoveEvent(QMouseEvent* event) {
    if (pull_) {
        const double y = event->position().y();
        // Only movement further down is told, as the distance since the last move. From 150 to 170
        // tells 20, from 170 to 165 tells nothing, and a return to 170 tells 5 again.
        if (y > *pull_) Q_EMIT pulledPastTop(y - *pull_);
        pull_ = y;
        return;
    }
    if (press_ && !drag_ && !swipe_ && (event->buttons() & Qt::LeftButton) && !press_->previewOpened &&
        verticalScrollBar()->value() == verticalScrollBar()->minimum() && pullable_ && pullable_()) {
        const QPointF moved = event->position() - press_->at;
        // Down and mostly downwards, at the top: the list is pulled past it.
        if (moved.y() > kChatListMetrics.archive.pullSlop && moved.y() > std::abs(moved.x())) {
            cancelPress();
            setHovered(std::nullopt);
            pull_ = event->position().y();
            // The first message carries the whole way from the press, so the distance used up by
            // the threshold is not lost.
            Q_EMIT pulledPastTop(moved.y());
            return;
        }
    }
    if (swipe_) {
        // The row moves toward the start edge only, and at most by its full width.
        const double dx = std::clamp(event->position().x() - swipe_->startX, -double(viewport()->width()), 0.0);
        offsets_[swipe_->id] = dx;
        viewport()->update();
        return;
    }
    if (press_ && !drag_ && (event->buttons() & Qt::LeftButton) && !press_->previewOpened) {
        const QPointF moved = event->position() - press_->at;
        const RowEntry& e = entries_[press_->index];
        // Toward the start edge only, and mostly sideways.
        if (e.swipe != RowSwipe::none && -moved.x() > kChatListMetrics.swipeSlop && std::abs(moved.y()) < -moved.x()) {
            // A row still gliding back can be caught again: its animation has to stop first, or it
            // would overwrite the offsets the pointer sets.
            settling_.erase(press_->id);
            // The start is shifted by the present offset so the row does not jump. Pressed at 300
            // with an offset of -40, it is 340, and a pointer at 290 then gives -50.
            swipe_ = Swipe{press_->id, press_->at.x() - swipeOffset(press_->id)};
            press_.reset();
            setHovered(std::nullopt);
            offsets_[swipe_->id] = std::min(0.0, event->position().x() - swipe_->startX);
            viewport()->update();
            return;
        }
    }
    if (drag_) {
        drag_->y = event->position().y();
        // Near the edges the list scrolls along.
        const double edge = rowHeight() / 2;
        // Each move event scrolls by 8 pixels, so the list runs along while the pointer moves and
        // stops when it rests.
        if (drag_->y < edge) verticalScrollBar()->setValue(verticalScrollBar()->value() - 8);
        else if (drag_->y > viewport()->height() - edge) verticalScrollBar()->setValue(verticalScrollBar()->value() + 8);
        viewport()->update();
        return;
    }
    // Leaving the avatar sideways ends the wait for the preview; the press itself stays and can
    // still become a tap.
    if (press_ && press_->timer && !press_->dragTimer && event->position().x() >= kChatListMetrics.avatarZone * Theme::of(this).metrics.scale)
        press_->timer.reset();
    // The distance is the sum of both directions: 5 across and 4 down make 9 and end the hold.
    if (press_ && press_->dragTimer && press_->timer &&
        (event->position() - press_->at).manhattanLength() > 8)
        press_->timer.reset();  // a move before the hold is no drag
    const auto index = rowAt(event->position());
    if (!previewTap_) setHovered(index ? std::optional<QString>(entries_[*index].chat->id) : std::nullopt);
}

// Finishes whichever gesture is under way, in the order mouseMoveEvent uses, and only then
// considers a tap. The gesture's state is cleared before its signal, so a listener may change the
// rows.
void ChatRowsView::mouseReleaseEvent(QMouseEvent* event) {
    if (pull_) {
        pull_.reset();
        Q_EMIT pullEnded();
        return;
    }
    if (swipe_) {
        const QString id = swipe_->id;
        swipe_.reset();
        // The row is looked up by id again, since rows may have come or gone during the swipe. If
        // the chat has left, nothing is asked for.
        const auto at = index_.find(id);
        if (at == index_.end()) return;
        const RowSwipe action = entries_[indexOf(at->second)].swipe;
        const double width = viewport()->width();
        // The share of the width is compared with the offset at release, so pulling the row back
        // before letting go takes the swipe back.
        if (-swipeOffset(id) >= kChatListMetrics.swipeAccept * width) {
            // Archive and unarchive carry the row fully aside; the others
            // come back once the action is asked for.
            const bool leaves = action == RowSwipe::archive || action == RowSwipe::unarchive;
            settleSwipe(id, leaves ? -width : 0);
            Q_EMIT swiped(id, action);
        } else {
            settleSwipe(id, 0);
        }
        return;
    }
    if (drag_) {
        const Drag d = *drag_;
        drag_.reset();
        press_.reset();
        std::vector<QString> ids;
        // Place of the lifted row among the pinned ones. It stays -1 for a row that is not pinned,
        // and then no new order is told.
        int from = -1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].pinned) continue;
            if (i == d.index) from = static_cast<int>(ids.size());
            ids.push_back(entries_[i].chat->id);
        }
        // The pinned rows stand together; the drop lands on the row under
        // the lifted row's centre, kept within them.
        const double centre = d.y - d.grab + rowHeight() / 2 + verticalScrollBar()->value();
        // With pinned rows at 2 to 5 and row 4 lifted, from is 2 and the first pinned row is 4 - 2
        // = 2.
        const int firstPinned = static_cast<int>(d.index) - from;
        // Rows above the pinned ones keep their place; headers do not count.
        const double firstTop = topOf(static_cast<std::size_t>(std::max(0, firstPinned)));
        // Continuing that example with rows 70 high and the first pinned top at 140: a centre at
        // 250 gives 110 / 70, rounded down to 1, so the row moves from 2 to 1.
        int to = static_cast<int>(std::floor((centre - firstTop) / rowHeight()));
        // A drop above or below the pinned rows lands on the first or last of them. The inner
        // maximum keeps the bounds in order when there are no pinned rows.
        to = std::clamp(to, 0, std::max(0, static_cast<int>(ids.size()) - 1));
        viewport()->update();
        if (from >= 0 && to != from) Q_EMIT reordered(movedPins(std::move(ids), from, to));
        return;
    }
    if (!press_) return;
    // Taken out before any signal, so the id stays usable while a listener changes the rows.
    Press press = std::move(*press_);
    press_.reset();
    const auto index = rowAt(event->position());
    // A tap counts only when the button is released over the chat it was pressed on, even if the
    // rows moved in between.
    if (!index || entries_[*index].chat->id != press.id) return;
    if (event->button() == Qt::RightButton) {
        // Rows that can be reordered have no context menu, and neither do entries that do not
        // offer one.
        if (entries_[*index].menu && !entries_[*index].handle)
            Q_EMIT longPressed(press.id, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The release that follows an opened preview is swallowed here.
    if (press.previewOpened || previewTap_) {
        previewTap_ = false;
        return;
    }
    if (rings_) {
        // The ringed avatar opens the stories; the rest of the row the chat.
        const ChatSummary& chat = *entries_[*index].chat;
        if (const TileLayout* layout = layoutOf(chat.id); layout && layout->has(QStringLiteral("avatar"))) {
            const double top = rowTop(chat.id).value_or(0);
            // The layout measures from the row's own corner; adding the row's top makes it
            // comparable with the pointer. An avatar without arcs falls through to opening the
            // chat.
            const QRectF avatar = layout->rect(QStringLiteral("avatar")).translated(0, top);
            if (avatar.contains(event->position()) && !extrasOf(chat).story.empty()) {
                Q_EMIT storyTapped(press.id);
                return;
            }
        }
    }
    Q_EMIT tapped(press.id);
}

void ChatRowsView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    setHovered(std::nullopt);
}

// Only devices that report scroll phases can pull; a plain mouse wheel has no phase and just
// scrolls.
void ChatRowsView::wheelEvent(QWheelEvent* event) {
    // A touchpad's scroll up past the top pulls like a drag; its end is the release.
    const Qt::ScrollPhase phase = event->phase();
    // Momentum means the fingers have left the touchpad, so it ends the pull like a release and
    // does not carry it further.
    if (wheelPull_ && (phase == Qt::ScrollEnd || phase == Qt::ScrollMomentum)) {
        wheelPull_ = false;
        Q_EMIT pullEnded();
        event->accept();
        return;
    }
    const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    // Scrolling back down during a pull does not match here and goes to the normal scrolling. The
    // pull stays open until the gesture ends.
    if ((phase == Qt::ScrollBegin || phase == Qt::ScrollUpdate) && atTop && event->pixelDelta().y() > 0 &&
        pullable_ && pullable_()) {
        wheelPull_ = true;
        Q_EMIT pulledPastTop(event->pixelDelta().y());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Events of the viewport widget arrive here, among them tooltip requests, whose position is
// already in viewport coordinates.
bool ChatRowsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The narrow desktop row tells its title.
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto index = rowAt(help->pos())) {
            const RowEntry& e = entries_[*index];
            const TileLayout* layout = layoutOf(e.chat->id);
            if (layout && layout->narrow) {
                QToolTip::showText(help->globalPos(), chatTitle(l10n_, *e.chat), this);
                return true;
            }
        }
        // Wide rows, headers and empty space hide a tooltip that may still be standing from a
        // narrow row, and the event ends here.
        QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Leave) setHovered(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace tolm::chatlist
