/*
 * Lets the mouse select text inside one message, or drag across rows to choose whole messages,
 * over a painted list. Event filters on the list and its viewport feed press(), move() and
 * release(): a press sorts out what it hit and sets action_, update() carries that action on with
 * the pointer, and finish() keeps or undoes it. Text ranges go to the shared HistorySelection,
 * whose changed signal shows the highlight layer, while chosen messages go out through
 * hooks_.onDragSelect. Rows are found again by event id, since they may move or vanish during a
 * gesture.
 */
#include "features/conversation/history_selection_area.h"

#include "data/chat_feeds.h"
#include "features/chat/message_list.h"
#include "widgets/formatted_text.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// A message's text as the painted list holds it: found again by its event id
// on every question, since rows come and go and move.
class ListRowText final : public SelectableMessageText {
public:
    ListRowText(MessageListView& list, QString eventId) : list_(&list), id_(std::move(eventId)) {}

    std::optional<QString> messageKey() const override { return id_; }
    QString text() const override {
        const FormattedText* t = laid();
        return t ? t->drawnText() : QString();
    }
    // Positions come in viewport coordinates, and subtracting the text's top left gives the text's
    // own: with the text at (20, 300), a point at (50, 310) is asked for as (30, 10). None when
    // the row is gone or its text is empty.
    std::optional<int> offsetAt(QPointF position) const override {
        QPointF origin;
        const FormattedText* t = laid(&origin);
        if (!t || t->length() == 0) return std::nullopt;
        return t->offsetAt(position - origin);
    }
    TextRange wordAt(int offset) const override {
        const FormattedText* t = laid();
        if (!t) return {offset, offset};
        const auto [a, b] = t->wordAt(offset);
        return {a, b};
    }
    TextRange paragraphAt(int offset) const override {
        const FormattedText* t = laid();
        if (!t) return {offset, offset};
        const auto [a, b] = t->paragraphAt(offset);
        return {a, b};
    }
    bool overText(QPointF position) const override {
        QPointF origin;
        const FormattedText* t = laid(&origin);
        return t && t->overText(position - origin);
    }
    // A code span does not count as active, so a press on it can start a text selection like a
    // press on plain words.
    bool handlerAt(QPointF position) const override {
        QPointF origin;
        const FormattedText* t = laid(&origin);
        if (!t) return false;
        const TextHitKind kind = t->hitAt(position - origin, true).kind;
        return kind != TextHitKind::none && kind != TextHitKind::code;
    }
    std::optional<QUrl> linkAt(QPointF position) const override {
        QPointF origin;
        const FormattedText* t = laid(&origin);
        if (!t) return std::nullopt;
        return t->linkAt(position - origin, false);
    }
    QString copy(int start, int end) const override {
        const FormattedText* t = laid();
        return t ? t->copy(start, end) : QString();
    }
    QString plain(int start, int end) const override {
        const FormattedText* t = laid();
        return t ? t->plain(start, end) : QString();
    }
    std::vector<QRectF> rects(int start, int end) const {
        QPointF origin;
        const FormattedText* t = laid(&origin);
        std::vector<QRectF> out;
        if (!t) return out;
        for (const QRectF& r : t->rangeRects(start, end)) out.push_back(r.translated(origin));
        return out;
    }

private:
    // The row's text and its top left in the viewport, when the row is laid out.
    const FormattedText* laid(QPointF* origin = nullptr) const {
        // Gives null when the list is gone, the text part has no rectangle or the row is missing.
        // The text belongs to the row, so the pointer is used at once and not kept.
        if (!list_) return nullptr;
        const auto part = list_->partRect(id_, QStringLiteral("text"));
        if (!part) return nullptr;
        for (std::size_t i = 0; i < list_->rowCount(); ++i) {
            const bubble::MessageRow* row = list_->messageRowAt(i);
            if (!row || row->message().id != id_) continue;
            if (origin) *origin = part->topLeft();
            return row->text();
        }
        return nullptr;
    }

    // The selection shares ownership of these texts and may hold them longer than the list lives;
    // the pointer then reads null.
    QPointer<MessageListView> list_;
    QString id_;
};

