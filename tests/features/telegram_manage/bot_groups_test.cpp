// Adding a bot to a group: which chats the picker offers, and each way the
// flow ends (no groups right, no invite right, declined, people not added,
// a missing route, another failure, done).

#include "features/telegram_manage/bot_groups.h"

#include "data/chat_exception.h"

#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// Runs addBotToGroup against a fake group service and recording callbacks, and checks
// botGroupChoices on hand-made rows. AddBotTest owns a GroupService whose AddingGroups answers the
// info and add-members calls, and uses() ties it to callbacks that write into the fixture's
// fields. A test sets the answers, runs add() and then reads what was recorded. Records pile up
// within one test, so the counts after a second add() still include the first.
std::shared_ptr<ChatSummary> chatOf(const char* id, ChatNetwork network, bool direct, const char* login = "4242") {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = QString::fromLatin1(id);
    chat->title = QStringLiteral("Chat ") + chat->id;
    chat->network = network;
    chat->isDirect = direct;
    chat->receiver = QString::fromLatin1(login);
    return chat;
}

class AddingGroups final : public NotBuiltTelegramGroup {
public:
    // Gives the same info for whatever chat and login are asked about. An empty info means that
    // nothing is known about the rights, which is not the same as a right refused.
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        std::optional<TelegramChatInfo> answer = info;  // the task moves what it returns
        co_return answer;
    }
    QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString chatId, std::vector<TelegramPeerRef> peers,
                                                               std::optional<QString> account) override {
        // Recorded before the throw below, so a failed attempt leaves its entry here too.
        added.emplace_back(chatId, peers);
        addAccount = account;
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        // Returned as a copy, so missed keeps its value for the next call until the test clears
        // it.
        std::vector<TelegramMissed> notAdded = missed;
        co_return notAdded;
    }
    std::optional<TelegramChatInfo> info;
    std::vector<std::pair<QString, std::vector<TelegramPeerRef>>> added;
    std::optional<QString> addAccount;
    std::vector<TelegramMissed> missed;
    std::optional<ChatError> fails;
};

class GroupService final : public NotBuiltChatService {
public:
    // Members are built before this body runs, so the address of groups is already valid, and it
    // stays so as long as the service lives.
    GroupService() {
        Answers answers = notBuiltGroups();
        answers.telegramGroups = &groups;
        answerWith(answers);
    }
    AddingGroups groups;
};

class AddBotTest : public ::testing::Test {
protected:
    std::shared_ptr<GroupService> service = std::make_shared<GroupService>();
    // The chat the picker hands back, on login 4242 by chatOf's default. Null plays a picker
    // closed without a choice.
    ChatSummaryPtr picked = chatOf("!g:x", ChatNetwork::telegram, false);
    bool answer = true;
    int cantJoin = 0;
    std::vector<std::pair<QString, QString>> added;
    std::vector<ChatError> refused;
    std::vector<ChatError> failed;
    std::vector<std::pair<QString, QString>> asked;

    // The callbacks hold this, so the bundle must not outlive the fixture. titleOf is left unset,
    // and the question then names the chat by its plain title.
    AddBotUses uses() {
        AddBotUses u;
        u.groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        u.pick = [this]() -> QCoro::Task<ChatSummaryPtr> {
            ChatSummaryPtr chosen = picked;  // the task moves what it returns
            co_return chosen;
        };
        u.confirm = [this](QString label, QString title) -> QCoro::Task<bool> {
            asked.emplace_back(label, title);
            co_return answer;
        };
        u.cantJoin = [this] { ++cantJoin; };
        u.added = [this](QString label, QString title) { added.emplace_back(label, title); };
        u.refused = [this](ChatError kind) { refused.push_back(kind); };
        // The exception is only lent for the call, so its kind is copied out.
        u.failed = [this](const ChatException& e) { failed.push_back(e.error()); };
        return u;
    }
    // A bot that passes the first check, which needs both a user name and the groups flag. Tests
    // take one of them away to fail it.
    static TelegramBotInfo joiner() {
        TelegramBotInfo bot;
        bot.username = QStringLiteral("helper_bot");
        bot.groups = true;
        return bot;
    }
    // Runs the whole flow before returning, so the fields can be read on the next line. With an
    // empty label the bot is called by its user name, here "@helper_bot".
    void add(TelegramBotInfo bot, QString label = QString()) { test::run(addBotToGroup(uses(), bot, label)); }
};

} // namespace

