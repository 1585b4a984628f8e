// The live areas of a story: where each lies, the hint before opening,
// suggested reactions and weather stickers.

#include "features/stories/story_areas.h"

#include "support/fake_clock.h"
#include "support/idle_loop.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Geometry is in percent of the box, and x and y name the area's centre, not its corner. Only link
// and post areas get a url; the other kinds leave that field as StoryArea sets it.
StoryArea areaOf(StoryAreaKind kind, double x, double y, double w, double h, double rotation = 0) {
    StoryArea a;
    a.kind = kind;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.rotation = rotation;
    if (kind == StoryAreaKind::link || kind == StoryAreaKind::post) a.url = QStringLiteral("https://example.org/x");
    return a;
}

// The layer's callbacks capture this and write into the vectors below, so a test reads what the
// layer reported, in order, from the rig itself. The layer is a child of box, which deletes it.
struct AreasRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QWidget box;
    StoryAreasLayer* layer;
    std::vector<bool> hints;
    std::vector<StoryAreaKind> opened;
    std::vector<StoryReaction> reacted;
    explicit AreasRig(std::vector<StoryArea> areas) {
        box.setAttribute(Qt::WA_DontShowOnScreen);
        // At this size one percent is 4 px across and 8 px down; the pixel values in the tests
        // rest on it.
        box.resize(400, 800);
        layer = new StoryAreasLayer(std::move(areas), clock, &box);
        // Filling the box from its origin makes layer and box coordinates the same.
        layer->setGeometry(box.rect());
        layer->onHint = [this](bool on) { hints.push_back(on); };
        layer->onOpenArea = [this](const StoryArea& a) { opened.push_back(a.kind); };
        layer->onReact = [this](const StoryReaction& r) { reacted.push_back(r); };
        box.show();
    }
    // Sends a real press and release in layer coordinates, rounded to whole pixels, so hit testing
    // takes part. Tests that call tap() name the area by index and skip that step.
    void click(QPointF at) { QTest::mouseClick(layer, Qt::LeftButton, {}, at.toPoint()); }
};

TEST(StoryAreas, AnAreaIsPlacedInPercentOfTheBox) {
    // 20 % of 400 and 10 % of 800 both give 80 px; the centre (200, 400) less half of that puts
    // the corner at (160, 360).
    const QRectF r = StoryAreasLayer::rectOf(areaOf(StoryAreaKind::link, 50, 50, 20, 10), QSizeF(400, 800));
    EXPECT_EQ(r, QRectF(160, 360, 80, 80));
    // Areas reaching outside the box keep their place; nothing is clamped.
    const QRectF out = StoryAreasLayer::rectOf(areaOf(StoryAreaKind::link, 100, 0, 20, 10), QSizeF(400, 800));
    EXPECT_EQ(out, QRectF(360, -40, 80, 80));
}

TEST(StoryAreas, ARotatedAreaTakesClicksInsideItsTurnedShapeOnly) {
    AreasRig rig({areaOf(StoryAreaKind::link, 50, 50, 40, 2.5, 45)});  // 160 x 20 at the centre, turned
    EXPECT_EQ(rig.layer->areaAt(QPointF(200, 400)), 0);
    // 50 px right and 50 px down is about 71 px along the turned axis, within the half length of
    // 80. Unturned, the shape reaches only 10 px below its centre.
    EXPECT_EQ(rig.layer->areaAt(QPointF(250, 450)), 0);       // along the turned diagonal
    // 70 px to the right is about 49 px off the turned axis, far beyond the half height of 10.
    EXPECT_EQ(rig.layer->areaAt(QPointF(270, 400)), std::nullopt);  // inside the unturned one
    EXPECT_TRUE(rig.layer->takesClickAt(QPointF(250, 450)));
    EXPECT_FALSE(rig.layer->takesClickAt(QPointF(270, 400)));
}

