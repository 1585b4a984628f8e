/*
 * Checks when ReadAdvance sends its read marks, by driving it on a fake clock and comparing a log
 * of sends and their times with the expected one. A test reports positions through seen(), moves
 * the clock by hand and reads the log that the two Marks callbacks fill. A plain position waits
 * for a quiet second, with a five second cap while positions keep coming; the newest end goes out
 * at once. The last test runs a table of step lists over watching, not watching and dispose().
 */
#include "features/conversation/read_advance.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolm;
using namespace std::chrono_literals;

namespace read_advance_cases {

namespace {

// Each mark as it went out: "up:<id>@<ms>" or "all@<ms>", ms since the start.
struct Rig {
    // Declared before the ReadAdvance because members are built in this order: the clock must
    // exist when it is handed over, and the callbacks read the clock, the start and the log
    // through this. For that reason a Rig must stay where it was built.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    QDateTime start = clock->now();
    std::vector<std::string> sent;
    ReadAdvance reading;

    explicit Rig(bool watching = true)
        : reading(ReadAdvance::Marks{[this](const QString& id) { note("up:" + id.toStdString()); },
                                     [this] { note("all"); }},
                  clock, watching) {}
    void note(const std::string& what) { sent.push_back(what + "@" + std::to_string(start.msecsTo(clock->now()))); }
    void after(std::chrono::milliseconds ms) { clock->advance(ms); }
};

} // namespace

TEST(ReadAdvanceTest, OnePositionGoesOutAfterASecond) {
    Rig rig;
    rig.reading.seen(QStringLiteral("$a"), false);
    rig.after(999ms);
    EXPECT_TRUE(rig.sent.empty());
    rig.after(1ms);
    EXPECT_EQ(rig.sent, std::vector<std::string>{"up:$a@1000"});
    rig.after(10s);
    EXPECT_EQ(rig.sent.size(), 1u) << "the cap timer was stopped with the send";
}

TEST(ReadAdvanceTest, AStreamOfPositionsGoesOutEveryFiveSecondsAndOnceMoreAfterTheLast) {
    Rig rig;
    // Each position restarts the one second wait, so only the cap can fire inside the loop. $9 is
    // noted at 4500 and leaves at 5000; $10 then opens a new cycle, whose cap sends $19 at 10000.
    // $20, noted at 10000, has no successor and goes out at 11000.
    for (int i = 0; i <= 20; ++i) {  // every 0.5 s from 0 to 10 s
        rig.reading.seen(QStringLiteral("$%1").arg(i), false);
        rig.after(500ms);
    }
    rig.after(2s);
    ASSERT_EQ(rig.sent.size(), 3u);
    EXPECT_EQ(rig.sent[0], "up:$9@5000");
    EXPECT_EQ(rig.sent[1], "up:$19@10000");
    EXPECT_EQ(rig.sent[2], "up:$20@11000") << "1 s after the last note";
}

TEST(ReadAdvanceTest, TheNewestEndGoesOutAtOnceAndAPositionBehindItChangesNothing) {
    Rig rig;
    rig.reading.seen(QStringLiteral("$a"), false);
    rig.after(300ms);
    rig.reading.seen(QStringLiteral("$b"), true);
    EXPECT_EQ(rig.sent, std::vector<std::string>{"all@300"});
    rig.after(10s);
    EXPECT_EQ(rig.sent.size(), 1u) << "both timers were cancelled";
    rig.reading.seen(QStringLiteral("$c"), false);
    rig.after(1s);
    EXPECT_EQ(rig.sent.back(), "up:$c@11300") << "a new cycle";
}

TEST(ReadAdvanceTest, WhatIsPendingWhileNotWatchedWaitsAndWhatIsPendingWhenWatchingStopsGoesOut) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> steps;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"all read while unwatched, then watched",
         [](Rig& r) {
             r.reading.setWatching(false);
             r.reading.seen(QStringLiteral("$a"), true);
             r.after(3s);
             r.reading.setWatching(true);
         },
         {"all@3000"}},
        {"a position while unwatched starts its timers once watched",
         [](Rig& r) {
             r.reading.setWatching(false);
             r.reading.seen(QStringLiteral("$a"), false);
             r.after(7s);
             // Time spent unwatched does not count: the second starts here at 7000, hence the send
             // at 8000.
             r.reading.setWatching(true);
             r.after(1s);
         },
         {"up:$a@8000"}},
        {"pending when watching stops",
         [](Rig& r) {
             r.reading.seen(QStringLiteral("$a"), false);
             r.after(200ms);
             r.reading.setWatching(false);
             r.after(5s);
         },
         {"up:$a@200"}},
        {"all read, then a position, before sending",
         [](Rig& r) {
             r.reading.setWatching(false);
             r.reading.seen(QStringLiteral("$a"), true);
             r.reading.seen(QStringLiteral("$b"), false);
             // The pending "all" is not replaced by the later position, and one send covers both.
             r.reading.setWatching(true);
         },
         {"all@0"}},
        {"dispose sends when watched",
         [](Rig& r) {
             r.reading.seen(QStringLiteral("$a"), false);
             r.reading.dispose();
             // After dispose() neither a new position nor a change of watching sends anything.
             r.reading.seen(QStringLiteral("$b"), true);
             r.reading.setWatching(false);
             r.after(10s);
         },
         {"up:$a@0"}},
        {"dispose while unwatched sends nothing",
         [](Rig& r) {
             r.reading.setWatching(false);
             r.reading.seen(QStringLiteral("$a"), false);
             r.reading.dispose();
             r.reading.setWatching(true);
             r.after(10s);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.steps(rig);
        EXPECT_EQ(rig.sent, c.sent);
    }
}

} // namespace read_advance_cases
