// The stories strip's place on the chat list: it shows nothing while no tab
// has story peers, and a tab change brings its strips to rest.

#include "features/chat_list/stories_slot.h"

#include "features/stories/stories_row.h"
#include "data/providers.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"

#include "support/fake_clock.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::test::stories_slot {

using namespace tolm::chatlist;

TEST(StoriesSlotTest, ShowsNothingAndStillsItsStripsOnATabChange) {
    StoriesSlot slot;
    EXPECT_FALSE(slot.shown());
    StoriesCollapse& folded = slot.collapses().of(QStringLiteral("all"));
    folded.pull(100);
    StoriesCollapse& open = slot.collapses().of(QStringLiteral("work"));
    open.open();
    open.scrolledTo(40);
    slot.tabChanged();
    EXPECT_EQ(folded.pulled(), 0);
    EXPECT_EQ(open.offset(), 0);
    EXPECT_EQ(open.factor(), 0) << "an expanded strip rests unfolded";
    EXPECT_EQ(folded.factor(), 1);
}

TelegramStories liveStrip(const QDateTime& now) {
    TelegramStoryPeer p;
    p.peer = 5;
    TelegramStory s;
    s.id = 1;
    s.date = now;
    s.expiry = now.addSecs(3600);
    p.stories = {s};
    return TelegramStories::of({p});
}

struct SlotRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QWidget page;
    std::vector<std::optional<QString>> made;
    std::unique_ptr<StoriesSlot> slot;

    explicit SlotRig(bool desktop) {
        StoriesSlot::Uses uses;
        uses.clock = clock;
        uses.desktop = desktop;
        uses.makeRow = [this](std::optional<QString> account, QWidget* parent) {
            made.push_back(account);
            StoriesRow::Uses row;
            row.account = account;
            row.strip = Watched<TelegramStories>::fixed(liveStrip(clock->now()));
            row.clock = clock;
            return new StoriesRow(std::move(row), parent);
        };
        slot = std::make_unique<StoriesSlot>(std::move(uses));
    }
};

TEST(StoriesSlotTest, ATelegramTabGetsItsAccountsRowAndOthersNone) {
    SlotRig rig(true);
    rig.slot->show(StoriesTab{QStringLiteral("telegram:7"), QStringLiteral("7")}, &rig.page, nullptr);
    ASSERT_TRUE(rig.slot->shown());
    EXPECT_EQ(rig.slot->height(), 89);  // a plain row on the desktop
    EXPECT_EQ(rig.slot->collapse(), nullptr);
    rig.slot->show(StoriesTab{QStringLiteral("telegram:7"), QStringLiteral("7")}, &rig.page, nullptr);
    EXPECT_EQ(rig.made.size(), 1u) << "the same account keeps its row";
    rig.slot->show(std::nullopt, &rig.page, nullptr);
    EXPECT_FALSE(rig.slot->shown());
    EXPECT_EQ(rig.slot->height(), 0);
    rig.slot->show(StoriesTab{QStringLiteral("telegram"), std::nullopt}, &rig.page, nullptr);
    EXPECT_EQ(rig.made, (std::vector<std::optional<QString>>{QStringLiteral("7"), std::nullopt}));
}

TEST(StoriesSlotTest, OnThePhoneAPullUnfoldsAndAScrollFoldsTheStrip) {
    SlotRig rig(false);
    rig.slot->show(StoriesTab{QStringLiteral("telegram"), std::nullopt}, &rig.page, nullptr);
    StoriesCollapse* c = rig.slot->collapse();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(rig.slot->pulls());
    EXPECT_EQ(rig.slot->height(), 0) << "folded with nothing pulled takes no room";

    struct Case {
        double pull;
        bool opens;
    };
    const Case cases[] = {{200, false}, {210, true}};
    for (const Case& k : cases) {
        c->close();
        rig.slot->pulled(k.pull);
        EXPECT_NEAR(rig.slot->height(), 0.3 * k.pull, 1e-9);
        rig.slot->pullEnded();  // no screen: the settle jumps
        EXPECT_EQ(c->expanded(), k.opens) << k.pull;
        EXPECT_EQ(rig.slot->height(), k.opens ? 89 : 0) << k.pull;
    }

    // Expanded: the list scrolled past the row folds it and moves back by its height.
    double corrected = 0;
    rig.slot->scrolled(40, [&](double by) { corrected += by; });
    EXPECT_NEAR(c->position(), 40.0 / 89, 1e-9);
    EXPECT_TRUE(c->expanded());
    // A scroll that rests at 40 (over 30%) goes on to the row's height.
    rig.clock->advance(std::chrono::milliseconds(200));
    EXPECT_NEAR(corrected, 49, 1e-9);
    rig.slot->scrolled(89, [&](double by) { corrected += by; });
    EXPECT_FALSE(c->expanded());
    EXPECT_NEAR(corrected, 49 - 89, 1e-9);
    EXPECT_EQ(rig.slot->height(), 0);

    // Folded, the header holds the small avatars; tapping them opens the strip.
    EXPECT_NEAR(rig.slot->miniWidth(), 26.33 + 12, 1e-9);
    rig.slot->openStrip();
    EXPECT_TRUE(c->expanded());
    EXPECT_EQ(rig.slot->miniWidth(), 0);
}