// The selected text's highlight over the list's viewport (a sibling above
// it: the viewport moves its children when it scrolls).
class HighlightLayer final : public QWidget {
public:
    HighlightLayer(HistorySelectionArea& area, QWidget* parent) : QWidget(parent), area_(area) {
        setObjectName(QStringLiteral("history-selection"));
        // The layer lies above the viewport; without this it would take the mouse events the
        // area's filter waits for.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto rects = area_.highlightRects();
        if (rects.empty()) return;
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.setPen(Qt::NoPen);
        // On the own bubble's fill the incoming tint would vanish.
        const bool own = area_.selectionInOwnMessage();
        QColor tint = FormattedTextStyle::bubble(theme, own).selection;
        if (own && tint == FormattedTextStyle::bubble(theme, false).selection) tint = QColor(255, 255, 255, 96);
        p.setBrush(tint);
        for (const QRectF& r : rects) p.drawRect(r);
    }

private:
    HistorySelectionArea& area_;
};

bool isServiceLine(const ChatMessagePtr& m) { return !m || m->asLine; }

} // namespace

HistorySelectionArea::HistorySelectionArea(MessageListView& list, HistorySelection& selection,
                                           std::shared_ptr<Clock> clock, Hooks hooks)
    : list_(&list), listWidget_(&list), viewport_(list.viewport()), selection_(selection), clock_(std::move(clock)),
      hooks_(std::move(hooks)) {
    list.viewport()->installEventFilter(this);
    list.installEventFilter(this);
    layer_ = new HighlightLayer(*this, &list);
    layer_->setGeometry(list.viewport()->geometry());
    layer_->hide();
    connect(list.verticalScrollBar(), &QScrollBar::valueChanged, layer_, [this] { layer_->update(); });
    connect(&selection_, &HistorySelection::changed, this, &HistorySelectionArea::selectionChanged);
}

HistorySelectionArea::~HistorySelectionArea() {
    if (list_) {
        list_->viewport()->removeEventFilter(this);
        list_->removeEventFilter(this);
    }
    // The list is the layer's parent and may have deleted it already; the pointer is then null and
    // the delete does nothing.
    delete layer_.data();
}

// Keeps to one text object per message: an attached one is reused, and a new one is attached to
// the selection so that it can be found by its id. Null when none is attached and the list is
// gone.
std::shared_ptr<SelectableMessageText> HistorySelectionArea::textFor(const QString& eventId) {
    if (auto known = selection_.textOf(eventId)) return known;
    if (!list_) return nullptr;
    auto made = std::make_shared<ListRowText>(*list_, eventId);
    selection_.attach(made);
    return made;
}

std::vector<QRectF> HistorySelectionArea::highlightRects() const {
    const auto& key = selection_.selectedKey();
    const auto& range = selection_.selectedRange();
    if (!key || !range || range->empty()) return {};
    const auto text = std::dynamic_pointer_cast<ListRowText>(selection_.textOf(*key));
    if (!text) return {};
    return text->rects(range->start, range->end);
}

bool HistorySelectionArea::selectionInOwnMessage() const {
    const auto& key = selection_.selectedKey();
    if (!key || !list_) return false;
    for (std::size_t i = 0; i < list_->rowCount(); ++i)
        if (const ChatMessagePtr m = list_->messageAt(int(i)); m && m->id == *key) return m->isMine;
    return false;
}

void HistorySelectionArea::selectionChanged() {
    const bool shown = selection_.hasText();
    if (!layer_) return;
    if (list_) layer_->setGeometry(list_->viewport()->geometry());
    layer_->setVisible(shown);
    if (shown) {
        layer_->raise();
        layer_->update();
        // The keys of the selection reach the area through the list.
        if (list_ && !list_->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
    }
}

// ---- geometry

QRectF HistorySelectionArea::edges() const {
    return list_ ? QRectF(list_->viewport()->rect()) : QRectF();
}

// Keeps a point inside the viewport, so a drag past the edge still finds the row at that edge. In
// a 400 by 600 viewport (450, -30) becomes (399, 0). An empty viewport returns the point as it is,
// since std::clamp needs a lower bound not above the upper.
QPointF HistorySelectionArea::clamped(QPointF at) const {
    const QRectF e = edges();
    if (e.isEmpty()) return at;
    return {std::clamp(at.x(), e.left(), e.right() - 1), std::clamp(at.y(), e.top(), e.bottom() - 1)};
}

namespace {
double pixelRatioOf(const QWidget* w) { return w ? std::max(0.5, w->devicePixelRatioF()) : 1.0; }
} // namespace

// Adds both axes and compares with 10 device pixels: at ratio 2 that is 5, so an offset of (3, 1)
// is near and (3, 2) is not.
bool HistorySelectionArea::near(QPointF a, QPointF b) const {
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) < 10 / pixelRatioOf(list_);
}

