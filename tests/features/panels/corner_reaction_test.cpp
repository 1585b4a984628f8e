/*
 * Checks the pill of reactions that appears at a message bubble's corner: where its rectangle
 * lies, which messages may have it, and when it comes, widens and goes. Geometry and eligibility
 * are tested as plain functions. The other tests drive a CornerReactionArea through a rig, with
 * hover, press and leave as the pointer and a fake clock moving the timers. The area asks the
 * rig's targetAt which bubble lies under a point, and hands a picked reaction back through a
 * callback that the rig records.
 */
#include "features/chat/message_list.h"
#include "features/panels/corner_reaction.h"

#include "support/fake_clock.h"
#include "widgets/theme/panels_metrics.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace tolm::corner_reaction_rig {

using namespace std::chrono_literals;
using namespace tolm::panels;

ChatMessagePtr message(QString id, bool mine, MessageStatus status = MessageStatus::sent, bool line = false) {
    auto m = std::make_shared<ChatMessage>();
    m->id = std::move(id);
    m->isMine = mine;
    m->status = status;
    m->asLine = line;
    return m;
}

TEST(CornerReactionTest, PillGeometry) {
    const QRectF bubble(100, 200, 200, 60);  // bottom 260
    const auto& m = kPanelsMetrics.cornerReaction;
    const double w = m.pillWidth;
    const double h = m.pillHeight;
    // The pill is centred on a point set off from the bubble's side edge by m.side and above its
    // bottom by m.lift, hence half the width and height taken off. The bubble's edges are at x 100
    // and 300.
    EXPECT_EQ(cornerPillRect(bubble, true, 7, false), QRectF(100 - m.side - w / 2, 260 - m.lift - h / 2, w, h))
        << "own: left corner";
    EXPECT_EQ(cornerPillRect(bubble, false, 7, false), QRectF(300 + m.side - w / 2, 260 - m.lift - h / 2, w, h))
        << "others: right";
    // The extra height does not grow evenly: from 2 to 4 reactions it gains 56, from 4 to 7 only
    // 12, since it stops at a ceiling.
    const std::pair<int, double> extras[] = {{1, 0}, {2, 32}, {4, 88}, {7, 100}};
    for (auto [n, extra] : extras) EXPECT_EQ(cornerWidenedExtra(n), extra) << n;
    const QRectF up = cornerPillRect(bubble, false, 7, true);
    EXPECT_EQ(up.height(), h + m.mostExtra);
    EXPECT_EQ(up.bottom(), 260 - m.lift + h / 2) << "grows upward, anchored at the bottom";
    // This bubble ends at y 60, too near the list's top for the extra height, so the top edge
    // stays where the narrow pill had it and the bottom moves instead.
    const QRectF down = cornerPillRect(QRectF(100, 0, 200, 60), false, 7, true);
    EXPECT_EQ(down.top(), 60 - m.lift - h / 2) << "at the top of the list it grows downward";
}

TEST(CornerReactionTest, WhichMessagesTakeThePill) {
    struct Case {
        MessageStatus status;
        bool line;
        bool enabled;
        bool takes;
    };
    const Case cases[] = {
        {MessageStatus::sent, false, true, true},     {MessageStatus::read, false, true, true},
        {MessageStatus::sending, false, true, false}, {MessageStatus::failed, false, true, false},
        {MessageStatus::error, false, true, false},   {MessageStatus::sent, true, true, false},
        {MessageStatus::sent, false, false, false},
    };
    // Only sent or read messages take it, and then only when not shown as a line and while it is
    // enabled. Each refusing row breaks exactly one of these conditions.
    for (const Case& c : cases)
        EXPECT_EQ(cornerTakes(*message("$m", false, c.status, c.line), c.enabled), c.takes)
            << messageStatusName(c.status).toStdString() << c.line << c.enabled;
}

// area comes last because it is given the address of list and the clock, which must be built
// before it; members are destroyed in reverse order, so list also outlives it. The callbacks
// capture this, so a rig must stay where it was made.
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    MessageListView list;
    std::vector<std::pair<QString, QString>> reacted;
    ChatMessagePtr a = message("$a", false);
    ChatMessagePtr b = message("$b", true);
    QRectF aBubble{100, 100, 200, 60};
    QRectF bBubble{100, 300, 200, 60};
    CornerReactionArea area{&list,
                            [this](const ChatMessagePtr& m, const QString& key) { reacted.emplace_back(m->id, key); },
                            [] { return std::vector<QString>{"👍", "❤️", "🔥", "😁", "😢", "🎉", "🤔"}; }, clock};
    Rig() {
        list.resize(600, 600);
        area.targetAt = [this](QPointF p) -> std::optional<CornerTarget> {
            // The first bubble answers up to 40 px past its right edge, to x 340, so a point just
            // beside it still finds the message. The target carries the bubble's own rectangle,
            // not the enlarged one.
            if (aBubble.adjusted(0, 0, 40, 0).contains(p)) return CornerTarget{a, aBubble};
            if (bBubble.contains(p)) return CornerTarget{b, bBubble};
            return std::nullopt;
        };
    }
    QString shownId() const { return area.shown() ? area.shown()->message->id : QString(); }
};

