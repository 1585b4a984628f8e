/*
 * Checks that delivery marks kept up to date change by change agree with marks worked out from the
 * whole window. Window alters its own event list first, then offers the change to apply, and falls
 * back to rebuild when apply returns false. expectSameAsWalk builds a second DeliveryMarks from
 * the same events and inputs and compares the two event by event. The tests also look at followed
 * and eventsRead, since a result can be right and still have cost a full walk.
 */
#include "mapping_fixture.h"

#include "data/matrix/delivery_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

using namespace tolm;
using namespace tolm::test;
using matrix_service::DeliveryMarks;
using matrix_service::TelegramDelivery;

namespace delivery_marks_test_cases {

// Own messages older than this need no report to count as delivered: one at 500 is delivered at
// once, while one at 1100 starts as pending.
constexpr qint64 kSessionStart = 1000;

// The report is an event of its own, sent by the bot: id names the report, and target names the
// message it speaks of.
mx::EventPtr statusOf(const QString& id, const QString& target, const char* status, qint64 ts) {
    return event(eventJson(id, kTelegramBot, ts,
                           {{"status", status}, {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", target.toStdString()}}}},
                           "com.beeper.message_send_status"));
}

// A window, newest first, that tells its marks what came and went, and
// checks them against a walk of the whole window.
struct Window {
    mx::TimelineEvents events;
    // Marks known from elsewhere, by message id. Window only reads them, so a test puts them in by
    // hand before the change that should take them into account.
    std::map<QString, TelegramDelivery> kept;
    DeliveryMarks marks;
    bool followed = false;  // the last change was taken without a walk

    DeliveryMarks::Inputs inputs() {
        // The lookup holds a pointer to this Window and reads kept when it is called, so the
        // Inputs must not outlive the Window.
        return {kTelegramBot, kMe, kSessionStart,
                [this](const QString& id) -> std::optional<TelegramDelivery> {
                    auto it = kept.find(id);
                    return it == kept.end() ? std::nullopt : std::optional(it->second);
                },
                [](const mx::Event& e) { return e.type() == QLatin1String("m.room.message"); }};
    }
    // Compares pointers, not event ids: after a replacement the old copy is no longer held
    // although the new one may carry the same id.
    bool holds(const mx::EventPtr& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

    void open(std::vector<mx::EventPtr> newestFirst) {
        events.assign(newestFirst.begin(), newestFirst.end());
        marks.startBuild();
        marks.rebuild(events, inputs());
    }
    // New events at the newest end (newest first), older ones paged in at the
    // other, and events replaced (old copy, new copy) in place.
    void change(std::vector<mx::EventPtr> front, std::vector<mx::EventPtr> paged = {},
                std::vector<std::pair<mx::EventPtr, mx::EventPtr>> replaced = {},
                std::vector<mx::EventPtr> removed = {}) {
        // A replaced event ends up in both lists, its old copy in went and its new one in came.
        // The window itself is changed before apply runs, so holds already answers for the new
        // state.
        std::vector<mx::EventPtr> came = front, went = removed;
        events.insert(events.begin(), front.begin(), front.end());
        events.insert(events.end(), paged.begin(), paged.end());
        came.insert(came.end(), paged.begin(), paged.end());
        // Each old copy must be in the window, because the result of find is used as it is. The
        // same goes for the removed events below.
        for (auto& [old, now] : replaced) {
            *std::find(events.begin(), events.end(), old) = now;
            went.push_back(old);
            came.push_back(now);
        }
        for (const auto& e : removed) events.erase(std::find(events.begin(), events.end(), e));
        marks.startBuild();
        followed = marks.apply(events, 0, came, went, [this](const mx::EventPtr& e) { return holds(e); }, inputs());
        // The marks come out complete on either path, so followed is the only trace of which one
        // was taken.
        if (!followed) marks.rebuild(events, inputs());
    }
    // Every message's mark is the one a walk of the whole window gives.
    void expectSameAsWalk() {
        // This object has never seen a change, so nothing carried over from earlier steps can hide
        // a mistake in the marks under test.
        DeliveryMarks walked;
        walked.startBuild();
        walked.rebuild(events, inputs());
        for (const auto& e : events)
            EXPECT_EQ(marks.of(e->eventId()), walked.of(e->eventId())) << e->eventId().toStdString();
    }
    std::optional<TelegramDelivery> of(const char* id) const { return marks.of(QString::fromLatin1(id)); }
    bool changed(const char* id) const {
        const auto& c = marks.changed();
        return std::find(c.begin(), c.end(), QString::fromLatin1(id)) != c.end();
    }
};

mx::EventPtr own(const char* id, qint64 ts) { return message(QString::fromLatin1(id), kMe, ts, content("x")); }
mx::EventPtr theirs(const char* id, qint64 ts) { return message(QString::fromLatin1(id), kAnna, ts, content("x")); }

TEST(DeliveryMarks, FollowTheWindowsChangesAsAWalkWouldDecide) {
    Window w;
    w.open({theirs("$a1", 2000), own("$old", 500), theirs("$a0", 400)});
    EXPECT_EQ(w.of("$old"), TelegramDelivery::delivered) << "sent before the session";

    // These events are made ahead of the steps because later steps name them again: s1 is replaced
    // and m1 removed by pointer, so a second event with the same id would not be found.
    const mx::EventPtr m1 = own("$m1", 2100), m2 = own("$m2", 2200), m3 = own("$m3", 2400);
    const mx::EventPtr s1 = statusOf(QStringLiteral("$s1"), QStringLiteral("$m1"), "SUCCESS", 2300);
    const mx::EventPtr s3 = statusOf(QStringLiteral("$s3"), QStringLiteral("$m3"), "SUCCESS", 2500);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::map<const char*, std::optional<TelegramDelivery>> marks;
        bool followed;  // taken without walking the window again
    };
    const auto P = TelegramDelivery::pending, D = TelegramDelivery::delivered, F = TelegramDelivery::failed;
    // The steps share one window and build on each other, so their order matters. A delivered
    // message vouches for older own ones without a report: $paged at 1500 is delivered because $m3
    // at 2400 is. A failure report outranks that, so $m2 stays failed under $m3 until a newer
    // report says SUCCESS. Once $s1 is redacted, $m1 still counts as delivered because the newer
    // $m2 does.
    const std::vector<Step> steps = {
        {"someone else's message", [&] { w.change({theirs("$a2", 2050)}); }, {{"$a2", std::nullopt}}, true},
        {"an own message with no report", [&] { w.change({m1}); }, {{"$m1", P}}, true},
        {"another", [&] { w.change({m2}); }, {{"$m2", P}, {"$m1", P}}, true},
        {"the older one reported", [&] { w.change({s1}); }, {{"$m1", D}, {"$m2", P}}, true},
        {"the newer one failed",
         [&] { w.change({statusOf(QStringLiteral("$s2"), QStringLiteral("$m2"), "FAIL_PERMANENT", 2350)}); },
         {{"$m2", F}, {"$m1", D}},
         true},
        {"a message and its report in one sync", [&] { w.change({s3, m3}); }, {{"$m3", D}, {"$m2", F}}, true},
        {"a newer report of the failed one",
         [&] { w.change({statusOf(QStringLiteral("$s4"), QStringLiteral("$m2"), "SUCCESS", 2600)}); },
         {{"$m2", D}},
         true},
        {"older history paged in", [&] { w.change({}, {own("$older", 300), theirs("$a", 200)}); }, {{"$older", D}}, true},
        {"an unreported message sent in the session, paged in under a delivered one",
         [&] { w.change({}, {own("$paged", 1500)}); }, {{"$paged", D}}, true},
        {"the newest delivered message fails: the window is walked again",
         [&] { w.change({statusOf(QStringLiteral("$s5"), QStringLiteral("$m3"), "FAIL_RETRIABLE", 2700)}); },
         {{"$m3", F}, {"$m2", D}},
         false},
        {"a report replaced in the middle: walked again",
         [&] { w.change({}, {}, {{s1, redacted(s1)}}); }, {{"$m1", D}}, false},
        {"an own message that leaves", [&] { w.change({}, {}, {}, {m1}); }, {{"$m1", std::nullopt}}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (const auto& [id, mark] : step.marks) EXPECT_EQ(w.of(id), mark) << id;
        EXPECT_EQ(w.followed, step.followed);
        w.expectSameAsWalk();
    }
}

TEST(DeliveryMarks, APendingMessageTurnsDeliveredWhenANewerOneIs) {
    Window w;
    w.open({own("$p2", 1200), own("$p1", 1100), own("$old", 900)});
    EXPECT_EQ(w.of("$p2"), TelegramDelivery::pending);
    EXPECT_EQ(w.of("$p1"), TelegramDelivery::pending);
    // Set after open, so $p1 is still pending at this point; the entry takes effect with the next
    // change.
    w.kept[QStringLiteral("$p1")] = TelegramDelivery::failed;
    // A newer own message delivered: those waiting under it count delivered,
    // except one a kept report says failed.
    w.change({statusOf(QStringLiteral("$s"), QStringLiteral("$n"), "SUCCESS", 1400), own("$n", 1300)});
    EXPECT_TRUE(w.followed);
    EXPECT_EQ(w.of("$n"), TelegramDelivery::delivered);
    EXPECT_EQ(w.of("$p2"), TelegramDelivery::delivered);
    // $p2 was not among the events that came, so changed() has to name it for its new mark to be
    // noticed.
    EXPECT_TRUE(w.changed("$p2"));
    EXPECT_EQ(w.of("$p1"), TelegramDelivery::failed);
    w.expectSameAsWalk();
}

TEST(DeliveryMarks, ANewMessageInALongPortalReadsOnlyWhatCame) {
    std::vector<mx::EventPtr> history;
    // Counts down because the window is newest first: $h5000 at 6000 leads and $h1 at 1001 ends
    // it. One message in seven is an own one, 714 in all, and each is later than the session
    // start.
    for (int i = 5000; i > 0; --i) {
        const QString id = QStringLiteral("$h%1").arg(i);
        history.push_back(i % 7 ? message(id, kAnna, 1000 + i, content("x")) : message(id, kMe, 1000 + i, content("x")));
    }
    Window w;
    w.open(history);
    ASSERT_EQ(w.marks.eventsRead(), 5000u);
    for (const auto& e : {theirs("$new1", 9000), own("$new2", 9001),
                          statusOf(QStringLiteral("$st"), QStringLiteral("$new2"), "SUCCESS", 9002)}) {
        w.change({e});
        EXPECT_TRUE(w.followed);
        // The count belongs to the latest build: it stood at 5000 after open and must be at most 4
        // here. That holds even for the last report, which also settles the older own messages
        // waiting below $new2.
        EXPECT_LE(w.marks.eventsRead(), 4u) << "a change reads what came, not the window";
    }
    EXPECT_EQ(w.of("$new2"), TelegramDelivery::delivered);
    EXPECT_TRUE(w.changed("$new2"));
    w.expectSameAsWalk();
}

} // namespace delivery_marks_test_cases
