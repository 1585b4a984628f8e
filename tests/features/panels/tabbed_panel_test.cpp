/*
 * Checks the rules behind the tabbed panel and its selector: when it opens and closes, how tall it
 * is, how it unfolds, which tabs it offers and which chat its picks go to. The open and close
 * rules run on a fake clock, so the 300 ms wait takes no real time. The size, reveal, curve and
 * tab functions are called with plain values and compared with worked numbers. The GIF test goes
 * further and builds a real selector in a ProviderScope, with the page provider overridden so that
 * the test decides when the offer changes.
 */
#include "features/panels/compose_target.h"
#include "features/panels/panel_motion.h"
#include "features/panels/tabbed_panel.h"
#include "features/panels/tabbed_selector.h"

#include "support/fake_clock.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/panels_metrics.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tolm::tabbed_panel_rig {

using namespace std::chrono_literals;
using namespace tolm::panels;

// The table is checked after a row's last step, not between steps, so a rule about a moment in the
// middle needs a shorter row of its own, as with the 299 ms and 300 ms pair.
TEST(TabbedPanelControllerTest, OpenCloseAndHoverRules) {
    // Each step from the state table, with what it leaves and whether listeners hear it.
    enum class Step { show, hide, hideInstant, toggle, leaveButton, leavePanel, hold, release, wait300, wait299 };
    // The first three expectations and pending describe the end state, while notifications is the
    // total over the row. Show, leavePanel, wait300 gives 2, one for opening and one for closing;
    // starting the wait tells nobody, as the 299 ms row with its count of 1 shows.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool open;
        bool instant;
        int holds;
        bool pending;
        int notifications;
    };
    // The flag set by an instant hide outlives the hide and is cleared by the next show. Holds are
    // counted and stop at 0, so a stray release cannot make a later hold count for nothing.
    const Case cases[] = {
        {"show opens", {Step::show}, true, false, 0, false, 1},
        {"show twice tells once", {Step::show, Step::show}, true, false, 0, false, 1},
        {"hide of a closed panel", {Step::hide, Step::leaveButton}, false, false, 0, false, 0},
        {"leaving a closed panel fires into nothing", {Step::leavePanel, Step::wait300}, false, false, 0, false, 0},
        {"toggle twice", {Step::toggle, Step::toggle}, false, false, 0, false, 2},
        {"instant close", {Step::show, Step::hideInstant}, false, true, 0, false, 2},
        {"a show clears the instant flag", {Step::show, Step::hideInstant, Step::show}, true, false, 0, false, 3},
        {"leaving the button closes", {Step::show, Step::leaveButton}, false, false, 0, false, 2},
        {"leaving the panel waits 300 ms", {Step::show, Step::leavePanel, Step::wait299}, true, false, 0, true, 1},
        {"then closes", {Step::show, Step::leavePanel, Step::wait300}, false, false, 0, false, 2},
        {"back within 300 ms stays open", {Step::show, Step::leavePanel, Step::show, Step::wait300}, true, false, 0,
         false, 1},
        {"a hold cancels the wait", {Step::show, Step::leavePanel, Step::hold, Step::wait300}, true, false, 1, false, 1},
        {"held: leaving starts no timer", {Step::show, Step::hold, Step::leavePanel}, true, false, 1, false, 1},
        {"held: leaving the button closes nothing", {Step::show, Step::hold, Step::leaveButton}, true, false, 1, false,
         1},
        {"releasing never closes", {Step::show, Step::hold, Step::release, Step::wait300}, true, false, 0, false, 1},
        {"released: leaving closes after the wait", {Step::show, Step::hold, Step::release, Step::leavePanel,
                                                      Step::wait300},
         false, false, 0, false, 2},
        {"a release without a hold stays at 0", {Step::release, Step::release}, false, false, 0, false, 0},
        {"from the button up into the panel", {Step::show, Step::leaveButton, Step::show}, true, false, 0, false, 3},
    };
    for (const Case& c : cases) {
        // A fresh clock and controller for the row, so a wait left running by one row, such as the
        // 299 ms one, cannot fire in the next.
        auto clock = std::make_shared<test::FakeClock>();
        TabbedPanelController controller(clock);
        // Attached before the first step, so the opening show is counted too.
        QSignalSpy told(&controller, &TabbedPanelController::changed);
        for (Step step : c.steps) {
            switch (step) {
            case Step::show: controller.show(); break;
            case Step::hide: controller.hide(); break;
            case Step::hideInstant: controller.hide(true); break;
            case Step::toggle: controller.toggle(); break;
            case Step::leaveButton: controller.leaveButton(); break;
            case Step::leavePanel: controller.leavePanel(); break;
            case Step::hold: controller.keepOpen(true); break;
            case Step::release: controller.keepOpen(false); break;
            // The state is read straight after the steps with no event loop turn, so a wait that
            // falls due has to fire inside advance.
            case Step::wait300: clock->advance(300ms); break;
            case Step::wait299: clock->advance(299ms); break;
            }
        }
        EXPECT_EQ(controller.isOpen(), c.open) << c.name;
        EXPECT_EQ(controller.instant(), c.instant) << c.name;
        EXPECT_EQ(controller.holds(), c.holds) << c.name;
        EXPECT_EQ(controller.hidePending(), c.pending) << c.name;
        EXPECT_EQ(told.count(), c.notifications) << c.name;
    }
}

