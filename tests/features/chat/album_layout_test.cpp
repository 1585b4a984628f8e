/*
 * Checks how a list of aspect ratios becomes grid positions, and how those positions become
 * rectangles on screen. A table pins the exact cells, widths and heights for one to five items,
 * and broader tests check rules that hold for larger counts: full rows, touched edges, no
 * overlaps. Layout widths are out of 800 and heights are fractions of a maximum height; albumRects
 * then scales both and cuts the gaps, and albumSize measures the result.
 */
#include "features/chat/album_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tolm::bubble {
namespace {

// Pixel ratio 2 and shorter side 900: minimum width 106, side allowance 35,
// minimum height 200 / 814.
constexpr double kRatio = 2.0;
constexpr double kSide = 900;

// The cells are inclusive ranges, so c0 0 and c1 1 span two columns. The bits in sides tell which
// outer edges the item touches: 1 left, 2 right, 4 top, 8 bottom. The left one of two squares side
// by side has 1 + 4 + 8 = 13, the right one 2 + 4 + 8 = 14.
struct Item {
    int c0, c1, r0, r1, width;
    double height;
    int sides;
};

void expectLayout(const std::vector<AlbumPosition>& got, const std::vector<Item>& want) {
    // A failed ASSERT leaves this helper at once, which keeps the loop from indexing past the
    // shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i << " " << got[i].toString().toStdString());
        EXPECT_EQ(got[i].firstColumn, want[i].c0);
        EXPECT_EQ(got[i].lastColumn, want[i].c1);
        EXPECT_EQ(got[i].firstRow, want[i].r0);
        EXPECT_EQ(got[i].lastRow, want[i].r1);
        EXPECT_EQ(got[i].width, want[i].width);
        // Row heights of the rows layout are single precision.
        EXPECT_NEAR(got[i].height, want[i].height, 1e-7);
        EXPECT_EQ(got[i].sides, want[i].sides);
    }
}

