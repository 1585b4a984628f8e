// The bot start screen: waiting for the new chat on the fake clock, START
// and OPEN against a scripted bridge, and what the link section carries.

#include "features/bots/bot_start_screen.h"
#include "features/conversation/read_only_bar.h"

#include "../conversation/bot_chat_rig.h"
#include "data/ops/media_ops.h"
#include "support/settle.h"
#include "widgets/avatar.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/bot_chat_metrics.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

using namespace tolm;
using namespace std::chrono_literals;
using tolm::test::BotChatRig;

namespace {

// Runs the wait on the fake clock; the answer once it ends.
struct RoomWait {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::set<QString> listed;
    int asks = 0;
    // The fake time of each ask, taken from now, so the test can compare the whole schedule and
    // not just the count.
    std::vector<std::chrono::milliseconds> askedAt;
    // Fake time since the start; step() moves it together with the clock.
    std::chrono::milliseconds now{0};
    // What each ask returns. Left empty, the link never names a room.
    std::optional<QString> askAnswer;
    // The outer optional tells whether the wait has ended, the inner one how: a room, or nullopt
    // when it gave up. Tests must check the outer one before they read the inner.
    std::optional<std::optional<QString>> result;
    // Declared last and so destroyed first, while the fields that the running task reaches through
    // self still exist.
    TaskScope tasks;

    // The coroutine lambda captures nothing and takes self and the room as parameters. Parameters
    // are copied into the coroutine frame, whereas captures would belong to the temporary lambda,
    // which is gone after this statement although the task may still be suspended.
    void start(std::optional<QString> room) {
        tasks.spawn([](RoomWait* self, std::optional<QString> known) -> QCoro::Task<void> {
            // ask and has are locals of the outer coroutine, so they stay alive in its frame for
            // as long as the awaited wait may call them.
            auto ask = [self]() -> QCoro::Task<std::optional<QString>> {
                ++self->asks;
                self->askedAt.push_back(self->now);
                co_return self->askAnswer;
            };
            auto has = [self](const QString& r) { return self->listed.count(r) > 0; };
            auto waiting = awaitBotRoom(ask, has, known, self->clock);
            self->result = co_await std::move(waiting);
        }(this, std::move(room)));
        // Lets the task run to its first real suspension, so a wait that needs no time has already
        // ended when start() returns.
        test::settle();
    }
    // Moves in steps of 250 ms and settles after each, so the task can set its next timer before
    // time goes on; one big jump would skip the checks between. Amounts should be multiples of 250
    // ms: 1000 ms makes four steps, but 300 ms would make two and advance 500 ms.
    void step(std::chrono::milliseconds by) {
        for (auto left = by; left > 0ms; left -= 250ms) {
            // Moved before the clock, so an ask fired by this step records the time the step ends
            // at.
            now += 250ms;
            clock->advance(250ms);
            test::settle();
        }
    }
};

} // namespace

// The room is listed before the start and no time passes, so the answer has to come from a check
// made before the first delay.
TEST(AwaitBotRoom, AListedRoomComesBackAtOnce) {
    RoomWait wait;
    wait.listed.insert(QStringLiteral("!r:x"));
    wait.start(QStringLiteral("!r:x"));
    ASSERT_TRUE(wait.result);
    EXPECT_EQ(*wait.result, QStringLiteral("!r:x"));
    EXPECT_EQ(wait.asks, 0);
}

// The list is looked at on each 250 ms step: nothing at 1000 ms, then the room at 1250 ms. With
// the room already known the link is never asked.
TEST(AwaitBotRoom, TheRoomIsTakenAtTheNextStepItShows) {
    RoomWait wait;
    wait.start(QStringLiteral("!r:x"));
    wait.step(1000ms);
    EXPECT_FALSE(wait.result);
    wait.listed.insert(QStringLiteral("!r:x"));
    wait.step(250ms);
    ASSERT_TRUE(wait.result);
    EXPECT_EQ(*wait.result, QStringLiteral("!r:x"));
    EXPECT_EQ(wait.asks, 0);
}

// The first ask comes after two seconds and not at once. In ten seconds that makes five, and the
// last falls on the same step as the time limit, so it still runs before the wait gives up.
TEST(AwaitBotRoom, WithoutARoomTheLinkIsAskedEveryTwoSeconds) {
    RoomWait wait;
    wait.start(std::nullopt);
    wait.step(10000ms);
    ASSERT_TRUE(wait.result);
    EXPECT_EQ(*wait.result, std::nullopt);
    EXPECT_EQ(wait.askedAt, (std::vector<std::chrono::milliseconds>{2000ms, 4000ms, 6000ms, 8000ms, 10000ms}));
}