TEST(TabbedPanelTest, ContentHeightAndReveal) {
    // The pairs fit three quarters of the available height, rounded down and kept between 356 and
    // 718. 600 gives 450, 957 gives 717.75 and so 717, 300 would give 225 and is raised to 356,
    // and 2000 would give 1500 and is cut to 718.
    const std::pair<double, double> heights[] = {{300, 356}, {600, 450}, {957, 717}, {958, 718}, {2000, 718}, {0, 356}};
    for (auto [available, expected] : heights) EXPECT_EQ(tabbedPanelSelectorHeight(available), expected) << available;

    const QSizeF full(345, 450);
    // At rest the whole box shows, drawn at the fade.
    TabbedReveal rest = tabbedRevealAt(1, 1, full);
    EXPECT_EQ(rest.box, QRectF(QPointF(0, 0), full));
    EXPECT_DOUBLE_EQ(rest.alpha, 1);
    EXPECT_DOUBLE_EQ(tabbedRevealAt(1, 0.5, full).alpha, 0.5);
    // The start: half the width, 30 % of the height, from the bottom right corner.
    TabbedReveal start = tabbedRevealAt(0, 1, full);
    // The box starts 172.5 wide and 135 high. With its right and bottom edges fixed at 345 and
    // 450, its top left corner is at (172.5, 315) and moves towards the origin as the run goes on.
    EXPECT_DOUBLE_EQ(start.box.width(), 345 * 0.5);
    EXPECT_DOUBLE_EQ(start.box.height(), 450 * 0.3);
    EXPECT_DOUBLE_EQ(start.box.right(), 345);
    EXPECT_DOUBLE_EQ(start.box.bottom(), 450);
    EXPECT_DOUBLE_EQ(start.alpha, 0.2);
    // The width is full from 60 % of the run on, the alpha from 30 %.
    EXPECT_DOUBLE_EQ(tabbedRevealAt(0.6, 1, full).box.width(), 345);
    // The height takes longer than the width, so at 60 % the box has its full width and is still
    // growing upwards.
    EXPECT_LT(tabbedRevealAt(0.6, 1, full).box.height(), 450);
    EXPECT_DOUBLE_EQ(tabbedRevealAt(0.3, 1, full).alpha, 1);
}

TEST(PanelMotionTest, CurvesMeetTheirEnds) {
    for (auto curve : {easeOutCubic, easeOutCircular, easeOut, easeInOutSine}) {
        EXPECT_DOUBLE_EQ(curve(0), 0);
        EXPECT_DOUBLE_EQ(curve(1), 1);
        // The bound lies below one half because easeInOutSine passes through one half here, and
        // rounding may leave it a hair under.
        EXPECT_GT(curve(0.5), 0.45);
    }
    // The ease-out cubic is well past half way at half the time.
    EXPECT_NEAR(easeOutCubic(0.5), 0.875, 0.01);
    EXPECT_NEAR(easeInOutSine(0.5), 0.5, 1e-9);
}

TEST(TabbedSelectorTest, TabsOnOffer) {
    // Neither function under test is given a selector to build with, so a builder that returns
    // null is enough to mark a page as present.
    auto page = [](TabbedSelector&, QWidget*) -> QWidget* { return nullptr; };
    TabbedPages emojiOnly;
    emojiOnly.emoji = page;
    TabbedPages stickers = emojiOnly;
    stickers.stickers = page;
    TabbedPages gifsOff = stickers;
    gifsOff.gifs = page;
    // A GIF page alone does not put the tab on offer; gifsAvailable has to return true as well.
    gifsOff.gifsAvailable = [] { return false; };
    TabbedPages all = gifsOff;
    all.gifsAvailable = [] { return true; };
    using T = ComposerTab;
    // The chosen tab is the remembered wish and shown is what comes of it: a wish missing from the
    // tabs falls back to emoji.
    struct Case {
        const char* name;
        TabbedPages pages;
        T chosen;
        std::vector<T> tabs;
        T shown;
    };
    const Case cases[] = {
        {"emoji only", emojiOnly, T::stickers, {T::emoji}, T::emoji},
        {"with stickers", stickers, T::stickers, {T::emoji, T::stickers}, T::stickers},
        {"GIFs unavailable: a remembered GIF tab shows emoji", gifsOff, T::gif, {T::emoji, T::stickers}, T::emoji},
        {"GIFs available come last", all, T::gif, {T::emoji, T::stickers, T::gif}, T::gif},
    };
    for (const Case& c : cases) {
        const std::vector<T> tabs = tabbedTabsOf(c.pages);
        EXPECT_EQ(tabs, c.tabs) << c.name;
        EXPECT_EQ(tabbedShownTab(c.chosen, tabs), c.shown) << c.name;
    }
    // The indicator is as wide as the label, centred in its cell.
    const double top = kPanelsMetrics.selector.barTop;
    const double height = kPanelsMetrics.selector.barHeight;
    // The arguments are bar width, number of tabs, tab index and label width. Two tabs in 300 get
    // 150 each, so the second cell starts at 150, and a label of 50 leaves 100 spare, half of it
    // on the left: x is 200. With three tabs the first cell is 100 wide and a label of 40 starts
    // at 30.
    EXPECT_EQ(tabbedBarRect(300, 2, 1, 50), QRectF(150 + 50, top, 50, height));
    EXPECT_EQ(tabbedBarRect(300, 3, 0, 40), QRectF(30, top, 40, height));
}

