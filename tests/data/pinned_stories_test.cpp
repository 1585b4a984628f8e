// Profile stories and the own archive page by page: one request per list
// at a time, the next page from the smallest loaded id, the end of the
// list, failures that keep what was loaded, and edits applied at once.

#include "data/stories/pinned_stories.h"

#include "data/chat_exception.h"
#include "data/providers.h"

#include "support/gate.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <deque>

namespace tolm::test {
namespace {

// Runs the story list notifiers against a scripted service and checks their state after each
// answer. PagedOps records every request in asks and takes its reply from a queue, while ListRig
// puts the service into a provider container and subscribes to the lists. Subscribing to a list
// for the first time sends its first request, so page one is never asked for by the tests
// themselves. With held set, answers stay back until release(), which lets a test act while a page
// is on its way.
TelegramStory storyOf(std::int64_t id, bool pinned = false) {
    TelegramStory s;
    s.id = id;
    s.pinned = pinned;
    s.media = StoryMedia::photo;
    return s;
}

// The count is the total the server claims and need not match the number of ids, which is how the
// tests make unfinished or contradictory lists. Peer 77 is the one in ListRig's default keys.
TelegramPinnedStories pageOf(std::int64_t count, std::vector<std::int64_t> ids, std::vector<std::int64_t> top = {}) {
    TelegramPinnedStories page;
    page.count = count;
    page.pinnedToTop = std::move(top);
    page.peer.peer = 77;
    for (auto id : ids) page.peer.stories.push_back(storyOf(id));
    return page;
}

struct Ask {
    bool archive = false;
    std::int64_t peer = 0;
    std::optional<QString> account;
    std::int64_t offset = 0;
    bool operator==(const Ask&) const = default;
};

// Each request waits at its gate until the test lets the next answer through.
class PagedOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<TelegramPinnedStories> telegramPinnedStories(std::int64_t peer, std::optional<QString> account,
                                                             std::int64_t offsetId) override {
        // Recorded before the wait, so a test can see a request whose answer is still held back.
        asks.push_back({false, peer, account, offsetId});
        auto page = co_await answer();
        co_return page;
    }
    QCoro::Task<TelegramPinnedStories> telegramStoriesArchive(std::optional<QString> account,
                                                              std::int64_t offsetId) override {
        // The archive call takes no peer, so 0 is noted in its place.
        asks.push_back({true, 0, account, offsetId});
        auto page = co_await answer();
        co_return page;
    }

    // The next answer; with held set it waits for release().
    QCoro::Task<TelegramPinnedStories> answer() {
        // The reply is taken when the request is made, not when its gate opens, so replies pair
        // with requests in the order of asking. With the queue empty a default page is given, and
        // a surplus request shows up in asks.
        std::variant<TelegramPinnedStories, ChatError> reply = replies.empty() ? std::variant<TelegramPinnedStories, ChatError>(
                                                                                    TelegramPinnedStories{})
                                                                              : replies.front();
        if (!replies.empty()) replies.pop_front();
        if (held) {
            Gate gate;
            // The queue keeps a copy while this coroutine waits on its own; both stand for the
            // same gate, so opening the copy wakes the wait.
            gates.push_back(gate);
            co_await gate;
        }
        // An error also waits at the gate first, so a held request fails only on release.
        if (auto* error = std::get_if<ChatError>(&reply)) throw ChatException(*error, QStringLiteral("refused"));
        co_return std::get<TelegramPinnedStories>(reply);
    }
    void release() {
        ASSERT_FALSE(gates.empty());
        Gate gate = gates.front();
        // Taken out before opening, because open() can resume the notifier at once and a new
        // request may then add its own gate to the queue.
        gates.pop_front();
        gate.open();
    }

    std::deque<std::variant<TelegramPinnedStories, ChatError>> replies;
    std::vector<Ask> asks;
    bool held = false;
    std::deque<Gate> gates;
};

class PagedService final : public NotBuiltChatService {
public:
    PagedService() {
        Answers answers = notBuiltGroups();
        // The answers point at this object's own member, so the service has to stay at one
        // address; ListRig holds it by shared_ptr.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    PagedOps ops;
};

struct ListRig {
    // Must stand before container, whose override is built from it.
    std::shared_ptr<PagedService> service = std::make_shared<PagedService>();
    ProviderContainer container{
        {chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service))}};
    // These subscriptions keep the lists alive; clearing them leaves the lists unwatched. They
    // stand after the container and so are destroyed before it.
    std::vector<Subscription> held;