// The ask at 2000 ms names a room that isn't listed yet. From then on the wait looks only for that
// room, finds it at 2250 ms and doesn't ask again.
TEST(AwaitBotRoom, ARoomFromAnAskIsThenWaitedFor) {
    RoomWait wait;
    wait.askAnswer = QStringLiteral("!late:x");
    wait.start(std::nullopt);
    wait.step(2000ms);
    EXPECT_EQ(wait.asks, 1);
    EXPECT_FALSE(wait.result);
    wait.listed.insert(QStringLiteral("!late:x"));
    wait.step(250ms);
    ASSERT_TRUE(wait.result);
    EXPECT_EQ(*wait.result, QStringLiteral("!late:x"));
    EXPECT_EQ(wait.asks, 1);
}

// Pins the limit to one step: still waiting at 9750 ms, over at 10000 ms with an empty room.
TEST(AwaitBotRoom, GivesUpAfterTenSeconds) {
    RoomWait wait;
    wait.start(QStringLiteral("!never:x"));
    wait.step(9750ms);
    EXPECT_FALSE(wait.result);
    wait.step(250ms);
    ASSERT_TRUE(wait.result);
    EXPECT_EQ(*wait.result, std::nullopt);
}

// A link turned into a section and back has to be equal to the first one, so a field that is left
// out on either way shows up here. Reading back also refuses a section with a value missing or of
// another kind.
TEST(BotStartSection, CarriesTheLinkThroughThePane) {
    BotStartLink bot;
    bot.link = QStringLiteral("https://t.me/helper_bot?start=ref");
    bot.account = QStringLiteral("4242");
    bot.peer = QStringLiteral("77");
    bot.start = QStringLiteral("ref");
    bot.started = true;
    bot.bot = BotChatRig::info();
    const Section section = botStartSection(bot);
    EXPECT_EQ(section.kind, SectionKind::botStart);
    EXPECT_EQ(botStartLinkOf(section), bot);
    // No title was set, so the name shown is the username with an @ before it. The avatar id comes
    // from the peer, here 77.
    EXPECT_EQ(bot.shownName(), QStringLiteral("@helper_bot"));
    EXPECT_EQ(bot.avatarId(), QStringLiteral("tg-bot-77"));
    Section cut = section;
    // One value short: the reader has to return nothing instead of a link with a gap.
    cut.values.removeLast();
    EXPECT_FALSE(botStartLinkOf(cut));
    Section other = section;
    other.kind = SectionKind::contacts;
    EXPECT_FALSE(botStartLinkOf(other));
}

namespace {

class BotStartScreenTest : public ::testing::Test {
protected:
    BotChatRig rig;
    // The rooms that hasChat reports. It is read on each call, so a test can let a chat show up in
    // the middle of a wait.
    std::set<QString> listed;
    std::vector<std::pair<QString, QString>> opened;
    std::vector<QString> bulletins;
    std::vector<ChatError> failures;
    bool pane = false;
    BotStartScreen* screen = nullptr;
    // Parent of the screen that make() builds, and declared after everything the screen's
    // callbacks write to. It is destroyed first and takes the screen with it while those fields
    // still exist.
    QWidget host;

    // A link with a title and a description, so the screen has a name to show and a help card to
    // build. Tests vary only whether the bot was started and the start parameter.
    BotStartLink link(bool started, std::optional<QString> start = std::nullopt) {
        BotStartLink bot;
        bot.link = QStringLiteral("https://t.me/helper_bot");
        bot.account = QStringLiteral("4242");
        bot.title = QStringLiteral("Helper");
        bot.peer = QStringLiteral("77");
        bot.start = std::move(start);
        bot.started = started;
        bot.bot = BotChatRig::info();
        bot.bot.description = QStringLiteral("Answers questions");
        return bot;
    }
    // Builds the screen over the scripted bridge and turns its effects on the app into entries in
    // the fixture's lists. It shares the rig's clock, so wait() drives the screen's own waiting.
    void make(BotStartLink bot) {
        BotStartScreen::Uses uses;
        uses.bots = rig.botOps();
        uses.hasChat = [this](const QString& room) { return listed.count(room) > 0; };
        uses.store = rig.bots.store;
        uses.clock = rig.clock;
        uses.openChat = [this](QWidget*, QString room, QString title) { opened.emplace_back(room, title); };
        uses.paneActive = [this] { return pane; };
        uses.bulletin = [this](QWidget*, QString text) { bulletins.push_back(text); };
        uses.failed = [this](QWidget*, const ChatException& e) { failures.push_back(e.error()); };
        screen = new BotStartScreen(std::move(uses), std::move(bot), &host);
        host.show();
    }
    // Advances as RoomWait::step does, in steps of 250 ms with a settle after each, but on the
    // rig's clock.
    void wait(std::chrono::milliseconds by) {
        for (auto left = by; left > 0ms; left -= 250ms) {
            rig.clock->advance(250ms);
            test::settle();
        }
    }
};

} // namespace

