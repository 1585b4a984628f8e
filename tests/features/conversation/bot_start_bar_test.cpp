// The START and RESTART bar of a bot chat: when it shows, what a tap asks of
// the bridge, the plain "/start" where the bridge cannot start bots, and the
// start parameter kept across a failed start.

#include "features/conversation/bot_start_bar.h"
#include "features/conversation/read_only_bar.h"

#include "bot_chat_rig.h"
#include "support/run_task.h"
#include "support/settle.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace tolm;
using tolm::test::BotChatRig;

// A table over the four inputs of botBarFor. A blocked bot gives restart whatever the other two
// flags say. A bot that is not blocked gives start in two cases: it was not started and the user
// wrote nothing, or a parameter waits, which brings start back even for a started bot in a chat
// the user wrote in. With no bot known, even a waiting parameter shows nothing.
TEST(BotBarFor, WhichBarAChatShows) {
    const ChatSummaryPtr chat = BotChatRig::botChat();
    ChatSummary group = *chat;
    group.isDirect = false;
    ChatSummary saved = *chat;
    saved.isTelegramSaved = true;
    struct Case {
        const char* name;
        ChatSummary chat;
        std::optional<TelegramBotInfo> bot;
        bool waits;
        bool own;
        // nullopt here means that no bar is expected, which is a different result from either kind
        // of bar.
        std::optional<BotBar> bar;
    };
    const Case cases[] = {
        {"not started, nothing written", *chat, BotChatRig::info(false), false, false, BotBar::start},
        {"not started, the user wrote", *chat, BotChatRig::info(false), false, true, std::nullopt},
        {"started", *chat, BotChatRig::info(true), false, false, std::nullopt},
        {"started with a waiting parameter", *chat, BotChatRig::info(true), true, true, BotBar::start},
        {"blocked", *chat, BotChatRig::info(true, true), false, true, BotBar::restart},
        {"blocked with a waiting parameter", *chat, BotChatRig::info(true, true), true, false, BotBar::restart},
        {"no bot known", *chat, std::nullopt, true, false, std::nullopt},
        {"a group", group, BotChatRig::info(false), false, false, std::nullopt},
        {"saved messages", saved, BotChatRig::info(false), false, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(botBarFor(c.chat, c.bot, c.waits, c.own), c.bar) << c.name;
}

namespace {

// The bar is declared after the rig, the screen and the failures list, so it is destroyed before
// them. Its callback writes into failures and it was given the screen as parent, so a change of
// the member order must keep that.
class BotStartBarTest : public ::testing::Test {
protected:
    BotChatRig rig;
    QWidget screen;
    std::vector<ChatError> failures;
    std::unique_ptr<BotStartBar> bar;
    ChatSummaryPtr chat = BotChatRig::botChat();

    void SetUp() override {
        BotStartBar::Uses uses;
        uses.start = BotStartUses{rig.botOps(), rig.timelineOps(), rig.bots};
        uses.failed = [this](const ChatException& e) { failures.push_back(e.error()); };
        bar = std::make_unique<BotStartBar>(std::move(uses), &screen);
        screen.show();
    }
    // The outcome of a start arrives through a task, so the checks that follow a tap are only
    // meaningful once pending work has run.
    void tapAndSettle() {
        bar->tap();
        test::settle();
    }
};

} // namespace

TEST_F(BotStartBarTest, StartGoesToTheBridgeAndTheBarGoes) {
    rig.bots.store->put(chat->id, BotChatRig::info(false));
    bar->refresh(chat, false);
    ASSERT_TRUE(bar->shown());
    EXPECT_EQ(bar->bar()->objectName(), QStringLiteral("bot-start-bar"));
    EXPECT_EQ(bar->bar()->shownText(), QStringLiteral("START"));
    tapAndSettle();
    // An ASSERT rather than an EXPECT, because front() on an empty vector is undefined.
    ASSERT_EQ(rig.service->bots.starts.size(), 1u);
    const auto& asked = rig.service->bots.starts.front();
    EXPECT_EQ(asked.chatId, chat->id);
    EXPECT_EQ(asked.account, QStringLiteral("4242"));
    EXPECT_EQ(asked.param, std::nullopt);
    EXPECT_EQ(asked.username, std::nullopt);
    // The bar is not refreshed after the tap. A successful start marks the stored bot as started,
    // and that alone has to take the bar away.
    EXPECT_TRUE(rig.bots.store->bot(chat->id)->started);
    EXPECT_FALSE(bar->shown());
    EXPECT_TRUE(bar->bar()->isHidden());
}

// The refresh says the user already wrote, which would rule out a plain start bar, yet the blocked
// bot still gets its restart bar. After success the parameter is gone from the params store, so a
// later tap cannot send it twice.
TEST_F(BotStartBarTest, RestartSendsTheWaitingParameterAndUnblocks) {
    rig.bots.store->put(chat->id, BotChatRig::info(true, true));
    rig.bots.params->put(chat->id, QStringLiteral("ref_42"));
    bar->refresh(chat, true);
    ASSERT_EQ(bar->kind(), BotBar::restart);
    EXPECT_EQ(bar->bar()->objectName(), QStringLiteral("bot-restart-bar"));
    tapAndSettle();
    ASSERT_EQ(rig.service->bots.starts.size(), 1u);
    EXPECT_EQ(rig.service->bots.starts.front().param, QStringLiteral("ref_42"));
    EXPECT_FALSE(rig.bots.store->bot(chat->id)->blocked);
    EXPECT_TRUE(rig.bots.params->state().empty());
    EXPECT_FALSE(bar->shown());
}

// Only telegramNoRoute turns into a sent message. The text is "/start" without ref_42, the failure
// callback stays silent, and the bot still counts as started.
TEST_F(BotStartBarTest, WithoutAStartRouteThePlainCommandGoes) {
    rig.service->bots.startFails = ChatError::telegramNoRoute;
    rig.bots.store->put(chat->id, BotChatRig::info(false));
    rig.bots.params->put(chat->id, QStringLiteral("ref_42"));
    bar->refresh(chat, false);
    tapAndSettle();
    ASSERT_EQ(rig.service->timeline.sent.size(), 1u);
    EXPECT_EQ(rig.service->timeline.sent.front(), std::pair(chat->id, QStringLiteral("/start")));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(rig.bots.store->bot(chat->id)->started);
}

// The bot is already started, so the waiting parameter is the only reason for the bar. The failed
// attempt is recorded too, which is why two starts are expected after the second tap, and the last
// one must carry ref_42 again.
TEST_F(BotStartBarTest, AFailedStartKeepsTheParameterForTheNextTap) {
    rig.service->bots.startFails = ChatError::network;
    rig.bots.store->put(chat->id, BotChatRig::info(true));
    rig.bots.params->put(chat->id, QStringLiteral("ref_42"));
    bar->refresh(chat, true);
    ASSERT_TRUE(bar->shown());
    tapAndSettle();
    EXPECT_EQ(failures, std::vector<ChatError>{ChatError::network});
    EXPECT_EQ(rig.bots.params->state().at(chat->id), QStringLiteral("ref_42"));
    EXPECT_TRUE(bar->shown());
    EXPECT_FALSE(bar->busy());
    rig.service->bots.startFails.reset();
    tapAndSettle();
    ASSERT_EQ(rig.service->bots.starts.size(), 2u);
    EXPECT_EQ(rig.service->bots.starts.back().param, QStringLiteral("ref_42"));
    EXPECT_FALSE(bar->shown());
}

// Suppression only covers the bar. Lifting it brings the bar back without another refresh, so the
// chat and its state have to be kept meanwhile.
TEST_F(BotStartBarTest, OtherBarsComeFirst) {
    rig.bots.store->put(chat->id, BotChatRig::info(false));
    bar->refresh(chat, false);
    bar->setSuppressed(true);
    EXPECT_FALSE(bar->shown());
    EXPECT_TRUE(bar->bar()->isHidden());
    bar->setSuppressed(false);
    EXPECT_TRUE(bar->shown());
}

// One refresh names the chat while its bot is still unknown. From then on each change in the store
// must show or hide the bar without being asked.
TEST_F(BotStartBarTest, TheBarFollowsTheStore) {
    bar->refresh(chat, false);
    EXPECT_FALSE(bar->shown());
    rig.bots.store->put(chat->id, BotChatRig::info(false));
    EXPECT_TRUE(bar->shown());
    rig.bots.store->change(chat->id, std::nullopt, true);
    EXPECT_FALSE(bar->shown());
}
