// Pins on a real home server through two conversation screens: the one who
// may change the pins pins a message from its menu, unpins it and takes it
// back with Undo (nothing reaches the server), then unpins it for good when
// the snack runs out; the other user's pinned bar follows each step.
#include "features/conversation_integration/two_sides.h"

#include "features/conversation/conversation_pins.h"
#include "widgets/undo_snack.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace pins_live_cases {

class PinsLive : public TwoSidesLive {
protected:
    void open(ConversationSide& side, ServiceRig& rig, const QString& chat) {
        TwoSidesLive::open(side, rig, chat, [](ConversationScreen::Questions& questions) {
            questions.pin = [](QString) -> QCoro::Task<bool> { co_return true; };
            questions.unpin = []() -> QCoro::Task<bool> { co_return true; };
        });
    }
};

TEST_F(PinsLive, PinThenUnpinWithUndoThenForGood) {
    const QString chat = chatOfBoth("Pins");
    open(annSide, *ann, chat);
    open(bobSide, *bob, chat);

    annSide.type(QStringLiteral("the plan"));
    ASSERT_TRUE(until([&] {
        const auto m = bobSide.withText(QStringLiteral("the plan"));
        return m && m->id.startsWith(u'$');
    })) << "Bob never saw the text";
    const QString plan = bobSide.withText(QStringLiteral("the plan"))->id;
    ASSERT_TRUE(until([&] { return bobSide.screen->pins()->pinned().canPin; })) << "Bob may change the pins";

    // Bob pins it from his menu; both bars show it.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::pin));
    ASSERT_TRUE(until([&] {
        return annSide.screen->shownPin() == plan && bobSide.screen->shownPin() == plan;
    })) << "the pin never reached both bars";
    EXPECT_FALSE(annSide.screen->pins()->pinned().canPin) << "Ann may not change the pins";

    // Bob unpins and takes it back at once: the bar returns, nothing was sent.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::unpin));
    EXPECT_EQ(bobSide.screen->shownPin(), std::nullopt) << "his bar drops it at once";
    UndoSnack* snack = UndoSnack::of(bobSide.screen);
    ASSERT_TRUE(snack);
    snack->undo();
    EXPECT_EQ(bobSide.screen->shownPin(), plan);
    // Well past the snack's time, Ann's bar still shows the pin.
    QElapsedTimer waited;
    waited.start();
    until([&] { return waited.elapsed() > 3000; });
    EXPECT_EQ(annSide.screen->shownPin(), plan);
    EXPECT_TRUE(bobSide.screen->pins()->pinned().isPinned(plan));

    // Unpinned for good once the snack runs out: Ann's bar goes.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::unpin));
    ASSERT_TRUE(until([&] { return annSide.screen->shownPin() == std::nullopt; })) << "the unpin never reached Ann";
    ASSERT_TRUE(until([&] { return !bobSide.screen->pins()->pinned().isPinned(plan); }));
    EXPECT_EQ(bobSide.screen->shownPin(), std::nullopt);
}

} // namespace pins_live_cases
