/*
 * Answers bot and timeline calls from plain fields, with no network behind them. A call is first
 * written to its list, then refused if the matching failure field is set, else answered from the
 * fields. BotChatService hands out pointers to its own two recording members, and BotChatRig puts
 * that service beside a fake clock and a container whose store lives in memory. A test sets fields
 * before it acts and reads the lists afterwards.
 */
#pragma once
// A bot chat for the tests of the start bar, the command panel and the bot
// profile: a chat service whose bot and timeline groups record what they
// were asked, and the run's bot-chat store over a registry.

#include "data/telegram/bot_chat_store.h"
#include "data/chat_exception.h"
#include "data/preference_stores.h"
#include "data/providers.h"

#include "support/fake_clock.h"
#include "support/not_built.h"

#include <optional>
#include <vector>

namespace tolm::test {

// The arguments of one start as they were passed. An omitted argument stays nullopt and so differs
// from an empty string.
struct StartAsked {
    std::optional<QString> account;
    std::optional<QString> param;
    std::optional<QString> chatId;
    std::optional<QString> username;
};

class RecordingBots final : public NotBuiltTelegramBot {
public:
    // The request is recorded before the refusal, so a failed start is counted in starts too. The
    // room is the chat that was passed, else startRoom: a start with chatId "!bot:x" answers
    // "!bot:x", one by user name alone answers whatever the test put in startRoom.
    QCoro::Task<TelegramBotStart> telegramStartBot(std::optional<QString> account, std::optional<QString> param,
                                                   std::optional<QString> chatId,
                                                   std::optional<QString> username) override {
        starts.push_back({account, param, chatId, username});
        if (startFails) throw ChatException(*startFails, QStringLiteral("refused"));
        co_return TelegramBotStart{QStringLiteral("77"), chatId ? chatId : startRoom};
    }
    // The room is openRoom whatever name was asked for, and nullopt until a test sets it.
    QCoro::Task<TelegramBotStart> telegramOpenBot(QString username, std::optional<QString> account) override {
        opens.emplace_back(username, account);
        if (openFails) throw ChatException(*openFails, QStringLiteral("refused"));
        co_return TelegramBotStart{QStringLiteral("77"), openRoom};
    }
    // The chat id plays no part: the same bots come back for whichever chat asks.
    QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(QString) override {
        std::optional<std::vector<ChatBot>> bots = groupBots;  // the task moves what it returns
        co_return bots;
    }
    QCoro::Task<std::optional<QByteArray>> telegramBotPhoto(QString peer, std::optional<QString> account) override {
        photoAsks.emplace_back(peer, account);
        std::optional<QByteArray> bytes = photo;
        co_return bytes;
    }
    std::optional<std::vector<ChatBot>> groupBots;
    std::optional<QByteArray> photo;
    std::vector<std::pair<QString, std::optional<QString>>> photoAsks;
    std::vector<std::pair<QString, std::optional<QString>>> opens;
    std::optional<QString> startRoom;  // the room of a start by user name
    std::optional<QString> openRoom;
    std::optional<ChatError> openFails;
    // The co_return makes this a coroutine, so a refusal is kept in the task and thrown where the
    // task is awaited, not at the call itself.
    QCoro::Task<void> telegramBlockBot(QString chatId) override {
        blocked.push_back(chatId);
        if (blockFails) throw ChatException(*blockFails, QStringLiteral("refused"));
        co_return;
    }
    std::vector<StartAsked> starts;
    std::vector<QString> blocked;
    std::optional<ChatError> startFails;
    std::optional<ChatError> blockFails;
};

class RecordingTimeline final : public NotBuiltTimeline {
public:
    // A text that fails to send still stands in sent. The options are not recorded.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions) override {
        sent.emplace_back(chatId, text);
        if (sendFails) throw ChatException(*sendFails, QStringLiteral("cut"));
        co_return;
    }
    std::vector<std::pair<QString, QString>> sent;
    std::optional<ChatError> sendFails;
};

class BotChatService final : public NotBuiltChatService {
public:
    BotChatService() {
        Answers answers = notBuiltGroups();
        answers.telegramBots = &bots;
        answers.timeline = &timeline;
        answerWith(answers);
    }
    RecordingBots bots;
    RecordingTimeline timeline;
};

// Members are built in the order they are declared: the container needs the clock, and bots needs
// the container. Keep that order when adding fields.
struct BotChatRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<BotChatService> service = std::make_shared<BotChatService>();
    ProviderContainer container{{clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                                 botChatStoreProvider.overrideWithValue(
                                     std::static_pointer_cast<BotChatStore>(std::make_shared<MemoryBotChatStore>()))}};
    BotChatsRef bots = botChatsRefOf(container);

    GroupRef<TelegramBotOps> botOps() const { return groupRef<TelegramBotOps>(service, &ChatService::telegramBots); }
    GroupRef<TimelineOps> timelineOps() const { return groupRef<TimelineOps>(service, &ChatService::timeline); }

    // The 77 inside partnerId is the same peer id that RecordingBots answers with, so chat and bot
    // belong together.
    static ChatSummaryPtr botChat(const QString& id = QStringLiteral("!bot:x")) {
        auto chat = std::make_shared<ChatSummary>();
        chat->id = id;
        chat->title = QStringLiteral("Helper");
        chat->isDirect = true;
        chat->network = ChatNetwork::telegram;
        chat->partnerId = QStringLiteral("@telegram=_77:example.org");
        chat->receiver = QStringLiteral("4242");
        chat->canSend = true;
        return chat;
    }
    // Two of the three commands begin with "s", so a typed prefix can match several rows, and the
    // last has no description. Tests that count rows or use a row's index rely on this list and
    // its order.
    static TelegramBotInfo info(bool started = true, bool blocked = false) {
        TelegramBotInfo bot;
        bot.username = QStringLiteral("helper_bot");
        bot.started = started;
        bot.blocked = blocked;
        bot.commands = {{QStringLiteral("start"), QStringLiteral("Begin")},
                        {QStringLiteral("help"), QStringLiteral("What it does")},
                        {QStringLiteral("settings"), QString()}};
        return bot;
    }
};

} // namespace tolm::test
