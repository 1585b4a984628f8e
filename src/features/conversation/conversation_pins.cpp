/*
 * Keeps the pinned bar in step with the chat's pinned list and carries out the user's pin changes.
 * The list from setPinned is overlaid with local state: single pins taken off, all pins dropped, a
 * pin picked by tapping. Each change to that state ends in refresh, which rebuilds the bar's whole
 * view. Unpinning shows at once but is requested only when the undo snack closes without undo, and
 * a ChatException brings the pins back. Pinning asks first and waits for the request.
 */
#include "features/conversation/conversation_pins.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/hidden_pins.h"
#include "data/ops/pinned_message_ops.h"
#include "features/conversation/pin_watch.h"
#include "features/conversation/pinned_bar.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/undo_snack.h"

#include <algorithm>

namespace tolm {
namespace {

// A notice that replaces the one showing.
void replacePinSnack(QWidget* widget, const QString& text) {
    SnackHost* host = SnackHost::of(widget);
    if (host->current()) host->next();
    host->show(text);
}

// A chat whose summary is not known counts as one-to-one.
bool pinsOneToOne(const ChatSummaryPtr& summary) {
    return !summary || summary->isDirect || summary->isSaved || summary->isTelegramSaved;
}

} // namespace

ConversationPins::ConversationPins(Links links, PinnedBar* bar, QWidget* screen)
    : QObject(screen), links_(std::move(links)), bar_(bar), screen_(screen) {
    connect(bar_, &PinnedBar::tapped, this, [this] { tasks_.spawn(tap()); });
    connect(bar_, &PinnedBar::closeClicked, this, [this] { tasks_.spawn(close()); });
    connect(bar_, &PinnedBar::listClicked, this, &ConversationPins::openList);
    refresh();
}

ConversationPins::~ConversationPins() = default;

bool ConversationPins::telegram() const {
    const ChatSummaryPtr s = links_.summary ? links_.summary() : nullptr;
    return s && s->network == ChatNetwork::telegram;
}

void ConversationPins::setPinned(const PinnedMessages& pinned) {
    pinned_ = pinned;
    if (watch_) watch_->seen(pinned_);
    // Ids the list no longer holds need no hiding; an empty list ends a drop.
    for (auto it = unpinned_.begin(); it != unpinned_.end();)
        it = pinned_.isPinned(*it) ? std::next(it) : unpinned_.erase(it);
    if (pinned_.messages.empty()) dropped_ = false;
    refresh();
}

void ConversationPins::setSuppressed(bool suppressed) {
    suppressed_ = suppressed;
    refresh();
}

std::vector<ChatMessagePtr> ConversationPins::shownPins() const {
    std::vector<ChatMessagePtr> out;
    if (dropped_) return out;
    for (const ChatMessagePtr& m : pinned_.messages)
        if (m && !unpinned_.count(m->id)) out.push_back(m);
    return out;
}

int ConversationPins::pinIndex() const {
    const auto pins = shownPins();
    // A pick is an index into the shown pins and can be left over from a longer list: a pick of 3
    // with two pins left is passed over, and the scroll position decides.
    if (pick_ && *pick_ < int(pins.size())) return *pick_;
    return pinnedIndexFor(pins, newestShown_);
}

std::optional<QString> ConversationPins::shownPin() const {
    if (barHidden()) return std::nullopt;
    const auto pins = shownPins();
    if (pins.empty()) return std::nullopt;
    return pins[std::size_t(pinIndex())]->id;
}

bool ConversationPins::barHidden() const {
    const auto pins = shownPins();
    // The empty test has to come first, since front() below needs a pin.
    if (pins.empty() || suppressed_) return true;
    // Hidden while the pin that was newest when hidden still is.
    return links_.hidden && links_.hidden->hides(links_.chatId, pins.front()->id);
}

void ConversationPins::refresh() {
    PinnedBarView view;
    if (!barHidden()) {
        view.pins = shownPins();
        view.index = pinIndex();
        view.busy = loading_;
    }
    bar_->setView(std::move(view));
}

void ConversationPins::newestVisible(const std::optional<QDateTime>& time) {
    newestShown_ = time;
    // A pick ends once the newest message in view is older than the picked pin, so the bar follows
    // the scroll position again. A wrapped pick is exempt: with pins at times 30, 20 and 10,
    // tapping the last one goes to 10 and picks the pin at 30, which the view around 10 would
    // otherwise undo at once.
    const auto pins = shownPins();
    if (pick_ && !wrapped_ && *pick_ < int(pins.size()) && time && *time < pins[std::size_t(*pick_)]->time)
        pick_.reset();
    refresh();
}

void ConversationPins::userScrolled(bool towardNewer) {
    // Dragging toward older messages keeps an ordinary pick, as the user is moving on to the next
    // older pin; a wrapped pick gives way to a drag in either direction.
    if (pick_ && (towardNewer || wrapped_)) {
        pick_.reset();
        wrapped_ = false;
        refresh();
    }
}

QCoro::Task<void> ConversationPins::tap() {
    const auto pins = shownPins();
    if (pins.empty()) co_return;
    const int index = pinIndex();
    const QString target = pins[std::size_t(index)]->id;
    const bool loaded = links_.loaded && links_.loaded(target);
    // The bar moves on to the next older pin before the jump has finished. With three pins, a tap
    // on index 0 picks 1, and a tap on index 2 picks 0 and sets wrapped_. A single pin wraps on
    // each tap.
    pick_ = (index + 1) % int(pins.size());
    wrapped_ = index + 1 == int(pins.size());
    loading_ = !loaded;
    refresh();
    // Reached or not (a pin deleted meanwhile), the spinner ends.
    struct EndLoading {
        ConversationPins* self;
        ~EndLoading() {
            if (self->loading_) {
                self->loading_ = false;
                self->refresh();
            }
        }
    };
    auto show = links_.showMessage(target);
    const bool reached = co_await tasks_.run(std::move(show));
    // Made only after the wait, so a coroutine destroyed while suspended does not touch the bar
    // through it.
    EndLoading end{this};
    if (!reached && !loaded && screen_)
        replacePinSnack(screen_, AppLocalizations::of(screen_).text("pinnedMessageGone"));
}

QCoro::Task<void> ConversationPins::pin(ChatMessagePtr message) {
    if (!message || !screen_) co_return;
    const ChatSummaryPtr summary = links_.summary ? links_.summary() : nullptr;
    const auto pins = shownPins();
    const bool single = pinsOneToOne(summary);
    ChatMessagePtr reference;
    // The age of the message is compared with the shown pin in a one-to-one chat and with the
    // newest pin elsewhere. A message from 11:00 against a pin from 12:00 gets the question for
    // older messages.
    if (!pins.empty()) reference = single ? pins[std::size_t(pinIndex())] : pins.front();
    const AppLocalizations l10n = AppLocalizations::of(screen_);
    QString question;
    if (reference && message->time < reference->time) question = l10n.text("pinMessageQuestionOlder");
    else question = l10n.text(single ? "pinMessageQuestionDirect" : "pinMessageQuestionGroup");
    auto ask = links_.confirmPin(question);
    if (!co_await tasks_.run(std::move(ask))) co_return;
    auto change = links_.pins->setMessagePinned(links_.chatId, message->id, true);
    auto guarded = links_.run(std::move(change));
    // A failed request ends here, with neither watch nor notice. pinned_ is left alone even on
    // success: the bar gets the new pin when setPinned brings the list.
    if (!co_await tasks_.run(std::move(guarded))) co_return;
    watch(message->id, true);
    replacePinSnack(screen_, l10n.text("messagePinned"));
}

void ConversationPins::watch(const QString& eventId, bool wantPinned) {
    if (!telegram()) return;
    // Made at the first change in a Telegram chat and kept, so setPinned can feed it later lists.
    // The callback holds the guarded screen pointer rather than this object.
    if (!watch_) {
        watch_ = std::make_unique<PinWatch>(links_.clock, [screen = screen_] {
            if (screen) showChatError(screen, ChatError::notAllowed);
        });
    }
    watch_->asked(eventId, pinned_, wantPinned);
}

void ConversationPins::unpinWithUndo(ChatMessagePtr message) {
    if (!message || !screen_) return;
    const QString id = message->id;
    unpinned_.insert(id);
    refresh();
    const QPointer<ConversationPins> self(this);
    // The commit can run after this object is gone, so it takes its own copies and tests self
    // before the watch. The undo may use this directly, because withUndo calls it only while self
    // is alive.
    GroupRef<PinnedMessageOps> pinOps = links_.pins;
    const QString chatId = links_.chatId;
    withUndo(
        AppLocalizations::of(screen_).text("messageUnpinned"),
        [pinOps, chatId, id, self]() -> QCoro::Task<void> {
            auto change = pinOps->setMessagePinned(chatId, id, false);
            co_await std::move(change);
            if (self) self->watch(id, false);
        },
        [this, id] {
            unpinned_.erase(id);
            refresh();
        });
}

void ConversationPins::dropAll() {
    const auto pins = shownPins();
    if (pins.empty() || !screen_) return;
    const AppLocalizations l10n = AppLocalizations::of(screen_);
    // Without the right to change pins only the bar is hidden, under the newest pin's id. That is
    // done at once, so the commit has nothing to do and undo shows the bar again.
    if (!pinned_.canPin) {
        if (links_.hidden) links_.hidden->hide(links_.chatId, pins.front()->id);
        refresh();
        std::shared_ptr<HiddenPins> hidden = links_.hidden;
        const QString chatId = links_.chatId;
        withUndo(
            l10n.text("pinsHidden"), []() -> QCoro::Task<void> { co_return; },
            [this, hidden, chatId] {
                if (hidden) hidden->show(chatId);
                refresh();
            },
            l10n.text("pinsHiddenDetail"));
        return;
    }
    dropped_ = true;
    refresh();
    GroupRef<PinnedMessageOps> pinOps = links_.pins;
    const QString chatId = links_.chatId;
    withUndo(
        l10n.messagesUnpinned(std::int64_t(pins.size())),
        [pinOps, chatId]() -> QCoro::Task<void> {
            auto change = pinOps->unpinAllMessages(chatId);
            co_await std::move(change);
        },
        [this] {
            dropped_ = false;
            refresh();
        });
}

void ConversationPins::withUndo(const QString& text, std::function<QCoro::Task<void>()> commit,
                                std::function<void()> undo, std::optional<QString> detail) {
    if (!screen_) return;
    const QPointer<ConversationPins> self(this);
    // The commit outlives the screen: the snack runs it and stays until it ended.
    auto closed = [self, commit = std::move(commit), undo = std::move(undo)](bool undone) -> QCoro::Task<void> {
        if (undone) {
            if (self) undo();
            co_return;
        }
        try {
            auto step = commit();
            co_await std::move(step);
        } catch (const ChatException& e) {
            if (!self || !self->screen_) co_return;
            undo();
            showChatError(self->screen_, e);
        }
    };
    UndoSnack::show(screen_, links_.clock, text, detail, std::move(closed));
}

QCoro::Task<void> ConversationPins::close() {
    const auto pins = shownPins();
    if (pins.empty() || !screen_) co_return;
    // The pin is fixed before the question is asked, so scrolling or a new list during the dialog
    // cannot change which one is unpinned.
    const ChatMessagePtr shown = pins[std::size_t(pinIndex())];
    if (!pinned_.canPin) {
        if (links_.hidden) links_.hidden->hide(links_.chatId, pins.front()->id);
        refresh();
        co_return;
    }
    auto ask = links_.confirmUnpin();
    if (!co_await tasks_.run(std::move(ask))) co_return;
    unpinWithUndo(shown);
}

void ConversationPins::openList() {
    if (!links_.openList) return;
    const ChatSummaryPtr summary = links_.summary ? links_.summary() : nullptr;
    const QPointer<ConversationPins> self(this);
    links_.openList(pinned_, summary && !summary->isDirect, [self](std::optional<PinnedListResult> result) {
        if (!self || !result) return;
        if (result->kind == PinnedListResult::Kind::dropAll) {
            self->dropAll();
            return;
        }
        // The pick is cleared so that the bar follows the scroll position to the chosen message.
        // Unlike a tap, this jump shows no spinner and no notice when it fails.
        self->pick_.reset();
        self->refresh();
        // The pointer and the id are passed as arguments because the lambda is a temporary,
        // destroyed while the coroutine may still be waiting; arguments are copied into the
        // coroutine's frame, captures are not.
        self->tasks_.spawn([](ConversationPins* pins, QString id) -> QCoro::Task<void> {
            auto show = pins->links_.showMessage(id);
            co_await pins->tasks_.run(std::move(show));
        }(self.data(), result->eventId));
    });
}

} // namespace tolm
