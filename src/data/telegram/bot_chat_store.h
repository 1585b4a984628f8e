#pragma once
// The bot-chat store: the bot of each one-to-one Telegram chat as the bridge
// last told it, kept across runs under "telegram_bot_chats", and the start
// parameters that wait for a chat's next bot start (this run only).

#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_bot_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class BotChatStore;
class Clock;
class TelegramGroupOps;

class TelegramBotChats final : public Notifier<BotChatMap>,
                               public std::enable_shared_from_this<TelegramBotChats> {
public:
    TelegramBotChats(std::shared_ptr<BotChatStore> store, std::shared_ptr<Clock> clock);

    // The chat's entry: none when the store has none; an empty inner value
    // for a direct chat known not to be a bot's.
    std::optional<std::optional<TelegramBotInfo>> entry(const QString& chatId) const;
    // The chat's bot, when the store knows one.
    std::optional<TelegramBotInfo> bot(const QString& chatId) const;
    // Stores the entry as the newest unless the same one is stored.
    void put(const QString& chatId, std::optional<TelegramBotInfo> info);
    // Changes blocked and started of a stored bot; nothing for another chat.
    void change(const QString& chatId, std::optional<bool> blocked, std::optional<bool> started);
    // Asks the bridge about a direct Telegram chat's bot on opening, at most
    // once a minute per chat; a chat the bridge told nothing about is not
    // asked again this run. A ChatException only allows the next ask.
    QCoro::Task<void> open(ChatSummary chat, GroupRef<TelegramGroupOps> groups);

private:
    void keep(BotChatMap map);

    std::shared_ptr<BotChatStore> store_;
    std::shared_ptr<Clock> clock_;
    std::map<QString, QDateTime> asked_;
    std::set<QString> noInfo_;
    TaskScope tasks_;
};

// Over the store of botChatStoreProvider, made again when it is replaced.
extern const NotifierProvider<TelegramBotChats> telegramBotChatsProvider;

// Records a bot a link or a start led to for its room: started as given,
// else as stored, else true; blocked false once started, else as stored.
void knowBot(TelegramBotChats& store, const QString& room, const TelegramBotInfo& bot,
             std::optional<bool> started = std::nullopt);

// chat id -> the start parameter a bot link left for the chat's bot.
class BotStartParams final : public Notifier<std::map<QString, QString>> {
public:
    BotStartParams() = default;
    void put(const QString& chatId, const QString& param);
    // The waiting parameter, taken away.
    std::optional<QString> take(const QString& chatId);
};

extern const NotifierProvider<BotStartParams> botStartParamsProvider;

} // namespace tolm

namespace tolm {

// The bot-chat store and the waiting start parameters as a screen holds
// them: the notifiers to change, their states to follow. Empty: no bots.
struct BotChatsRef {
    std::shared_ptr<TelegramBotChats> store;
    Watched<BotChatMap> state;
    std::shared_ptr<BotStartParams> params;
    Watched<std::map<QString, QString>> waiting;

    explicit operator bool() const { return store != nullptr; }
};

// Over the run's providers.
BotChatsRef botChatsRefOf(ProviderContainer& container);

} // namespace tolm
