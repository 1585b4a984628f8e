// Inline bots through the whole conversation screen over a fake Telegram
// chat: typing a bot query in the composer shows the results over it after
// the pause, a tapped result goes as a reply with the composer emptied and
// the reply dropped, and the panel stands only in Telegram chats and goes
// while the search in the chat is open.

#include "features/conversation/conversation_screen_rig.h"
#include "features/conversation/inline_results_panel.h"
#include "features/input/inline_bot_query.h"

#include <gtest/gtest.h>

namespace tolm::conversation_screen_cases {
namespace {

// The bridge's inline routes of the chat.
class InlineBotRoutes final : public NotBuiltTelegramBot, public NotBuiltChatService {
public:
    // The object is both the service and its Telegram bot group, so that groupRef can reach the
    // two routes below through the service.
    InlineBotRoutes() {
        Answers groups;
        groups.telegramBots = this;
        answerWith(groups);
    }
    QStringList queries;
    std::vector<std::pair<QString, std::optional<QString>>> sent;  // result, reply target
    QCoro::Task<InlineResults> telegramInlineQuery(QString chatId, QString bot, QString query,
                                                   std::optional<QString>) override {
        // Checked inside the fake, so each query in each test of this file also proves that the
        // screen passes its own chat id.
        EXPECT_EQ(chatId, kChat);
        queries << bot + QLatin1Char(' ') + query;
        InlineResults answer;
        answer.queryId = QStringLiteral("q1");
        // Two results whatever the query is, so the panel is expected to be 2 * 68 px high and the
        // second entry is "r2".
        for (const char* id : {"r1", "r2"}) {
            InlineResult r;
            r.id = QString::fromLatin1(id);
            r.title = QStringLiteral("Result ") + r.id;
            answer.results.push_back(r);
        }
        co_return answer;
    }
    QCoro::Task<void> telegramInlineSend(QString chatId, QString, QString resultId,
                                         std::optional<QString> replyTo) override {
        EXPECT_EQ(chatId, kChat);
        // Only the result and the reply target are kept, the two things that a tap in the panel
        // decides.
        sent.emplace_back(resultId, replyTo);
        co_return;
    }
};

// The rig's chat as a Telegram chat, its screen made again with the bot routes.
void openAsTelegramChat(Rig& rig, const std::shared_ptr<InlineBotRoutes>& routes, bool telegram = true) {
    // The summary is copied and the copy changed, as the old one is shared with whoever received
    // it before. The copy then goes both into the service and out through the chat list.
    auto next = std::make_shared<ChatSummary>(*rig.service->summary);
    next->network = telegram ? ChatNetwork::telegram : ChatNetwork::vantor;
    next->receiver = QStringLiteral("42");
    rig.service->summary = next;
    rig.service->chats->emit(ChatRows{next});
    // The screen gets its uses when it is constructed, so other bot routes need a new screen. The
    // old one goes first, and what its removal set off is let run out before the next is built.
    delete rig.screen;
    rig.settle();
    // The rig's ordinary uses, with just two members replaced: the bot routes and the session.
    // Each call makes a session of its own, so a second opening in the same test starts with
    // nothing learned.
    ConversationUses uses = conversationUsesOf(rig.scope->container());
    uses.telegramBots = groupRef<TelegramBotOps>(routes, &ChatService::telegramBots);
    uses.inlineBots = std::make_shared<InlineBotSession>();
    rig.screen = new ConversationScreen(std::move(uses), kChat, rig.theme);
    rig.theme->layout()->addWidget(rig.screen);
    // The questions were given to the deleted screen, so the new one needs them again.
    rig.screen->setQuestions(rig.questions);
    rig.screen->show();
    rig.settle();
}

TEST(ConversationScreen, ABotQueryTypedInATelegramChatShowsResultsAndSendsOneAsTheReply) {
    // Messages stand newest first, so back() below is message 1, and "$1" is the reply target
    // expected when the result is sent.
    Rig rig(MessageList{message(2), message(1)});
    auto routes = std::make_shared<InlineBotRoutes>();
    openAsTelegramChat(rig, routes);
    rig.screen->startReply(rig.service->messages.back());
    ASSERT_TRUE(rig.screen->replyTo());

    rig.screen->input()->setText(QStringLiteral("@pic cats"));
    rig.settle();
    // The screen has settled but the fake clock has not moved; only the pause can be holding the
    // query back.
    EXPECT_TRUE(routes->queries.isEmpty()) << "not before the pause";
    rig.clock->advance(InlineBotController::kPause);
    rig.settle();
    EXPECT_EQ(routes->queries, QStringList{QStringLiteral("pic cats")});
    auto* panel = rig.find<InlineResultsPanel>("inline-results");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    const QPoint composerTop = rig.screen->input()->mapTo(rig.screen, QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the row below it
    // is the composer's first.
    EXPECT_EQ(panel->geometry().bottom() + 1, composerTop.y()) << "just above the composer";
    EXPECT_EQ(panel->height(), 2 * 68);

    // The second entry is sent, not the first, so a send that ignored the choice would be noticed.
    panel->send(panel->controller().entries()[1]);
    rig.settle();
    ASSERT_EQ(routes->sent.size(), 1u);
    EXPECT_EQ(routes->sent[0], std::make_pair(QStringLiteral("r2"), std::optional<QString>(QStringLiteral("$1"))));
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_FALSE(rig.screen->replyTo()) << "the reply went with the result";
    // The panel object is still there and only hidden: the emptied composer holds no query, yet
    // the chat still allows inline bots.
    EXPECT_FALSE(panel->isVisible());
}

TEST(ConversationScreen, InlineResultsStandOnlyInTelegramChatsAndGoWithTheSearch) {
    Rig rig(MessageList{message(1)});
    auto routes = std::make_shared<InlineBotRoutes>();
    // Same text and same pause as in the Telegram chat further down, so the network is the only
    // thing that can keep the panel away.
    openAsTelegramChat(rig, routes, false);
    rig.screen->input()->setText(QStringLiteral("@pic cats"));
    rig.clock->advance(InlineBotController::kPause);
    rig.settle();
    EXPECT_TRUE(routes->queries.isEmpty()) << "an own-network chat";
    EXPECT_FALSE(rig.find<InlineResultsPanel>("inline-results"));

    // The routes are used again. Their list is still empty here, so the count at the end covers
    // the Telegram chat alone.
    openAsTelegramChat(rig, routes, true);
    rig.screen->input()->setText(QStringLiteral("@pic cats"));
    rig.clock->advance(InlineBotController::kPause);
    rig.settle();
    ASSERT_TRUE(rig.find<InlineResultsPanel>("inline-results"));
    rig.screen->openSearch();
    rig.settle();
    // Gone, not hidden: the lookup by name finds no panel at all, unlike after a sent result.
    EXPECT_FALSE(rig.find<InlineResultsPanel>("inline-results")) << "the search removes the panel";
    rig.screen->closeSearch();
    rig.settle();
    // The panel that comes back waits its own pause before it asks.
    rig.clock->advance(InlineBotController::kPause);
    rig.settle();
    ASSERT_TRUE(rig.find<InlineResultsPanel>("inline-results"));
    // One query before the search and one after it. The text was set once and stayed in the
    // composer the whole time.
    EXPECT_EQ(routes->queries.size(), 2) << "built anew, it takes up the composer's text";
}

} // namespace
} // namespace tolm::conversation_screen_cases
