// The strip of an account as the screens hold it: seen marks that outlive
// the bridge's answers, a minute between asks, an account the bridge no
// longer knows, and the default account's strip kept in the store.

#include "data/stories/telegram_stories_state.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/telegram/telegram_documents.h"

#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The expiry is 86400 seconds after the date, so each story runs for one day. The ids go in as
// given; a peer is fully read when maxRead reaches the highest of them.
json peerJson(std::int64_t peer, std::int64_t maxRead, std::vector<std::int64_t> ids) {
    json stories = json::array();
    for (auto id : ids)
        stories.push_back({{"id", id}, {"date", 1767268800}, {"expire_date", 1767355200}, {"media", "photo"}});
    return {{"peer", peer}, {"name", "Ann"}, {"max_read_id", maxRead}, {"stories", stories}};
}

// Plays the bridge: a test sets the strips or the failure, and the recorded accounts show how
// often and for whom it was asked.
class StripOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<TelegramStories> telegramStoryStrip(std::optional<QString> account) override {
        // Recorded before the failure is thrown, so a refused ask counts too.
        asked.push_back(account);
        // This is a coroutine, so the exception travels in the task and reaches whoever awaits it.
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        // Returns a copy, which leaves the member in place for the next ask.
        TelegramStories s = strip;
        co_return s;
    }
    // Does not look at fails: a failure set by a test affects the visible strip alone.
    QCoro::Task<TelegramStories> telegramHiddenStories(std::optional<QString> account) override {
        hiddenAsked.push_back(account);
        TelegramStories s = hidden;
        co_return s;
    }
    TelegramStories strip;
    TelegramStories hidden;
    std::optional<ChatError> fails;
    std::vector<std::optional<QString>> asked;
    std::vector<std::optional<QString>> hiddenAsked;
};

class StripService final : public NotBuiltChatService {
public:
    StripService() {
        Answers answers = notBuiltGroups();
        // The answers hold the address of this object's own member, so the service must outlive
        // their use. The member already exists here, since members are built before the
        // constructor body runs.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    StripOps ops;
};

// Keeps each save in order for the tests to inspect. Saving does not change what initial()
// returns.
class SavingStore final : public TelegramStoriesStore {
public:
    explicit SavingStore(TelegramStories initial) : initial_(std::move(initial)) {}
    const TelegramStories& initial() const override { return initial_; }
    QCoro::Task<void> save(TelegramStories s) override {
        saved.push_back(std::move(s));
        co_return;
    }
    std::vector<TelegramStories> saved;

private:
    TelegramStories initial_;
};

// The clock, service and store are declared before the container because its constructor uses
// them, and members are built in the order they are declared.
struct StripRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<StripService> service = std::make_shared<StripService>();
    std::shared_ptr<SavingStore> store;
    ProviderContainer container;

    explicit StripRig(TelegramStories kept = {})
        : store(std::make_shared<SavingStore>(std::move(kept))),
          container({clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                     chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service)),
                     telegramStoriesStoreProvider.overrideWithValue(
                         std::static_pointer_cast<TelegramStoriesStore>(store))}) {}

    // Asking again with the same account reaches the same state, so tests may call this repeatedly
    // instead of holding the reference.
    TelegramStoriesNotifier& strip(std::optional<QString> account = std::nullopt) {
        return *container.notifier(telegramStoriesProvider(account));
    }
    TelegramStoriesNotifier& hidden(std::optional<QString> account = std::nullopt) {
        return *container.notifier(telegramHiddenStoriesProvider(account));
    }
};

// Gives -1 for a peer that is not in the strip, to tell it apart from a peer with nothing read,
// which gives 0.
std::int64_t readOf(TelegramStoriesNotifier& n, std::int64_t peer) {
    const auto p = n.state().peer(peer);
    return p ? p->maxRead : -1;
}

TEST(TelegramStoriesState, AStorySeenStaysReadThroughTheBridgesOlderAnswers) {
    StripRig rig;
    rig.service->ops.strip.peers = {peerJson(5, 0, {1, 2, 3})};
    auto& strip = rig.strip(QStringLiteral("42"));
    run(strip.refreshed(true));
    ASSERT_EQ(readOf(strip, 5), 0);

    strip.read(5, 2);
    EXPECT_EQ(readOf(strip, 5), 2);
    strip.read(5, 1);  // never lowers
    EXPECT_EQ(readOf(strip, 5), 2);

    // The answer still has 0 as the last read id, and the local mark of 2 must win over it.
    run(strip.refreshed(true));  // the bridge has not heard yet
    EXPECT_EQ(readOf(strip, 5), 2);

    // A mark for a peer not yet listed holds when it arrives.
    strip.read(9, 4);
    // The peer arrives with 1 as its last read id, and the earlier mark of 4 is applied to it.
    strip.putPeer(*TelegramStoryPeer::tryParse(peerJson(9, 1, {3, 4, 5})));
    EXPECT_EQ(readOf(strip, 9), 4);
    // Two refreshes, two asks: marking stories and putting a peer did not ask for the strip again.
    EXPECT_EQ(rig.service->ops.asked, (std::vector<std::optional<QString>>{QStringLiteral("42"), QStringLiteral("42")}));
}

