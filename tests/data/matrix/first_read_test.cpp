/*
 * Holds an incremental search for the first read position to the result of a plain search. A
 * window of events is changed step by step, its watch is told which events came and went, and the
 * index it returns must equal what firstReadIndex finds by walking the same window. The steps of
 * the first test share one window, so their order matters. The second test bounds how many events
 * the watch reads while it follows along.
 */
#include "mapping_fixture.h"

#include "data/matrix/first_read.h"
#include "data/matrix/message_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolm;
using namespace tolm::test;
using matrix_service::FirstReadWatch;

namespace first_read_test_cases {

const QString kOther = QStringLiteral("@ann:s");

// The number makes both the id and the timestamp, so n = 7 gives "$f7" at 1007. Two events are
// distinct only if their numbers are.
mx::EventPtr textBy(const QString& sender, int n) {
    return message(QStringLiteral("$f%1").arg(n), sender, 1000 + n, {{"msgtype", "m.text"}, {"body", "hi"}});
}

// A window, newest first, whose watch is checked against a walk of the
// whole window after every change.
struct Window {
    mx::TimelineEvents events;
    // Messages of these senders do not count as a sign of reading, unless readIds names them.
    std::set<QString> me{kMe, kTelegramBot};
    std::set<QString> readIds;
    FirstReadWatch watch;
    // Never reset, so an event put in by replace() gets an id the window has not had before.
    int next = 0;

    std::size_t walked() const { return matrix_service::firstReadIndex(events, me, readIds); }
    // Call it after events has been changed: came and went only describe a difference that is
    // already there. With anew the lists may stay empty, as in open().
    std::size_t apply(const std::vector<mx::EventPtr>& came, const std::vector<mx::EventPtr>& went, bool anew = false) {
        return watch.apply(events, came, went, anew, me, readIds);
    }
    void open(int count, const QString& sender) {
        for (int i = 0; i < count; ++i) events.push_front(textBy(sender, next++));
        apply({}, {}, true);
    }
    // New events at the newest end.
    std::size_t arrive(const QString& sender) {
        auto e = textBy(sender, next++);
        events.push_front(e);
        return apply({e}, {});
    }
    // Older events paged in at the oldest end.
    std::size_t page(const QString& sender, int count) {
        std::vector<mx::EventPtr> came;
        for (int i = 0; i < count; ++i) {
            // The offset keeps ids of paged events apart from those of arriving ones.
            came.push_back(textBy(sender, 100000 + next++));
            events.push_back(came.back());
        }
        return apply(came, {});
    }
    std::size_t replace(std::size_t at) {
        auto old = events[at];
        auto now = textBy(old->senderId(), next++);
        events[at] = now;
        return apply({now}, {old});
    }
    std::size_t remove(std::size_t at) {
        // Kept before the erase, because the watch has to be told which event left.
        auto old = events[at];
        events.erase(events.begin() + std::ptrdiff_t(at));
        return apply({}, {old});
    }
};

TEST(FirstReadWatch, FollowsTheWindowsChangesAsAWalkWould) {
    Window w;
    w.open(30, kMe);
    ASSERT_EQ(w.watch.eventsRead(), 30u);
    struct Step {
        const char* name;
        std::function<std::size_t()> act;
    };
    const std::vector<Step> steps{
        {"the user writes", [&] { return w.arrive(kMe); }},
        {"the bot writes", [&] { return w.arrive(kTelegramBot); }},
        {"older history of the user", [&] { return w.page(kMe, 5); }},
        {"older history of another member", [&] { return w.page(kOther, 3); }},
        {"the user writes again", [&] { return w.arrive(kMe); }},
        {"another member writes", [&] { return w.arrive(kOther); }},
        {"the user answers", [&] { return w.arrive(kMe); }},
        {"a receipt names an own message", [&] {
             // Index 0 is the user's answer from the step before, so the position moves from the
             // member's message at 1 to 0.
             w.readIds.insert(w.events[0]->eventId());
             return w.apply({}, {});
         }},
        {"the member's message is edited in place", [&] {
             const auto at = std::size_t(std::find_if(w.events.begin(), w.events.end(),
                                                      [](const mx::EventPtr& e) { return e->senderId() == kOther; })
                                         - w.events.begin());
             return w.replace(at);
         }},
        {"the receipt goes", [&] {
             w.readIds.clear();
             return w.apply({}, {});
         }},
        {"the member's newest message is removed", [&] { return w.remove(1); }},
        {"the member is counted as a bot now", [&] {
             // No event changes here, only the set of senders, so the watch has to notice that
             // without any entry in came or went.
             w.me.insert(kOther);
             return w.apply({}, {});
         }},
        {"the user writes at last", [&] { return w.arrive(kMe); }},
        {"a window read anew", [&] { return w.apply({}, {}, true); }},
    };
    for (const Step& step : steps) {
        const std::size_t followed = step.act();
        EXPECT_EQ(followed, w.walked()) << step.name;
    }
}

TEST(FirstReadWatch, ANewMessageWhereOnlyTheUserAndBotsWriteReadsOnlyItself) {
    // The walk finds nothing and reads all 5,000 events every time.
    Window w;
    w.open(5000, kMe);
    // An index equal to the window's size means that nothing was found.
    ASSERT_EQ(w.walked(), w.events.size());
    for (int i = 0; i < 20; ++i) {
        const std::size_t found = w.arrive(i % 2 ? kMe : kTelegramBot);
        EXPECT_EQ(found, w.events.size());
        EXPECT_EQ(w.watch.eventsRead(), 0u);
    }
    // One member's old message far down: still nothing to walk.
    w.page(kOther, 1);
    const std::size_t found = w.arrive(kMe);
    // The paged message lies at the oldest end, and the arrival in front of it moves it to the new
    // last index.
    EXPECT_EQ(found, w.events.size() - 1);
    EXPECT_EQ(w.watch.eventsRead(), 0u);
    // A member's new message is found at once.
    EXPECT_EQ(w.arrive(kOther), 0u);
    EXPECT_LE(w.watch.eventsRead(), 1u);
}

} // namespace first_read_test_cases