    PinnedStoriesNotifier& pinned(StoryAuthorKey key = {77, std::nullopt}) {
        // Listening comes first, so that the list is already being watched when its notifier is
        // fetched.
        held.push_back(container.listen<PinnedStories>(pinnedStoriesProvider(key), [](const PinnedStories&) {}));
        return *container.notifier(pinnedStoriesProvider(key));
    }
    StoriesArchiveNotifier& archive(StoryAuthorKey key = {77, QStringLiteral("5")}) {
        held.push_back(container.listen<PinnedStories>(storiesArchiveProvider(key), [](const PinnedStories&) {}));
        return *container.notifier(storiesArchiveProvider(key));
    }
};

std::vector<std::int64_t> idsOf(const PinnedStories& s) {
    std::vector<std::int64_t> ids;
    for (const auto& story : s.stories()) ids.push_back(story.id);
    return ids;
}

TEST(PinnedStories, PagesFollowTheSmallestLoadedIdUntilTheTotalIsReached) {
    ListRig rig;
    rig.service->ops.replies = {pageOf(5, {9, 8, 7}), pageOf(5, {6, 5})};
    auto& list = rig.pinned();
    // Answers that are not held arrive within the call, so page one is already in: three of five
    // stories, hence not loading and not done.
    EXPECT_EQ(list.state().loading, false);
    EXPECT_FALSE(list.state().done);
    run(list.more());
    EXPECT_TRUE(list.state().done);
    EXPECT_EQ(idsOf(list.state()), (std::vector<std::int64_t>{9, 8, 7, 6, 5}));
    ASSERT_EQ(rig.service->ops.asks.size(), 2u);
    EXPECT_EQ(rig.service->ops.asks[0], (Ask{false, 77, std::nullopt, 0}));
    // 7 is the smallest id of the first page 9, 8, 7.
    EXPECT_EQ(rig.service->ops.asks[1], (Ask{false, 77, std::nullopt, 7}));
    run(list.more());  // done: nothing more is asked
    EXPECT_EQ(rig.service->ops.asks.size(), 2u);
}

TEST(PinnedStories, ArchiveAsksTheAccountsArchiveNotThePeer) {
    ListRig rig;
    rig.service->ops.replies = {pageOf(2, {4, 3})};
    auto& list = rig.archive();
    ASSERT_EQ(rig.service->ops.asks.size(), 1u);
    // The account "5" from the key reaches the request, and the key's peer 77 does not.
    EXPECT_EQ(rig.service->ops.asks[0], (Ask{true, 0, QStringLiteral("5"), 0}));
    EXPECT_TRUE(list.state().done);
}

