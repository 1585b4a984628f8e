// The bot-chat store: what it keeps, when it saves, and how often opening a
// bot chat asks the bridge (fake clock); and the commands cache of groups.

#include "data/telegram/bot_chat_store.h"
#include "data/telegram/bot_chat_commands.h"
#include "data/chat_exception.h"
#include "data/preference_stores.h"

#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tolm;
using namespace std::chrono_literals;

namespace {

// Keeps every text it is asked to save.
class SavingBotChats final : public BotChatStore {
public:
    // No initial text stands for a store in which nothing was saved yet.
    explicit SavingBotChats(std::optional<QString> initial = std::nullopt) : initial_(std::move(initial)) {}
    const std::optional<QString>& initial() const override { return initial_; }
    QCoro::Task<void> save(QString text) override {
        // Recorded before the possible throw, so saved counts the attempts, failed ones included.
        // The exception ends up in the task, not in the call that made it.
        saved.push_back(std::move(text));
        if (failSaves) throw ChatException(ChatError::unknown, QStringLiteral("disk full"));
        co_return;
    }
    std::vector<QString> saved;
    bool failSaves = false;

private:
    std::optional<QString> initial_;
};

// Answers chat info as scripted, counting the asks.
class ScriptedChatInfo final : public NotBuiltTelegramGroup {
public:
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId, std::optional<QString> account) override {
        // Counted before the throw, so failed asks show up in the number too. An exception and an
        // empty answer are different outcomes, and the tests below expect different handling of
        // them.
        ++asked;
        lastChat = chatId;
        lastAccount = account;
        if (fail) throw ChatException(ChatError::network, QStringLiteral("cut"));
        std::optional<TelegramChatInfo> info = answer;  // the task moves what it returns
        co_return info;
    }
    int asked = 0;
    QString lastChat;
    std::optional<QString> lastAccount;
    bool fail = false;
    std::optional<TelegramChatInfo> answer;
};

// Works like the chat info above, but for the commands of a chat: fail stands for a broken
// request, an empty answer for a bridge without that route.
class ScriptedCommands final : public NotBuiltTelegramBot {
public:
    QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(QString) override {
        ++asked;
        if (fail) throw ChatException(ChatError::network, QStringLiteral("cut"));
        std::optional<std::vector<ChatBot>> bots = answer;
        co_return bots;
    }
    int asked = 0;
    bool fail = false;
    std::optional<std::vector<ChatBot>> answer;
};

class BotService final : public NotBuiltChatService {
public:
    // Two groups are answered by members of this object, whose addresses go out here, so the
    // service must not move afterwards. The fixtures hold it by shared pointer.
    BotService() {
        Answers answers = notBuiltGroups();
        answers.telegramGroups = &info;
        answers.telegramBots = &commands;
        answerWith(answers);
    }
    ScriptedChatInfo info;
    ScriptedCommands commands;
};

TelegramChatInfo botChatInfo(const QString& username) {
    TelegramChatInfo info;
    info.kind = TelegramChatKind::bot;
    TelegramBotInfo bot;
    bot.username = username;
    info.bot = bot;
    return info;
}

// By default a chat that the code under test does look at, as long as direct fits: true for the
// bot-chat store, false for the commands cache. A test then changes the single field it is about.
// The receiver 4242 is what should arrive as the account.
ChatSummary telegramChat(const QString& id, bool direct) {
    ChatSummary chat;
    chat.id = id;
    chat.isDirect = direct;
    chat.network = ChatNetwork::telegram;
    chat.receiver = QStringLiteral("4242");
    chat.canSend = true;
    return chat;
}

// Built anew for each test, with nothing stored and no time passed. The order of the fields
// matters, because groups and chats are made from the ones above them.
class BotChatStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<SavingBotChats> store = std::make_shared<SavingBotChats>();
    std::shared_ptr<BotService> service = std::make_shared<BotService>();
    GroupRef<TelegramGroupOps> groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    std::shared_ptr<TelegramBotChats> chats = std::make_shared<TelegramBotChats>(store, clock);

    // Runs the opening to its end, so a test can check the counters and the entries on the next
    // line.
    void open(const ChatSummary& chat) { test::run(chats->open(chat, groups)); }
};

} // namespace

