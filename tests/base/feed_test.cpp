/*
 * Checks how values and errors reach listeners: a Feed replays its latest state to a new listener,
 * an EventStream replays nothing. Delivery happens inside emit(), so the tests compare results
 * without running an event loop.
 */
#include "base/feed.h"

#include <gtest/gtest.h>

#include <string>

using tolm::EventStream;
using tolm::Feed;

TEST(FeedTest, ReplaysCurrentValueThenChanges) {
    Feed<int> feed;
    feed.emit(1);
    std::vector<int> seen;
    auto sub = feed.listen([&](int v) { seen.push_back(v); });
    feed.emit(2);
    // Equal to the current value, so it is dropped and 2 appears once in the result.
    feed.emitIfChanged(2);
    feed.emitIfChanged(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(FeedTest, EventStreamReplaysNothingAndStopsAfterCancel) {
    EventStream<std::string> stream;
    stream.emit("before");
    std::vector<std::string> seen;
    auto sub = stream.listen([&](const std::string& v) { seen.push_back(v); });
    stream.emit("a");
    sub.cancel();
    stream.emit("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(stream.hasListeners());
}

TEST(FeedTest, ListenerMayUnsubscribeAnotherDuringDelivery) {
    Feed<int> feed;
    tolm::Subscription second;
    int firstCalls = 0, secondCalls = 0;
    // The feed has no value yet, so listen() does not call this before second is assigned below.
    auto first = feed.listen([&](int) {
        ++firstCalls;
        second.cancel();
    });
    second = feed.listen([&](int) { ++secondCalls; });
    feed.emit(5);
    EXPECT_EQ(firstCalls, 1);
    // The second listener was still subscribed when emit() began, but is skipped once cancelled.
    EXPECT_EQ(secondCalls, 0);
}

TEST(FeedTest, ErrorReplayedToNewListenerAndSubscriptionOutlivesFeed) {
    tolm::Subscription sub;
    {
        Feed<int> feed;
        feed.emitError(std::make_exception_ptr(std::runtime_error("boom")));
        bool gotError = false;
        sub = feed.listen([](int) {}, [&](std::exception_ptr) { gotError = true; });
        EXPECT_TRUE(gotError);
    }
    sub.cancel(); // the feed is gone: must not crash
}
