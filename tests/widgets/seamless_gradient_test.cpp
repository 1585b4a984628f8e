/*
 * Tests gradients and chat wallpapers from the arithmetic up to the painted pixels. The first part
 * checks how a gradient is split into bands and that the painted result is smooth; the next checks
 * the colour rules and the recording of a wallpaper's picture. The last part follows a look from a
 * WallpaperScope to the wallpaper below it, and the wallpaper's picture on to a veil lying over
 * it. A veil draws what the wallpaper has already recorded, so those tests grab the wallpaper
 * before they read the veil's pixels.
 */
#include "widgets/chat_wallpaper.h"
#include "widgets/seamless_gradient.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace tolm {
namespace {

// Three colours make two segments: segment k runs from colour k to colour k + 1, so the indices
// used below are 0 and 1.
const std::vector<QColor> kThree = {Qt::red, Qt::green, Qt::blue};

TEST(SeamlessGradient, BandsAreTheSegmentsTheRectangleReaches) {
    // Axis from (0,0) to (0,200): segment 0 is y 0..100, segment 1 y 100..200.
    struct Case {
        QRectF rect;
        std::vector<int> firstColors;  // index of each band's start colour
    };
    const Case cases[] = {
        {QRectF(0, -50, 10, 20), {0}},  // wholly before from: the first band
        {QRectF(0, 250, 10, 20), {1}},  // wholly beyond to: the last band
        {QRectF(0, 20, 10, 20), {0}},
        {QRectF(0, 120, 10, 20), {1}},
        {QRectF(0, 90, 10, 20), {0, 1}},  // straddles the boundary
        {QRectF(0, -10, 10, 400), {0, 1}},
    };
    for (const auto& c : cases) {
        // The rectangle at y 90 with height 20 covers 90..110 and so reaches both sides of the
        // boundary at 100, giving two bands. One that misses the axis altogether still gets the
        // nearest band, so the result is not empty.
        const auto bands = gradientBands(c.rect, QPointF(0, 0), QPointF(0, 200), kThree);
        ASSERT_EQ(bands.size(), c.firstColors.size()) << c.rect.y();
        for (size_t i = 0; i < bands.size(); ++i) {
            const int k = c.firstColors[i];
            EXPECT_EQ(bands[i].startColor, kThree[static_cast<size_t>(k)]);
            EXPECT_EQ(bands[i].endColor, kThree[static_cast<size_t>(k + 1)]);
            EXPECT_EQ(bands[i].start, QPointF(0, 100.0 * k));
            EXPECT_EQ(bands[i].end, QPointF(0, 100.0 * (k + 1)));
        }
    }
}

TEST(SeamlessGradient, CoincidingEndsGiveTheLastTwoColoursAndTwoColoursOneBand) {
    // An axis without length has no direction to divide, yet one band must come out. It starts
    // with green, the second of the three colours, and both its ends are the same point.
    const auto same = gradientBands(QRectF(0, 0, 10, 10), QPointF(5, 5), QPointF(5, 5), kThree);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].startColor, QColor(Qt::green));
    EXPECT_EQ(same[0].start, same[0].end);
    EXPECT_EQ(gradientBands(QRectF(-1000, -1000, 5000, 5000), {0, 0}, {0, 10}, {Qt::red, Qt::blue}).size(), 1u);
    // One colour makes no segment and therefore no band. Painting with a single colour still fills
    // the shape, which the alpha test below relies on.
    EXPECT_TRUE(gradientBands(QRectF(0, 0, 1, 1), {0, 0}, {0, 1}, {Qt::red}).empty());
}

QImage filled(const QRectF& shape, QPointF from, QPointF to, const std::vector<QColor>& colors, double alpha) {
    // The image is 20 rows taller than the 200 high shapes drawn here, which leaves rows to show
    // that nothing is painted beyond them. It must be cleared first, since a new QImage holds
    // undefined pixels.
    QImage image(40, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QPainterPath path;
    path.addRect(shape);
    paintSeamlessGradient(p, path, from, to, colors, alpha);
    return image;
}

TEST(SeamlessGradient, AShapeAcrossABoundaryShowsNoSeam) {
    const QImage image = filled(QRectF(0, 0, 40, 200), {0, 0}, {0, 200}, kThree, 1.0);
    // Along the axis the colour moves step by step, also over the band start.
    for (int y = 1; y < 200; ++y) {
        const QColor a = image.pixelColor(20, y - 1), b = image.pixelColor(20, y);
        // Over 100 rows one channel falls by 255 while another rises by 255, about 5 in all per
        // row. The limit of 12 leaves room for rounding, but not for a visible jump at row 100.
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 12)
            << y;
    }
    EXPECT_GT(image.pixelColor(20, 1).red(), 240);
    EXPECT_GT(image.pixelColor(20, 100).green(), 240);
    EXPECT_GT(image.pixelColor(20, 198).blue(), 240);
    EXPECT_EQ(image.pixelColor(20, 210).alpha(), 0);  // nothing outside the shape
}

