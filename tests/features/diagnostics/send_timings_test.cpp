/*
 * Drives SendTimings through hand-made sends: a tap opens one, marks, frames, list changes and
 * turns fill it, an end fixes its outcome, and the next tap or a late enough frame moves it from
 * open() to records(). The clock and the frame source are links into the test, so times are exact;
 * they count microseconds, while the written lines show milliseconds. The last test leaves the
 * links empty and takes its frame from a real window.
 */
#include "features/diagnostics/send_timings.h"

#include "support/run_task.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolm {
namespace send_timings_cases {
namespace {

// A trace clock the test moves, and a frame source it feeds by hand.
struct Rig {
    TraceTime now = 1'000'000;
    // Frame watches running now: up when the link starts one, down when the stop function it
    // returned is called.
    int watching = 0;
    std::vector<std::pair<QString, TraceTime>> ran;
    // Stands last because its links reach the fields above through this: it is destroyed first,
    // while they still live. For the same reason a Rig must not be copied or moved.
    SendTimings timings{SendTimings::Links{
        [this] { return now; },
        false,
        [this](TraceTime, TraceTime) { return ran; },
        [this](std::function<void(const SendFrame&)>) {
            ++watching;
            return std::function<void()>([this] { --watching; });
        }}};

    void frame(TraceTime at, TraceTime build = 1000, TraceTime raster = 1000) {
        timings.frame(SendFrame{at, build, raster});
    }
    // A send that flew with the given number of slow frames.
    void flownSend(int slowFrames) {
        // The tap also closes the send before it, so the send made here stays open, and out of the
        // verdict on flights, until another tap comes.
        timings.tapped(QStringLiteral("5 chars, 1 lines"));
        now += 10'000;
        timings.flightStarted();
        for (int i = 0; i < slowFrames; ++i) frame(now + i * 30'000, 30'000, 1000);
        now += 200'000;
        timings.ended(true);
    }
};

TEST(SendTimingsTest, ATapClosesTheOpenSendAndOnlyTheLastTenStay) {
    Rig rig;
    rig.timings.tapped(QStringLiteral("first"));
    EXPECT_EQ(rig.watching, 1);
    rig.timings.tapped(QStringLiteral("second"));
    EXPECT_EQ(rig.watching, 1) << "one frame watch however many taps";
    ASSERT_EQ(rig.timings.records().size(), 1u);
    EXPECT_EQ(rig.timings.records()[0].notes, QStringLiteral("first"));
    EXPECT_EQ(rig.timings.open()->notes, QStringLiteral("second"));
    // Thirteen taps in all: "10" is still open and twelve sends are closed, of which "first" and
    // "second" have fallen out, leaving "0" to "9".
    for (int i = 0; i < 11; ++i) rig.timings.tapped(QString::number(i));
    ASSERT_EQ(rig.timings.records().size(), SendTimings::kKeptSends);
    EXPECT_EQ(rig.timings.records().front().notes, QStringLiteral("0"));
    EXPECT_EQ(rig.timings.records().back().notes, QStringLiteral("9"));
}

TEST(SendTimingsTest, MarksAreKeptOnceAndTheEndNamesHowItWent) {
    Rig rig;
    EXPECT_EQ(rig.timings.flightStarted(), std::nullopt) << "no send open";
    struct Case {
        bool flew;
        std::optional<QString> how;
        QString expected;
    };
    const Case cases[] = {
        {false, std::nullopt, QStringLiteral("no flight")},
        {true, std::nullopt, QStringLiteral("flew")},
        {true, QStringLiteral("no row"), QStringLiteral("no row")},
    };
    for (const auto& c : cases) {
        rig.timings.tapped({});
        const TraceTime tap = rig.now;
        rig.now += 5000;
        EXPECT_EQ(rig.timings.flightStarted(), tap + 5000);
        rig.now += 5000;
        EXPECT_EQ(rig.timings.flightStarted(), tap + 5000) << "the first frame is kept";
        EXPECT_EQ(rig.timings.rowCame(), tap + 10000);
        rig.timings.ended(c.flew, c.how);
        rig.now += 1000;
        // Comes at tap + 11000 with the opposite outcome; the first end, at tap + 10000, has to
        // win in every field.
        rig.timings.ended(!c.flew, QStringLiteral("again"));
        rig.timings.note(QStringLiteral("late"));
        EXPECT_EQ(rig.timings.open()->how, c.expected);
        EXPECT_EQ(rig.timings.open()->endedAt, tap + 10000) << "a second end changes nothing";
        EXPECT_EQ(rig.timings.open()->notes, QString()) << "no notes after the end";
    }
}

TEST(SendTimingsTest, FramesBeforeTheTapAndPastTheCapAreDroppedAndALateFrameClosesTheSend) {
    Rig rig;
    rig.timings.tapped({});
    const TraceTime tap = rig.now;
    rig.frame(tap - 1);
    // The first of these falls exactly on the tap and counts. Frames past the cap are the ones
    // dropped, so the start of a long send is what stays.
    for (int i = 0; i < 241; ++i) rig.frame(tap + i * 16'000);
    EXPECT_EQ(rig.timings.open()->frames.size(), SendRecord::kMaxFrames);
    EXPECT_EQ(rig.timings.open()->frames.front().at, tap);

    rig.timings.ended(false);
    // The clock has not moved since the tap, so the end is at the tap too. A frame's own time
    // decides here: 400,000 µs after the end still belongs to the send, one more closes it.
    rig.frame(rig.now + 400'000);
    EXPECT_TRUE(rig.timings.open().has_value()) << "within 400 ms of the end";
    rig.frame(rig.now + 400'001);
    EXPECT_FALSE(rig.timings.open().has_value());
    EXPECT_EQ(rig.timings.records().size(), 1u);
    EXPECT_EQ(rig.watching, 0) << "the frame watch stops with the send";
}

TEST(SendTimingsTest, ListRebuildsCountUntil400msAfterTheEnd) {
    Rig rig;
    rig.timings.listChanged();  // no send: nothing to count
    rig.timings.tapped({});
    rig.timings.listChanged();
    rig.timings.ended(true);
    rig.now += 400'000;
    rig.timings.listChanged();
    rig.now += 1;
    rig.timings.listChanged();
    EXPECT_EQ(rig.timings.open()->lists, 2);
}

TEST(SendTimingsTest, FlightsAreOffOnlyAfterThreeStutteringFlightsInARowAndStayOff) {
    Rig rig;
    rig.flownSend(3);
    rig.flownSend(3);
    rig.timings.tapped({});  // closes the second
    EXPECT_FALSE(rig.timings.weak()) << "two flown sends are not enough";

    Rig mixed;
    for (int slow : {3, 3, 2}) mixed.flownSend(slow);
    mixed.timings.tapped({});
    EXPECT_FALSE(mixed.timings.weak()) << "two slow frames are not a stutter";

    // Its tap closes the empty send opened above, which never flew. That send neither counts as
    // smooth nor breaks the row, so this is the third stuttering flight.
    rig.flownSend(3);
    rig.timings.tapped({});
    EXPECT_TRUE(rig.timings.weak());
    // Enough smooth flights to push each stuttering one out of the ten kept records: the verdict
    // must not be worked out anew from them.
    for (int i = 0; i < 12; ++i) rig.flownSend(0);
    EXPECT_TRUE(rig.timings.weak()) << "for the rest of the run";
    EXPECT_TRUE(rig.timings.report().startsWith(QStringLiteral("ms; row, fly")));
    EXPECT_TRUE(rig.timings.report().section(QLatin1Char('\n'), 0, 0).endsWith(
        QStringLiteral("; flights off: this phone stuttered")));
}

TEST(SendTimingsTest, AStallListsTheSpansThatRanInItOrAQuestionMark) {
    Rig rig;
    rig.timings.tapped({});
    const TraceTime tap = rig.now;
    rig.now += 4000;
    rig.timings.turn();
    rig.now += 32'000;
    rig.timings.turn();
    EXPECT_TRUE(rig.timings.open()->stalls.empty()) << "32 ms is no stall yet";
    // The turns come at 4, 36, 81 and 114 ms after the tap. The gap from 36 to 81 is written 45@36
    // and names only "chats", since a span under 1 ms is left out; the gap from 81 to 114 has only
    // such a span and gets the question mark.
    rig.ran = {{QStringLiteral("chats"), 41'000}, {QStringLiteral("tiny"), 999}};
    rig.now += 45'000;
    rig.timings.turn();
    rig.ran = {{QStringLiteral("tiny"), 500}};
    rig.now += 33'000;
    rig.timings.turn();
    const QStringList lines = rig.timings.open()->lines();
    EXPECT_EQ(lines.back(), QStringLiteral(" stalls: 45@36 (chats 41), 33@81 (?)"));
    EXPECT_EQ(rig.timings.open()->stalls.front().at, tap + 36'000);
}

TEST(SendTimingsTest, TheReportWritesEachSendOnItsLines) {
    Rig rig;
    EXPECT_EQ(rig.timings.report(), QString());
    rig.timings.tapped(QStringLiteral("5 chars, 1 lines"));
    const TraceTime tap = rig.now;
    rig.timings.note(QStringLiteral("vantor"));
    // Before the flight's start at 2.1 ms, so it cannot count as slow in flight; the next one can.
    // Build averages (3 + 1) / 2 = 2.0, raster (5 + 27) / 2 = 16.0, and the 48 ms between the two
    // frames make the hole 48@2.
    rig.frame(tap + 2000, 3000, 5000);
    rig.frame(tap + 50'000, 1000, 27'000);
    rig.now = tap + 2100;
    rig.timings.flightStarted();
    rig.now = tap + 12'300;
    rig.timings.rowCame();
    rig.now = tap + 300'000;
    rig.timings.ended(true);

    const QStringList lines = rig.timings.open()->lines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0].mid(8), QStringLiteral(" row 12.3 fly 2.1 flew 300.0 | 2 frames, b 2.0 max 3.0, r 16.0 max 27.0, "
                                              "slow in flight 1, lists 0 | 5 chars, 1 lines, vantor"));
    EXPECT_EQ(lines[1], QStringLiteral(" b 3 1"));
    EXPECT_EQ(lines[2], QStringLiteral(" r 5 27"));
    EXPECT_EQ(lines[3], QStringLiteral(" at 2 50"));
    EXPECT_EQ(lines[4], QStringLiteral(" holes: 48@2"));
    EXPECT_EQ(lines[5], QStringLiteral(" stalls: none"));
    EXPECT_EQ(rig.timings.report().split(QLatin1Char('\n')).size(), 8);
}

TEST(SendTimingsTest, AWindowsUpdateCountsAsAFrameWhileASendIsOpen) {
    SendTimings timings(SendTimings::Links{{}, false, {}, {}});
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(window.isVisible());
    timings.tapped({});
    window.update();
    EXPECT_TRUE(test::spinUntil([&] { return !timings.open()->frames.empty(); }, 2000));
    EXPECT_GE(timings.open()->frames.front().at, timings.open()->tapAt);
}

} // namespace
} // namespace send_timings_cases
} // namespace tolm