double HistorySelectionArea::dragDistance() const { return 10 / pixelRatioOf(list_); }

// Tells what lies at a viewport point. hit.row is set only together with hit.message, which
// update() and selectItems() rely on; a point above the rows, below them or in a gap gives an
// empty hit.
HistorySelectionArea::Hit HistorySelectionArea::hitAt(QPointF at) {
    Hit hit;
    if (!list_ || list_->rowCount() == 0) return hit;
    list_->contentHeight();  // measured before reading the tops
    const double value = list_->verticalScrollBar()->value();
    const double y = at.y() + value;
    const std::size_t n = list_->rowCount();
    // The tops grow with the index: the last row whose top is at or above y.
    std::size_t lo = 0, hi = n;
    // With tops 0, 50 and 120 and y at 60 the search ends with lo at 2, so row 1 is the candidate;
    // lo at 0 means y lies above the first row.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (list_->rowTop(mid) <= y) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return hit;
    const std::size_t i = lo - 1;
    const bubble::MessageRow* row = list_->messageRowAt(i);
    if (!row) return hit;
    const double top = list_->rowTop(i) - value;
    if (y >= list_->rowTop(i) + row->layout().height) return hit;
    hit.row = i;
    hit.message = list_->messageAt(int(i));
    if (!hit.message) {
        hit.row.reset();
        return hit;
    }
    hit.rowRect = QRectF(0, top, list_->viewport()->width(), row->layout().height);
    const bubble::RowLayout& layout = row->layout();
    if (layout.has(QStringLiteral("bubble"))) hit.bubble = layout.rect(QStringLiteral("bubble")).translated(0, top);
    else if (layout.has(QStringLiteral("service-pill")))
        hit.bubble = layout.rect(QStringLiteral("service-pill")).translated(0, top);
    const QPointF local(at.x(), at.y() - top);
    if (layout.has(QStringLiteral("meta")) && layout.rect(QStringLiteral("meta")).contains(local)) hit.date = true;
    // A clickable part of the bubble (a link, a picture, a file, a reaction...).
    const bubble::RowTarget target = row->targetAt(local);
    using bubble::RowScope;
    if (target.scope != RowScope::none && target.scope != RowScope::bubble) hit.handler = true;
    if (row->text() && layout.has(QStringLiteral("text"))) {
        hit.text = textFor(hit.message->id);
        hit.overText = hit.text->overText(at);
        // Over the text itself its own answer replaces the row's, so plain words or a code span
        // clear the flag.
        if (hit.overText) hit.handler = hit.text->handlerAt(at);
    }
    if (hit.handler && hit.date) hit.date = false;
    return hit;
}

std::optional<std::size_t> HistorySelectionArea::rowOfMessage(const QString& eventId) const {
    if (!list_) return std::nullopt;
    for (std::size_t i = 0; i < list_->rowCount(); ++i)
        if (const ChatMessagePtr m = list_->messageAt(int(i)); m && m->id == eventId) return i;
    return std::nullopt;
}

// Gives the next row that holds a message, skipping rows without one but not service lines;
// selectItems() steps over those itself. Null at either end of the list.
ChatMessagePtr HistorySelectionArea::neighbour(const ChatMessagePtr& message, bool below) const {
    if (!message || !list_) return nullptr;
    const auto row = rowOfMessage(message->id);
    if (!row) return nullptr;
    // Rows run oldest first: below is a larger index.
    for (std::size_t i = *row;;) {
        if (below) {
            if (++i >= list_->rowCount()) return nullptr;
        } else {
            if (i == 0) return nullptr;
            --i;
        }
        if (ChatMessagePtr m = list_->messageAt(int(i))) return m;
    }
}

