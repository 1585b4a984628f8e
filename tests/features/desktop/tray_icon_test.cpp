/*
 * Checks the texts, sizes and colours of the unread counter drawn for the tray icon. The images
 * are decoded from the PNG bytes the functions return and judged by counting pixels near a colour,
 * so the tests do not depend on the exact shapes of the glyphs.
 */
#include "features/window/tray_icon.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

// How many opaque pixels of the image are close to the colour.
int pixelsLike(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Half-transparent edge pixels are left out, and each channel may be off by up to 7.
            if (c.alpha() == 255 && std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
                std::abs(c.blue() - colour.blue()) < 8)
                ++n;
        }
    return n;
}

} // namespace

TEST(TrayIconTest, CounterTexts) {
    struct Case {
        int count;
        const char* badge;
        const char* small;
    };
    // The badge keeps three digits and from 1000 on shows two dots and the last two, zero
    // included: 1005 gives "..05". The small counter does so from 100 on with one digit.
    const Case cases[] = {
        {1, "1", "1"},         {99, "99", "99"},     {100, "100", "..0"}, {123, "123", "..3"},
        {999, "999", "..9"},   {1000, "..00", "..0"}, {1005, "..05", "..5"}, {1234, "..34", "..4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(badgeCountText(c.count), QString::fromLatin1(c.badge)) << c.count;
        EXPECT_EQ(smallCounterText(c.count), QString::fromLatin1(c.small)) << c.count;
    }
}

TEST(TrayIconTest, LayerSizesAndLooks) {
    for (int s : {16, 20, 24}) EXPECT_EQ(counterLayerSize(s), s);
    // Sizes other than 16, 20 and 24 fall back to 32, even 0 and larger ones.
    for (int s : {0, 15, 32, 48}) EXPECT_EQ(counterLayerSize(s), 32);
    EXPECT_EQ(counterLayerLook(16, 1), (CounterLook{11, 5, 8}));
    EXPECT_EQ(counterLayerLook(20, 4), (CounterLook{10, 1, 5}));  // "..34" on a 20-pixel icon
    EXPECT_EQ(counterLayerLook(24, 2), (CounterLook{16, 3, 11}));
    EXPECT_EQ(counterLayerLook(32, 3), (CounterLook{16, 2, 8}));
}

TEST(TrayIconTest, ImagesAreSquaresOfTheirSize) {
    QImage layer;
    ASSERT_TRUE(layer.loadFromData(counterLayerPng(WindowBadge{1234, false}, 48), "PNG"));
    EXPECT_EQ(layer.size(), QSize(32, 32));
    // The counter sits in the bottom-right corner; the top-left stays clear.
    EXPECT_EQ(qAlpha(layer.pixel(0, 0)), 0);
    // Lower bounds only, since the number of plain pixels varies with the font.
    EXPECT_GT(pixelsLike(layer, QColor(0xF2, 0x3C, 0x34)), 20);
    EXPECT_GT(pixelsLike(layer, Qt::white), 5);

    QImage muted;
    ASSERT_TRUE(muted.loadFromData(counterLayerPng(WindowBadge{5, true}, 16), "PNG"));
    EXPECT_EQ(muted.size(), QSize(16, 16));
    EXPECT_GT(pixelsLike(muted, QColor(0x88, 0x88, 0x88)), 10);
    EXPECT_EQ(pixelsLike(muted, QColor(0xF2, 0x3C, 0x34)), 0);

    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(iconWithSmallCounterPng(logo, WindowBadge{0, false}, 24), "PNG"));
    EXPECT_EQ(icon.size(), QSize(24, 24));
    // All 576 pixels stay blue, so shrinking the logo from 64 to 24 must not blend its edges.
    EXPECT_EQ(pixelsLike(icon, Qt::blue), 24 * 24);  // no counter at 0
    ASSERT_TRUE(icon.loadFromData(iconWithSmallCounterPng(logo, WindowBadge{3, false}, 24), "PNG"));
    EXPECT_GT(pixelsLike(icon, QColor(0xF2, 0x3C, 0x34)), 10);
    EXPECT_EQ(icon.pixelColor(0, 0), QColor(Qt::blue));
}