TEST_F(BotChatStoreTest, StartsFromTheStoredDocument) {
    // One JSON object with chat ids as keys. An object as value means a known bot, null means a
    // chat known not to be one.
    auto kept = std::make_shared<SavingBotChats>(QStringLiteral(R"({"!a:x":{"username":"a_bot"},"!b:x":null})"));
    TelegramBotChats read(kept, clock);
    ASSERT_TRUE(read.bot(QStringLiteral("!a:x")));
    EXPECT_EQ(read.bot(QStringLiteral("!a:x"))->username, QStringLiteral("a_bot"));
    // entry() has two levels: the outer optional tells whether the chat is stored, the inner one
    // whether it is a bot. So !b:x is present but empty, while !c:x is not there at all.
    ASSERT_TRUE(read.entry(QStringLiteral("!b:x")));
    EXPECT_FALSE(*read.entry(QStringLiteral("!b:x")));
    EXPECT_FALSE(read.entry(QStringLiteral("!c:x")));
}

TEST_F(BotChatStoreTest, PutMovesTheEntryLastAndSavesOnlyChanges) {
    TelegramBotInfo a;
    a.username = QStringLiteral("a_bot");
    chats->put(QStringLiteral("!a:x"), a);
    chats->put(QStringLiteral("!b:x"), std::nullopt);
    // Both puts are saved at once, the one without a bot included, since "not a bot" is worth
    // keeping too.
    ASSERT_EQ(store->saved.size(), 2u);
    chats->put(QStringLiteral("!a:x"), a);  // the same: nothing saved
    EXPECT_EQ(store->saved.size(), 2u);
    TelegramBotInfo changed = a;
    changed.description = QStringLiteral("new");
    chats->put(QStringLiteral("!a:x"), changed);
    ASSERT_EQ(store->saved.size(), 3u);
    // Reads back the text last saved instead of asking chats, so the check covers what would be
    // loaded on the next start. The order was a, b; the changed a moved behind b, and the map
    // still has two entries.
    const BotChatMap written = decodeBotChats(store->saved.back());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.back().first, QStringLiteral("!a:x"));
    EXPECT_EQ(written.back().second, changed);
}

TEST_F(BotChatStoreTest, ChangeTouchesOnlyStoredBots) {
    chats->put(QStringLiteral("!person:x"), std::nullopt);
    // Taken after the put, because that put saves once itself. From here on the count must not
    // move.
    const std::size_t saves = store->saved.size();
    // The second argument sets blocked, the third started, and an empty one leaves its flag alone.
    // A chat stored as no bot and an unknown chat both stay as they are, without a save.
    chats->change(QStringLiteral("!person:x"), true, std::nullopt);
    chats->change(QStringLiteral("!unknown:x"), true, std::nullopt);
    EXPECT_EQ(store->saved.size(), saves);
    EXPECT_FALSE(chats->entry(QStringLiteral("!unknown:x")));

    TelegramBotInfo bot;
    bot.started = false;
    chats->put(QStringLiteral("!bot:x"), bot);
    chats->change(QStringLiteral("!bot:x"), std::nullopt, true);
    EXPECT_TRUE(chats->bot(QStringLiteral("!bot:x"))->started);
    chats->change(QStringLiteral("!bot:x"), true, std::nullopt);
    EXPECT_TRUE(chats->bot(QStringLiteral("!bot:x"))->blocked);
    // Blocking changes the one flag only: a blocked bot still counts as started.
    EXPECT_TRUE(chats->bot(QStringLiteral("!bot:x"))->started);
}

TEST_F(BotChatStoreTest, AFailedSaveKeepsTheState) {
    store->failSaves = true;
    TelegramBotInfo bot;
    bot.username = QStringLiteral("x_bot");
    // The save throws, yet put() returns normally and the entry can be read. A full disk costs the
    // stored copy, not the running state.
    chats->put(QStringLiteral("!bot:x"), bot);
    EXPECT_EQ(chats->bot(QStringLiteral("!bot:x")), bot);
}

