/*
 * Counts how often a PageRebuild runs its callback when asked for later, asked at once, or reached
 * by an event sent to its page. Asks made with later() wait for the event loop, so the tests run
 * it until idle before they read the counter again.
 */
#include "widgets/page_rebuild.h"

#include "support/idle_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tolm {
namespace {

TEST(PageRebuild, AsksBeforeTheNextTurnMakeOneBuildAndABuildNowAnswersThem) {
    QWidget page;
    int builds = 0;
    auto* rebuild = new PageRebuild(&page, [&] { ++builds; });
    rebuild->later();
    rebuild->later();
    rebuild->later();
    EXPECT_EQ(builds, 0) << "not inside the asker";
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(builds, 1);

    // A build now does what was asked for later.
    rebuild->later();
    rebuild->now();
    EXPECT_EQ(builds, 2);
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(builds, 2);
}

TEST(PageRebuild, TheLanguageOrTheLocaleChangingBuildsAtOnce) {
    QWidget page;
    int builds = 0;
    new PageRebuild(&page, [&] { ++builds; });
    for (const QEvent::Type type : {QEvent::LanguageChange, QEvent::LocaleChange}) {
        QEvent event(type);
        QCoreApplication::sendEvent(&page, &event);
    }
    // The loop has not run since the events were sent, so both builds must have happened while the
    // events were being delivered.
    EXPECT_EQ(builds, 2);
    QEvent other(QEvent::FontChange);
    QCoreApplication::sendEvent(&page, &other);
    EXPECT_EQ(builds, 2);
}

TEST(PageRebuild, AnAskOutstandingWhenThePageGoesBuildsNothing) {
    // Declared outside the inner block so that it outlives the page: a build that still ran
    // afterwards would be counted here.
    int builds = 0;
    {
        auto page = std::make_unique<QWidget>();
        auto* rebuild = new PageRebuild(page.get(), [&] { ++builds; });
        rebuild->later();
    }
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(builds, 0);
}

} // namespace
} // namespace tolm
