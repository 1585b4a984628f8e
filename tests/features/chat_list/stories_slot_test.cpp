// The stories strip's place on the chat list: it shows nothing while no tab
// has story peers, and a tab change brings its strips to rest.

#include "features/chat_list/stories_slot.h"

#include "features/stories/stories_row.h"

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

} // namespace tolm::test::stories_slot
