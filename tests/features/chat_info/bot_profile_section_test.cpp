// The bot's section of a chat's info page: which rows it shows, stopping the
// bot after the question, restarting it, and a command sent from here.

#include "features/chat_info/bot_profile_section.h"

#include "../conversation/bot_chat_rig.h"
#include "support/settle.h"

#include <gtest/gtest.h>

using namespace tolm;
using tolm::test::BotChatRig;

namespace {

// The section works on callbacks that read this fixture's fields when they are called, so a test
// can change the answer or take the chat away after make(). The page owns the section and is
// declared after the fields the callbacks use, so both are gone before those fields are destroyed.
class BotProfileSectionTest : public ::testing::Test {
protected:
    BotChatRig rig;
    ChatSummaryPtr chat = BotChatRig::botChat();
    bool answer = true;
    std::vector<QString> questions;
    int closed = 0;
    std::vector<ChatError> failures;
    QWidget page;
    BotProfileSection* section = nullptr;

    // Tests fill the bot store first, so the section is built with its rows. The page has to be
    // shown, because isVisible() is false for a widget under a hidden parent.
    void make() {
        BotProfileSection::Uses uses;
        uses.start = BotStartUses{rig.botOps(), rig.timelineOps(), rig.bots};
        uses.chat = [this] { return chat; };
        uses.confirmStop = [this](QString question) -> QCoro::Task<bool> {
            questions.push_back(question);
            co_return answer;
        };
        uses.closePage = [this] { ++closed; };
        uses.failed = [this](const ChatException& e) { failures.push_back(e.error()); };
        section = new BotProfileSection(std::move(uses), chat->id, &page);
        page.show();
    }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return section->findChild<W*>(key);
    }
    // A row that was not built and one that is hidden both count as not visible.
    bool visible(const QString& key) const {
        QWidget* w = find(key);
        return w && w->isVisible();
    }
};

} // namespace

TEST_F(BotProfileSectionTest, NoBotNoSection) {
    make();
    EXPECT_TRUE(section->isHidden());
}

TEST_F(BotProfileSectionTest, APlainBotShowsOnlyStop) {
    TelegramBotInfo bare;
    rig.bots.store->put(chat->id, bare);
    make();
    EXPECT_TRUE(visible(QStringLiteral("bot-stop")));
    EXPECT_FALSE(find(QStringLiteral("bot-description")));
    EXPECT_FALSE(find(QStringLiteral("bot-privacy")));
    EXPECT_FALSE(find(QStringLiteral("bot-restart")));
}

// The whole round: the question names the bot, the service is told, the store marks the bot as
// blocked, and the section then trades its stop row for a restart row. Restarting sends a start
// and clears the mark.
TEST_F(BotProfileSectionTest, StopAsksBlocksAndTurnsToRestart) {
    TelegramBotInfo bot = BotChatRig::info();
    bot.description = QStringLiteral("Helps with things");
    rig.bots.store->put(chat->id, bot);
    make();
    EXPECT_TRUE(visible(QStringLiteral("bot-description")));
    EXPECT_TRUE(visible(QStringLiteral("bot-command-help")));
    section->stop();
    test::settle();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions.front().contains(QStringLiteral("Helper")));
    EXPECT_EQ(rig.service->bots.blocked, std::vector<QString>{chat->id});
    EXPECT_TRUE(rig.bots.store->bot(chat->id)->blocked);
    test::settle();
    EXPECT_TRUE(visible(QStringLiteral("bot-restart")));
    // The old stop row may be gone or merely hidden; either will do.
    EXPECT_FALSE(find(QStringLiteral("bot-stop")) && find(QStringLiteral("bot-stop"))->isVisible());

    section->restart();
    test::settle();
    ASSERT_EQ(rig.service->bots.starts.size(), 1u);
    EXPECT_EQ(rig.service->bots.starts.front().chatId, chat->id);
    EXPECT_FALSE(rig.bots.store->bot(chat->id)->blocked);
}

TEST_F(BotProfileSectionTest, DecliningTheQuestionBlocksNothing) {
    rig.bots.store->put(chat->id, BotChatRig::info());
    answer = false;
    make();
    section->stop();
    test::settle();
    EXPECT_TRUE(rig.service->bots.blocked.empty());
    EXPECT_FALSE(rig.bots.store->bot(chat->id)->blocked);
}

// The store is marked as blocked only after the service agrees. The section must also stop being
// busy after the failure.
TEST_F(BotProfileSectionTest, AFailedBlockLeavesTheStoreAndSaysSo) {
    rig.bots.store->put(chat->id, BotChatRig::info());
    rig.service->bots.blockFails = ChatError::network;
    make();
    section->stop();
    test::settle();
    EXPECT_EQ(failures, std::vector<ChatError>{ChatError::network});
    EXPECT_FALSE(rig.bots.store->bot(chat->id)->blocked);
    EXPECT_FALSE(section->busy());
}

// This one error is swallowed, while the network error above reaches the failed callback.
TEST_F(BotProfileSectionTest, AMissingRouteIsSilent) {
    rig.bots.store->put(chat->id, BotChatRig::info());
    rig.service->bots.blockFails = ChatError::telegramNoRoute;
    make();
    section->stop();
    test::settle();
    EXPECT_TRUE(failures.empty());
}

// The bot is not started at first. Sending adds the slash to "help", marks the bot as started in
// the store and closes the page once.
TEST_F(BotProfileSectionTest, ACommandGoesAndThePageCloses) {
    rig.bots.store->put(chat->id, BotChatRig::info(false));
    make();
    section->sendCommand(QStringLiteral("help"));
    test::settle();
    ASSERT_EQ(rig.service->timeline.sent.size(), 1u);
    EXPECT_EQ(rig.service->timeline.sent.front().second, QStringLiteral("/help"));
    EXPECT_TRUE(rig.bots.store->bot(chat->id)->started);
    EXPECT_EQ(closed, 1);
}

// The chat is looked up again when the action runs. Without it the section gives up before it asks
// the question.
TEST_F(BotProfileSectionTest, WithoutTheChatListedNothingRuns) {
    rig.bots.store->put(chat->id, BotChatRig::info());
    make();
    chat = nullptr;
    section->stop();
    test::settle();
    EXPECT_TRUE(questions.empty());
}