TEST(CornerReactionTest, RestShowWidenPickAndHide) {
    Rig rig;
    // Moving without resting never shows it.
    for (int x = 110; x < 290; x += 20) {
        // Nine moves 200 ms apart spend 1.8 s over the same bubble, yet each one restarts the
        // rest. The last leaves 200 ms already waited, so the 100 ms after the loop completes 300.
        rig.area.hover(QPointF(x, 130));
        rig.clock->advance(200ms);
    }
    EXPECT_EQ(rig.shownId(), QString());
    // Resting 300 ms does.
    rig.clock->advance(100ms);
    EXPECT_EQ(rig.shownId(), "$a");
    EXPECT_FALSE(rig.area.overPill());
    // The list itself is never shown, so isVisible would be false; isVisibleTo asks whether the
    // pill would show if the list did.
    ASSERT_TRUE(rig.area.pill()->isVisibleTo(&rig.list));
    // Onto the pill: over at once, widened 25 ms later.
    const QPointF onPill = rig.area.pillRect().center();
    rig.area.hover(onPill);
    EXPECT_TRUE(rig.area.overPill());
    EXPECT_FALSE(rig.area.widened());
    rig.clock->advance(25ms);
    EXPECT_TRUE(rig.area.widened());
    EXPECT_EQ(rig.area.pillRect().height(), kPanelsMetrics.cornerReaction.pillHeight + kPanelsMetrics.cornerReaction.mostExtra);
    // A click reacts with that reaction to the shown message, the pill gone first.
    rig.area.pick(QStringLiteral("🔥"));
    EXPECT_EQ(rig.shownId(), QString());
    ASSERT_EQ(rig.reacted.size(), 1u);
    EXPECT_EQ(rig.reacted[0], std::make_pair(QStringLiteral("$a"), QStringLiteral("🔥")));
}

TEST(CornerReactionTest, WaysItGoes) {
    enum class Way { offBoth, otherBubble, press, pressOnPill, disabled, leave, sameBubble };
    struct Case {
        const char* name;
        Way way;
        std::chrono::milliseconds wait;
        QString shownAfter;
    };
    const Case cases[] = {
        {"off the bubble and the pill: 300 ms later", Way::offBoth, 299ms, "$a"},
        {"off the bubble and the pill: gone", Way::offBoth, 300ms, ""},
        {"back on the same bubble cancels the hide", Way::sameBubble, 300ms, "$a"},
        {"another bubble: at once, and that one waits", Way::otherBubble, 0ms, ""},
        {"another bubble shows after its rest", Way::otherBubble, 300ms, "$b"},
        {"a press elsewhere", Way::press, 0ms, ""},
        {"a press on the pill keeps it", Way::pressOnPill, 0ms, "$a"},
        {"choosing messages starts", Way::disabled, 0ms, ""},
        {"the pointer leaves the list", Way::leave, 300ms, ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.area.hover(QPointF(150, 130));
        rig.clock->advance(300ms);
        ASSERT_EQ(rig.shownId(), "$a") << c.name;
        switch (c.way) {
        case Way::offBoth: rig.area.hover(QPointF(500, 500)); break;
        case Way::sameBubble:
            // The return comes before the 300 ms run out. Waiting the full time afterwards shows
            // that the pending hide was dropped, not merely started again.
            rig.area.hover(QPointF(500, 500));
            rig.area.hover(QPointF(150, 130));
            break;
        case Way::otherBubble: rig.area.hover(QPointF(150, 330)); break;
        case Way::press: rig.area.press(QPointF(10, 10)); break;
        case Way::pressOnPill: rig.area.press(rig.area.pillRect().center()); break;
        case Way::disabled: rig.area.setEnabled(false); break;
        case Way::leave: rig.area.leave(); break;
        }
        rig.clock->advance(c.wait);
        EXPECT_EQ(rig.shownId(), c.shownAfter) << c.name;
        // Resting on the bubble again must bring nothing back: disabling also holds for later
        // hovers, beyond hiding the present pill.
        if (c.way == Way::disabled) {
            rig.area.hover(QPointF(150, 130));
            rig.clock->advance(300ms);
            EXPECT_EQ(rig.shownId(), QString()) << "no pill while messages are chosen";
        }
    }
}

} // namespace tolm::corner_reaction_rig
