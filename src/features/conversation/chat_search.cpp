/*
 * Drives the search inside one chat: a text, a sender or both are sent to the search service, and
 * the found messages are stepped through or shown as a list. Typing starts a search after a pause
 * on the desktop, while submit starts one without it. search replaces found_ and loadMore appends
 * the next page. Both compare generation_ after waiting and drop an answer that a newer search,
 * open, close or pickSender has overtaken. State is updated before changed() goes out, and a jump
 * to the current message comes after it.
 */
#include "features/conversation/chat_search.h"

#include "content/text_cut.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/search_ops.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace tolm {

// Takes the first word and cuts it with a limit of 10: "  Anna Maria " gives "Anna". A blank name
// gives an empty string.
QString SearchSender::shortName() const {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return {};
    return cutText(trimmed.split(spaces).front(), 10);
}

ChatSearchController::ChatSearchController(GroupRef<SearchOps> search, QString chatId, bool desktop,
                                           std::shared_ptr<Clock> clock)
    : search_(std::move(search)), chatId_(std::move(chatId)), desktop_(desktop), clock_(std::move(clock)) {}

ChatSearchController::~ChatSearchController() {
    // The timer goes first, since its callback captures this object and would spawn a new task.
    timer_.reset();
    tasks_.cancel();
}

ChatMessagePtr ChatSearchController::current() const {
    if (position_ >= 0 && std::size_t(position_) < found_.size()) return found_[std::size_t(position_)];
    return nullptr;
}

bool ChatSearchController::canOlder() const {
    // With 20 messages loaded and position 19, stepping on is possible only if next_ promises
    // another page. An empty result counts as being at the last message.
    const bool atLast = std::size_t(position_) + 1 >= found_.size();
    return !(atLast && !next_);
}

std::int64_t ChatSearchController::total() const {
    // The service's count may be absent or lower than what is loaded: a count of 3 with 5 messages
    // gives 5.
    return std::max<std::int64_t>(count_.value_or(0), std::int64_t(found_.size()));
}

void ChatSearchController::setFieldText(const QString& text) {
    if (text == field_) return;
    field_ = text;
    typed(text);
}

void ChatSearchController::typed(const QString& text) {
    if (text == lastText_) return;
    lastText_ = text;
    listShown_ = false;
    Q_EMIT changed();
    // On the phone a search starts only when the field is submitted.
    if (!desktop_ || picking_) return;
    // Each edit replaces the timer, so the pause runs from the latest one. The callback reads
    // field_ when it fires, not the text passed here.
    timer_ = clock_->startTimer(kTypingPause, [this] {
        timer_.reset();
        tasks_.spawn(search(field_));
    });
}

void ChatSearchController::open() {
    forget();
    active_ = true;
    Q_EMIT changed();
}

void ChatSearchController::close() {
    if (!active_) return;
    forget();
    active_ = false;
    Q_EMIT changed();
}

bool ChatSearchController::back() {
    // Going back takes one step at a time: an open list is closed first, and only the next call
    // ends the search.
    if (listShown_) {
        listShown_ = false;
        Q_EMIT changed();
        return true;
    }
    if (!active_) return false;
    close();
    return true;
}

QCoro::Task<FoundMessages> ChatSearchController::ask(std::optional<QString> next) {
    // query_ and sender_ are read here rather than passed in, so search must set them before
    // asking.
    const std::optional<QString> senderId = sender_ ? std::optional<QString>(sender_->userId) : std::nullopt;
    auto page = tasks_.run(search_->searchMessages(chatId_, query_, senderId, std::move(next)));
    FoundMessages answer = co_await std::move(page);
    co_return answer;
}

QCoro::Task<void> ChatSearchController::search(QString text) {
    timer_.reset();
    const QString trimmed = text.trimmed();
    // Marks this run. If the member has moved on after a wait, the results belong to a newer state
    // and must not be touched.
    const int generation = ++generation_;
    listShown_ = false;
    // Empty text with a sender is a real search for that sender's messages; without one it only
    // clears the results.
    if (trimmed.isEmpty() && !sender_) {
        query_.clear();
        clearFound();
        loading_ = false;
        Q_EMIT changed();
        co_return;
    }
    query_ = trimmed;
    clearFound();
    loading_ = true;
    Q_EMIT changed();
    try {
        auto first = ask(std::nullopt);
        FoundMessages answer = co_await std::move(first);
        if (generation_ != generation) co_return;
        // An empty page that has more: a few more asks before "No results".
        for (int i = 0; i < kMostEmptyPages && answer.messages.empty() && answer.next; ++i) {
            auto further = ask(answer.next);
            answer = co_await std::move(further);
            if (generation_ != generation) co_return;
        }
        found_.clear();
        std::set<QString> seen;
        // Null entries and repeated ids are dropped, the first one winning: a, null, a, b becomes
        // a, b.
        for (auto& m : answer.messages)
            if (m && seen.insert(m->id).second) found_.push_back(std::move(m));
        count_ = answer.count;
        next_ = answer.next;
        position_ = 0;
        searched_ = true;
        loading_ = false;
        Q_EMIT changed();
        jump();
    } catch (const ChatException& e) {
        // A failure of an overtaken search is dropped too, so it neither stops the newer search's
        // loading state nor reports an error.
        if (generation_ != generation) co_return;
        loading_ = false;
        Q_EMIT changed();
        failed(e);
    }
}

