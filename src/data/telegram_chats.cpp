/*
 * Keeps count, per receiving account, of the Telegram chats in the chat list and publishes the
 * result as the notifier's state. Each told change enters through rows, which has note update both
 * maps row by row, and ends in tell, which builds the state and compares it. The providers at the
 * end create the notifier and narrow its state to a single bool.
 */
#include "data/telegram_chats.h"

#include "data/models.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"

#include <exception>

namespace tolm {

TelegramChatsNotifier::TelegramChatsNotifier(std::shared_ptr<ChatService> service) {
    if (!service || !service->offers(ChatGroup::chatList)) return;
    feed_ = service->chatList().watchChats();
    if (!feed_) return;
    watch_ = feed_->listenChanges([this](const ChatRows& list, const RowChanges& told) { rows(list, told); },
                                  // A failing list keeps the rows it had.
                                  [](std::exception_ptr) {});
}

// The callback captures this. Members are destroyed in reverse order, so without this line the
// maps would be gone before the watch.
TelegramChatsNotifier::~TelegramChatsNotifier() { watch_ = Subscription(); }

void TelegramChatsNotifier::note(const ChatSummary& row) {
    // The old entry goes first, so a row told again is not counted twice. A chat moving from
    // account A to B takes A from 1 to 0, which erases A, and sets B to 1.
    auto found = telegramRows_.find(row.id);
    if (found != telegramRows_.end()) {
        auto count = accounts_.find(*found);
        if (count != accounts_.end() && --count->second == 0) accounts_.erase(count);
        telegramRows_.erase(found);
    }
    if (row.network != ChatNetwork::telegram) return;
    const QString account = row.receiver.value_or(QString());
    telegramRows_.insert(row.id, account);
    ++accounts_[account];
}

void TelegramChatsNotifier::rows(const ChatRows& list, const RowChanges& told) {
    // Only rows that came or changed are read: a new message in a chat costs
    // one row, not the whole list. A removal reads the list again.
    if (!known_ || !told.removed.empty()) {
        telegramRows_.clear();
        accounts_.clear();
        for (const ChatSummaryPtr& row : list)
            if (row) note(*row);
    } else {
        for (std::size_t i : told.inserted)
            if (i < list.size() && list[i]) note(*list[i]);
        for (std::size_t i : told.updated)
            if (i < list.size() && list[i]) note(*list[i]);
    }
    known_ = true;
    tell();
}

void TelegramChatsNotifier::tell() {
    TelegramChats next;
    next.any = !telegramRows_.isEmpty();
    std::vector<QString> ids;
    // The map runs in key order, which keeps the ids sorted. Chats without an account are left out
    // here but still make any true.
    for (const auto& [account, count] : accounts_)
        if (!account.isEmpty()) ids.push_back(account);
    next.accounts = std::move(ids);
    if (next != state()) setState(std::move(next));
}

const NotifierProvider<TelegramChatsNotifier> telegramChatsProvider(
    QStringLiteral("telegramChatsProvider"), [](Ref& ref) {
        watchLogin(ref);
        // No chat service: no chats.
        std::shared_ptr<ChatService> service = ref.watch(chatServiceOrNoneProvider);
        return std::make_shared<TelegramChatsNotifier>(std::move(service));
    });

const Provider<bool> hasTelegramChatsProvider(QStringLiteral("hasTelegramChatsProvider"), [](Ref& ref) {
    return ref.watch(select(telegramChatsProvider, [](const TelegramChats& c) { return c.any; }));
});

} // namespace tolm