TEST_F(BotChatStoreTest, OpeningABotChatAsksAtMostOnceAMinute) {
    service->info.answer = botChatInfo(QStringLiteral("helper_bot"));
    const ChatSummary chat = telegramChat(QStringLiteral("!bot:x"), true);
    open(chat);
    EXPECT_EQ(service->info.asked, 1);
    // The account asked with is the receiver of the chat.
    EXPECT_EQ(service->info.lastAccount, QStringLiteral("4242"));
    ASSERT_TRUE(chats->bot(chat.id));
    EXPECT_EQ(chats->bot(chat.id)->username, QStringLiteral("helper_bot"));
    // After 59 seconds the first answer still holds. One second later exactly a minute has passed,
    // and that is enough for a new ask, so the limit itself no longer counts as fresh.
    clock->advance(59s);
    open(chat);
    EXPECT_EQ(service->info.asked, 1);
    clock->advance(1s);
    // A different answer shows that the second ask replaces the stored entry and does not merely
    // raise the counter.
    service->info.answer = botChatInfo(QStringLiteral("renamed_bot"));
    open(chat);
    EXPECT_EQ(service->info.asked, 2);
    EXPECT_EQ(chats->bot(chat.id)->username, QStringLiteral("renamed_bot"));
}

TEST_F(BotChatStoreTest, AFailedAskIsRepeatedOnTheNextOpening) {
    service->info.fail = true;
    const ChatSummary chat = telegramChat(QStringLiteral("!bot:x"), true);
    open(chat);
    open(chat);
    // The clock never moved between the two openings: a failed ask does not start the one-minute
    // wait.
    EXPECT_EQ(service->info.asked, 2);
    // A failure must leave no entry. An empty one would mark the chat as a person, and the bot
    // would not be asked about again.
    EXPECT_FALSE(chats->entry(chat.id));
}

TEST_F(BotChatStoreTest, APersonIsRememberedAsNoBotAndNotAskedAgain) {
    TelegramChatInfo person;
    person.kind = TelegramChatKind::user;
    service->info.answer = person;
    const ChatSummary chat = telegramChat(QStringLiteral("!anna:x"), true);
    open(chat);
    ASSERT_TRUE(chats->entry(chat.id));
    EXPECT_FALSE(*chats->entry(chat.id));
    // Ten minutes is far beyond the minute after which a bot is asked about again, so it is the
    // stored "not a bot" that prevents the ask here, not the time.
    clock->advance(10min);
    open(chat);
    EXPECT_EQ(service->info.asked, 1);
}

TEST_F(BotChatStoreTest, NoChatInfoStopsAskingForTheRun) {
    // The ask succeeds but brings nothing, unlike a failure. It is not repeated even after ten
    // minutes, and nothing is stored, so the chat is not taken for a person either.
    service->info.answer = std::nullopt;
    const ChatSummary chat = telegramChat(QStringLiteral("!bot:x"), true);
    open(chat);
    clock->advance(10min);
    open(chat);
    EXPECT_EQ(service->info.asked, 1);
    EXPECT_FALSE(chats->entry(chat.id));
}

// Each of the four chats differs from an accepted one in a single field: not direct, one of the
// two kinds of saved chat, or another network. Zero asks means the chat itself decides, before the
// service is reached.
TEST_F(BotChatStoreTest, OnlyDirectTelegramChatsAreLookedAt) {
    ChatSummary group = telegramChat(QStringLiteral("!g:x"), false);
    ChatSummary saved = telegramChat(QStringLiteral("!s:x"), true);
    saved.isTelegramSaved = true;
    ChatSummary own = telegramChat(QStringLiteral("!o:x"), true);
    own.isSaved = true;
    ChatSummary whatsapp = telegramChat(QStringLiteral("!w:x"), true);
    whatsapp.network = ChatNetwork::whatsapp;
    for (const ChatSummary& chat : {group, saved, own, whatsapp}) open(chat);
    EXPECT_EQ(service->info.asked, 0);
}

// A second put for the same chat replaces the first, and take() removes what it returns, so a
// start parameter cannot be used twice.
TEST(BotStartParamsTest, TakeGivesTheParameterOnce) {
    BotStartParams params;
    params.put(QStringLiteral("!bot:x"), QStringLiteral("first"));
    params.put(QStringLiteral("!bot:x"), QStringLiteral("second"));
    EXPECT_EQ(params.take(QStringLiteral("!bot:x")), QStringLiteral("second"));
    EXPECT_EQ(params.take(QStringLiteral("!bot:x")), std::nullopt);
}

// ---- the commands of groups ----------------------------------------------

namespace {

class BotChatCommandsTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<BotService> service = std::make_shared<BotService>();
    std::shared_ptr<BotChatCommands> commands =
        std::make_shared<BotChatCommands>(groupRef<TelegramBotOps>(service, &ChatService::telegramBots), clock);