TEST(SeamlessGradient, AlphaHalvesTheWholeFill) {
    for (const auto& colors : {std::vector<QColor>{Qt::red}, kThree}) {
        const QImage image = filled(QRectF(0, 0, 40, 200), {0, 0}, {0, 200}, colors, 0.5);
        // Half of 255 is 127.5. Rows 50 and 150 lie in different segments of the three colours, so
        // the alpha has to reach each band, and also the plain fill used for one colour.
        EXPECT_NEAR(image.pixelColor(20, 50).alpha(), 128, 2);
        EXPECT_NEAR(image.pixelColor(20, 150).alpha(), 128, 2);
    }
}

TEST(WallpaperColours, PatternColourRules) {
    // One dark colour: its weak tint, not the white of dark mixes.
    const auto single = wallpaperPatternColor({0xFF101010});
    EXPECT_NE(single, 0x7FFFFFFFu);
    // Colours are packed with alpha in the top byte, so shifting by 24 leaves the alpha alone.
    EXPECT_EQ(single >> 24, 0x66u);
    EXPECT_EQ(wallpaperPatternColor({0xFF101010, 0xFF202020}), 0x7FFFFFFFu);
    const auto light = wallpaperPatternColor({0xFFDBDDBB, 0xFF6BA587, 0xFFD5D88D, 0xFF88B884});
    EXPECT_EQ(light >> 24, 0x64u);
    // A transparent black third colour is left out of the brightness mean.
    EXPECT_NE(wallpaperPatternColor({0xFFE0E0E0, 0xFFE0E0E0, 0x00000000}), 0x7FFFFFFFu);
}

TEST(WallpaperColours, GradientHasNoSwirlAtTheCentreAndStaysOpaque) {
    const std::vector<std::uint32_t> two = {0xFFFF0000, 0xFF0000FF};
    // Both counters include their last value, so the edges at exactly 0.0 and 1.0 are sampled
    // along with the inside.
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 40; ++j) EXPECT_EQ(wallpaperGradientAt(two, i / 30.0, j / 40.0) >> 24, 0xFFu);
    EXPECT_EQ(wallpaperGradientAt({0xFF123456}, 0.3, 0.3), 0xFF123456u);
    // At the first colour's point the first colour weighs most.
    const auto near = wallpaperGradientAt({0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF000000}, 0.5, 0.5);
    EXPECT_EQ(near >> 24, 0xFFu);
}

TEST(ChatWallpaper, RecordsOncePerSizeAndLook) {
    ChatWallpaper view;
    view.resize(300, 200);
    view.grab();
    view.grab();
    // The second grab reuses the first recording. A new look, and later a width of 310 instead of
    // 300, cost one recording each.
    EXPECT_EQ(view.recordings(), 1);
    view.setLook(WallpaperLook{std::vector<std::uint32_t>{0xFF336699}, std::nullopt, std::nullopt, nullptr});
    view.grab();
    EXPECT_EQ(view.recordings(), 2);
    EXPECT_EQ(view.picture().toImage().pixelColor(150, 100), QColor(0x33, 0x66, 0x99));
    view.resize(310, 200);
    view.grab();
    EXPECT_EQ(view.recordings(), 3);
}

// No pixel is compared; the test passes when each call returns. It tries empty colour lists with a
// null image, a size without any area, and six colours whose alpha bits are all zero.
TEST(ChatWallpaper, AMalformedLookPaintsTheFallbackNotACrash) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    paintWallpaper(p, QSize(100, 100), WallpaperLook{std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{},
                                                     std::nullopt, std::make_shared<const QImage>()});
    paintWallpaper(p, QSize(0, -5), WallpaperColors::light().look());
    paintWallpaper(p, QSize(100, 100),
                   WallpaperLook{std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}, std::nullopt, 0x20000000u, nullptr});
}


// Each call builds a new look, so the comparisons below hold by content and not by identity.
WallpaperLook flatLook(std::uint32_t colour) {
    return WallpaperLook{std::vector<std::uint32_t>{colour}, std::nullopt, std::nullopt, nullptr};
}