// The ends may come in either order: rows 7 and 4 give rows 4 to 7, oldest first, without service
// lines. If either end has left the list the range is empty.
std::vector<ChatMessagePtr> HistorySelectionArea::rangeBetween(const ChatMessagePtr& from,
                                                               const ChatMessagePtr& to) const {
    std::vector<ChatMessagePtr> out;
    if (!from || !to) return out;
    const auto a = rowOfMessage(from->id);
    const auto b = rowOfMessage(to->id);
    if (!a || !b) return out;
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i)
        if (ChatMessagePtr m = list_->messageAt(int(i)); m && !m->asLine) out.push_back(std::move(m));
    return out;
}

// ---- the gesture

bool HistorySelectionArea::press(QPointF at) {
    selection_.setClick(false);
    const QDateTime now = clock_->now();
    const double pixels = 2 / pixelRatioOf(list_);
    // A second press counts as a double one within the click window and at most 2 device pixels
    // away on each axis, which at ratio 2 is 1 in viewport coordinates.
    const bool isDouble = clickUntil_ && now < *clickUntil_ && lastPress_ &&
                          std::abs(lastPress_->x() - at.x()) <= pixels && std::abs(lastPress_->y() - at.y()) <= pixels;
    // Cleared in any case, so a third press is not paired with the second: it goes to start(),
    // where tripleUntil_ can turn it into a paragraph selection.
    clickUntil_.reset();
    if (isDouble) {
        lastPress_.reset();
        doubleClick(at);
    } else {
        lastPress_ = at;
        clickUntil_ = now.addMSecs(kClickWindow.count());
        start(at, true);
    }
    // A press in text without an active span is the area's: the list sees
    // neither it nor its drag, so a double click there is no double-click action.
    // While messages are chosen a click on a row is the list's (it toggles the row).
    owned_ = action_ != Action::none && pressText_ && !pressHandler_ && itemsAtPress_.empty();
    return owned_;
}

// Records what the press hit and picks the action: an active part comes first, then chosen
// messages, then text or rows. The prepare states wait for the pointer to move, which lets
// finish() treat a press without movement as a click.
void HistorySelectionArea::start(QPointF at, bool triple) {
    // Kept unclamped, because autoScroll() needs to know how far the pointer is past the edge.
    pointer_ = at;
    const Hit hit = hitAt(clamped(at));
    pressHandler_ = hit.handler;
    pressDate_ = hit.date;
    pressText_ = hit.overText;
    // A copy from before the gesture: the drag changes the chosen set, and later decisions need to
    // tell its own work from what was there.
    itemsAtPress_ = hooks_.selectedIds ? hooks_.selectedIds() : std::set<QString>{};
    action_ = Action::none;
    startMessage_ = hit.message;
    // Measured from the row's top, so it stays on the same spot of the row when the list scrolls:
    // a press at y 340 in a row starting at 300 is kept as 40.
    pressPoint_ = hit.row ? QPointF(at.x(), at.y() - hit.rowRect.top()) : QPointF();
    pressInBubble_ = hit.row && hit.inside(at);
    rowHeight_ = hit.rowRect.height();
    marginTop_ = hit.marginTop();
    marginBottom_ = hit.marginBottom();
    const bool items = !itemsAtPress_.empty();
    if (pressHandler_) {
        action_ = Action::prepareDrag;
    } else if (items) {
        if (startMessage_ && itemsAtPress_.count(startMessage_->id) && pressInBubble_) action_ = Action::prepareDrag;
        else if (hooks_.onDragSelect) action_ = Action::prepareSelect;
    }
    if (action_ == Action::none && hit.row) {
        const std::optional<int> offset = hit.text ? hit.text->offsetAt(at) : std::nullopt;
        const int pressed = offset.value_or(0);
        const bool tripled = triple && tripleUntil_ && clock_->now() < *tripleUntil_ && near(at, doublePoint_) &&
                             pressText_ && offset;
        if (tripled) {
            unit_ = Unit::paragraphs;
            anchor_ = hit.text->paragraphAt(pressed);
            selection_.select(startMessage_->id, anchor_);
            action_ = Action::selecting;
            update();
            tripleUntil_ = clock_->now().addMSecs(kClickWindow.count());
        } else if (pressInBubble_) {
            // Selected text is kept on this press, so that it can be dragged; a click without
            // movement clears it in finish().
            const bool onSelection = selection_.selectedKey() == startMessage_->id && selection_.hasText() &&
                                     selection_.isOverSelection(at);
            if (onSelection || pressDate_) {
                action_ = Action::prepareDrag;
            } else {
                // An empty range at the pressed letter replaces the old selection; moving extends
                // it, and a plain click leaves it empty for finish() to clear.
                anchor_ = TextRange{pressed, pressed};
                selection_.select(startMessage_->id, anchor_);
                action_ = Action::selecting;
            }
        } else if (hooks_.onDragSelect) {
            action_ = Action::prepareSelect;
        }
    }
    // Keeps startMessage_ and action_ in step: after this both are set or neither is, so later
    // code may use startMessage_ while an action runs.
    if (!startMessage_) action_ = Action::none;
    else if (action_ == Action::none) startMessage_.reset();
}

