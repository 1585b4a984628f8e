#pragma once
// The folder, pin and archive operations over an in-memory server: the
// folder document is written through its JSON form, as a server would keep
// it; writes can be held until the test opens them, and any operation can
// be made to fail.

#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/folder_ops.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolm::test {

class FakeFolderOps : public NotBuiltFolder {
public:
    // The stored document; none while the account has none.
    std::optional<nlohmann::json> document;
    std::shared_ptr<Feed<std::optional<ChatFolders>>> stored =
        std::make_shared<Feed<std::optional<ChatFolders>>>(std::nullopt);
    bool holdWrites = false;
    std::deque<Gate> held;
    std::optional<ChatError> failWrites;
    int writes = 0;
    // Calls of setPinned and setArchived, in order.
    std::vector<std::pair<QString, bool>> pins, archives;
    // Pin and archive calls for these chats fail.
    std::set<QString> failing;

    void store(const ChatFolders& set) {
        document = set.toJson();
        stored->emit(ChatFolders::fromJson(*document));
    }
    // Opens the oldest held write.
    void release() {
        Gate g = held.front();
        held.pop_front();
        g.open();
    }

    FeedPtr<std::optional<ChatFolders>> watchFolders() override { return stored; }

    QCoro::Task<void> updateFolders(FoldersChange change) override {
        if (holdWrites) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (failWrites) throw ChatException(*failWrites, QStringLiteral("folders: refused"));
        std::optional<ChatFolders> now;
        if (document) now = ChatFolders::fromJson(*document);
        if (now && now->version > 1) throw ChatException(ChatError::notAllowed, QStringLiteral("folders: newer document"));
        const auto next = change(now);
        if (!next) co_return;
        ++writes;
        store(*next);
    }

    QCoro::Task<void> setPinned(QString chatId, bool pinned) override {
        if (failing.count(chatId)) throw ChatException(ChatError::network);
        pins.emplace_back(chatId, pinned);
        co_return;
    }

    QCoro::Task<void> setArchived(QString chatId, bool archived) override {
        if (failing.count(chatId)) throw ChatException(ChatError::network);
        archives.emplace_back(chatId, archived);
        co_return;
    }
};

// A chat list whose rows are what the test emits on its feed.
struct FakeChatRows : NotBuiltChatList {
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
};

// A chat service whose chat list and folders are fakes.
struct ChatListService : NotBuiltChatService {
    ChatListService(FakeChatRows& rows, FolderOps& folders) {
        Answers a;
        a.chatList = &rows;
        a.folders = &folders;
        answerWith(a);
    }
};

} // namespace tolm::test
