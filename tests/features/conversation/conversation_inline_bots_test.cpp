// Inline bots in an open chat: the bots a chat knows, the names that are
// surely none, the switch row's link, the panel standing only where it may
// (and starting afresh when it comes back, taking up the composer's text
// at once), its place over the composer, where a change of height moves in
// 200 ms, and the composer's hint.

#include "features/conversation/conversation_inline_bots.h"

#include "features/conversation/inline_results_panel.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextEdit>

namespace tolm::conversation_inline_cases {
namespace {

// The chat id handed to the object under test; the Telegram functions of the fake below take it
// unnamed and do not check it.
const QString kChat = QStringLiteral("!tg:vantor.chat");

// Only the id and the bot name are set. The bot is an optional, so a test can tell "no bot"
// (nullopt) from "a bot with an empty name"; both have to be passed over.
ChatMessagePtr via(const QString& id, std::optional<QString> bot) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->viaBot = std::move(bot);
    return m;
}

TEST(KnownInlineBots, TheGivenOnesAndTheViaBotsOfTheMessagesInLowerCase) {
    // Four kinds of entry: a named bot, no bot, an empty name and a null message pointer. Only the
    // first adds a name, "PicBot" as "picbot", which joins the given "helper" to make a set of
    // two. The null entry must be skipped without being read.
    const MessageList messages = {via(QStringLiteral("$1"), QStringLiteral("PicBot")), via(QStringLiteral("$2"), std::nullopt),
                                  via(QStringLiteral("$3"), QString()), nullptr};
    EXPECT_EQ(knownInlineBots(messages, {QStringLiteral("helper")}),
              (std::set<QString>{QStringLiteral("helper"), QStringLiteral("picbot")}));
}

TEST(SurelyNoInlineBot, GifAllPlacedMentionsAndMembers) {
    // The mention's label and its id both yield "ann", so this case does not tell which of the two
    // matched.
    const std::vector<Mention> mentions = {{QStringLiteral("@Ann"), QStringLiteral("@ann:vantor.chat")}};
    std::vector<ChatMember> members(2);
    // Members count by the part of their user id between "@" and ":", with case ignored:
    // "@Bob:vantor.chat" rules out "bob". The next one shows that the whole of that part is taken,
    // signs and digits included.
    members[0].userId = QStringLiteral("@Bob:vantor.chat");
    members[1].userId = QStringLiteral("@telegram=_12345:vantor.chat");
    struct Case {
        const char* name;
        bool none;
    };
    // "vantor" stands only in the server part of the ids above, so it may still be a bot. "gif"
    // and "all" are ruled out though no mention or member carries them.
    const Case cases[] = {{"gif", true},  {"all", true},       {"ann", true}, {"bob", true},
                          {"picbot", false}, {"telegram=_12345", true}, {"vantor", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(surelyNoInlineBot(QString::fromLatin1(c.name), mentions, members), c.none);
    }
}

TEST(InlineBotLinkOf, TheShortLinkWithTheStartParameter) {
    EXPECT_EQ(inlineBotLinkOf(QStringLiteral("PicBot"), QStringLiteral("go-1")),
              QStringLiteral("https://t.me/PicBot?start=go-1"));
    // An empty parameter still leaves "?start=" in the link; it is not cut off.
    EXPECT_EQ(inlineBotLinkOf(QStringLiteral("PicBot"), QString()), QStringLiteral("https://t.me/PicBot?start="));
}

// One object plays both roles: the chat service that is asked for its groups, and the Telegram bot
// group it answers with. The constructor therefore hands out a pointer to itself.
class FakeBots final : public NotBuiltTelegramBot, public NotBuiltChatService {
public:
    FakeBots() {
        Answers groups;
        groups.telegramBots = this;
        answerWith(groups);
    }
    QStringList asked;
    QCoro::Task<InlineResults> telegramInlineQuery(QString, QString bot, QString query,
                                                   std::optional<QString>) override {
        // Kept as one string, bot and query with a space between, so "@pic c" is expected as "pic
        // c".
        asked << bot + QLatin1Char(' ') + query;
        // As many results as the query has letters.
        InlineResults a;
        a.queryId = QStringLiteral("q");
        // The count drives the panel's height in the tests: "c" gives 1 result and 68 px, "cat"
        // gives 3 and 204 px. An empty query still gives one result.
        for (qsizetype i = 0; i < std::max<qsizetype>(1, query.size()); ++i) {
            InlineResult r;
            r.id = QStringLiteral("r%1").arg(i);
            a.results.push_back(r);
        }
        co_return a;
    }
};

// The order of the members matters. The ticker is built from the clock, so the clock comes before
// it; inline_ comes last, so it is destroyed first, while the screen, the field and the ticker it
// holds by plain pointer still exist.
struct Rig {
    std::shared_ptr<FakeBots> bots = std::make_shared<FakeBots>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker{clock};
    std::shared_ptr<InlineBotSession> session = std::make_shared<InlineBotSession>();
    std::unique_ptr<ThemeScope> screen = std::make_unique<ThemeScope>(Theme::light(true));
    // A child of the screen, which deletes it; hence the plain pointer.
    QTextEdit* field = new QTextEdit(screen.get());
    // Read through a callback, so a test switches it by assigning and then calling refresh().
    bool allowed = true;
    int reshaped = 0;
    std::unique_ptr<ConversationInlineBots> inline_;

    Rig() {
        screen->resize(500, 600);
        field->setGeometry(0, 540, 500, 60);
        // Lets the screen count as shown, so that isVisible() on its children means something,
        // without a window appearing. It has to be set before show().
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->show();
        ConversationInlineBots::Uses u;
        u.bots = groupRef<TelegramBotOps>(bots, &ChatService::telegramBots);
        u.chatId = kChat;
        u.session = session;
        u.clock = clock;
        u.screen = screen.get();
        u.field = field;
        u.allowed = [this] { return allowed; };
        u.text = [this] { return field->toPlainText(); };
        // No bot is known beforehand and no name is ruled out, so the tests' "pic" is a name that
        // merely might be a bot.
        u.knownBots = [] { return std::set<QString>{}; };
        u.notInline = [](const QString&) { return false; };
        u.reshaped = [this] { ++reshaped; };
        u.ticker = &ticker;
        inline_ = std::make_unique<ConversationInlineBots>(std::move(u));
        // The same rectangle as the field's. Its top, 540, is the line the panel's foot is
        // measured from.
        inline_->place(QRect(0, 540, 500, 60));
    }
    void type(const QString& text) {
        // The text goes in before the change is reported, since the text callback reads the field;
        // the other way round it would offer the old text.
        field->setPlainText(text);
        inline_->textChanged();
    }
};

TEST(ConversationInlineBots, ThePanelStandsOnlyWhereItMayAndTakesUpTheTextAtOnce) {
    Rig rig;
    rig.allowed = false;
    rig.type(QStringLiteral("@pic c"));
    rig.inline_->refresh();
    EXPECT_EQ(rig.inline_->panel(), nullptr);
    // Without a panel the typed query must not go out later either, so time is let pass before
    // looking at the questions.
    rig.clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(rig.bots->asked.isEmpty());

    rig.allowed = true;
    // Nothing is typed between this and the question expected below: the new panel has to read the
    // text that was put in while it was not allowed.
    rig.inline_->refresh();
    ASSERT_NE(rig.inline_->panel(), nullptr);
    rig.clock->advance(InlineBotController::kPause);
    EXPECT_EQ(rig.bots->asked, QStringList{QStringLiteral("pic c")}) << "the text already typed";
    InlineResultsPanel* panel = rig.inline_->panel();
    EXPECT_TRUE(panel->isVisible());
    // One result of 68 px: the top is at 472 and the foot at 540, over the full width of the
    // composer.
    EXPECT_EQ(panel->geometry(), QRect(0, 540 - 68, 500, 68)) << "its foot on the composer's top";
    EXPECT_GT(rig.reshaped, 0);

    // More results while it shows: the height moves there in 200 ms.
    rig.type(QStringLiteral("@pic cat"));
    rig.clock->advance(InlineBotController::kPause);
    // The answer with three results is in, but no time has passed since, so the move to 3 * 68 =
    // 204 is still at its start.
    EXPECT_EQ(panel->height(), 68) << "not yet moved";
    // Inside the 200 ms. Only "between 68 and 204" is checked, so the test does not depend on the
    // curve of the movement.
    rig.clock->advance(std::chrono::milliseconds(96));
    EXPECT_GT(panel->height(), 68);
    EXPECT_LT(panel->height(), 204);
    // 296 ms in all, past the end of the move. The top has gone up to 336 while the foot stayed at
    // 540.
    rig.clock->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(panel->geometry(), QRect(0, 540 - 204, 500, 204));

    // The search opens: the panel goes, and comes back with fresh state.
    rig.allowed = false;
    rig.inline_->refresh();
    EXPECT_EQ(rig.inline_->panel(), nullptr);
    rig.allowed = true;
    rig.inline_->refresh();
    rig.clock->advance(InlineBotController::kPause);
    // The three are "pic c", "pic cat" and "pic cat" again: nothing is carried over from the panel
    // that was removed.
    EXPECT_EQ(rig.bots->asked.size(), 3) << "a new panel asks the same text again";
    // The clock has not moved since the answer came, so a height that was still on its way would
    // show here as less than 204.
    EXPECT_EQ(rig.inline_->panel()->height(), 204) << "a panel that comes takes its height at once";
}

TEST(ConversationInlineBots, TheHintFollowsTheTextAndANewlyLearnedPlaceholder) {
    Rig rig;
    rig.inline_->refresh();
    // The blank after the name matters: the name is finished and the query is still empty, which
    // is where the placeholder belongs.
    rig.type(QStringLiteral("@pic "));
    // The label may not exist yet or may be hidden; either counts as no hint.
    EXPECT_TRUE(!rig.inline_->hint() || !rig.inline_->hint()->isVisible()) << "nothing learned yet";
    // Neither typing nor refresh() follows, so the hint has to appear because the shared session
    // has learned something.
    rig.session->learnPlaceholder(QStringLiteral("pic"), QStringLiteral("Search pictures"));
    ASSERT_TRUE(rig.inline_->hint());
    EXPECT_TRUE(rig.inline_->hint()->isVisible());
    EXPECT_EQ(rig.inline_->hint()->text(), QStringLiteral("Search pictures"));
    EXPECT_GT(rig.inline_->hint()->x(), 0) << "after the typed text";
    // One letter of query is enough to hide the hint, as it would stand where the user types.
    rig.type(QStringLiteral("@pic c"));
    EXPECT_FALSE(rig.inline_->hint()->isVisible());
    // The placeholder was learned for "pic"; the capitals show that the lookup ignores case.
    rig.type(QStringLiteral("@PIC "));
    EXPECT_TRUE(rig.inline_->hint()->isVisible());
    rig.allowed = false;
    rig.inline_->refresh();
    EXPECT_FALSE(rig.inline_->hint()->isVisible()) << "no hint where inline bots are off";
}

} // namespace
} // namespace tolm::conversation_inline_cases
