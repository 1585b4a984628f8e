/*
 * Pins the chat's width and size formulas to literal numbers, for the phone and tablet look and
 * for the desktop look. The larger tests walk a local table of inputs and expected results, and
 * the shorter ones compare single calls with a number. The tests share no fixture or state, so
 * they can run in any order. Several tables rest on the same deductions, so one changed formula
 * can fail more than one test.
 */
#include "features/chat/bubble_widths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::bubble {
namespace {

// Expected numbers for one window. Above the floors an avatar takes 42 off the bubble but 52 off
// the text, as in 310 to 268 and 714 to 662.
struct PhoneCase {
    QSizeF size;
    bool tablet;
    double bubble, bubbleAvatar;
    double text, textAvatar;
    double album;
};

TEST(BubbleWidths, PhoneLookFollowsTheColumnAndTabletRules) {
    // The bubble follows the shorter side and the phone text the width: 844x390 gives 390 - 80 =
    // 310 for the bubble but 844 - 130 = 714 for the text. A wider tablet can get a narrower
    // bubble, since 820 - 320 - 80 = 420 while 600 - 80 = 520.
    const PhoneCase cases[] = {
        {{390, 844}, false, 310, 268, 310, 258, 303},
        {{844, 390}, false, 310, 268, 714, 662, 666.2},
        {{820, 1180}, true, 420, 378, 420, 368, 391},
        {{600, 960}, true, 520, 478, 520, 468, 471},
        {{700, 1000}, true, 300, 258, 300, 248, 295},
        // A tiny window still leaves the floors.
        {{150, 200}, false, 160, 160, 138, 138, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        EXPECT_EQ(telegramTablet(c.size), c.tablet);
        EXPECT_DOUBLE_EQ(bubbleMaxWidth(c.size, false, false), c.bubble);
        EXPECT_DOUBLE_EQ(bubbleMaxWidth(c.size, true, false), c.bubbleAvatar);
        EXPECT_DOUBLE_EQ(messageTextMaxWidth(c.size, false, false), c.text);
        EXPECT_DOUBLE_EQ(messageTextMaxWidth(c.size, true, false), c.textAvatar);
        // 666.2 has no exact binary form, so this compares within a small absolute tolerance.
        EXPECT_NEAR(albumMaxWidth(c.size, false), c.album, 1e-9);
    }
}

TEST(BubbleWidths, DesktopLookKeepsItsBounds) {
    struct Case {
        double width;
        double bubble, bubbleAvatar, text;
    };
    // The bubble is the width minus 72, held between 160 and 430, and the text is 22 less. The
    // avatar's 40 comes off before the cap: at 1200 wide 1088 is still above 430, so both bubbles
    // are equal, while at 500 they are 428 and 388.
    const Case cases[] = {
        {1200, 430, 430, 408}, {500, 428, 388, 406}, {300, 228, 188, 206},
        {100, 160, 160, 138},  {4000, 430, 430, 408},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QSizeF size(c.width, 800);
        EXPECT_DOUBLE_EQ(bubbleMaxWidth(size, false, true), c.bubble);
        EXPECT_DOUBLE_EQ(bubbleMaxWidth(size, true, true), c.bubbleAvatar);
        EXPECT_DOUBLE_EQ(messageTextMaxWidth(size, false, true), c.text);
    }
}

TEST(BubbleWidths, TabletThresholdsFallExactlyOnTheirSides) {
    EXPECT_TRUE(telegramTablet({600, 900}));
    EXPECT_FALSE(telegramTablet({599, 900}));
    // 690 takes the room beside the list; 691 drops to the side minus 320.
    EXPECT_DOUBLE_EQ(telegramMinTabletSide({690, 1100}), 690);
    EXPECT_DOUBLE_EQ(telegramMinTabletSide({691, 1100}), 371);
    // Here the longer side decides: 800 - 320 = 480 is less than the shorter side of 650.
    EXPECT_DOUBLE_EQ(telegramMinTabletSide({650, 800}), 480);
}

TEST(BubbleWidths, SmallFormulas) {
    EXPECT_DOUBLE_EQ(pollBodyWidthOf(600), 518);
    // 300 - 82 would be 218, so the result shows the floor of 318.
    EXPECT_DOUBLE_EQ(pollBodyWidthOf(300), 318);
    EXPECT_DOUBLE_EQ(wantedKeyboardWidth({{30.2, 41}}), 119);
    // The widest row decides, so an empty row and a narrower one leave 119 unchanged.
    EXPECT_DOUBLE_EQ(wantedKeyboardWidth({{}, {10}, {30.2, 41}}), 119);
    EXPECT_DOUBLE_EQ(wantedKeyboardWidth({}), 0);
    EXPECT_DOUBLE_EQ(linkPreviewMaxWidth({390, 844}, true), 258);
    EXPECT_DOUBLE_EQ(contactBodyWidth({390, 844}, false), 257);
    EXPECT_DOUBLE_EQ(locationMapWidth({390, 844}, false, true), 268);
    EXPECT_DOUBLE_EQ(stickerQuoteMaxWidth({390, 844}, false, 200), 121);
    EXPECT_DOUBLE_EQ(stickerQuoteMaxWidth({390, 844}, true, 300), 60);
}

TEST(BubbleWidths, StickersFitTheirSquare) {
    EXPECT_DOUBLE_EQ(stickerSide({1200, 800}, true), 224);
    EXPECT_DOUBLE_EQ(stickerSide({390, 844}, false), 195);
    struct Case {
        double w, h, side;
        QSizeF size;
    };
    const Case cases[] = {
        {512, 512, 224, {224, 224}},
        {512, 256, 224, {224, 112}},  // wide: full width
        {256, 512, 224, {112, 224}},  // tall: full height
        {4, 1, 198, {198, 50}},       // 49.5 rounds away from zero
        {0.5, 10, 224, {224, 224}},   // no usable width: the whole square
        {100, 0, 195, {195, 195}},    // no usable height
        {0, 0, 195.5, {195.5, 195.5}},  // the square is not rounded
    };
    // QSizeF compares with a small tolerance, so this is not a bitwise match.
    for (const Case& c : cases) EXPECT_EQ(stickerSize(c.w, c.h, c.side), c.size) << c.w << "x" << c.h;
}

TEST(BubbleWidths, ButtonsAreNeverNarrowerThanTheBubbleAndStopAtTheColumn) {
    const QSizeF phone(390, 844);
    // The keys' wish of 150 loses to the bubble's 200, 300 is granted, and 900 is cut to 390 - 15
    // = 375.
    EXPECT_DOUBLE_EQ(botKeyboardWidth(false, phone, 200, 150), 200);
    EXPECT_DOUBLE_EQ(botKeyboardWidth(false, phone, 200, 300), 300);
    EXPECT_DOUBLE_EQ(botKeyboardWidth(false, phone, 200, 900), 375);
    EXPECT_DOUBLE_EQ(botKeyboardWidth(true, phone, 200, 900), 323);
    EXPECT_DOUBLE_EQ(botKeyboardWidth(false, QSizeF(820, 1180), 200, 900), 490);
}

TEST(BubbleWidths, NotANumberStaysNotANumber) {
    const QSizeF bad(NAN, 800);
    // NaN is unequal to everything, itself included, so only isnan can check it.
    EXPECT_TRUE(std::isnan(bubbleMaxWidth(bad, false, true)));
    EXPECT_TRUE(std::isnan(bubbleMaxWidth(bad, false, false)));
    EXPECT_TRUE(std::isnan(albumMaxWidth(bad, false)));
}

TEST(BubbleWidths, PictureSizes) {
    const QSizeF phone(390, 844);
    struct Case {
        const char* name;
        std::optional<int> w, h;
        bool avatar;
        QSizeF screen;
        double minWidth;
        QSizeF want;
    };
    // The very tall picture stops at 273 + 100 = 373 high, and the very flat one is raised to 120
    // although its own ratio would give about 8.
    const Case cases[] = {
        {"unknown size", std::nullopt, std::nullopt, false, phone, 0, {150, 150}},
        {"unknown size, wide time pill", std::nullopt, std::nullopt, false, phone, 180, {180, 150}},
        {"zero size", 0, 0, false, phone, 0, {150, 150}},
        // Landscape on the phone: the width minus 64, without the 1280 cap.
        {"landscape", 1600, 1200, false, phone, 0, {326, 244.5}},
        {"landscape beside the avatar", 1600, 1200, true, phone, 0, {274, 205.5}},
        // Portrait: 70 % of the shorter side across, the height 100 more.
        {"portrait", 1200, 1600, false, phone, 0, {273, 364}},
        {"very tall", 100, 4000, false, phone, 0, {9.5, 373}},
        {"very flat", 4000, 100, false, phone, 0, {326, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF got = pictureSize(c.w, c.h, c.avatar, c.screen, c.minWidth, 2.0);
        // The margin lets a result differ by half a unit of rounding: 100 x 373 / 4000 is 9.325,
        // and 9.5 is accepted for it.
        EXPECT_NEAR(got.width(), c.want.width(), 0.51);
        EXPECT_NEAR(got.height(), c.want.height(), 0.51);
    }
}

} // namespace
} // namespace tolm::bubble
