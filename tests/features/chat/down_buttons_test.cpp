/*
 * Pins down the scroll-down button logic with tables of inputs and expected results, without
 * building a widget. One test feeds scroll steps to a stateful rule. Others count what lies unseen
 * in a newest-first row list and find its next mention, plan the scroll back to the newest
 * message, and check the counter's animation kinds, durations and curves. The helpers build rows
 * as small as the counting needs: single messages, service lines and albums.
 */
#include "features/chat/down_buttons.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace down_buttons_cases {

namespace {

ChatMessagePtr message(const char* id, bool mine = false, bool line = false, bool mention = false) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QString::fromLatin1(id);
    m->isMine = mine;
    m->asLine = line;
    m->mentionsMe = mention;
    return m;
}

ChatItem rowOf(ChatMessagePtr m) { return MessageItem{std::move(m), {}, true, true}; }

// Each part's id is the album's id plus its index, so albumOf("al", 4, 2) holds al0 to al3 and al2
// carries the mention. A mentionAt of -1 matches no index, which leaves the album without one.
ChatItem albumOf(const char* id, int count, int mentionAt = -1) {
    MessageItem item;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QString::fromLatin1(id) + QString::number(i);
        m->album = AlbumMark{QString::fromLatin1(id), i, count};
        m->mentionsMe = i == mentionAt;
        item.album.push_back(m);
    }
    // The last part stands for the whole row, so count must be at least 1: back() on an empty
    // album is undefined.
    item.message = item.album.back();
    return item;
}

RowKey key(const char* id) { return QString::fromLatin1(id); }

} // namespace

TEST(DownButtons, TheRuleShowsAfterTravelAndHidesByItsCause) {
    struct Step {
        bool newestOnScreen;
        double travel;
        bool shown;
    };
    struct Case {
        const char* name;
        bool shownByUpdate;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"60 then 50 toward newer shows; 101 back hides", false,
         {{false, 60, false}, {false, 50, true}, {false, -101, false}}},
        {"100 back is not enough", false, {{false, 101, true}, {false, -100, true}}},
        {"shown by an update stays while scrolling back", true, {{false, -500, true}}},
        {"the newest on screen: moving toward it hides", true, {{true, 0, false}}},
        {"the newest on screen: moving away keeps it", true, {{true, -10, true}}},
        {"no travel kept from the newest on screen", false, {{true, 90, false}, {false, 20, false}}},
    };
    // The rule keeps state between steps, so the order within a case matters. In the first case 60
    // is too little, 60 + 50 = 110 shows the button, and 101 the other way hides it, while the
    // second case stays shown after exactly 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rule for each case keeps travel from leaking into the next one.
        DownButtonRule rule;
        if (c.shownByUpdate) rule.show();
        for (const Step& s : c.steps) {
            rule.scrolled(s.newestOnScreen, s.travel);
            EXPECT_EQ(rule.shown(), s.shown);
        }
    }
}

TEST(DownButtons, CountsOfUnseenMessagesAndTheNextMention) {
    // Newest first: two incoming, an own one, a service line, an album of
    // four, then the mark (an incoming row), then older rows.
    const ChatItemList rows = {rowOf(message("e")),
                                        rowOf(message("d", false, false, true)),
                                        rowOf(message("c", true)),
                                        rowOf(message("s", false, true)),
                                        albumOf("al", 4, 2),
                                        rowOf(message("b")),
                                        rowOf(message("a", false, false, true))};
    // Traced from the mark towards newer rows: b is 1, the album adds 4, s and c are skipped as a
    // service line and an own message, then d and e make 7.
    EXPECT_EQ(unseenCount(rows, key("b")), 7) << "b, the album of four, d and e";
    EXPECT_EQ(unseenCount(rows, key("e")), 1);
    EXPECT_EQ(unseenCount(rows, std::nullopt), 0);
    // A mark whose row is no longer in the list counts as nothing unseen, just like no mark.
    EXPECT_EQ(unseenCount(rows, key("gone")), 0);

    EXPECT_EQ(unseenMention(rows, key("b")), QStringLiteral("al2")) << "the oldest mention at or above the mark";
    EXPECT_EQ(unseenMention(rows, key("c")), QStringLiteral("d"));
    EXPECT_EQ(unseenMention(rows, key("e")), std::nullopt) << "mentions older than the mark do not count";
    EXPECT_EQ(unseenMention(rows, std::nullopt), std::nullopt);
}

TEST(DownButtons, TheReturnPlan) {
    struct Case {
        double distance, viewport;
        int ms;
        double start;
    };
    // With a viewport, the start is the smaller of distance and viewport: 300 stays 300, 1800
    // becomes 600. A viewport of 0 must not pull the start to 0, so 50 stays 50.
    const Case cases[] = {
        {300, 600, 600, 300},   // half a viewport: animated from where it is
        {1800, 600, 400, 600},  // three viewports: jump to one viewport, then animate
        {600, 600, 400, 600},
        {50, 0, 600, 50},       // no viewport yet
    };
    for (const Case& c : cases) {
        const auto plan = scrollDownPlan(c.distance, c.viewport);
        EXPECT_EQ(plan.duration.count(), c.ms) << c.distance;
        EXPECT_EQ(plan.startDistance, c.start) << c.distance;
    }
}

TEST(DownButtons, CounterChanges) {
    struct Case {
        int from, to;
        CounterChange change;
        int ms;
    };
    // The kind depends on both ends of the change. Reaching 99 from 0 still animates, while
    // reaching 100 gives none with a duration of 0, as does an unchanged count.
    const Case cases[] = {
        {0, 5, CounterChange::come, 220},      {5, 0, CounterChange::go, 150},
        {9, 10, CounterChange::replace, 430},  {12, 13, CounterChange::replace, 430},
        {5, 150, CounterChange::none, 0},      {7, 7, CounterChange::none, 0},
        {0, 99, CounterChange::come, 220},     {0, 100, CounterChange::none, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counterChange(c.from, c.to), c.change) << c.from << "->" << c.to;
        EXPECT_EQ(counterDuration(c.change).count(), c.ms) << c.from << "->" << c.to;
    }
    EXPECT_DOUBLE_EQ(counterComeScale(0), 0);
    EXPECT_DOUBLE_EQ(counterComeScale(1), 1);
    // The scale overshoots to about 1.13 on its way from 0 to 1 and settles at exactly 1.
    EXPECT_NEAR(counterComeScale(5.0 / 9), 1.13, 0.01);
    EXPECT_DOUBLE_EQ(counterSwell(false, 0.5), 1);
    // The swell peaks at 1.1 halfway and is back at 1 at both ends. With false it stays at 1 even
    // halfway.
    EXPECT_NEAR(counterSwell(true, 0.5), 1.1, 1e-9);
    EXPECT_NEAR(counterSwell(true, 0), 1, 1e-9);
    EXPECT_NEAR(counterSwell(true, 1), 1, 1e-9);
}

} // namespace down_buttons_cases