void HistorySelectionArea::doubleClick(QPointF at) {
    start(at, false);
    const Hit hit = hitAt(clamped(at));
    const bool textSelected = selection_.selectedKey().has_value() && itemsAtPress_.empty();
    if (unit_ == Unit::letters && startMessage_ && action_ == Action::selecting && textSelected && pressText_) {
        const auto text = textFor(startMessage_->id);
        if (const auto offset = text->offsetAt(at)) {
            unit_ = Unit::words;
            anchor_ = text->wordAt(*offset);
            selection_.select(startMessage_->id, anchor_);
            update();
            doublePoint_ = at;
            tripleUntil_ = clock_->now().addMSecs(kClickWindow.count());
        }
    }
    // Off the words and off active parts, outside selection mode, a double
    // click is the chat's (a reply or the quick reaction); on words it
    // selects one. The list never sees it: it ignores double clicks.
    if (!hit.handler && (hit.date || !hit.overText) && itemsAtPress_.empty() && hit.row && hit.message) {
        cancel();
        if (hooks_.onDoubleClick) hooks_.onDoubleClick(hit.message);
    }
}

void HistorySelectionArea::move(QPointF at, bool primaryHeld) {
    pointer_ = at;
    // A move with the button up means the release never came here, so the gesture ends now.
    if (primaryHeld) update();
    else if (action_ != Action::none) finish();
}

// Carries the gesture on from pointer_. Scroll ticks and finish() call it as well as moves, so it
// must give the right result with the pointer standing still.
void HistorySelectionArea::update() {
    if (action_ == Action::none || !startMessage_) return;
    if (!rowOfMessage(startMessage_->id)) {
        cancel();
        return;
    }
    const QPointF c = clamped(pointer_);
    const Hit hit = hitAt(c);
    if (hit.row) {
        const QPointF local(c.x(), c.y() - hit.rowRect.top());
        const bool sameRow = hit.message->id == startMessage_->id;
        // Items chosen by this very drag do not count: coming back into the
        // bubble returns to its text.
        const bool textMode =
            sameRow && hit.inside(c) && selection_.selectedKey() == startMessage_->id && itemsAtPress_.empty();
        // A prepared action becomes real once the pointer leaves the row or moves 10 device pixels
        // within it.
        if (!sameRow || !near(local, pressPoint_)) {
            if (action_ == Action::prepareDrag) action_ = Action::dragging;
            else if (action_ == Action::prepareSelect) action_ = Action::selecting;
        }
        if (action_ == Action::selecting) {
            const auto text = textMode ? textFor(startMessage_->id) : nullptr;
            const auto offset = text ? text->offsetAt(c) : std::nullopt;
            if (textMode && offset) {
                selection_.select(startMessage_->id, extend(*text, *offset));
                updateDragSelection(nullptr, nullptr, false);
            } else if (!textMode) {
                selectItems(hit, local);
            }
        }
    }
    if (action_ == Action::selecting) {
        autoScroll();
    } else {
        updateDragSelection(nullptr, nullptr, false);
        scrollTimer_.reset();
    }
}