// The GIF offer is asked when the pages are made and answered later: a
// panel made before the answer gains the GIF tab when it comes.
TEST(TabbedSelectorTest, APanelMadeBeforeTheGifAnswerGainsTheTab) {
    // Shared between the test and the page callbacks, so that a change made here is seen by pages
    // built earlier.
    auto offered = std::make_shared<bool>(false);
    auto answered = std::make_shared<EventStream<bool>>();
    ProviderScope scope{{tabbedPagesProvider.overrideWith([offered, answered](Ref&) {
        auto page = [](TabbedSelector&, QWidget* parent) -> QWidget* { return new QWidget(parent); };
        TabbedPages pages;
        pages.emoji = page;
        pages.stickers = page;
        pages.gifs = page;
        // Reads the flag at the time of the call, not when the pages are made, so asking again
        // after the answer gives the new value.
        pages.gifsAvailable = [offered] { return *offered; };
        pages.gifsAnswered = [answered](std::function<void()> changed) {
            // The emitted value is dropped and changed merely says that it is time to ask again.
            // The subscription is handed back to the caller, whose lifetime then decides how long
            // the stream keeps this listener.
            return answered->listen([changed = std::move(changed)](bool) { changed(); });
        };
        return pages;
    })}};
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), ComposeTarget{}, 0, [](bool) {});
    scope.setChild(selector);
    using T = ComposerTab;
    EXPECT_EQ(selector->tabs(), (std::vector<T>{T::emoji, T::stickers}));
    *offered = true;
    // The flag has to be true before this line, since the listener does not pass the value on. The
    // tabs are compared right after, so the selector must update within emit.
    answered->emit(true);
    EXPECT_EQ(selector->tabs(), (std::vector<T>{T::emoji, T::stickers, T::gif}));
    // Taking the child out deletes the selector, which has to drop its listener; otherwise a later
    // answer would call into a dead widget.
    scope.setChild(nullptr);
    EXPECT_EQ(answered->listenerCount(), 0u) << "the selector's watch goes with it";
}

TEST(ComposeTargetTest, SetTellsOnlyOfAnotherTargetAndClearKeepsAnotherRoom) {
    auto controller = std::make_shared<ComposeTargetController>();
    // The two ints lend their addresses as distinct owners; their values are never read.
    int a = 0;
    int b = 0;
    // Builds a new object on every call, so sameAs has to compare contents and cannot rely on
    // identity.
    auto target = [](QString room, const void* owner, CustomEmojiUse use = CustomEmojiUse::all) {
        ComposeTarget t;
        t.roomId = std::move(room);
        t.owner = owner;
        t.customEmojiUse = use;
        return t;
    };
    controller->set(target("!a", &a));
    ASSERT_TRUE(controller->state());
    const void* first = controller->state()->owner;
    // Built again by the same screen: the same target.
    controller->set(target("!a", &a));
    // The room alone does not make two targets the same: another owner or another custom emoji use
    // is enough to tell them apart.
    EXPECT_TRUE(controller->state()->sameAs(target("!a", &a)));
    EXPECT_FALSE(controller->state()->sameAs(target("!a", &b)));
    EXPECT_FALSE(controller->state()->sameAs(target("!a", &a, CustomEmojiUse::none)));
    EXPECT_EQ(controller->state()->owner, first);
    // B opens, then A closes: B's target stays.
    controller->set(target("!b", &b));
    // Clear names the room that is closing and does nothing when the state belongs to another one.
    // Without that check, a screen closing late would wipe the target of the screen that replaced
    // it.
    controller->clear("!a");
    ASSERT_TRUE(controller->state());
    EXPECT_EQ(controller->state()->roomId, "!b");
    controller->clear("!b");
    EXPECT_FALSE(controller->state());
}

} // namespace tolm::tabbed_panel_rig
