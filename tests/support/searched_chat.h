#pragma once
// One open chat whose search finds the messages that hold the query: a
// service the search benchmarks and the search pictures open a
// conversation on. The chat list holds the chat alone, nothing is pinned,
// the history has no older page and the connection is up.

#include "support/not_built.h"

#include "base/feed.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/models.h"
#include "data/ops/session_ops.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace tolm {

struct SearchedChatSetup {
    QString id;
    QString title;
    int memberCount = 0;
    MessageList messages;  // newest first
    // A page holds at most this many matches; the answer's count and next
    // page are these when given, else the matches found and none.
    std::size_t pageSize = std::numeric_limits<std::size_t>::max();
    std::optional<std::int64_t> count;
    std::optional<QString> next;
};

class SearchedChat final : public NotBuiltTimeline,
                           public NotBuiltChatList,
                           public NotBuiltPinnedMessage,
                           public NotBuiltSearch,
                           public NotBuiltChatService {
public:
    explicit SearchedChat(SearchedChatSetup setup) : setup_(std::move(setup)) {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.pinnedMessages = this;
        answers.search = this;
        answerWith(answers);
        auto summary = std::make_shared<ChatSummary>();
        summary->id = setup_.id;
        summary->title = setup_.title;
        summary->memberCount = setup_.memberCount;
        summary->canSend = true;
        chats_->emit(ChatRows{summary});
        messages_->emit(setup_.messages);
        pins_->emit(PinnedMessages{});
        session().connectionStatus().emit(ConnectionStatus::connected);
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return messages_; }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    QCoro::Task<void> markReadUpTo(QString, QString) override { co_return; }
    QCoro::Task<void> markRead(QString) override { co_return; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats_; }
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return pins_; }
    QCoro::Task<FoundMessages> searchMessages(QString, QString query, std::optional<QString>,
                                              std::optional<QString>) override {
        FoundMessages found;
        for (const auto& m : *messages_->value())
            if (m && !query.isEmpty() && m->text.contains(query, Qt::CaseInsensitive)
                && found.messages.size() < setup_.pageSize)
                found.messages.push_back(m);
        found.count = setup_.count.value_or(std::int64_t(found.messages.size()));
        found.next = setup_.next;
        co_return found;
    }

private:
    SearchedChatSetup setup_;
    std::shared_ptr<MessageListFeed> messages_ = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats_ = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<PinnedMessages> pins_ = std::make_shared<Feed<PinnedMessages>>();
};

} // namespace tolm