    // Gives the list by value. It is empty both when a chat has no commands to offer and when the
    // ask failed, so the tests tell these apart by the counter.
    std::vector<ChatBot> of(const ChatSummary& chat) { return test::run(commands->of(chat)); }
};

ChatBot helperBot() {
    ChatBot bot;
    bot.peer = QStringLiteral("77");
    bot.username = QStringLiteral("helper_bot");
    bot.commands = {{QStringLiteral("start"), QStringLiteral("Begin")}};
    return bot;
}

} // namespace

TEST_F(BotChatCommandsTest, AGroupIsAskedOnceAnHour) {
    service->commands.answer = std::vector<ChatBot>{helperBot()};
    const ChatSummary group = telegramChat(QStringLiteral("!g:x"), false);
    EXPECT_EQ(of(group).size(), 1u);
    // At 59 minutes the kept list is returned, with the same size and no new ask. At 60 minutes it
    // is too old and the bridge is asked again.
    clock->advance(59min);
    EXPECT_EQ(of(group).size(), 1u);
    EXPECT_EQ(service->commands.asked, 1);
    clock->advance(1min);
    of(group);
    EXPECT_EQ(service->commands.asked, 2);
}

// The clock stands still throughout, so the counter alone tells the story. The first ask throws
// and is not remembered, the second learns that there is no route, and the third call is answered
// from that, leaving the count at 2.
TEST_F(BotChatCommandsTest, AFailureIsAskedAgainANoRouteIsNot) {
    const ChatSummary group = telegramChat(QStringLiteral("!g:x"), false);
    service->commands.fail = true;
    EXPECT_TRUE(of(group).empty());
    service->commands.fail = false;
    service->commands.answer = std::nullopt;  // no such route
    EXPECT_TRUE(of(group).empty());
    EXPECT_EQ(service->commands.asked, 2);
    EXPECT_TRUE(of(group).empty());
    EXPECT_EQ(service->commands.asked, 2);
}

// Three reasons to give nothing: a direct chat, a group one cannot write in, and another network.
// No answer is scripted, and the count of 0 shows that the service was not reached.
TEST_F(BotChatCommandsTest, OtherChatsGetNothingWithoutAnAsk) {
    ChatSummary direct = telegramChat(QStringLiteral("!d:x"), true);
    ChatSummary mute = telegramChat(QStringLiteral("!m:x"), false);
    mute.canSend = false;
    ChatSummary whatsapp = telegramChat(QStringLiteral("!w:x"), false);
    whatsapp.network = ChatNetwork::whatsapp;
    for (const ChatSummary& chat : {direct, mute, whatsapp}) EXPECT_TRUE(of(chat).empty());
    EXPECT_EQ(service->commands.asked, 0);
}

TEST_F(BotChatStoreTest, ABotFromALinkKeepsWhatTheStoreKnew) {
    TelegramBotInfo fromLink;
    fromLink.username = QStringLiteral("helper_bot");
    fromLink.started = false;
    // Nothing stored: started unless told otherwise.
    knowBot(*chats, QStringLiteral("!new:x"), fromLink);
    // The link said not started, but for a chat not stored yet that is not believed: the entry
    // begins as started and not blocked.
    EXPECT_TRUE(chats->bot(QStringLiteral("!new:x"))->started);
    EXPECT_FALSE(chats->bot(QStringLiteral("!new:x"))->blocked);

    TelegramBotInfo stored = fromLink;
    stored.started = false;
    stored.blocked = true;
    chats->put(QStringLiteral("!old:x"), stored);
    TelegramBotInfo relinked = fromLink;
    relinked.started = true;
    knowBot(*chats, QStringLiteral("!old:x"), relinked);
    // The link now says started, the store says not started and blocked. For a known chat the
    // stored flags win over the link.
    EXPECT_FALSE(chats->bot(QStringLiteral("!old:x"))->started);
    EXPECT_TRUE(chats->bot(QStringLiteral("!old:x"))->blocked);
    // A start clears the block.
    knowBot(*chats, QStringLiteral("!old:x"), relinked, true);
    // The last argument reports a real start. It overrides the stored flags: started becomes true
    // and blocked is cleared in the same step.
    EXPECT_TRUE(chats->bot(QStringLiteral("!old:x"))->started);
    EXPECT_FALSE(chats->bot(QStringLiteral("!old:x"))->blocked);
}