TEST(AlbumLayout, EachCountAndShape) {
    struct Case {
        const char* name;
        std::vector<double> ratios;
        bool mine;
        std::vector<Item> want;
    };
    // Heights are written as pixels over 814, the maximum height: a single square would be 800
    // high but is held to 407, giving 0.5, while ratio 4 gives 800 / 4 = 200.
    const double t = 814;
    // The widths of a row must add up to 800 after rounding. Three squares get 800 / 3, cut to
    // 266, and the 2 pixels left over go to the last item, or to the first when the message is
    // mine: 266 + 266 + 268. Two items of ratio 1 and 0.5 share one height, so they split 480 to
    // 320 after the narrow one is widened.
    const Case cases[] = {
        {"one square", {1.0}, false, {{0, 0, 0, 0, 800, 407 / t, 15}}},
        {"one tall", {0.3}, false, {{0, 0, 0, 0, 800, 407 / t, 15}}},
        {"one wide", {4.0}, false, {{0, 0, 0, 0, 800, 200 / t, 15}}},
        {"two wide stacked", {1.5, 1.5}, false, {{0, 0, 0, 0, 800, 0.5, 7}, {0, 0, 1, 1, 800, 0.5, 11}}},
        {"two squares", {1.0, 1.0}, false, {{0, 0, 0, 0, 400, 400 / t, 13}, {1, 1, 0, 0, 400, 400 / t, 14}}},
        {"two unequal", {1.0, 0.5}, false, {{0, 0, 0, 0, 480, 480 / t, 13}, {1, 1, 0, 0, 320, 480 / t, 14}}},
        // A narrow first item would fall below the minimum width.
        {"two unequal at the minimum", {0.1, 1.0}, false,
         {{0, 0, 0, 0, 106, 694 / t, 13}, {1, 1, 0, 0, 694, 694 / t, 14}}},
        {"two wide falling apart", {1.9, 1.5}, false,
         {{0, 0, 0, 0, 400, 211 / t, 13}, {1, 1, 0, 0, 400, 211 / t, 14}}},
        // A ratio above 2 takes the rows layout, cropped to 1.7.
        {"two with one very wide", {3.0, 1.0}, false,
         {{0, 0, 0, 0, 800, 800 / 1.7 / t, 7}, {0, 0, 1, 1, 800, 800 / t, 11}}},
        {"three, tall left", {0.5, 1.0, 1.0}, false,
         {{0, 0, 0, 1, 400, 1.0, 13}, {1, 1, 0, 0, 400, 414 / t, 6}, {0, 1, 1, 1, 400, 400 / t, 10}}},
        {"three, wide top", {1.5, 1.0, 1.0}, false,
         {{0, 1, 0, 0, 800, 533 / t, 7}, {0, 0, 1, 1, 400, 400 / t, 9}, {1, 1, 1, 1, 400, 400 / t, 10}}},
        {"four, wide top", {1.5, 1, 1, 1}, false,
         {{0, 2, 0, 0, 800, 533 / t, 7},
          {0, 0, 1, 1, 267, 267 / t, 9},
          {1, 1, 1, 1, 266, 267 / t, 8},
          {2, 2, 1, 1, 267, 267 / t, 10}}},
        {"four, tall left", {0.7, 1, 1, 1}, false,
         {{0, 0, 0, 2, 529, 1.0, 13},
          {1, 1, 0, 0, 271, 0.33, 6},
          {0, 1, 1, 1, 271, 0.33, 2},
          {0, 1, 2, 2, 271, 0.34, 10}}},
        {"five squares", {1, 1, 1, 1, 1}, false,
         {{0, 0, 0, 0, 400, 400 / t, 5},
          {1, 1, 0, 0, 400, 400 / t, 6},
          {0, 0, 1, 1, 266, 800.0 / 3 / t, 9},
          {1, 1, 1, 1, 266, 800.0 / 3 / t, 8},
          {2, 2, 1, 1, 268, 800.0 / 3 / t, 10}}},
        {"five squares, mine", {1, 1, 1, 1, 1}, true,
         {{0, 0, 0, 0, 400, 400 / t, 5},
          {1, 1, 0, 0, 400, 400 / t, 6},
          {0, 0, 1, 1, 268, 800.0 / 3 / t, 9},
          {1, 1, 1, 1, 266, 800.0 / 3 / t, 8},
          {2, 2, 1, 1, 266, 800.0 / 3 / t, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectLayout(albumLayout(c.ratios, c.mine, kRatio, kSide), c.want);
    }
}

// The tall item on the left spans the rows of its neighbours, so it carries their heights. With
// three items the list gives the lower neighbour first, 400 then 414, which together make 814.
// With four items the third entry is the bottom row's 0.34, the rest after 0.33 twice.
TEST(AlbumLayout, TheTallLeftLayoutsCarryTheirSiblingHeights) {
    const auto three = albumLayout({0.5, 1.0, 1.0}, false, kRatio, kSide);
    ASSERT_TRUE(three[0].siblingHeights);
    EXPECT_EQ(*three[0].siblingHeights, (std::vector<double>{400 / 814.0, 414 / 814.0}));
    EXPECT_FALSE(three[1].siblingHeights);
    const auto four = albumLayout({0.7, 1, 1, 1}, false, kRatio, kSide);
    ASSERT_TRUE(four[0].siblingHeights);
    ASSERT_EQ(four[0].siblingHeights->size(), 3u);
    EXPECT_NEAR((*four[0].siblingHeights)[2], 0.34, 1e-12);
}

TEST(AlbumLayout, EveryCountUpToTwelveFillsEachRowAndTouchesEverySide) {
    const std::vector<double> mix = {1.3, 0.6, 1.0, 2.5, 0.8, 1.7, 0.9, 1.1, 0.5, 1.9, 1.0, 0.7};
    for (std::size_t n = 1; n <= 12; ++n) {
        for (bool mine : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << " items, mine " << mine);
            const std::vector<double> ratios(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(n));
            const auto layout = albumLayout(ratios, mine, kRatio, kSide);
            ASSERT_EQ(layout.size(), n);
            // A tall left item is counted under its first row alone, so the rows below it would
            // add up to less than 800 and fail the width check.
            if (layout[0].siblingHeights)
                continue;  // the tall-left layouts are checked by the table
            std::map<int, int> rowWidths;
            int allSides = 0;
            for (const auto& p : layout) {
                rowWidths[p.firstRow] += p.width;
                // Gathers the edges touched by the items together; 15 = 1 + 2 + 4 + 8 means that
                // each outer edge has at least one item on it.
                allSides |= p.sides;
                EXPECT_GT(p.height, 0);
            }
            for (const auto& [row, width] : rowWidths)
                EXPECT_EQ(width, 800) << "row " << row;
            EXPECT_EQ(allSides, 15);
        }
    }
}

TEST(AlbumLayout, ThirteenItemsHaveNoPlainLayoutButAreStillShown) {
    const std::vector<double> twelve(12, 1.0);
    EXPECT_EQ(albumLayout(twelve, false, kRatio, kSide).size(), 12u);
    const std::vector<double> thirteen(13, 1.0);
    EXPECT_TRUE(albumLayout(thirteen, false, kRatio, kSide).empty());

    for (std::size_t n : {13u, 25u, 100u}) {
        SCOPED_TRACE(n);
        const auto layout = albumLayoutAnyCount(std::vector<double>(n, 1.2), false, kRatio, kSide);
        ASSERT_EQ(layout.size(), n);
        // The second argument scales the heights and the third the widths, so a full row of 800
        // becomes 800 * 0.4 = 320.
        const auto rects = albumRects(layout, 450, 0.4);
        ASSERT_EQ(rects.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_GT(rects[i].width(), 0);
            EXPECT_GT(rects[i].height(), 0);
            // Compares each pair once. Rectangles that merely share an edge do not intersect in
            // Qt.
            for (std::size_t j = i + 1; j < n; ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " overlaps " << j;
        }
        EXPECT_EQ(layout.front().sides & albumTop, albumTop);
        EXPECT_EQ(layout.back().sides & albumBottom, albumBottom);
        EXPECT_NEAR(albumSize(rects).width(), 320, 1e-9);
    }
}

TEST(AlbumLayout, RatiosThatCannotBeLaidOutCountAsSquares) {
    const double nan = std::nan("");
    // Zero, negative, NaN and infinite ratios must give the same layout as 1.0, since dividing by
    // them would spoil the widths and heights of the whole album.
    EXPECT_EQ(albumLayout({0.0, -2.0}, false, kRatio, kSide), albumLayout({1.0, 1.0}, false, kRatio, kSide));
    EXPECT_EQ(albumLayout({nan, INFINITY, 1.0}, false, kRatio, kSide),
              albumLayout({1.0, 1.0, 1.0}, false, kRatio, kSide));
    EXPECT_DOUBLE_EQ(albumRatioOf(1600, 900), 1600.0 / 900);
    // A missing, zero or negative dimension makes the ratio 1.0.
    EXPECT_DOUBLE_EQ(albumRatioOf(std::nullopt, 900), 1.0);
    EXPECT_DOUBLE_EQ(albumRatioOf(0, 900), 1.0);
    EXPECT_DOUBLE_EQ(albumRatioOf(1600, -1), 1.0);
}

TEST(AlbumLayout, TextForm) {
    // The height is printed with four decimals, 400 / 814 = 0.4914, and the last number is the
    // sides mask.
    EXPECT_EQ(albumLayout({1.0, 1.0}, false, kRatio, kSide)[0].toString(),
              QStringLiteral("AlbumPosition(0-0, 0-0, 400 x 0.4914, 13)"));
}

TEST(AlbumMosaic, RectanglesLeaveTwoPixelGapsInside) {
    struct Case {
        const char* name;
        std::vector<double> ratios;
        std::vector<QRectF> want;
        QSizeF size;
    };
    // At scale 0.5 an item 400 wide becomes 200. Each inner edge then gives up 1 pixel, so the
    // neighbours end at 199 and begin at 201, while outer edges stay put and the total remains
    // 400. The same cut is made between the two stacked items, around 500 * 414 / 814.
    const Case cases[] = {
        {"two squares", {1.0, 1.0},
         {QRectF(QPointF(0, 0), QPointF(199, 500 * 400 / 814.0)),
          QRectF(QPointF(201, 0), QPointF(400, 500 * 400 / 814.0))},
         {400, 500 * 400 / 814.0}},
        {"tall left", {0.5, 1.0, 1.0},
         {QRectF(QPointF(0, 0), QPointF(199, 500)),
          QRectF(QPointF(201, 0), QPointF(400, 500 * 414 / 814.0 - 1)),
          QRectF(QPointF(201, 500 * 414 / 814.0 + 1), QPointF(400, 500))},
         {400, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rects = albumRects(albumLayout(c.ratios, false, kRatio, kSide), 500, 0.5);
        ASSERT_EQ(rects.size(), c.want.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].left(), c.want[i].left(), 1e-9) << i;
            EXPECT_NEAR(rects[i].top(), c.want[i].top(), 1e-9) << i;
            EXPECT_NEAR(rects[i].right(), c.want[i].right(), 1e-9) << i;
            EXPECT_NEAR(rects[i].bottom(), c.want[i].bottom(), 1e-9) << i;
        }
        EXPECT_NEAR(albumSize(rects).width(), c.size.width(), 1e-9);
        EXPECT_NEAR(albumSize(rects).height(), c.size.height(), 1e-9);
    }
    EXPECT_TRUE(albumRects({}, 500, 0.5).empty());
    EXPECT_EQ(albumSize({}), QSizeF(0, 0));
}

} // namespace
} // namespace tolm::bubble
