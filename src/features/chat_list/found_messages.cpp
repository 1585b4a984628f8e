/*
 * Searches messages across all chats page by page and turns a hit into a chat row. search() starts
 * over and asks after a pause, more() asks for the next page at once, and both go through
 * asking(), which appends to results_.
 */
#include "features/chat_list/found_messages.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/message_search.h"
#include "data/ops/search_ops.h"

#include <set>

namespace tolm::chatlist {

FoundMessagesController::FoundMessagesController(GroupRef<SearchOps> search, std::shared_ptr<Clock> clock)
    : search_(std::move(search)), clock_(std::move(clock)) {}

FoundMessagesController::~FoundMessagesController() = default;

void FoundMessagesController::search(const QString& text) {
    const QString trimmed = text.trimmed();
    // Typing a space after "cat" trims to the same query, so results and a running pause are kept.
    if (trimmed == query_) return;
    query_ = trimmed;
    timer_.reset();
    // Makes any request still under way stale. loading_ is already set during the pause, which
    // keeps more() out.
    ++generation_;
    next_.reset();
    results_.clear();
    loading_ = !query_.isEmpty();
    Q_EMIT changed();
    if (!query_.isEmpty()) timer_ = clock_->startTimer(kPause, [this] { ask(std::nullopt); });
}

void FoundMessagesController::more() {
    if (!next_ || loading_) return;
    loading_ = true;
    Q_EMIT changed();
    ask(next_);
}

void FoundMessagesController::ask(std::optional<QString> from) { tasks_.spawn(asking(std::move(from))); }

QCoro::Task<void> FoundMessagesController::asking(std::optional<QString> from) {
    // If a request starts at generation 3 and new text makes it 4, its answer is dropped and
    // loading_ stays with the newer query.
    const int generation = generation_;
    std::optional<FoundInChats> answer;
    try {
        auto page = tasks_.run(search_->searchAllMessages(query_, std::move(from)));
        answer = co_await std::move(page);
    } catch (const ChatException&) {
        // No answer: what was found stays.
    }
    if (generation_ != generation) co_return;  // an older query's answer
    loading_ = false;
    if (!answer) {
        // After a failure more() does nothing until a new search.
        next_.reset();
    } else {
        // Pages may overlap: with a and b present, a page of b and c adds c alone.
        std::set<QString> seen;
        for (const auto& [chat, message] : results_) seen.insert(message->id);
        for (auto& found : answer->found)
            if (found.second && seen.insert(found.second->id).second) results_.push_back(found);
        next_ = answer->next;
    }
    Q_EMIT changed();
}

ChatSummaryPtr foundRowOf(const ChatSummary& chat, const ChatMessage& message, const QString& query) {
    // Works on a copy, so the chat's own summary keeps its counts, pin and draft.
    ChatSummary row = chat;
    LastMessage last;
    last.isMine = message.isMine;
    last.senderName = message.senderName;
    last.kind = message.kind;
    last.service = message.service;
    // A long text would start far before the match, past the row's end.
    last.text = searchSnippet(message.text, query);
    last.status = MessageStatus::sent;
    row.lastMessage = last;
    row.lastActivity = message.time;
    row.unreadCount = 0;
    row.mentionCount = 0;
    row.markedUnread = false;
    row.isPinned = false;
    row.typing.clear();
    row.draft.reset();
    return std::make_shared<const ChatSummary>(row);
}

} // namespace tolm::chatlist
