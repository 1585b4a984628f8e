/*
 * Keeps what is known of the bot behind each direct chat, and the start parameters waiting for
 * such chats. Changes from put(), change() and the answers to open() go through keep(), which
 * publishes the new state first and then saves the whole map in a background task. An entry has
 * three cases that open() tells apart: absent, present but empty (not a bot), and present with a
 * bot. BotStartParams holds its map in the notifier state alone.
 */
#include "data/telegram/bot_chat_store.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/models.h"
#include "data/ops/telegram_group_ops.h"
#include "data/preference_stores.h"
#include "data/providers.h"

#include <algorithm>
#include <chrono>

namespace tolm {

namespace {

constexpr std::chrono::seconds kBotInfoRefresh{60};

bool lookedAtForBots(const ChatSummary& chat) {
    return chat.network == ChatNetwork::telegram && chat.isDirect && !chat.isSaved && !chat.isTelegramSaved;
}

} // namespace

// The base is built before the members, so store is read here before store_ takes it over.
TelegramBotChats::TelegramBotChats(std::shared_ptr<BotChatStore> store, std::shared_ptr<Clock> clock)
    : Notifier(decodeBotChats(store ? store->initial() : std::nullopt)), store_(std::move(store)),
      clock_(std::move(clock)) {}

std::optional<std::optional<TelegramBotInfo>> TelegramBotChats::entry(const QString& chatId) const {
    for (const auto& [chat, info] : state())
        if (chat == chatId) return info;
    return std::nullopt;
}

std::optional<TelegramBotInfo> TelegramBotChats::bot(const QString& chatId) const {
    auto found = entry(chatId);
    return found ? *found : std::nullopt;
}

void TelegramBotChats::put(const QString& chatId, std::optional<TelegramBotInfo> info) {
    // An equal entry returns early, which spares the listeners a change and the disk a save; its
    // place in the order stays as it was.
    if (const auto present = entry(chatId); present && *present == info) return;
    BotChatMap next = state();
    // Removing and then appending makes this chat the newest entry, whereas change() edits an
    // entry where it stands.
    next.erase(std::remove_if(next.begin(), next.end(), [&](const auto& e) { return e.first == chatId; }), next.end());
    next.emplace_back(chatId, std::move(info));
    keep(std::move(next));
}

void TelegramBotChats::change(const QString& chatId, std::optional<bool> blocked, std::optional<bool> started) {
    BotChatMap next = state();
    for (auto& [chat, info] : next) {
        if (chat != chatId) continue;
        if (!info) return;
        TelegramBotInfo changed = info->withState(blocked, started);
        if (changed == *info) return;
        info = std::move(changed);
        // info refers into next, so the loop has to end once next is moved away.
        keep(std::move(next));
        return;
    }
}

QCoro::Task<void> TelegramBotChats::open(ChatSummary chat, GroupRef<TelegramGroupOps> groups) {
    if (!lookedAtForBots(chat) || !groups) co_return;
    const QString chatId = chat.id;
    const std::optional<QString> account = chat.receiver;
    // Known not to be a bot's chat, and that answer is final here. A chat with a stored bot goes
    // on, so its details are refreshed.
    if (const auto present = entry(chatId); present && !*present) co_return;
    if (noInfo_.count(chatId)) co_return;
    const QDateTime now = clock_ ? clock_->now() : QDateTime::currentDateTime();
    if (const auto it = asked_.find(chatId);
        it != asked_.end() && it->second.msecsTo(now) < std::chrono::milliseconds(kBotInfoRefresh).count())
        co_return;
    // Set before the wait, so opening the chat again within the minute does not start a second
    // ask.
    asked_[chatId] = now;
    // The wait can outlive the notifier; from there on members are reached only through the locked
    // pointer.
    std::weak_ptr<TelegramBotChats> self = weak_from_this();
    std::optional<TelegramChatInfo> info;
    try {
        auto asking = groups->telegramChatInfo(chatId, account);
        info = co_await std::move(asking);
    } catch (const ChatException&) {
        // Without this a failed ask would block the next one for the rest of the minute.
        if (auto alive = self.lock()) alive->asked_.erase(chatId);
        co_return;
    }
    auto alive = self.lock();
    if (!alive) co_return;
    if (!info) {
        // No info at all is remembered for this run only. It differs from info without a bot,
        // which put() stores as an empty entry.
        alive->noInfo_.insert(chatId);
        co_return;
    }
    alive->put(chatId, info->bot);
}

void TelegramBotChats::keep(BotChatMap map) {
    setState(map);
    if (!store_) return;
    // The lambda captures nothing: the store and the text are parameters, so they live in the
    // coroutine's own frame after the lambda object is gone.
    tasks_.spawn([](std::shared_ptr<BotChatStore> store, QString text) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(text));
            co_await std::move(saving);
        } catch (const std::exception&) {
            // The state stays; the next change saves it all again.
        }
    }(store_, encodeBotChats(map)));
}

const NotifierProvider<TelegramBotChats> telegramBotChatsProvider(QStringLiteral("telegramBotChatsProvider"),
                                                                  [](Ref& ref) {
    return std::make_shared<TelegramBotChats>(ref.watch(botChatStoreProvider), ref.read(clockProvider));
});

void knowBot(TelegramBotChats& store, const QString& room, const TelegramBotInfo& bot, std::optional<bool> started) {
    const std::optional<TelegramBotInfo> present = store.bot(room);
    const bool isStarted = started ? *started : present ? present->started : true;
    // A given true clears the block. With started given as false, or not given, the stored value
    // stands, and an unknown room counts as not blocked.
    const bool isBlocked = started && *started ? false : present ? present->blocked : false;
    store.put(room, bot.withState(isBlocked, isStarted));
}

void BotStartParams::put(const QString& chatId, const QString& param) {
    auto next = state();
    next[chatId] = param;
    setState(std::move(next));
}

std::optional<QString> BotStartParams::take(const QString& chatId) {
    const auto it = state().find(chatId);
    if (it == state().end()) return std::nullopt;
    // Copied out first, since the iterator points into the state that setState replaces below.
    QString param = it->second;
    auto next = state();
    next.erase(chatId);
    setState(std::move(next));
    return param;
}

const NotifierProvider<BotStartParams> botStartParamsProvider(QStringLiteral("botStartParamsProvider"),
                                                              [](Ref&) { return std::make_shared<BotStartParams>(); });

} // namespace tolm

namespace tolm {

BotChatsRef botChatsRefOf(ProviderContainer& container) {
    BotChatsRef ref;
    ref.store = container.notifier(telegramBotChatsProvider);
    ref.state = watched(container, telegramBotChatsProvider);
    ref.params = container.notifier(botStartParamsProvider);
    ref.waiting = watched(container, botStartParamsProvider);
    return ref;
}

} // namespace tolm
