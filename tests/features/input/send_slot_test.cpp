// The send slot: its widths with and without something to send, where taps
// land, and the fade of the attach row.

#include "features/input/send_slot.h"

#include <gtest/gtest.h>

namespace tolm::test::send_slot_cases {
namespace {

// Without something to send the slot is as wide as the attach row and button together, 44 + 44 =
// 88, and as tall as the taller one. When wide it is 100 by the button's height, whatever the
// attach row measures.
TEST(SendSlot, WidthsAndPlaces) {
    const QSizeF button(44, 44);
    struct Case {
        const char* name;
        bool wide;
        std::optional<QSizeF> attach;
        QSizeF size;
    };
    const std::vector<Case> cases = {
        {"nothing to send", false, QSizeF(44, 44), {88, 44}},
        {"something to send", true, QSizeF(44, 44), {100, 44}},
        {"editing: no attach row", false, std::nullopt, {44, 44}},
        {"taller attach row counts only when not wide", false, QSizeF(44, 60), {88, 60}},
        {"wide ignores a taller attach row", true, QSizeF(44, 60), {100, 44}},
    };
    for (const auto& c : cases) {
        const auto slot = layoutSendSlot(c.wide, button, c.attach);
        EXPECT_EQ(slot.size, c.size) << c.name;
        EXPECT_EQ(slot.button.bottomRight(), QPointF(c.size.width(), c.size.height())) << c.name;
        // With no attach size there is no attach rectangle to read, so the editing row skips this
        // check.
        if (c.attach) {
            EXPECT_EQ(slot.attach->right(), slot.button.left()) << c.name;
        }
    }
    // The last argument is an upper bound: the natural 100 by 44 is cut to 90 by 40.
    EXPECT_EQ(layoutSendSlot(true, {44, 44}, QSizeF(44, 44), {}, {90, 40}).size, QSizeF(90, 40)) << "held by the constraints";
}

TEST(SendSlot, TapsLandOnTheSendButtonWhenWide) {
    const auto narrow = layoutSendSlot(false, {44, 44}, QSizeF(44, 44));
    const auto wide = layoutSendSlot(true, {44, 44}, QSizeF(44, 44));
    const FadeScale shown{1, false, 0.5};
    const FadeScale fading{0.5, true, 0.5};
    const FadeScale gone{0, true, 0.5};
    EXPECT_EQ(hitSendSlot(narrow, false, {20, 20}, shown), SlotHit::attach);
    EXPECT_EQ(hitSendSlot(narrow, false, {70, 20}, shown), SlotHit::button);
    // The tap is at x = 26 and the button starts at 56. The wide slot sends from there too, even
    // while the attach row is still half visible.
    EXPECT_EQ(hitSendSlot(wide, true, {100 - 44 - 30, 20}, fading), SlotHit::button) << "30 px left of the button sends";
    EXPECT_EQ(hitSendSlot(narrow, false, {20, 20}, gone), SlotHit::none) << "an outgoing row at opacity 0 takes no tap";
    EXPECT_EQ(hitSendSlot(narrow, false, {20, 20}, FadeScale{0, false, 0.5}), SlotHit::attach) << "an incoming one does";
    EXPECT_EQ(hitSendSlot(narrow, false, {200, 20}, shown), SlotHit::none);
}

// The scale runs from the third member up to 1: 0.1 + 0.9 * 0.5 = 0.55. At 1.2 the opacity stops
// at 1 but the scale overshoots to 1.1. Gone needs both an outgoing fade and a value of 0.
TEST(SendSlot, FadeScaleValues) {
    struct Case {
        FadeScale fade;
        double opacity;
        double scale;
        bool gone;
    };
    const std::vector<Case> cases = {
        {{0.5, false, 0.5}, 0.5, 0.75, false},
        {{0.5, true, 0.1}, 0.5, 0.55, false},
        {{0, true, 0.5}, 0, 0.5, true},
        {{0, false, 0.5}, 0, 0.5, false},
        {{1.2, false, 0.5}, 1, 1.1, false},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.fade.opacity(), c.opacity);
        EXPECT_DOUBLE_EQ(c.fade.scale(), c.scale);
        EXPECT_EQ(c.fade.gone(), c.gone);
    }
}

} // namespace
} // namespace tolm::test::send_slot_cases
