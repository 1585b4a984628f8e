/*
 * Gathers what a pressed message allows, has the user asked for one choice and carries that choice
 * out. open() fills the members describing the press (message, outline, pointer, selection, link,
 * reactions) and starts askAndAct(), which waits on uses_.question and passes the answer to act().
 * ask() builds the menu's setup from those same members, so it relies on open() having run first.
 * learnReaders() runs beside this and can finish before or after the menu appears. The screen's
 * abilities come in as callbacks that may be empty, and an empty one generally means the feature
 * is not offered or the entry does nothing.
 */
#include "features/conversation/message_menu_flow.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <algorithm>

namespace tolm {

MessageMenuFlow::MessageMenuFlow(Uses uses) : uses_(std::move(uses)) {}

// tasks_ is the last member declared, so it is destroyed first, while the members its coroutines
// use still exist. Keep it last when adding fields.
MessageMenuFlow::~MessageMenuFlow() = default;

// Deletes the menu widget at once, without a closing motion. opened_ is a QPointer, so it turns
// null by itself and a second call does nothing.
void MessageMenuFlow::close() {
    if (opened_) delete opened_.data();
}

// Resets what the previous press left, then takes one of two routes: the entries for the chosen
// messages, or those for this single message. It returns without waiting for the answer; both the
// readers' query and the question run as tasks in tasks_.
void MessageMenuFlow::open(const ChatMessagePtr& message, QPoint at, std::optional<QPointF> pointer,
                           QPainterPath outline) {
    // One menu at a time; one that is fading out no longer counts.
    if (!message || (opened_ && !opened_->done())) return;
    std::vector<MessageAction> actions;
    reactions_.clear();
    readers_.clear();
    isGroup_ = false;
    message_ = message;
    outline_ = std::move(outline);
    pointer_ = pointer;
    overSelection_ = false;
    selected_ = {};
    // Each opening gets its own number. If a query started under 1 answers after a second opening
    // has made it 2, learnReaders() sees the mismatch and drops the answer.
    const int generation = ++generation_;
    const bool desktop = uses_.desktop;
    const ChatSummaryPtr summary = uses_.summary ? uses_.summary() : nullptr;
    if (desktop && uses_.isChosen && uses_.isChosen(message->id)) {
        // The chosen form: no reactions, the actions on every chosen message.
        const auto chosen = uses_.chosen ? uses_.chosen() : std::vector<ChatMessagePtr>{};
        ChosenMenuInputs in;
        in.anyText = std::any_of(chosen.begin(), chosen.end(), [](const auto& m) { return hasCopyableText(*m); });
        // all_of is true for an empty list, so the emptiness test keeps "all delivered" from
        // holding when nothing is chosen.
        in.allDelivered = !chosen.empty() &&
                          std::all_of(chosen.begin(), chosen.end(), [](const auto& m) { return isDelivered(*m); });
        actions = offeredChosenActions(in);
    } else {
        // The desktop text selection under the pointer, inside this message.
        if (pointer && desktop && uses_.selectionUnder)
            if (auto under = uses_.selectionUnder(message->id, *pointer)) {
                // Set before the inputs are filled below, since copySelected is taken from it.
                overSelection_ = true;
                selected_ = std::move(*under);
            }
        // The link under the pointer, when it is one to copy.
        link_.reset();
        // The hit must belong to the pressed message, otherwise a neighbouring row's link could be
        // offered for copying.
        if (pointer && desktop && uses_.targetAt)
            if (const auto hit = uses_.targetAt(*pointer); hit && hit->eventId == message->id) {
                const bubble::RowTarget& t = *hit;
                if (t.scope == bubble::RowScope::link) link_ = linkUnderOf(t.link);
                else if (t.scope == bubble::RowScope::hashtag && !t.value.isEmpty())
                    link_ = LinkUnder{LinkCopy::hashtag, t.value};
                else if (t.scope == bubble::RowScope::mention && !t.value.isEmpty() && !t.value.contains(u':'))
                    link_ = LinkUnder{LinkCopy::mention, t.value.startsWith(u'@') ? t.value : QLatin1Char('@') + t.value};
            }
        MessageMenuInputs in;
        in.desktop = desktop;
        in.linkUnderPointer = link_.has_value();
        in.downloading = uses_.downloading && uses_.downloading(message->id);
        // An unknown summary counts as permission to post, while quoting below needs a summary
        // that names the network.
        in.canPost = !summary || summary->canSend;
        in.canPin = uses_.canPin && uses_.canPin();
        in.pinned = uses_.pinned && uses_.pinned(message->id);
        // Replies quote parts of messages in Telegram chats.
        in.canQuote = summary && summary->network == ChatNetwork::telegram;
        in.copySelected = overSelection_;
        in.canTranslate = uses_.canTranslate && uses_.canTranslate();
        in.canRetractVote = uses_.canRetractVote && uses_.canRetractVote(*message);
        in.stickerFavorite = uses_.stickerFavorite ? uses_.stickerFavorite(message) : std::nullopt;
        actions = offeredActions(*message, in);
        // Reactions go to messages on the server only.
        if (isDelivered(*message) && uses_.reactions) reactions_ = uses_.reactions();
        const bool saved = summary && (summary->isSaved || summary->isTelegramSaved);
        // Without a summary the chat is not treated as a group, so neither the reacted row nor the
        // readers' query applies.
        isGroup_ = summary && !summary->isDirect && !saved;
        // Who has seen one's own message in a group, told to the menu when known.
        if (isGroup_ && message->isMine && isDelivered(*message) && uses_.readers)
            tasks_.spawn(learnReaders(generation, message->id));
    }
    tasks_.spawn(askAndAct(message, std::move(actions), at));
}

// Both arguments are taken by value because the coroutine outlives the call that spawned it. The
// caller has already checked that uses_.readers is set.
QCoro::Task<void> MessageMenuFlow::learnReaders(int asked, QString eventId) {
    std::vector<Person> people;
    try {
        auto asking = tasks_.run(uses_.readers(eventId));
        people = co_await std::move(asking);
    } catch (const TaskCancelled&) {
        // Cancellation has to travel on to the task scope; the catch-all below would otherwise
        // treat it as an ordinary failed query.
        throw;
    } catch (...) {
        // The menu works without the seen row.
        co_return;
    }
    if (asked != generation_ || people.empty()) co_return;
    // The list is kept as well as handed over: if the answer comes before the menu exists, opened_
    // is null and ask() passes on readers_ later.
    readers_ = people;
    if (opened_) opened_->setReaders(std::move(people));
}

// Holds the message and the offered actions in its own frame, so the reference given to
// uses_.question stays valid during the wait. No choice means the menu was dismissed and nothing
// is done.
QCoro::Task<void> MessageMenuFlow::askAndAct(ChatMessagePtr message, std::vector<MessageAction> offered, QPoint at) {
    if (!uses_.question) co_return;
    auto asked = tasks_.run(uses_.question(offered, at));
    const std::optional<MenuChoice> choice = co_await std::move(asked);
    // The strip's list served this one menu; ask() has its own copy in the setup.
    reactions_.clear();
    if (choice) act(message, *choice);
}

QCoro::Task<std::optional<MenuChoice>> MessageMenuFlow::ask(std::vector<MessageAction> actions) {
    MessageMenuSetup setup;
    setup.message = message_;
    setup.actions = std::move(actions);
    setup.reactions = reactions_;
    setup.desktop = uses_.desktop;
    // The menu needs only the kind, for its label. The text to copy stays in link_ until act()
    // puts it on the clipboard.
    if (link_) setup.link = link_->kind;
    setup.overSelection = overSelection_;
    setup.isGroup = isGroup_;
    // The list's viewport coordinates, moved into the window the menu covers.
    const QPointF offset = uses_.listOffset ? uses_.listOffset() : QPointF();
    setup.bubble = outline_.translated(offset);
    // With the list's viewport at (300, 60) in the window, a pointer at (40, 200) becomes (340,
    // 260). Outline and pointer must move by the same offset to stay aligned.
    if (pointer_) setup.pointer = *pointer_ + offset;
    setup.bottomInset = uses_.bottomInset ? uses_.bottomInset() : 0.0;
    setup.avatars = uses_.avatars;
    setup.media = uses_.media;
    // A QCoro task starts running when it is called, not when it is awaited, so opened_ can
    // already be set on the next line. That gap is used to hand over readers who were known early;
    // awaiting here directly would delay them until the menu had closed.
    auto shown = showMessageMenu(uses_.host, std::move(setup), &opened_);
    if (opened_ && !readers_.empty()) opened_->setReaders(readers_);
    std::optional<MenuChoice> choice = co_await std::move(shown);
    co_return choice;
}

// A reaction is looked at first and ends the call, so an action set beside it is ignored. Calling
// an empty std::function throws, hence the test before each callback.
void MessageMenuFlow::act(const ChatMessagePtr& message, MenuChoice choice) {
    const Acts& a = uses_.acts;
    const auto albumOf = [this](const ChatMessagePtr& m) {
        return uses_.album ? uses_.album(m) : std::vector<ChatMessagePtr>{};
    };
    const auto chosen = [this] { return uses_.chosen ? uses_.chosen() : std::vector<ChatMessagePtr>{}; };
    const auto clearChosen = [&a] {
        if (a.clearChosen) a.clearChosen();
    };
    if (choice.reaction) {
        if (a.react) a.react(message, *choice.reaction);
        return;
    }
    if (!choice.action) return;
    switch (*choice.action) {
    case MessageAction::reply:
        if (a.reply) a.reply(message);
        break;
    case MessageAction::quote:
        // A quote takes the selection's words, while copySelected uses its separate copy text; the
        // two may differ.
        if (message && a.quote) a.quote(message, selected_.words);
        break;
    case MessageAction::copySelected:
        if (!selected_.copy.isEmpty()) QApplication::clipboard()->setText(selected_.copy);
        break;
    case MessageAction::copy:
        if (a.copy) a.copy(message);
        break;
    case MessageAction::forward:
        // Forwarding and deleting work on the whole album the message belongs to, not just the
        // pressed part.
        if (a.forward) a.forward(albumOf(message));
        break;
    case MessageAction::pin:
    case MessageAction::unpin:
        // Both entries share one callback; the flag is true for pin and false for unpin.
        if (message && a.pin) a.pin(message, *choice.action == MessageAction::pin);
        break;
    case MessageAction::edit:
        if (a.edit) a.edit(message);
        break;
    case MessageAction::delete_:
        if (a.remove) a.remove(albumOf(message));
        break;
    case MessageAction::select:
        if (message && a.select) a.select(message->id);
        break;
    case MessageAction::translate:
        if (message && a.translate) a.translate(message);
        break;
    case MessageAction::copyLink:
        if (link_) QApplication::clipboard()->setText(link_->copied);
        break;
    case MessageAction::copyFilename:
        if (message) QApplication::clipboard()->setText(message->attachment ? message->attachment->name : QString());
        break;
    case MessageAction::copyPhone:
        if (message) QApplication::clipboard()->setText(message->contact ? message->contact->phone : QString());
        break;
    case MessageAction::cancelDownload:
        if (message && a.cancelDownload) a.cancelDownload(message->id);
        break;
    case MessageAction::saveAs:
        if (message && a.saveAs) a.saveAs(message);
        break;
    case MessageAction::copyImage:
        if (message && a.copyImage) a.copyImage(message);
        break;
    case MessageAction::showInFolder:
        if (message && a.showInFolder) a.showInFolder(message);
        break;
    case MessageAction::save:
        if (message && a.save) a.save(message);
        break;
    case MessageAction::copyChosen: {
        const QString text = a.chosenCopy ? a.chosenCopy() : QString();
        // Nothing to copy keeps the selection.
        if (text.isEmpty()) break;
        QApplication::clipboard()->setText(text);
        clearChosen();
        break;
    }
    case MessageAction::forwardChosen: {
        // The messages are fetched before the selection is cleared, because chosen() asks the
        // screen for the current selection and would find it emptied afterwards.
        auto messages = chosen();
        clearChosen();
        if (a.forward) a.forward(std::move(messages));
        break;
    }
    case MessageAction::deleteChosen:
        // The selection is not cleared here, unlike after copying or forwarding.
        if (a.remove) a.remove(chosen());
        break;
    case MessageAction::clearChosen: clearChosen(); break;
    case MessageAction::faveSticker:
    case MessageAction::unfaveSticker:
        if (message && message->sticker && a.faveSticker)
            a.faveSticker(*message->sticker, *choice.action == MessageAction::faveSticker);
        break;
    case MessageAction::retractVote:
        if (message && a.retractVote) a.retractVote(message);
        break;
    }
}

} // namespace tolm