// A list the slot moves: its offset, fed back to the slot like a scroll bar.
struct SlotList {
    StoriesSlot& slot;
    double offset = 0;
    std::function<void(double)> correct = [this](double by) { scrollTo(offset + by); };
    void scrollTo(double x) {
        offset = std::max(0.0, x);
        slot.scrolled(offset, correct);
    }
};

// The slot on a screen whose ticker runs on the rig's fake clock.
struct MovingSlot {
    SlotRig rig{false};
    ProviderScope scope{{clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(rig.clock))}};
    PowerSavingScope screen;
    SlotList list{*rig.slot};

    explicit MovingSlot(bool motion) : screen(PowerSaving{true, true, motion}, &scope) {
        rig.slot->show(StoriesTab{QStringLiteral("telegram"), std::nullopt}, &rig.page, &screen);
    }
    StoriesCollapse& collapse() { return *rig.slot->collapse(); }
    void advance(int ms) {
        for (int i = 0; i < ms; i += 16) rig.clock->advance(std::chrono::milliseconds(std::min(16, ms - i)));
    }
};

TEST(StoriesSlotTest, AnOpenStripAtRestMovesTheListToTheNearerState) {
    struct Case {
        bool motion;
        double scroll;
        bool folds;
    };
    const Case cases[] = {{true, 20, false}, {true, 30, true}, {false, 20, false}, {false, 30, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.scroll << (k.motion ? " with motion" : " power saving"));
        MovingSlot m(k.motion);
        m.collapse().open();
        m.list.scrollTo(k.scroll);
        m.advance(150);  // the scroll rests
        if (k.motion) {
            m.advance(100);
            EXPECT_TRUE(m.rig.slot->listMoving());
            EXPECT_GT(m.list.offset, k.folds ? k.scroll : 0);
            EXPECT_LT(m.list.offset, k.folds ? 89 : k.scroll);
            m.advance(150);
        }
        EXPECT_FALSE(m.rig.slot->listMoving());
        EXPECT_EQ(m.collapse().expanded(), !k.folds);
        // Folding at the row's height takes the row's room back: the rows stay put.
        EXPECT_NEAR(m.list.offset, 0, 1e-9);
    }
}

TEST(StoriesSlotTest, TheHeadersAvatarsOpenTheStripAfterTheListGoesBackToTheTop) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        MovingSlot m(motion);
        m.list.scrollTo(120);  // folded: the rows scrolled down
        m.rig.slot->openStrip();
        if (motion) {
            m.advance(150);
            EXPECT_GT(m.list.offset, 0);
            EXPECT_LT(m.list.offset, 120);
            EXPECT_TRUE(m.collapse().folded());
            m.advance(160);
            EXPECT_EQ(m.list.offset, 0);
            m.advance(100);
            EXPECT_GT(m.collapse().pulled(), 0) << "then the strip settles open";
            EXPECT_FALSE(m.collapse().expanded());
            m.advance(120);
        }
        EXPECT_EQ(m.list.offset, 0);
        EXPECT_TRUE(m.collapse().expanded());
    }
}

TEST(StoriesSlotTest, TheFlightFollowsTheListAndRunsItsTimeOnlyWithMotion) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        MovingSlot m(motion);
        StoriesCollapse& c = m.collapse();
        c.open();  // flips: the flight heads for the row
        if (motion) {
            m.advance(150);
            EXPECT_GT(c.factor(), 0);
            EXPECT_LT(c.factor(), 1);
            m.advance(200);
        }
        EXPECT_EQ(c.factor(), 0);
        m.list.scrollTo(40);  // past 30%: folded again, the flight heads for the header over 1 s
        EXPECT_TRUE(c.folded());
        if (motion) {
            m.advance(500);
            EXPECT_LT(c.factor(), 1);
            m.advance(600);
        }
        EXPECT_EQ(c.factor(), 1);
    }
}

} // namespace tolm::test::stories_slot