// The unit under the pointer joins the anchor whole, and the anchor never shrinks. In "Hello world
// again" with the word 6..11 as anchor, the pointer at 2 gives 0..11 and at 14 gives 6..17.
TextRange HistorySelectionArea::extend(const SelectableMessageText& text, int offset) const {
    TextRange unit{offset, offset};
    if (unit_ == Unit::words) unit = text.wordAt(offset);
    else if (unit_ == Unit::paragraphs) unit = text.paragraphAt(offset);
    if (unit.start < anchor_.start) return {unit.start, anchor_.end};
    return {anchor_.start, std::max(anchor_.end, unit.end)};
}

// Finds the two ends of a message range from the start row and the row under the pointer. The
// margins above and below the bubbles matter here: an end that only touches a margin can move to
// the neighbouring message.
void HistorySelectionArea::selectItems(const Hit& hit, QPointF local) {
    const ChatMessagePtr start = startMessage_;
    const ChatMessagePtr current = hit.message;
    const auto startRow = rowOfMessage(start->id);
    const auto currentRow = hit.row;
    if (!startRow || !currentRow) return;
    const bool sameRow = *currentRow == *startRow;
    // Rows run oldest first: moving down is towards larger indexes.
    const bool down = *currentRow > *startRow || (sameRow && pressPoint_.y() < local.y());
    ChatMessagePtr first = start;
    // A press beside the bubble may leave the start message out. In a row 60 high with a bottom
    // margin of 4, a press at 57 going down begins with the message below; within the same row a
    // move shorter than the drag distance chooses nothing.
    if (!pressInBubble_) {
        if (down) {
            if (pressPoint_.y() >= rowHeight_ - marginBottom_ ||
                (sameRow && (local.y() - pressPoint_.y() < dragDistance() || local.y() < marginTop_)))
                first = sameRow ? nullptr : neighbour(start, true);
        } else {
            if (pressPoint_.y() < marginTop_ ||
                (sameRow && (pressPoint_.y() - local.y() <= dragDistance() || local.y() >= rowHeight_ - marginBottom_)))
                first = sameRow ? nullptr : neighbour(start, false);
        }
    }
    ChatMessagePtr second = current;
    if (!sameRow) {
        // Coming down into the top margin, the pointer has not reached this bubble, so the range
        // ends one row earlier; going up, the bottom margin works the same way.
        if (down && local.y() < hit.marginTop()) second = neighbour(current, false);
        else if (!down && local.y() >= hit.rowRect.height() - hit.marginBottom()) second = neighbour(current, true);
    }
    if (first && second && first->id == second->id && !sameRow && second != current) second = nullptr;
    // The first selectable message from the first end decides whether the drag selects.
    bool selects = false;
    if (first) {
        ChatMessagePtr walk = first;
        // Service lines cannot be chosen, so the walk looks past them; meeting the far end on the
        // way means there is nothing to choose.
        while (walk && isServiceLine(walk)) {
            if (second && walk->id == second->id) {
                walk = nullptr;
                break;
            }
            walk = neighbour(walk, down);
        }
        // A drag that begins on a message chosen before the press removes its range from the
        // choice; otherwise the range is added.
        selects = walk && !itemsAtPress_.count(walk->id);
    }
    updateDragSelection(first, second, selects);
}