QCoro::Task<void> ChatSearchController::loadMore() {
    if (!next_ || loading_) co_return;
    // The number is only read, not raised: another page belongs to the same search, and a new
    // search must be able to overtake it.
    const int generation = generation_;
    loading_ = true;
    Q_EMIT changed();
    try {
        auto page = ask(next_);
        FoundMessages answer = co_await std::move(page);
        if (generation_ != generation) co_return;
        std::set<QString> seen;
        // Seeded with the ids already loaded, so overlapping pages do not repeat a message: a, b
        // followed by b, c gives a, b, c.
        for (const auto& m : found_) seen.insert(m->id);
        for (auto& m : answer.messages)
            if (m && seen.insert(m->id).second) found_.push_back(std::move(m));
        // A later page without a count keeps the earlier one.
        if (answer.count) count_ = answer.count;
        next_ = answer.next;
        loading_ = false;
        Q_EMIT changed();
    } catch (const ChatException& e) {
        if (generation_ != generation) co_return;
        loading_ = false;
        Q_EMIT changed();
        failed(e);
    }
}

QCoro::Task<void> ChatSearchController::older() {
    if (found_.empty() || std::size_t(position_) + 1 >= found_.size()) {
        if (!next_ || loading_) co_return;
        auto more = loadMore();
        co_await std::move(more);
        // The new page may have failed or brought nothing new; the position then stays where it
        // is.
        if (std::size_t(position_) + 1 >= found_.size()) co_return;
    }
    ++position_;
    Q_EMIT changed();
    jump();
}

void ChatSearchController::newer() {
    if (position_ == 0) return;
    --position_;
    Q_EMIT changed();
    jump();
}

void ChatSearchController::show(int index) {
    if (index < 0 || std::size_t(index) >= found_.size()) return;
    position_ = index;
    listShown_ = false;
    Q_EMIT changed();
    jump();
}

void ChatSearchController::toggleList() {
    // An empty result cannot open the list, but an open list can always be closed.
    if (!listShown_ && total() == 0) return;
    listShown_ = !listShown_;
    Q_EMIT changed();
}

void ChatSearchController::pickSender() {
    // Raising the number first makes any answer still under way stale, so it cannot refill the
    // results while a sender is being picked.
    ++generation_;
    timer_.reset();
    picking_ = true;
    sender_.reset();
    query_.clear();
    clearFound();
    loading_ = false;
    listShown_ = false;
    field_.clear();
    lastText_.clear();
    Q_EMIT changed();
}

QCoro::Task<void> ChatSearchController::chooseSender(SearchSender sender) {
    picking_ = false;
    sender_ = std::move(sender);
    // Both texts are cleared because the field held the member filter, which must not become the
    // message query.
    field_.clear();
    lastText_.clear();
    auto listed = search(QString());
    co_await std::move(listed);
}

void ChatSearchController::clearCaption() {
    // Clearing goes back in two steps: a chosen sender returns to picking, and clearing again
    // leaves the picking.
    if (sender_) {
        pickSender();
        return;
    }
    if (!picking_) return;
    picking_ = false;
    Q_EMIT changed();
}

void ChatSearchController::submit(const QString& text) {
    // While a sender is being picked the field filters members only.
    if (picking_) return;
    tasks_.spawn(search(text));
}

void ChatSearchController::stepOlder() { tasks_.spawn(older()); }

void ChatSearchController::askMore() { tasks_.spawn(loadMore()); }

void ChatSearchController::jump() {
    if (const ChatMessagePtr m = current(); m && onJump) onJump(m);
}

void ChatSearchController::clearFound() {
    found_.clear();
    count_.reset();
    next_.reset();
    position_ = 0;
    searched_ = false;
}

// Resets everything except active_ and sends no signal; open and close set active_ and then emit
// once.
void ChatSearchController::forget() {
    ++generation_;
    timer_.reset();
    picking_ = false;
    sender_.reset();
    query_.clear();
    clearFound();
    loading_ = false;
    listShown_ = false;
    lastText_.clear();
    field_.clear();
}

void ChatSearchController::failed(const ChatException& error) {
    if (onFailed) onFailed(error);
}

QString searchCounterText(const AppLocalizations& l10n, const ChatSearchController& c) {
    if (!c.searched()) return {};
    if (c.total() == 0) return l10n.text("chatSearchNoResults");
    if (c.listShown()) return l10n.plural("searchResultCount", c.total());
    // Positions count from zero inside and from one on screen: position 0 of 12 gives 1 and 12.
    return l10n.textWith("chatSearchPosition",
                         {{"position", QString::number(c.position() + 1)}, {"total", QString::number(c.total())}});
}

} // namespace tolm
