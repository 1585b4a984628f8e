#include "platform/termination.h"

#include "support/idle_loop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tolm;

TEST(TerminationTest, SignalsReachTheEventLoop) {
    int requests = 0;
    ASSERT_TRUE(onTerminationRequest([&] { ++requests; }));
    std::raise(SIGTERM);
    EXPECT_EQ(requests, 0);  // never inside the signal handler
    // The handler has written to the loop's notifier before raise returns.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(requests, 1);
    std::raise(SIGINT);
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(requests, 2);
    onTerminationRequest(nullptr);
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
