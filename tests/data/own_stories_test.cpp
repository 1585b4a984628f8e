// The own stories of an account: a minute between asks that outlives
// rebuilds, what each refusal does to the state, local edits, and the
// stories that count as live.

#include "data/stories/own_stories.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/telegram_chats.h"

#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// The story starts one day (86400 s) before its expiry, so a case only has to choose the expiry.
TelegramStory storyAt(std::int64_t id, const QDateTime& expiry) {
    TelegramStory s;
    s.id = id;
    s.date = expiry.addSecs(-86400);
    s.expiry = expiry;
    s.media = StoryMedia::photo;
    return s;
}

// Answers the two story questions from fields that a test can change between asks. Each ask is
// recorded before a refusal is thrown, so refused asks count too.
class SelfOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<TelegramStoryPeer> telegramSelfStories(std::optional<QString> account) override {
        asked.push_back(account);
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        // Hands out a copy, so own stays as it is for the next ask.
        TelegramStoryPeer p = own;
        co_return p;
    }
    QCoro::Task<std::optional<bool>> telegramStoriesMutedAll(std::optional<bool> muted) override {
        mutedAsked.push_back(muted);
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        co_return mutedAll;
    }
    TelegramStoryPeer own;
    std::optional<ChatError> fails;
    std::optional<bool> mutedAll = true;
    std::vector<std::optional<QString>> asked;
    std::vector<std::optional<bool>> mutedAsked;
};

class SelfService final : public NotBuiltChatService {
public:
    SelfService() {
        // Starts from the not-built group defaults and replaces the stories alone; a call to
        // another group still gets its default answer.
        Answers answers = notBuiltGroups();
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    SelfOps ops;
};

// Holds a container whose clock, service, Telegram flag and resume events are under the test's
// control. The container is declared last because its overrides use the members above it, and
// members are initialised in the order of declaration. One override keeps this, so a rig has to
// stay where it was built.
struct OwnRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SelfService> service = std::make_shared<SelfService>();
    std::shared_ptr<EventStream<int>> resumes = std::make_shared<EventStream<int>>();
    bool telegram;
    ProviderContainer container;

