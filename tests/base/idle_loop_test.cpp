// The tests' idle wait sees everything the fakes set going: a check after it
// that nothing happened holds only if it does.
#include "support/idle_loop.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tolm::test::runUntilIdle;

TEST(RunUntilIdle, RunsChainsOfZeroDelayTimersQueuedCallsAndDeletions) {
    QObject owner;
    int timers = 0;
    int queued = 0;
    // As the fake server answers: a zero-delay timer object, each setting
    // off the next.
    std::function<void()> nextTimer = [&] {
        if (++timers == 30) return;
        auto* t = new QTimer(&owner);
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, &owner, [&, t] {
            t->deleteLater();
            nextTimer();
        });
        t->start(0);
    };
    std::function<void()> nextCall = [&] {
        if (++queued == 30) return;
        QMetaObject::invokeMethod(&owner, [&] { nextCall(); }, Qt::QueuedConnection);
    };
    nextTimer();
    nextCall();
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(timers, 30);
    EXPECT_EQ(queued, 30);
    EXPECT_TRUE(doomed.isNull());
}

TEST(RunUntilIdle, ATimerOnItsWayDoesNotHoldItAndOneThatRestartsAtOnceIsTold) {
    QTimer later;
    bool fired = false;
    QObject::connect(&later, &QTimer::timeout, [&] { fired = true; });
    later.setSingleShot(true);
    later.start(std::chrono::hours(1));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_FALSE(fired);

    QTimer busy;
    busy.start(0);
    EXPECT_FALSE(runUntilIdle(200)) << "a timer that always falls due again keeps the loop busy";
}

} // namespace