// Reports the whole range when it changes, not the difference. An empty list withdraws what this
// drag reported before, and std::nullopt, sent by finish() and undoUnkept(), closes the report.
void HistorySelectionArea::updateDragSelection(const ChatMessagePtr& from, const ChatMessagePtr& to, bool selects) {
    auto same = [](const ChatMessagePtr& a, const ChatMessagePtr& b) {
        return (!a && !b) || (a && b && a->id == b->id);
    };
    ChatMessagePtr f = from, t = to;
    if (f && !hooks_.onDragSelect) {
        f = nullptr;
        t = nullptr;
        selects = false;
    }
    if (same(f, dragFrom_) && same(t, dragTo_) && selects == dragSelects_) return;
    dragFrom_ = f;
    dragTo_ = t;
    dragSelects_ = selects;
    if (f && t) {
        dragReported_ = true;
        if (selects && list_) list_->setFocus(Qt::OtherFocusReason);
        hooks_.onDragSelect(rangeBetween(f, t), selects);
    } else if (dragReported_) {
        // dragReported_ is set only where the hook exists, so the hook can be called unchecked
        // here.
        dragReported_ = false;
        hooks_.onDragSelect(std::vector<ChatMessagePtr>{}, selects);
    }
}

void HistorySelectionArea::release(QPointF at) {
    pointer_ = at;
    finish();
}

void HistorySelectionArea::finish() {
    if (action_ == Action::none) {
        reset();
        return;
    }
    // Brings the action up to the release point first; it may also cancel the gesture, hence the
    // check of startMessage_ after it.
    update();
    if (startMessage_) {
        const Hit now = hitAt(clamped(pointer_));
        const bool handlerCounts = pressHandler_ && now.handler;
        const bool prepared = action_ == Action::prepareSelect || action_ == Action::prepareDrag;
        const bool toggle = prepared && !handlerCounts && !itemsAtPress_.empty();
        const bool text = prepared && selection_.hasText();
        if (action_ != Action::dragging && !toggle && handlerCounts) {
            // The list's own tap acts on the span.
            selection_.setClick(true);
        } else if (toggle) {
            // The list toggles a clicked row itself while messages are chosen.
            selection_.clear();
        } else if (text) {
            selection_.clear();
        } else if (prepared && pressDate_ && hooks_.onDragSelect && !isServiceLine(startMessage_)) {
            // A click on a message's time chooses it.
            selection_.clear();
            // The first call offers the message, the second with std::nullopt keeps it.
            hooks_.onDragSelect(std::vector<ChatMessagePtr>{startMessage_}, true);
            hooks_.onDragSelect(std::nullopt, true);
        } else if (action_ == Action::selecting && !(dragFrom_ && dragTo_)) {
            const auto& range = selection_.selectedRange();
            // An empty range means a click and no drag: nothing is selected, so the focus goes
            // back to the composer.
            if (selection_.selectedKey() && (!range || range->empty())) {
                selection_.clear();
                if (hooks_.focusComposer) hooks_.focusComposer();
            }
        } else if (action_ == Action::selecting) {
            hooks_.onDragSelect(std::nullopt, dragSelects_);
            // Cleared before reset(), whose undoUnkept() would otherwise withdraw the messages
            // just kept.
            dragReported_ = false;
            const bool selected = dragSelects_;
            dragFrom_ = nullptr;
            dragTo_ = nullptr;
            if (selected) selection_.clear();
        }
    }
    reset();
}

// Ends a drag whose range was reported but never kept: the empty list withdraws it and
// std::nullopt closes it. After finish() has kept a range this reports nothing.
void HistorySelectionArea::undoUnkept() {
    if (dragReported_ && hooks_.onDragSelect) {
        hooks_.onDragSelect(std::vector<ChatMessagePtr>{}, dragSelects_);
        hooks_.onDragSelect(std::nullopt, dragSelects_);
    }
    dragReported_ = false;
    dragFrom_ = nullptr;
    dragTo_ = nullptr;
    action_ = Action::none;
    startMessage_.reset();
    scrollTimer_.reset();
}

void HistorySelectionArea::reset() {
    undoUnkept();
    pressHandler_ = false;
    unit_ = Unit::letters;
    anchor_ = {};
    owned_ = false;
}

// Stops the gesture while the button may still be down. unit_ and anchor_ stay as they are; the
// release that follows finds no action, and finish() then resets them.
void HistorySelectionArea::cancel() {
    undoUnkept();
    pressPoint_ = {};
    owned_ = false;
}