TEST_F(BotStartScreenTest, StartSendsTheParameterAndOpensTheNewChat) {
    // The room the scripted bridge gives back for a start. It isn't in listed yet, so the screen
    // has to wait for it.
    rig.service->bots.startRoom = QStringLiteral("!bot:x");
    make(link(false, QStringLiteral("ref_1")));
    bool closed = false;
    screen->onClose = [&closed] { closed = true; };
    EXPECT_FALSE(screen->opens());
    EXPECT_EQ(screen->bar()->shownText(), QStringLiteral("START"));
    ASSERT_TRUE(screen->helpCard());
    screen->tap();
    screen->tap();  // busy: ignored
    test::settle();
    // The two taps came before the first settle, so the second met a start still under way. One
    // request shows that it was dropped and not queued.
    ASSERT_EQ(rig.service->bots.starts.size(), 1u);
    const auto& asked = rig.service->bots.starts.front();
    EXPECT_EQ(asked.param, QStringLiteral("ref_1"));
    EXPECT_EQ(asked.username, QStringLiteral("helper_bot"));
    EXPECT_EQ(asked.chatId, std::nullopt);
    EXPECT_EQ(asked.account, QStringLiteral("4242"));
    // The bridge has answered, but the chat is opened only once it is listed: nothing at 750 ms,
    // then one opening on the step to 1000 ms.
    wait(750ms);
    EXPECT_TRUE(opened.empty());
    listed.insert(QStringLiteral("!bot:x"));
    wait(250ms);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), std::pair(QStringLiteral("!bot:x"), QStringLiteral("Helper")));
    EXPECT_TRUE(closed);
    // The start is also noted in the store under the new room, so the chat knows that its bot was
    // started.
    ASSERT_TRUE(rig.bots.store->bot(QStringLiteral("!bot:x")));
    EXPECT_TRUE(rig.bots.store->bot(QStringLiteral("!bot:x"))->started);
}

// No room is scripted and none gets listed, so the wait runs its full ten seconds. It ends with
// one bulletin and the bar free again, and no chat is opened.
TEST_F(BotStartScreenTest, AChatThatNeverShowsLeavesTheScreenForAnotherTry) {
    make(link(false));
    screen->tap();
    test::settle();
    wait(9750ms);
    EXPECT_TRUE(bulletins.empty());
    wait(250ms);
    EXPECT_EQ(bulletins.size(), 1u);
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(opened.empty());
}

