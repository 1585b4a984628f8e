#pragma once
// Whether the user has Telegram chats, and the Telegram accounts (the
// bridge logins that receive them), read off the chat list. The rows of a
// list that reloads or fails stay as they were; no list yet counts as no
// Telegram chat. Watchers are told only when the answer changes.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

struct TelegramChats {
    bool any = false;
    // The distinct account ids of the Telegram chats, sorted; none while the
    // chat list is not known.
    std::optional<std::vector<QString>> accounts;

    bool operator==(const TelegramChats&) const = default;
};

class TelegramChatsNotifier final : public Notifier<TelegramChats> {
public:
    // No service: never any Telegram chat.
    explicit TelegramChatsNotifier(std::shared_ptr<ChatService> service);
    ~TelegramChatsNotifier() override;

private:
    void rows(const ChatRows& rows, const RowChanges& changes);
    void note(const ChatSummary& row);
    void tell();

    std::shared_ptr<ChatRowsFeed> feed_;
    Subscription watch_;
    QHash<QString, QString> telegramRows_;  // chat id -> account ("" none)
    std::map<QString, int> accounts_;       // account -> its chats
    bool known_ = false;
};

extern const NotifierProvider<TelegramChatsNotifier> telegramChatsProvider;
// True while the chat list holds a Telegram chat.
extern const Provider<bool> hasTelegramChatsProvider;

} // namespace tolm