TEST(TelegramStoriesState, TheBridgeIsAskedAtMostOnceAMinuteUnlessForced) {
    StripRig rig;
    auto& strip = rig.strip();
    run(strip.refreshed());
    run(strip.refreshed());
    EXPECT_EQ(rig.service->ops.asked.size(), 1u);
    // 59 seconds is still inside the minute, so the next refresh must not reach the bridge.
    rig.clock->advance(59s);
    run(strip.refreshed());
    EXPECT_EQ(rig.service->ops.asked.size(), 1u);
    run(strip.refreshed(true));
    EXPECT_EQ(rig.service->ops.asked.size(), 2u);
    // Now 61 seconds after the forced ask, so an ordinary refresh goes through again.
    rig.clock->advance(61s);
    run(strip.refreshed());
    EXPECT_EQ(rig.service->ops.asked.size(), 3u);
}

TEST(TelegramStoriesState, AGoneAccountEmptiesTheStripAndOtherFailuresKeepIt) {
    const struct {
        ChatError error;
        bool emptied;
    } cases[] = {{ChatError::telegramNoAccount, true},
                 {ChatError::telegramUnavailable, false},
                 {ChatError::network, false}};
    for (const auto& c : cases) {
        // A new rig for each case, so that a strip emptied by one error cannot affect the next.
        StripRig rig;
        rig.service->ops.strip.peers = {peerJson(5, 0, {1})};
        auto& strip = rig.strip(QStringLiteral("42"));
        // Filled first, because emptying or keeping can be told apart only when the strip holds
        // something.
        run(strip.refreshed(true));
        rig.service->ops.fails = c.error;
        // The failure is handled inside the refresh; the caller sees it in the state, not as an
        // exception.
        EXPECT_NO_THROW(run(strip.refreshed(true)));
        EXPECT_EQ(strip.state().isEmpty(), c.emptied) << static_cast<int>(c.error);
    }
}

TEST(TelegramStoriesState, PutAddsOnlyWhatIsMissingAndPutPeerKeepsUnknownKeys) {
    StripRig rig;
    // A key the typed peer has no field for; it lives in the raw JSON that the strip stores.
    json withExtra = peerJson(5, 0, {1});
    withExtra["colour"] = "teal";
    rig.service->ops.strip.peers = {withExtra};
    auto& strip = rig.strip(QStringLiteral("42"));
    run(strip.refreshed(true));

    auto other = *TelegramStoryPeer::tryParse(peerJson(5, 0, {1, 2}));
    strip.put(other);  // present: nothing
    EXPECT_EQ(strip.state().peer(5)->stories.size(), 1u);
    // Unlike put, this updates a peer already there: the entry count stays at 1 while its stories
    // go from 1 to 2.
    strip.putPeer(other);
    ASSERT_EQ(strip.state().peers.size(), 1u);
    EXPECT_EQ(strip.state().peer(5)->stories.size(), 2u);
    // The peer put in had no colour, so the value must come from the stored entry it was merged
    // into.
    EXPECT_EQ(strip.state().peers.front().value("colour", ""), "teal");

    strip.put(*TelegramStoryPeer::tryParse(peerJson(6, 0, {1})));
    EXPECT_EQ(strip.state().peers.size(), 2u);
    // Removes the peer and hands it back; a second take finds nothing.
    const auto taken = strip.take(5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->peer, 5);
    EXPECT_FALSE(strip.state().peer(5));
    EXPECT_FALSE(strip.take(5));
}

TEST(TelegramStoriesState, OnlyTheDefaultAccountsVisibleStripIsKept) {
    TelegramStories kept;
    kept.peers = {peerJson(7, 3, {3, 4})};
    StripRig rig(kept);
    // It starts from what was kept, before the bridge answers.
    EXPECT_EQ(readOf(rig.strip(), 7), 3);
    // Marking a story read is enough to save the strip, without a refresh.
    rig.strip().read(7, 4);
    ASSERT_FALSE(rig.store->saved.empty());
    EXPECT_EQ(rig.store->saved.back().peer(7)->maxRead, 4);

    // The count so far is the baseline: refreshing another account's strip and the hidden one must
    // not add a save, though both do change their own state.
    const auto savedBefore = rig.store->saved.size();
    rig.service->ops.strip.peers = {peerJson(8, 0, {1})};
    run(rig.strip(QStringLiteral("42")).refreshed(true));
    rig.service->ops.hidden.peers = {peerJson(9, 0, {1})};
    run(rig.hidden().refreshed(true));
    EXPECT_EQ(rig.store->saved.size(), savedBefore);
    EXPECT_TRUE(rig.strip(QStringLiteral("42")).state().peer(8));
    EXPECT_TRUE(rig.hidden().state().peer(9));
    EXPECT_EQ(rig.service->ops.hiddenAsked.size(), 1u);
}

} // namespace
} // namespace tolm::test