TEST(PinnedStories, WhenTheListEnds) {
    struct Case {
        const char* name;
        std::vector<TelegramPinnedStories> pages;
        bool done;
        std::vector<std::int64_t> ids;
    };
    // In the last case 9, 8 is followed by 8, 7, 6: the second 8 is skipped, which leaves four
    // stories and meets the total of 4. The second case ends with two of ten, since an empty page
    // offers no smaller id to go on from.
    const std::vector<Case> cases = {
        {"fewer than the total leaves more to ask", {pageOf(10, {9, 8})}, false, {9, 8}},
        {"an empty page ends it whatever the total", {pageOf(10, {9, 8}), pageOf(10, {})}, true, {9, 8}},
        {"a total of 0 and nothing ends at once", {pageOf(0, {})}, true, {}},
        {"repeated stories are added once, after the loaded ones",
         {pageOf(4, {9, 8}), pageOf(4, {8, 7, 6})}, true, {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        rig.service->ops.replies.assign(c.pages.begin(), c.pages.end());
        auto& list = rig.pinned();
        // Starts at 1 because rig.pinned() has already fetched the first page.
        for (std::size_t i = 1; i < c.pages.size(); ++i) run(list.more());
        EXPECT_EQ(list.state().done, c.done);
        EXPECT_FALSE(list.state().loading);
        EXPECT_EQ(idsOf(list.state()), c.ids);
        // A list counts as empty only once it is done; before that, no stories just means nothing
        // is known yet.
        EXPECT_EQ(list.state().empty(), c.done && c.ids.empty());
    }
}

TEST(PinnedStories, ManyAsksWhileAPageIsOnItsWayMakeOneRequest) {
    ListRig rig;
    rig.service->ops.held = true;
    rig.service->ops.replies = {pageOf(6, {9, 8, 7}), pageOf(6, {6, 5, 4})};
    auto& list = rig.pinned();
    ASSERT_EQ(rig.service->ops.asks.size(), 1u);
    EXPECT_TRUE(list.state().loading);
    // These return without waiting. As page one is under way they join it and send nothing.
    list.askMore();
    list.askMore();
    list.askMore();
    EXPECT_EQ(rig.service->ops.asks.size(), 1u);
    rig.service->ops.release();
    // The release resumes the notifier on the spot, so its state can be read without running the
    // event loop.
    EXPECT_FALSE(list.state().loading);
    EXPECT_EQ(idsOf(list.state()).size(), 3u);
    EXPECT_EQ(rig.service->ops.asks.size(), 1u);  // the shared asks did not queue more pages

    list.askMore();
    list.askMore();
    ASSERT_EQ(rig.service->ops.asks.size(), 2u);
    EXPECT_EQ(rig.service->ops.asks[1].offset, 7);
    rig.service->ops.release();
    // Three and three stories meet the total of 6.
    EXPECT_TRUE(list.state().done);
}

TEST(PinnedStories, FailuresKeepWhatWasLoaded) {
    struct Case {
        ChatError error;
        bool done;
    };
    // A network error or a flood limit may pass, so the list stays open for another try. With no
    // route, no account or a story that is gone, asking again is pointless and the list is closed.
    for (const Case c : {Case{ChatError::network, false}, Case{ChatError::telegramFlood, false},
                         Case{ChatError::telegramNoRoute, true}, Case{ChatError::storyGone, true},
                         Case{ChatError::telegramNoAccount, true}}) {
        SCOPED_TRACE(int(c.error));
        ListRig rig;
        // The third reply is used only where the list stays open after the error.
        rig.service->ops.replies = {pageOf(6, {9, 8, 7}), c.error, pageOf(6, {6, 5, 4})};
        auto& list = rig.pinned();
        run(list.more());  // page two fails
        EXPECT_EQ(idsOf(list.state()), (std::vector<std::int64_t>{9, 8, 7}));
        EXPECT_FALSE(list.state().loading);
        EXPECT_EQ(list.state().done, c.done);
        run(list.more());
        if (c.done) {
            // The two requests are page one and the failed one; more() on a closed list sends
            // nothing.
            EXPECT_EQ(rig.service->ops.asks.size(), 2u);
        } else {
            ASSERT_EQ(rig.service->ops.asks.size(), 3u);
            EXPECT_EQ(rig.service->ops.asks[2].offset, 7);  // the same page again
            EXPECT_EQ(idsOf(list.state()).size(), 6u);
        }
    }
}

TEST(PinnedStories, EditsApplyAtOnce) {
    ListRig rig;
    rig.service->ops.replies = {pageOf(3, {9, 8, 7}, {7})};
    auto& list = rig.pinned();
    // The server sent 9, 8, 7 with 7 pinned to the top, so 7 is shown first.
    ASSERT_EQ(idsOf(list.state()), (std::vector<std::int64_t>{7, 9, 8}));

    TelegramStory changed = storyOf(8, true);
    changed.caption = QStringLiteral("new");
    list.replace(changed);
    // Index 2 is where 8 stood before: a replaced story keeps its place.
    EXPECT_EQ(list.state().stories()[2], changed);
    list.replace(storyOf(42));  // not loaded: nothing added
    EXPECT_EQ(list.state().stories().size(), 3u);

    list.drop(7);
    EXPECT_EQ(idsOf(list.state()), (std::vector<std::int64_t>{9, 8}));
    // The total falls together with the story, from 3 to 2, and the id also leaves pinnedToTop.
    EXPECT_EQ(list.state().page->count, 2);
    EXPECT_TRUE(list.state().page->pinnedToTop.empty());
    list.drop(42);
    // An id that is not loaded must not lower the total.
    EXPECT_EQ(list.state().page->count, 2);
    list.drop(9);
    list.drop(8);
    EXPECT_TRUE(list.state().stories().empty());
    EXPECT_EQ(list.state().page->count, 0);

    PagedOps& ops = rig.service->ops;
    EXPECT_EQ(ops.asks.size(), 1u);  // edits never ask the bridge
}

TEST(PinnedStories, DropBeforeTheFirstAnswerDoesNothingAndNeverGoesNegative) {
    ListRig rig;
    rig.service->ops.held = true;
    // A total of 0 beside one story is contradictory on purpose: dropping the story would take the
    // count to -1 if it were not stopped at 0.
    rig.service->ops.replies = {pageOf(0, {3})};
    auto& list = rig.pinned();
    list.drop(3);
    list.replace(storyOf(3));
    // There is no page before the first answer, so neither edit has anything to work on, and
    // neither may create one.
    EXPECT_FALSE(list.state().page);
    rig.service->ops.release();
    list.drop(3);
    EXPECT_EQ(list.state().page->count, 0);
}

TEST(PinnedStories, ReloadWaitsForThePageUnderWayThenStartsAgain) {
    ListRig rig;
    rig.service->ops.held = true;
    rig.service->ops.replies = {pageOf(9, {9, 8, 7}), pageOf(9, {6, 5, 4}), pageOf(9, {10, 9, 8})};
    auto& list = rig.pinned();
    // Lets page one in. held stays set, so page two and the reload will each wait at a gate of
    // their own.
    rig.service->ops.release();
    list.askMore();  // page two under way
    list.askReload();
    // The reload has sent nothing yet; only pages one and two have been asked for.
    EXPECT_EQ(rig.service->ops.asks.size(), 2u);
    rig.service->ops.release();  // page two lands, then the reload asks page one
    QCoreApplication::processEvents();  // waiters of a page resume from the event loop
    ASSERT_EQ(rig.service->ops.asks.size(), 3u);
    EXPECT_EQ(rig.service->ops.asks[2].offset, 0);
    EXPECT_TRUE(list.state().loading);
    // The old pages are cleared as the reload begins, not when its answer arrives.
    EXPECT_FALSE(list.state().page);
    rig.service->ops.release();
    // Only the new first page is left; 7 to 4 from the earlier pages are gone.
    EXPECT_EQ(idsOf(list.state()), (std::vector<std::int64_t>{10, 9, 8}));
}

TEST(PinnedStories, KeysNameTheirOwnLists) {
    ListRig rig;
    rig.service->ops.replies = {pageOf(1, {1}), pageOf(1, {2})};
    auto& a = rig.pinned({77, std::nullopt});
    // The same peer under another account is a different key and so a different list.
    auto& b = rig.pinned({77, QStringLiteral("2")});
    auto& again = rig.pinned({77, std::nullopt});
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&a, &again);
    // The third call finds the list already there and sends no request.
    EXPECT_EQ(rig.service->ops.asks.size(), 2u);
    EXPECT_EQ(rig.service->ops.asks[1].account, QStringLiteral("2"));
}

TEST(PinnedStories, AListNobodyWatchesIsDroppedAndItsAnswerUnseen) {
    ListRig rig;
    rig.service->ops.held = true;
    rig.service->ops.replies = {pageOf(1, {1}), pageOf(1, {1})};
    const StoryAuthorKey key{77, std::nullopt};
    rig.pinned(key);
    // The last subscription goes while the request is still held. The reference returned by
    // pinned() was not kept, since the list behind it is about to be dropped.
    rig.held.clear();
    // Gives the container its chance to drop lists that nobody watches.
    rig.container.settle();
    EXPECT_FALSE(rig.container.exists(pinnedStoriesProvider(key)));
    // The waiting request still resumes after its list is gone and must not touch it.
    rig.service->ops.release();  // lands on a list that is gone
    auto& fresh = rig.pinned(key);
    EXPECT_EQ(rig.service->ops.asks.size(), 2u);
    EXPECT_EQ(rig.service->ops.asks[1].offset, 0);
    // The new list's own request is held at the second gate. A page here could only have come from
    // the answer meant for the old list.
    EXPECT_FALSE(fresh.state().page);
}

} // namespace
} // namespace tolm::test