// The room is listed before the tap, so the chat opens without any clock step. With the pane
// active the screen must not call onClose itself, unlike the start test above.
TEST_F(BotStartScreenTest, OpenWaitsForTheChatInThePane) {
    pane = true;
    rig.service->bots.openRoom = QStringLiteral("!bot:x");
    make(link(true));
    bool closed = false;
    screen->onClose = [&closed] { closed = true; };
    EXPECT_TRUE(screen->opens());
    EXPECT_EQ(screen->bar()->shownText(), QStringLiteral("OPEN"));
    listed.insert(QStringLiteral("!bot:x"));
    screen->tap();
    test::settle();
    ASSERT_EQ(rig.service->bots.opens.size(), 1u);
    EXPECT_EQ(rig.service->bots.opens.front().first, QStringLiteral("helper_bot"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(closed);  // the pane's chat replaces it
    EXPECT_TRUE(rig.service->bots.starts.empty());
}

// The bridge names no room for the bot, so there is nothing to open although the link said
// started. The first tap only changes the bar to START; it takes a second one to send the start.
TEST_F(BotStartScreenTest, AnOpenWithoutARoomTurnsTheBarToStart) {
    make(link(true));
    screen->tap();
    test::settle();
    EXPECT_FALSE(screen->opens());
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(screen->bar()->shownText(), QStringLiteral("START"));
    screen->tap();
    test::settle();
    EXPECT_EQ(rig.service->bots.starts.size(), 1u);
}

// A parameter reaches the bot only through a start, so it outweighs the started flag.
TEST_F(BotStartScreenTest, AStartParameterOffersStartEvenForAStartedBot) {
    make(link(true, QStringLiteral("ref")));
    EXPECT_FALSE(screen->opens());
}

// This one error closes the screen without a message; the next test shows that a network error is
// reported and leaves the screen in place.
TEST_F(BotStartScreenTest, AStartWithoutTheRouteClosesQuietly) {
    rig.service->bots.startFails = ChatError::telegramNoRoute;
    make(link(false));
    bool closed = false;
    screen->onClose = [&closed] { closed = true; };
    screen->tap();
    test::settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(failures.empty());
}

TEST_F(BotStartScreenTest, OtherStartFailuresAreShownAndTheBarWorksAgain) {
    rig.service->bots.startFails = ChatError::network;
    make(link(false));
    screen->tap();
    test::settle();
    EXPECT_EQ(failures, std::vector<ChatError>{ChatError::network});
    EXPECT_FALSE(screen->busy());
}

// Both the description and its photo have to be missing, as either would be something to tell.
TEST_F(BotStartScreenTest, ABotWithNothingToTellHasNoHelpCard) {
    BotStartLink bare = link(false);
    bare.bot.description.reset();
    bare.bot.descriptionPhoto = false;
    make(bare);
    EXPECT_EQ(screen->helpCard(), nullptr);
}

namespace {

// The pictures a link names, as the media group loads them.
struct Pictures final : NotBuiltMedia {
    // Each address asked for, in order; a repeated load would show as a second entry.
    std::vector<QString> asked;
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override {
        asked.push_back(mxc);
        // A real PNG is encoded here, so the bytes can be decoded as a picture.
        QImage square(8, 8, QImage::Format_ARGB32);
        square.fill(Qt::red);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        square.save(&out, "PNG");
        std::optional<QByteArray> bytes = png;
        co_return bytes;
    }
};

struct PictureService final : NotBuiltChatService {
    Pictures pictures;
    PictureService() {
        Answers a = notBuiltGroups();
        // The answer points into this object, so the service has to outlive whatever loads through
        // it.
        a.media = &pictures;
        answerWith(a);
    }
};

} // namespace

TEST_F(BotStartScreenTest, TheHeaderShowsTheLinksPictureBesideTheName) {
    auto service = std::make_shared<PictureService>();
    // Only the bot and media uses are set. The test never taps, so the callbacks for opening,
    // closing and failing aren't needed.
    BotStartScreen::Uses uses;
    uses.bots = rig.botOps();
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    BotStartLink bot = link(false);
    bot.avatar = QStringLiteral("mxc://x/helper");
    // The picture goes through the run's avatar cache, as in the app.
    ProviderScope scope{{}};
    screen = new BotStartScreen(std::move(uses), bot);
    scope.setChild(screen);
    // The size and the show come before the settle, so that the layout has placed the avatar and
    // the name when their geometry is read.
    scope.resize(400, 700);
    scope.show();
    test::settle();
    auto* avatar = screen->findChild<Avatar*>(QStringLiteral("bot-start-avatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->id(), QStringLiteral("tg-bot-77"));
    EXPECT_EQ(avatar->name(), QStringLiteral("Helper"));
    EXPECT_EQ(avatar->address(), QStringLiteral("mxc://x/helper"));
    // One entry: the header asks for the link's picture once, by its address.
    EXPECT_EQ(service->pictures.asked, std::vector<QString>{QStringLiteral("mxc://x/helper")});
    // Within the header, left of the name.
    auto* header = screen->findChild<QWidget*>(QStringLiteral("bot-start-title"));
    ASSERT_NE(header, nullptr);
    // geometry() is in the parent's coordinates, so the comparison with the header's own rectangle
    // holds for an avatar that is a direct child of the header.
    EXPECT_TRUE(header->rect().contains(avatar->geometry()));
    EXPECT_EQ(avatar->width(), BotStartScreenMetrics{}.avatar);
}