    explicit OwnRig(bool hasTelegram = true)
        : telegram(hasTelegram),
          container({clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                     chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service)),
                     hasTelegramChatsProvider.overrideWith([this](Ref&) { return telegram; }),
                     appResumesProvider.overrideWithValue([r = resumes](std::function<void()> f) {
                         // Adapts the int stream to the callback without arguments that the
                         // provider expects; the emitted number has no meaning.
                         return r->listen([f = std::move(f)](int) { f(); });
                     })}) {
        // The first answer holds two live stories, one expiring in an hour and one in two.
        service->ops.own.peer = 77;
        service->ops.own.name = QStringLiteral("Me");
        service->ops.own.stories = {storyAt(1, clock->now().addSecs(3600)), storyAt(2, clock->now().addSecs(7200))};
    }

    // Reaching for the notifier builds it if needed, and a build schedules an ask. Without an
    // account the provider's key is none, which is separate from each named account.
    OwnStoriesNotifier& own(std::optional<QString> account = std::nullopt) {
        return *container.notifier(ownStoriesProvider(account));
    }
    // Lets the ask scheduled after a build run.
    void turn() {
        // Several passes, so that work queued during one pass gets its turn in the next.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

TEST(OwnStories, WithoutTelegramChatsStaysDisabledAndNeverAsks) {
    OwnRig rig(false);
    EXPECT_EQ(rig.own().state(), OwnStories{});
    rig.turn();
    // A return to the foreground is the other trigger for an ask, so it is tried as well; it must
    // stay silent without Telegram chats.
    rig.resumes->emit(1);
    rig.turn();
    EXPECT_TRUE(rig.service->ops.asked.empty());
    EXPECT_TRUE(rig.container.read(ownStoriesProvider(std::nullopt)).active(rig.clock->now()).empty());
}

// With the first ask at 0 s, a rebuild at 30 s is silent and a resume at 60 s asks again, so the
// pause ends at exactly one minute. The forced ask at 60 s starts a new pause, and 59 s later an
// ordinary refresh still does nothing.
TEST(OwnStories, ABuildAsksOnceAfterItAndAMinuteHoldsAcrossRebuilds) {
    OwnRig rig;
    auto& first = rig.own();
    EXPECT_FALSE(first.state().enabled);  // disabled until the first answer
    // Building alone must not ask; the ask waits for the event loop, which turn runs.
    EXPECT_TRUE(rig.service->ops.asked.empty());
    rig.turn();
    ASSERT_EQ(rig.service->ops.asked.size(), 1u);
    EXPECT_TRUE(rig.own().state().enabled);
    ASSERT_TRUE(rig.own().state().peer);
    EXPECT_EQ(rig.own().state().peer->stories.size(), 2u);

    // A rebuild within the minute returns the last value and does not ask.
    rig.clock->advance(30s);
    // The rebuilt notifier has to start from the last answer and the last ask time, so both must
    // outlive the notifier itself.
    rig.container.invalidate(ownStoriesProvider(std::nullopt));
    EXPECT_TRUE(rig.own().state().enabled);
    rig.turn();
    EXPECT_EQ(rig.service->ops.asked.size(), 1u);

    // Exactly a minute after the ask, a return to the foreground asks again.
    rig.clock->advance(30s);
    rig.resumes->emit(1);
    rig.turn();
    EXPECT_EQ(rig.service->ops.asked.size(), 2u);

    // Force skips the pause and starts it again.
    run(rig.own().refreshed(true));
    EXPECT_EQ(rig.service->ops.asked.size(), 3u);
    rig.clock->advance(59s);
    run(rig.own().refreshed());
    EXPECT_EQ(rig.service->ops.asked.size(), 3u);
}

// A network error may pass, so the stories stay. Having no account or no route means there is
// nothing to show, so the peer is cleared and the state disabled.
TEST(OwnStories, RefusalsEitherKeepTheStoriesOrTurnThemOff) {
    struct Case {
        ChatError error;
        bool kept;
    };
    const Case cases[] = {
        {ChatError::network, true},
        {ChatError::telegramNoAccount, false},
        {ChatError::telegramNoRoute, false},
    };
    for (const Case& c : cases) {
        OwnRig rig;
        auto& own = rig.own();
        // Forced, so that the stories are there before the refusal; without them "kept" could not
        // be told from "never loaded". The second refresh is forced as well, since the pause would
        // otherwise swallow it.
        run(own.refreshed(true));
        ASSERT_TRUE(own.state().enabled);
        rig.service->ops.fails = c.error;
        run(own.refreshed(true));
        EXPECT_EQ(own.state().enabled, c.kept) << static_cast<int>(c.error);
        EXPECT_EQ(own.state().peer.has_value(), c.kept) << static_cast<int>(c.error);
    }
}

TEST(OwnStories, AnEqualAnswerWakesNobody) {
    OwnRig rig;
    run(rig.own().refreshed(true));
    int told = 0;
    // Listens only after the first answer, so the count starts at 0 and the change from disabled
    // to enabled is not part of it.
    auto s = rig.container.listen<OwnStories>(ownStoriesProvider(std::nullopt), [&](const OwnStories&) { ++told; });
    run(rig.own().refreshed(true));
    EXPECT_EQ(told, 0);
    // Changes the answer itself, so the next state differs from the held one and listeners are
    // told once.
    rig.service->ops.own.stories.pop_back();
    run(rig.own().refreshed(true));
    EXPECT_EQ(told, 1);
}

// Edits find their story by id and change the held state without asking the service. An id that is
// not there leaves the state alone and tells no listener.
TEST(OwnStories, LocalEditsApplyAtOnceAndUnknownIdsChangeNothing) {
    OwnRig rig;
    auto& own = rig.own();
    // Before the first answer there is nothing to edit.
    own.drop(1);
    own.replace(storyAt(1, rig.clock->now()));
    EXPECT_EQ(own.state(), OwnStories{});

    run(own.refreshed(true));
    int told = 0;
    auto s = rig.container.listen<OwnStories>(ownStoriesProvider(std::nullopt), [&](const OwnStories&) { ++told; });
    own.drop(99);
    own.replace(storyAt(99, rig.clock->now()));
    EXPECT_EQ(told, 0);

    // Works on a changed copy; the held story changes only when replace is called with it.
    TelegramStory pinned = own.state().peer->stories[1].withPinned(true);
    own.replace(pinned);
    EXPECT_TRUE(own.state().peer->stories[1].pinned);
    own.drop(1);
    ASSERT_EQ(own.state().peer->stories.size(), 1u);
    EXPECT_EQ(own.state().peer->stories[0].id, 2);
    EXPECT_TRUE(own.state().enabled);
    // One for the replaced story and one for the dropped one; the two edits with id 99 add
    // nothing.
    EXPECT_EQ(told, 2);
}

// A story is live only while its expiry lies after now. Of expiries at now, one second later and
// one second earlier, just the second passes.
TEST(OwnStories, AStoryExpiringNowIsNoLongerActive) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767268800);
    OwnStories own{TelegramStoryPeer{}, true};
    own.peer->stories = {storyAt(1, now), storyAt(2, now.addSecs(1)), storyAt(3, now.addSecs(-1))};
    const auto live = own.active(now);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].id, 2);
    EXPECT_TRUE(OwnStories{}.active(now).empty());
}