TEST(StoryAreas, TheHintGoesBelowWhenTheAreaLacksRoomAboveIt) {
    const struct {
        const char* name;
        StoryAreaKind kind;
        bool below;
        const char* label;
    } cases[] = {
        {"link", StoryAreaKind::link, true, "Open Link"},
        {"geo", StoryAreaKind::geo, false, "View Location"},
        {"post", StoryAreaKind::post, false, "View Message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle's top 150 px from the box's top (y 20 %, h 10 %).
        AreasRig rig({areaOf(c.kind, 50, 23.75, 20, 10)});
        const QRectF area = rig.layer->areaRect(0);
        // The centre lies at 190 px (23.75 % of 800) and half the height is 40. All three kinds
        // share this place, so only the kind can decide the side: the link's hint starts at 234,
        // the others end at 146.
        ASSERT_DOUBLE_EQ(area.top(), 150);
        rig.layer->tap(0);
        EXPECT_EQ(rig.layer->hintLabel(), QString::fromUtf8(c.label));
        const auto hint = rig.layer->hintRect();
        ASSERT_TRUE(hint.has_value());
        if (c.below) EXPECT_DOUBLE_EQ(hint->top(), area.bottom() + 4);
        else EXPECT_DOUBLE_EQ(hint->bottom(), area.top() - 4);
        EXPECT_DOUBLE_EQ(hint->center().x(), 200);
    }
}

TEST(StoryAreas, AFirstClickHintsHoldsAndASecondOpens) {
    AreasRig rig({areaOf(StoryAreaKind::post, 50, 50, 20, 10)});
    const QPointF centre = rig.layer->areaRect(0).center();
    rig.click(centre);
    EXPECT_EQ(rig.layer->shown(), 0);
    EXPECT_EQ(rig.hints, std::vector<bool>{true});
    // Still inside the five seconds the hint stays, so the next click counts as the second one.
    rig.clock->advance(4900ms);
    rig.click(centre);
    EXPECT_EQ(rig.opened, std::vector<StoryAreaKind>{StoryAreaKind::post});
    // True asks for the story to be held and false lets it go; opening the area also ends the
    // hold.
    EXPECT_EQ(rig.hints, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.layer->shown(), std::nullopt);
}

TEST(StoryAreas, TheHintGoesAfterFiveSecondsAndTheStoryRunsOn) {
    AreasRig rig({areaOf(StoryAreaKind::link, 50, 50, 20, 10)});
    rig.layer->tap(0);
    rig.clock->advance(4999ms);
    // Lets work that is already due run first; otherwise the hint could still be there merely
    // because its timeout had not been handled.
    runUntilIdle();
    EXPECT_EQ(rig.layer->shown(), 0);
    rig.clock->advance(1ms);
    runUntilIdle();
    EXPECT_EQ(rig.layer->shown(), std::nullopt);
    EXPECT_EQ(rig.hints, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.opened.empty());
}

TEST(StoryAreas, AnotherAreaMovesTheHintWithoutASecondHoldAndRestartsTheTime) {
    AreasRig rig({areaOf(StoryAreaKind::link, 30, 30, 20, 10), areaOf(StoryAreaKind::geo, 70, 70, 20, 10)});
    rig.layer->tap(0);
    rig.clock->advance(4000ms);
    rig.click(rig.layer->areaRect(1).center());
    EXPECT_EQ(rig.layer->shown(), 1);
    rig.clock->advance(4000ms);
    runUntilIdle();
    // 8 seconds after the first hint but only 4 after the second: it would be gone had the move
    // not restarted the time.
    EXPECT_EQ(rig.layer->shown(), 1);
    // A single true means the hold was neither released nor asked for again during the move.
    EXPECT_EQ(rig.hints, std::vector<bool>{true});
    // A click beside the areas only closes the hint.
    rig.click(QPointF(5, 5));
    EXPECT_EQ(rig.layer->shown(), std::nullopt);
    EXPECT_EQ(rig.hints, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.opened.empty());
}

TEST(StoryAreas, AClickOnTheHintOpensTheArea) {
    AreasRig rig({areaOf(StoryAreaKind::link, 50, 50, 20, 10)});
    rig.layer->tap(0);
    // The tap must come first, as hintRect() has a value to dereference only while a hint is
    // shown. The hint lies beside the area, so this click lands on the hint itself.
    rig.click(rig.layer->hintRect()->center());
    EXPECT_EQ(rig.opened, std::vector<StoryAreaKind>{StoryAreaKind::link});
}

TEST(StoryAreas, AReactionAreaSetsItsReactionUnlessItIsTheOwnOne) {
    StoryArea fire = areaOf(StoryAreaKind::reaction, 50, 50, 20, 10);
    fire.reaction = StoryReaction{QStringLiteral("🔥"), std::nullopt};
    AreasRig rig({fire});
    // The second argument is the viewer's own reaction. It equals the area's here, so the click
    // reports nothing; with a different one below, the same click reports the area's reaction.
    rig.layer->setReactions({{*fire.reaction, 1500}}, StoryReaction{QStringLiteral("🔥"), std::nullopt});
    rig.click(rig.layer->areaRect(0).center());
    EXPECT_TRUE(rig.reacted.empty());
    rig.layer->setReactions({}, StoryReaction{QStringLiteral("👍"), std::nullopt});
    rig.click(rig.layer->areaRect(0).center());
    ASSERT_EQ(rig.reacted.size(), 1u);
    EXPECT_EQ(rig.reacted[0], *fire.reaction);
    // Reaction areas act on the first click, without a hint or a hold.
    EXPECT_TRUE(rig.hints.empty());
}

TEST(StoryAreas, AWeatherStickerTakesNoClicks) {
    StoryArea weather = areaOf(StoryAreaKind::weather, 50, 50, 20, 10);
    weather.emoji = QStringLiteral("☀");
    AreasRig rig({weather});
    // The area still has a rectangle, yet hit testing passes over it because of its kind.
    EXPECT_EQ(rig.layer->areaAt(rig.layer->areaRect(0).center()), std::nullopt);
    EXPECT_FALSE(rig.layer->takesClickAt(rig.layer->areaRect(0).center()));
}

TEST(StoryAreas, CountersAreCutNotRounded) {
    const struct {
        std::int64_t n;
        const char* text;
    } cases[] = {{0, "0"},         {999, "999"},        {1000, "1K"},     {1050, "1K"},      {1500, "1.5K"},
                 {1999, "1.9K"},   {12345, "12.3K"},    {100000, "100K"}, {999999, "999K"},  {1250000, "1.2M"},
                 {250000000, "250M"}};
    // One decimal is kept below 100 units and dropped when it is zero: 1999 gives 1.9K, 1050 gives
    // 1K. From 100 units on there is none, so 999999 stays 999K instead of becoming 1M.
    for (const auto& c : cases) EXPECT_EQ(StoryAreasLayer::wholeNumber(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(StoryAreas, WeatherTextAndItsColourFollowTheSticker) {
    // Unlike the counters, degrees are not cut: dropping the fraction would give -3.
    EXPECT_EQ(StoryAreasLayer::weatherText(-3.6), QStringLiteral("-4°C"));
    EXPECT_EQ(StoryAreasLayer::weatherText(21.4), QStringLiteral("21°C"));
    // Zero means no colour was given and yields opaque white, not the transparent black those bits
    // would spell as ARGB.
    const QColor none = StoryAreasLayer::weatherBackground(0);
    EXPECT_EQ(none, QColor(Qt::white));
    EXPECT_TRUE(StoryAreasLayer::darkTextOn(none));
    EXPECT_FALSE(StoryAreasLayer::darkTextOn(StoryAreasLayer::weatherBackground(0xFF1A237Eu)));
    EXPECT_EQ(StoryAreasLayer::weatherBackground(0x80FF0000u).alpha(), 0x80);
}

TEST(StoryAreas, NewAreasTakeAnOpenHintAway) {
    AreasRig rig({areaOf(StoryAreaKind::link, 50, 50, 20, 10)});
    rig.layer->tap(0);
    // The new area has the same index and place as the old one, so the hint must close because the
    // list was replaced, and the hold must be released with it.
    rig.layer->setAreas({areaOf(StoryAreaKind::geo, 50, 50, 20, 10)});
    EXPECT_EQ(rig.layer->shown(), std::nullopt);
    EXPECT_EQ(rig.hints, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace tolm::test