void HistorySelectionArea::autoScroll() {
    const QRectF e = edges();
    past_ = 0;
    if (pointer_.y() < e.top()) past_ = pointer_.y() - e.top();
    else if (pointer_.y() > e.bottom()) past_ = pointer_.y() - e.bottom();
    if (past_ == 0) {
        scrollTimer_.reset();
        return;
    }
    // A running timer reads past_ anew on each tick, so it needs no restart when the pointer
    // moves.
    if (scrollTimer_) return;
    scrollTimer_ = clock_->startTimer(kScrollTick, [this] {
        if (!list_ || action_ != Action::selecting || past_ == 0) {
            // Stopped, not dropped: this runs inside the timer's own call.
            if (scrollTimer_) scrollTimer_->cancel();
            return;
        }
        // A pointer 32 above the edge gives half speed, a step of -12; from 64 on it is the full
        // 24, and close to the edge at least 2.4.
        const double step = std::clamp(std::abs(past_) / 64, 0.1, 1.0) * 24 * (past_ < 0 ? -1 : 1);
        // Above the list goes towards older messages, which a negative delta does.
        list_->scrollBy(step);
        // The rows moved under a resting pointer, so the selection has to catch up with what lies
        // there now.
        update();
    }, true);
}

// ---- keys

bool HistorySelectionArea::key(QKeyEvent* event) {
    if (!selection_.hasText()) return false;
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (command && !shift && event->key() == Qt::Key_C) {
        QApplication::clipboard()->setText(selection_.selectedText());
        return true;
    }
    if (command && event->key() == Qt::Key_A) {
        selection_.selectAll();
        return true;
    }
    if (shift && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home ||
                  event->key() == Qt::Key_End)) {
        extendByKey(event->key(), command);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        selection_.clear();
        if (hooks_.focusComposer) hooks_.focusComposer();
        return true;
    }
    return false;
}

// The range's start is the anchor and its end moves. The two are put in order again at the end, so
// Home on 5..8 gives 0..5.
bool HistorySelectionArea::extendByKey(int key, bool command) {
    const auto& selected = selection_.selectedKey();
    const auto& range = selection_.selectedRange();
    if (!selected || !range) return false;
    const auto text = selection_.textOf(*selected);
    if (!text) return false;
    const int length = int(text->text().size());
    const int anchor = range->start;
    int end = range->end;
    switch (key) {
    case Qt::Key_Right:
        if (command && end < length) {
            // At a word's end wordAt() may give back the same end; one step further keeps the key
            // from sticking there.
            const int wordEnd = text->wordAt(end).end;
            end = wordEnd == end ? end + 1 : wordEnd;
        } else {
            end += 1;
        }
        break;
    case Qt::Key_Left:
        // Looks at the letter before the end, so from 11 in "Hello world" the end goes back to 6.
        end = command && end > 0 ? text->wordAt(end - 1).start : end - 1;
        break;
    case Qt::Key_Home: end = 0; break;
    case Qt::Key_End: end = length; break;
    default: return false;
    }
    end = std::clamp(end, 0, length);
    selection_.select(*selected, {std::min(end, anchor), std::max(end, anchor)});
    return true;
}

// ---- events

bool HistorySelectionArea::eventFilter(QObject* watched, QEvent* event) {
    if (!listWidget_ || !viewport_) return false;
    if (watched == listWidget_.data()) {
        if (event->type() == QEvent::KeyPress) return key(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::Resize && layer_) layer_->setGeometry(list_->viewport()->geometry());
        return false;
    }
    if (watched != viewport_.data()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton) return false;
        // Qt's own double-click event stands for a second press.
        return press(mouse->position());
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (action_ == Action::none) return false;
        move(mouse->position(), mouse->buttons() & Qt::LeftButton);
        return owned_;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Read first, because release() ends in reset(), which clears owned_.
        const bool owned = owned_;
        release(mouse->position());
        return owned;
    }
    case QEvent::Resize:
    case QEvent::Move:
        // The layer covers the viewport wherever the list lays it.
        if (layer_) layer_->setGeometry(list_->viewport()->geometry());
        return false;
    case QEvent::Paint:
        // Rows that moved under a highlight are drawn again with it.
        if (layer_ && layer_->isVisible()) layer_->update();
        return false;
    default: return false;
    }
}

} // namespace tolm