TEST(BotGroupChoices, OnlyTheLoginsTelegramGroupsAndChannels) {
    // The topic fits by network and login and is left out only for its forumId, as the next row is
    // only for its saved mark.
    auto topic = chatOf("!topic:x", ChatNetwork::telegram, false);
    topic->forumId = QStringLiteral("!forum:x");
    auto saved = chatOf("!saved:x", ChatNetwork::telegram, false);
    saved->isTelegramSaved = true;
    const std::vector<ChatSummaryPtr> rows = {chatOf("!a:x", ChatNetwork::telegram, false),
                                              chatOf("!dm:x", ChatNetwork::telegram, true),
                                              chatOf("!wa:x", ChatNetwork::whatsapp, false),
                                              topic,
                                              saved,
                                              chatOf("!other:x", ChatNetwork::telegram, false, "9"),
                                              chatOf("!b:x", ChatNetwork::telegram, false)};
    QStringList any;
    // Without an account the rows of both logins count, so "!other:x" on login 9 stays in, and the
    // order of the list is kept.
    for (const auto& c : botGroupChoices(rows, std::nullopt)) any << c->id;
    EXPECT_EQ(any, (QStringList{QStringLiteral("!a:x"), QStringLiteral("!other:x"), QStringLiteral("!b:x")}));
    QStringList mine;
    for (const auto& c : botGroupChoices(rows, QStringLiteral("4242"))) mine << c->id;
    EXPECT_EQ(mine, (QStringList{QStringLiteral("!a:x"), QStringLiteral("!b:x")}));
}

TEST_F(AddBotTest, ABotThatCannotJoinSaysSoAndPicksNothing) {
    TelegramBotInfo bot = joiner();
    bot.groups = false;
    add(bot);
    EXPECT_EQ(cantJoin, 1);
    EXPECT_TRUE(asked.empty());
    TelegramBotInfo nameless = joiner();
    // The groups flag is still set here, so the missing name alone has to stop the flow. The count
    // goes from 1 to 2.
    nameless.username.clear();
    add(nameless);
    EXPECT_EQ(cantJoin, 2);
}

TEST_F(AddBotTest, AddsByUserNameAfterTheQuestion) {
    TelegramChatInfo info;
    // Once info is known the invite right is looked at, and without it the flow would end in a
    // refusal before the question.
    info.can.invite = true;
    service->groups.info = info;
    add(joiner());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), std::pair(QStringLiteral("@helper_bot"), picked->title));
    ASSERT_EQ(service->groups.added.size(), 1u);
    EXPECT_EQ(service->groups.added.front().first, picked->id);
    ASSERT_EQ(service->groups.added.front().second.size(), 1u);
    // The peer is sent as the bare user name, while the label in the question carries the "@".
    EXPECT_EQ(service->groups.added.front().second.front(), (TelegramPeerRef{std::nullopt, std::nullopt, QStringLiteral("helper_bot")}));
    // The login comes from the receiver of the picked chat, since nothing else in the test names
    // one.
    EXPECT_EQ(service->groups.addAccount, QStringLiteral("4242"));
    EXPECT_EQ(added, (std::vector<std::pair<QString, QString>>{{QStringLiteral("@helper_bot"), picked->title}}));
}

TEST_F(AddBotTest, TheEndsThatAddNothing) {
    TelegramChatInfo noRight;
    service->groups.info = noRight;
    add(joiner(), QStringLiteral("Helper"));
    EXPECT_EQ(refused, std::vector<ChatError>{ChatError::telegramNoRight});
    EXPECT_TRUE(asked.empty());

    service->groups.info.reset();  // no info: the right is not looked at
    answer = false;
    add(joiner(), QStringLiteral("Helper"));
    // This one question belongs to the second run, as the first ended before asking.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(service->groups.added.empty());

    picked = nullptr;
    add(joiner());
    // Still 1, since without a picked chat there is nothing to ask about.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(AddBotTest, RefusalsAndFailures) {
    // The call itself succeeds but lists the bot as not added, which has to end as a refusal and
    // not as done.
    service->groups.missed = {TelegramMissed{QStringLiteral("helper_bot"), TelegramMissedWhy::privacy}};
    add(joiner());
    EXPECT_EQ(refused, std::vector<ChatError>{ChatError::telegramRefused});
    EXPECT_TRUE(added.empty());

    service->groups.missed.clear();
    service->groups.fails = ChatError::telegramNoRoute;
    add(joiner());
    EXPECT_TRUE(failed.empty());

    service->groups.fails = ChatError::network;
    add(joiner());
    // Holds the network failure alone, so the missing route before it left no entry.
    EXPECT_EQ(failed, std::vector<ChatError>{ChatError::network});
}

// The question and the bulletin name the chat as the list shows it.
TEST_F(AddBotTest, TheChatIsNamedByItsShownTitle) {
    AddBotUses named = uses();
    named.titleOf = [](const ChatSummary& chat) { return QStringLiteral("Shown ") + chat.id; };
    // Called directly because add() builds its own uses() and would lose titleOf.
    test::run(addBotToGroup(named, joiner(), QStringLiteral("Helper")));
    const QString shown = QStringLiteral("Shown ") + picked->id;
    EXPECT_EQ(asked, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Helper"), shown}}));
    EXPECT_EQ(added, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Helper"), shown}}));
}
