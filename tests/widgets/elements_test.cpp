/*
 * Checks the small building blocks of the widget set, mostly by their computed numbers: badge
 * sizes and fills, glyph geometry, pills and switches, progress motion, decode sizes, colour
 * matrices and reaction keys. Animated objects are stepped by hand with a number of milliseconds,
 * so no test waits for real time. Widgets get clicks and setter calls without being shown. Where
 * it can, a test takes its expected value from the theme or the metrics table, so restyling need
 * not break it.
 */
#include "widgets/badges.h"
#include "widgets/boxed_image.h"
#include "widgets/glyphs.h"
#include "widgets/menu_backdrop.h"
#include "widgets/panels.h"
#include "widgets/power_saving.h"
#include "widgets/progress_ring.h"
#include "widgets/reaction_glyph.h"
#include "widgets/search_pill.h"
#include "widgets/theme/widgets_metrics.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <numbers>

using namespace tolm;

namespace {

const Theme& kDark = Theme::dark(false);

// Neither a count nor a mark gives an empty size, which takes no room. A mark alone gives a circle
// as wide as the badge is high, and a number widens it to the text plus the padding on both sides.
TEST(UnreadBadgeTest, SizeAndFill) {
    UnreadBadgeLook none;
    EXPECT_TRUE(unreadBadgeSize(none, kDark).isEmpty());
    UnreadBadgeLook marked;
    marked.markedUnread = true;
    const BadgeSize& chat = BadgeSize::chat;
    EXPECT_EQ(unreadBadgeSize(marked, kDark), QSizeF(chat.height, chat.height)) << "the chat size by default";
    UnreadBadgeLook big;
    big.count = 1250;
    const QSizeF wide = unreadBadgeSize(big, kDark);
    EXPECT_GT(wide.width(), chat.height);
    // The number is measured in full: 1250 is not shortened.
    EXPECT_NEAR(wide.width(), QFontMetricsF(kDark.text.badge.font()).horizontalAdvance("1250") + 2 * chat.padding, 1e-9);

    // Muting has no single colour of its own: the same muted badge takes a different fill
    // depending on where it is shown.
    struct Case {
        BadgeSize size;
        bool muted;
        QColor fill;
    } const cases[] = {
        {BadgeSize::chat, false, kDark.colors.mentionBadge},  {BadgeSize::chat, true, kDark.colors.pinMark},
        {BadgeSize::desktop, true, kDark.colors.pinMark},     {BadgeSize::filter, true, kDark.colors.filterTabSelected},
        {BadgeSize::nav, true, kDark.colors.accent},
    };
    for (const auto& c : cases) {
        UnreadBadgeLook look;
        look.count = 3;
        look.size = c.size;
        look.muted = c.muted;
        EXPECT_EQ(unreadBadgeFill(look, kDark), c.fill);
    }
    // A colour given by the caller wins over the one that muting would choose.
    UnreadBadgeLook given;
    given.muted = true;
    given.color = QColor(Qt::red);
    EXPECT_EQ(unreadBadgeFill(given, kDark), QColor(Qt::red));
}

TEST(BadgeTest, CheckBoxesAndLabels) {
    // The width follows the size, 19.5 × 12 / 14 = 16.71, while the height is 12 for both sizes.
    EXPECT_EQ(doubleCheckSize(14), QSizeF(19.5, 12));
    EXPECT_NEAR(doubleCheckSize(12).width(), 16.714285, 1e-5);
    EXPECT_EQ(doubleCheckSize(12).height(), 12);
    const AppLocalizationsEn en;
    const AppLocalizationsRu ru;
    EXPECT_EQ(networkBadgeLabel(en, ChatNetwork::telegram), "Telegram chat");
    EXPECT_EQ(networkBadgeLabel(ru, ChatNetwork::whatsapp), QString::fromUtf8("Чат WhatsApp"));
    EXPECT_EQ(networkBadgeLabel(en, ChatNetwork::instagram), "Instagram chat");
    EXPECT_EQ(verifiedBadgeLabel(en, false), "Verified account");
    EXPECT_EQ(verifiedBadgeLabel(ru, true), QString::fromUtf8("Официальный аккаунт"));
    NetworkBadge badge(ChatNetwork::whatsapp, 16);
    EXPECT_EQ(badge.objectName(), "whatsapp-badge");
}

TEST(GlyphTest, SwitchKnobAndGear) {
    // Halfway the knob sits at 18.5, the exact middle of a switch 37 wide; at rest it is at 10.
    EXPECT_DOUBLE_EQ(switchKnobX(37, 0.5), 3 + 15.5);
    EXPECT_DOUBLE_EQ(switchKnobX(37, 0), 3 + 7);
    const QRectF gear = settingsGearPath().boundingRect();
    EXPECT_NEAR(gear.top(), 12 - 10.3, 0.01);  // a tooth tip straight above the centre
    EXPECT_NEAR(gear.height(), 2 * 10.3, 0.01);  // teeth straight up and down
}

TEST(PanelTest, GlassFillAndHairline) {
    // The fill sets its own opacity: an opaque colour comes back at 0.85, and one with an alpha of
    // 10 out of 255 is raised to 0.96.
    EXPECT_NEAR(glassFill(QColor(10, 20, 30), true).alphaF(), 0.85, 0.01);
    EXPECT_NEAR(glassFill(QColor(10, 20, 30, 10), false).alphaF(), 0.96, 0.01);
    // At a pixel ratio of 2 one device pixel is 0.5 logical units, hence the height. The offset of
    // 10.3 takes part in the snapping, so the returned top is itself fractional: a top of 0.2, for
    // example, gives (0.2 + 10.3) × 2 = 21, a whole pixel.
    const QRectF line = hairlineRect(100, 0.5, 10.3, 2);
    EXPECT_DOUBLE_EQ(line.height(), 0.5);
    // One whole device-pixel row: its top lands on a device pixel.
    const double deviceTop = (line.top() + 10.3) * 2;
    EXPECT_NEAR(deviceTop, std::round(deviceTop), 1e-9);
}

TEST(PanelTest, ServicePillWidthIsBounded) {
    const ServicePillMetrics& sp = kWidgetsMetrics.servicePill;
    ServicePill pill("Select a chat to start messaging and keep going for a long long while");
    EXPECT_LE(pill.pillRect(300).width(), 300 - sp.room);
    ServicePill shortPill("Today");
    const QRectF r = shortPill.pillRect(1000);
    EXPECT_LT(r.width(), 200);
    EXPECT_DOUBLE_EQ(r.center().x(), 1000 / 2.0);
    const double text = QFontMetricsF(Theme::of(&shortPill).text.datePill.font()).horizontalAdvance(QStringLiteral("Today"));
    // The margin of one on either side leaves room for rounding the text width to whole pixels.
    EXPECT_GE(r.width(), text + 2 * sp.padX - 1) << "the text padded on both sides";
    EXPECT_LE(r.width(), std::ceil(text) + 2 * sp.padX + 1);
}

// A click on the row only asks for the opposite value; the row never flips itself. Without a
// callback there is nobody to ask, so the click has no effect.
TEST(PanelTest, SwitchRowWithoutCallbackIgnoresTaps) {
    SwitchRow row("Title", std::nullopt, true);
    row.resize(300, 48);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(row.value());
    int calls = 0;
    // Starts as true so that the false checked below can only have come from the callback.
    bool asked = true;
    row.setOnChanged([&](bool v) {
        ++calls;
        asked = v;
    });
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(row.value());  // the owner sets the new value
}

// Turning back midway must start from the current position, not from the end. After 100 ms the
// knob is past the middle, so 1 ms later it has to be slightly below that point and still above
// 0.5. The last step is long enough to finish and must land on exactly 0.
TEST(PanelTest, SwitchReversesFromWhereItIs) {
    VantorSwitch sw(false);
    sw.setValue(true);
    sw.advance(100);
    const double mid = sw.position();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    sw.setValue(false);
    sw.advance(1);
    EXPECT_LT(sw.position(), mid);
    EXPECT_GT(sw.position(), 0.5);  // no jump
    sw.advance(400);
    EXPECT_EQ(sw.position(), 0);
}

TEST(ProgressRingTest, Motion) {
    RadialProgressMotion zero(0);
    EXPECT_EQ(zero.angle(), 112);
    zero.tick(10);
    // A full turn takes 2500 ms, so 10 ms adds 1.44 degrees. The later step of 1000 ms counts as
    // 17, which makes 27 ms in all.
    EXPECT_NEAR(zero.angle(), 112 + 360 * 10 / 2500.0, 1e-9);
    zero.tick(1000);  // a stalled frame counts as 17 ms
    EXPECT_NEAR(zero.angle(), 112 + 360 * 27 / 2500.0, 1e-9);

    RadialProgressMotion m(0.8);
    m.setValue(0.2);
    EXPECT_EQ(m.shown(), 0.2);  // shrinks at once
    m.setValue(0.6);
    m.tick(17);
    // Growth slows towards its end over 200 ms. After 17 ms k is 0.915, so 1 - k² is about 0.163
    // of the way, and the ring shows about 0.265 on its path from 0.2 to 0.6.
    const double k = 1 - 17 / 200.0;
    EXPECT_NEAR(m.shown(), 0.2 + 0.4 * (1 - k * k), 1e-9);
    // Twenty more steps make 340 ms, well past the 200 ms, and the value must then be the target
    // itself, not something close to it.
    for (int i = 0; i < 20; ++i) m.tick(17);
    EXPECT_EQ(m.shown(), 0.6);

    RadialProgressMotion over(1.3);
    EXPECT_EQ(over.shown(), 1);
    // NaN compares false with everything, so an ordinary clamp would let it through; it has to end
    // as 0.
    RadialProgressMotion nan(std::nan(""));
    EXPECT_EQ(nan.shown(), 0);
}

// The flags are looked up through the parents, and a widget with no scope above it gets the
// defaults. In order they are blur, spoilers and chat motion. The child sees new flags of its
// scope without being made again.
TEST(PowerSavingTest, NearestScopeOrAllOn) {
    QWidget alone;
    EXPECT_EQ(PowerSavingScope::of(&alone), PowerSaving{});
    PowerSavingScope scope(PowerSaving{false, true, true});
    auto* child = new QWidget(&scope);
    EXPECT_FALSE(PowerSavingScope::blurOf(child));
    EXPECT_TRUE(PowerSavingScope::spoilersOf(child));
    scope.setFlags(PowerSaving{false, true, true});
    EXPECT_EQ(scope.flags(), (PowerSaving{false, true, true}));
    scope.setFlags(PowerSaving{true, true, false});
    EXPECT_TRUE(PowerSavingScope::blurOf(child));
    EXPECT_FALSE(PowerSavingScope::chatMotionOf(child));
}

TEST(BoxedImageTest, DecodeSizes) {
    const QSize box = boxedImageBox(QSizeF(100, 100), {}, 2);
    EXPECT_EQ(box, QSize(200, 200));
    // Without cover the picture fits inside the box: 4000 × 3000 becomes 200 × 150. With cover it
    // fills the box, and 266.7 becomes 267. A picture smaller than the box is not enlarged, and an
    // empty size is handed back as it is.
    EXPECT_EQ(boxedDecodeSize(QSize(4000, 3000), box, false), QSize(200, 150));
    EXPECT_EQ(boxedDecodeSize(QSize(4000, 3000), box, true), QSize(267, 200));
    EXPECT_EQ(boxedDecodeSize(QSize(64, 64), QSize(100, 100), false), QSize(64, 64));
    EXPECT_EQ(boxedDecodeSize(QSize(0, 10), QSize(100, 100), false), QSize(0, 10));
    // The extra factor multiplies the pixel ratio: 100 × 2 × 1.5 = 300.
    EXPECT_EQ(boxedImageBox(QSizeF(100, 10), {}, 2, 1.5).width(), 300);
    // With no box of its own the second size counts: 720 × 450 at ratio 2 is 1440 × 900, and the
    // result is rounded up beyond that. An empty box still gives one pixel each way.
    EXPECT_EQ(boxedImageBox(std::nullopt, QSizeF(720, 450), 2), QSize(1536, 1024));
    EXPECT_EQ(boxedImageBox(QSizeF(0, 0), {}, 2), QSize(1, 1));
    EXPECT_NE(qHash(BoxedImageKey{"a", 1, 1, false}), qHash(BoxedImageKey{"a", 1, 1, true}));
    EXPECT_TRUE(decodeBoxed(QByteArray("not an image"), QSize(10, 10), false).isNull());
}

TEST(MenuBackdropTest, ColourMatrix) {
    // The fifth entry is a constant added to red on the 0 to 255 scale: -17.85 is -0.07 × 255, and
    // the dark theme's -10.2 is -0.04 × 255. Strength 0 leaves the colours unchanged.
    const auto light = menuBackdropMatrix(Theme::light(false), 1);
    EXPECT_NEAR(light[4], -17.85, 1e-9);
    EXPECT_NEAR(light[0] + light[1] + light[2], 1, 1e-9);  // grey stays grey
    const auto dark = menuBackdropMatrix(Theme::dark(false), 1);
    EXPECT_NEAR(dark[4], -10.2, 1e-9);
    const auto none = menuBackdropMatrix(0.25, 0.07, 0);
    EXPECT_EQ(none[0], 1);
    EXPECT_EQ(none[4], 0);
    QImage grey(2, 2, QImage::Format_ARGB32);
    grey.fill(QColor(100, 100, 100));
    // The first three entries sum to 1, so grey 100 stays 100 before the offset: 100 - 17.85 =
    // 82.15, stored as 82.
    EXPECT_EQ(QColor(applyColorMatrix(grey, light).pixel(0, 0)), QColor(82, 82, 82));
}

TEST(ReactionGlyphTest, Keys) {
    EXPECT_TRUE(isPictureReaction("mxc://server/media"));
    EXPECT_FALSE(isPictureReaction("mxc:/x"));
    EXPECT_TRUE(isSingleGrapheme(QString::fromUtf8("👍")));
    // The family is several emoji held together by joiners, and the flag below is two regional
    // letters; each is many code units but one grapheme. Two thumbs are two, and empty text is
    // none.
    EXPECT_TRUE(isSingleGrapheme(QString::fromUtf8("👨‍👩‍👧")));
    EXPECT_TRUE(isSingleGrapheme(QString::fromUtf8("🇷🇺")));
    EXPECT_FALSE(isSingleGrapheme(QString::fromUtf8("👍👍")));
    EXPECT_FALSE(isSingleGrapheme(""));
    EXPECT_EQ(reactionGlyphWidth(QString::fromUtf8("👍"), 20, std::nullopt), 20);
    EXPECT_EQ(reactionGlyphWidth("mxc://a/b", 20, std::nullopt), 20);
}

// The clear button follows the text however it was changed, including text the field held before
// the pill took it over. The callback is narrower: setting text from code is silent, while the
// clear button counts as the user's action and reports the empty text once.
TEST(SearchPillTest, ClearButtonFollowsTheText) {
    auto* given = new QLineEdit;
    given->setText("already");
    SearchPill pill("Search", given);
    EXPECT_FALSE(pill.clearButton()->isHidden());
    int calls = 0;
    QString last = "x";
    pill.setOnChanged([&](const QString& t) {
        ++calls;
        last = t;
    });
    pill.field()->setText("");
    EXPECT_TRUE(pill.clearButton()->isHidden());
    EXPECT_EQ(calls, 0);  // set from code: no callback
    pill.field()->setText("abc");
    EXPECT_FALSE(pill.clearButton()->isHidden());
    pill.clearButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, "");
    EXPECT_TRUE(pill.field()->text().isEmpty());
}

} // namespace