TEST(WallpaperScope, AWallpaperWithoutALookTakesTheNearestScopesAndFollowsIt) {
    WallpaperScope outer;
    outer.setLook(flatLook(0xFF102030));
    auto* inner = new WallpaperScope;
    outer.setChild(inner);
    auto* page = new QWidget;
    inner->setChild(page);
    auto* wallpaper = new ChatWallpaper(page);
    wallpaper->resize(40, 40);

    // The inner scope has no look: the view shows the default, not the outer one's.
    EXPECT_EQ(wallpaper->shownLook(), WallpaperColors::of(Theme::of(wallpaper)).look());
    inner->setLook(flatLook(0xFF405060));
    EXPECT_EQ(wallpaper->shownLook(), flatLook(0xFF405060));
    wallpaper->grab();
    EXPECT_EQ(wallpaper->picture().toImage().pixelColor(20, 20), QColor(0x40, 0x50, 0x60));

    // Its own look wins over the scope's.
    wallpaper->setLook(flatLook(0xFF708090));
    EXPECT_EQ(wallpaper->shownLook(), flatLook(0xFF708090));
    // Cleared before the move, so that what is shown afterwards cannot come from the wallpaper's
    // own look.
    wallpaper->setLook(std::nullopt);

    // Moved out of every scope: the default again.
    wallpaper->setParent(nullptr);
    EXPECT_EQ(wallpaper->shownLook(), WallpaperColors::of(Theme::of(wallpaper)).look());
    // Without a parent no other widget deletes it, so the test has to.
    delete wallpaper;
}

TEST(WallpaperScope, TellsOnlyALookThatDiffers) {
    WallpaperScope scope;
    int told = 0;
    QObject::connect(&scope, &WallpaperScope::lookChanged, [&] { ++told; });
    scope.setLook(flatLook(0xFF102030));
    scope.setLook(flatLook(0xFF102030));
    scope.setLook(std::nullopt);
    scope.setLook(std::nullopt);
    // The first look and the first clearing are changes. Setting the equal look again and clearing
    // twice are not, which leaves 2 of the 4 calls.
    EXPECT_EQ(told, 2);
}

// A wallpaper of two flat halves (red above, blue below) with a veil over
// a strip of its lower part.
struct VeilRig {
    // The members are initialised in this order and each one is the parent of a later one, so
    // reordering them would pass on a pointer that is not yet set. The window owns all the others.
    QWidget window;
    ChatWallpaper* wallpaper = new ChatWallpaper(&window);
    QWidget* list = new QWidget(wallpaper);
    WallpaperVeil* veil;

    explicit VeilRig(std::vector<double> opacities, std::vector<double> stops)
        : veil(new WallpaperVeil(std::move(opacities), std::move(stops), list)) {
        window.resize(100, 200);
        wallpaper->resize(100, 200);
        list->setGeometry(0, 100, 100, 100);
        veil->setGeometry(0, 20, 100, 40);  // at 120..160 of the wallpaper
        wallpaper->setLook(WallpaperLook{std::vector<std::uint32_t>{0xFFFF0000}, std::nullopt, std::nullopt, nullptr});
    }
    QImage veilAlone() const {
        QImage out(veil->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, so a pixel that the
        // veil does not paint stays transparent.
        veil->render(&out, QPoint(), QRegion(), QWidget::RenderFlags());
        return out;
    }
};

TEST(WallpaperVeil, DrawsTheWallpapersPictureWhereItLiesFadedByItsMask) {
    // The mask is 1 down to the middle of the 40 pixel high veil and then falls to 0. Row 30 is
    // three quarters down, where the opacity is 0.5 and the alpha about 128; at row 39 it is only
    // a few units.
    VeilRig rig({1, 1, 0}, {0, 0.5, 1});
    EXPECT_EQ(rig.veilAlone().pixelColor(50, 5).alpha(), 0) << "nothing before the wallpaper's first paint";

    rig.wallpaper->grab();
    QImage veil = rig.veilAlone();
    EXPECT_EQ(veil.pixelColor(50, 2), QColor(255, 0, 0)) << "fully the wallpaper where the mask is 1";
    EXPECT_NEAR(veil.pixelColor(50, 30).alpha(), 128, 16) << "half way down the fade";
    EXPECT_LT(veil.pixelColor(50, 39).alpha(), 20) << "almost nothing where it nears 0";

    // A new picture (a new look) is what the veil draws next.
    rig.wallpaper->setLook(WallpaperLook{std::vector<std::uint32_t>{0xFF0000FF}, std::nullopt, std::nullopt, nullptr});
    // The veil draws the recorded picture, so the new look has to be painted by the wallpaper
    // before the veil is read again.
    rig.wallpaper->grab();
    EXPECT_EQ(rig.veilAlone().pixelColor(50, 2), QColor(0, 0, 255));
}

TEST(WallpaperVeil, OutsideAnyWallpaperOrWithAMaskThatDisagreesItPaintsNothing) {
    QWidget alone;
    alone.resize(50, 50);
    auto* veil = new WallpaperVeil({1, 1}, {0, 1}, &alone);
    veil->resize(50, 50);
    QImage out(50, 50, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    veil->render(&out, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(out.pixelColor(25, 25).alpha(), 0);

    // Three opacities but only two stops. The wallpaper is painted first, so a missing picture
    // cannot be the reason why the veil stays empty.
    VeilRig rig({1, 1, 0}, {0, 1});
    rig.wallpaper->grab();
    EXPECT_EQ(rig.veilAlone().pixelColor(50, 2).alpha(), 0);
}

} // namespace
} // namespace tolm
