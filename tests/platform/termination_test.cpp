#include "platform/termination.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace tolm;

TEST(TerminationTest, SignalsReachTheEventLoop) {
    int requests = 0;
    ASSERT_TRUE(onTerminationRequest([&] { ++requests; }));
    std::raise(SIGTERM);
    EXPECT_EQ(requests, 0);  // never inside the signal handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, 5000));
    std::raise(SIGINT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 2; }, 5000));
    onTerminationRequest(nullptr);
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