// Each account keeps its own pause: the refresh of "2" asks although "1" has just asked, and the
// second refresh of "1" is held back.
TEST(OwnStories, TwoAccountsAskAndPauseApart) {
    OwnRig rig;
    run(rig.own(QStringLiteral("1")).refreshed());
    run(rig.own(QStringLiteral("2")).refreshed());
    run(rig.own(QStringLiteral("1")).refreshed());
    const std::vector<std::optional<QString>> want{QStringLiteral("1"), QStringLiteral("2")};
    // Building the two notifiers also scheduled an ask for each. Letting them run before the
    // comparison shows that they add nothing to the list.
    rig.turn();  // their scheduled asks fall inside their pauses
    EXPECT_EQ(rig.service->ops.asked, want);
}

TEST(OwnStories, TheMutedFlagIsNoneOnARefusal) {
    OwnRig rig;
    // Listening builds the provider, so its ask is under way when the loop turns.
    auto s = rig.container.listen<AsyncValue<std::optional<bool>>>(storiesMutedAllProvider, [](const AsyncValue<std::optional<bool>>&) {});
    rig.turn();
    auto v = rig.container.read(storiesMutedAllProvider);
    ASSERT_TRUE(v.hasData());
    EXPECT_EQ(*v.value(), std::optional<bool>(true));
    // The argument is none, which reads the flag without setting it.
    EXPECT_EQ(rig.service->ops.mutedAsked, std::vector<std::optional<bool>>{std::nullopt});

    rig.service->ops.fails = ChatError::network;
    rig.container.invalidate(storiesMutedAllProvider);
    rig.turn();
    v = rig.container.read(storiesMutedAllProvider);
    // A refusal is data holding none and not an error, and the earlier true is not kept.
    ASSERT_TRUE(v.hasData());
    EXPECT_EQ(*v.value(), std::nullopt);
}

// Each field comes from the login if it has a usable value and otherwise from the peer of the
// stories. "42" becomes the peer id 42, while "main" is no number and leaves the 9. The second
// story expires at now, so only the first one is passed on.
TEST(OwnStories, TheOwnPeerTakesTheLoginFirstAndOnlyLiveStories) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767268800);
    OwnStories own{TelegramStoryPeer{.peer = 9, .name = QStringLiteral("Peer name"), .username = QStringLiteral("peer"),
                                     .avatar = QStringLiteral("mxc://x/peer"), .maxRead = 5},
                   true};
    own.peer->stories = {storyAt(1, now.addSecs(60)), storyAt(2, now)};
    struct Case {
        std::optional<BridgeLogin> login;
        std::int64_t peer;
        QString name;
        QString username;
        std::optional<QString> avatar;
    };
    const Case cases[] = {
        {BridgeLogin{.id = QStringLiteral("42"), .name = QStringLiteral("Me"), .username = QStringLiteral("me"),
                     .avatar = QStringLiteral("mxc://x/me")},
         42, QStringLiteral("Me"), QStringLiteral("me"), QStringLiteral("mxc://x/me")},
        // A login id that is no number and empty login fields fall back to the peer.
        {BridgeLogin{.id = QStringLiteral("main")}, 9, QStringLiteral("Peer name"), QStringLiteral("peer"),
         QStringLiteral("mxc://x/peer")},
        {std::nullopt, 9, QStringLiteral("Peer name"), QStringLiteral("peer"), QStringLiteral("mxc://x/peer")},
    };
    for (const Case& c : cases) {
        const TelegramStoryPeer p = ownStoryPeer(c.login, own, now);
        EXPECT_EQ(p.peer, c.peer);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.username, c.username);
        EXPECT_EQ(p.avatar, c.avatar);
        // The answer had 5 here, and it is reset rather than copied.
        EXPECT_EQ(p.maxRead, 0);  // every own story counts as unread
        ASSERT_EQ(p.stories.size(), 1u);
        EXPECT_EQ(p.stories[0].id, 1);
    }
    // With neither a login nor an answer there is still a peer, with the id 0, so a caller needs
    // no optional.
    EXPECT_EQ(ownStoryPeer(std::nullopt, OwnStories{}, now).peer, 0);
}

} // namespace
} // namespace tolm::test
