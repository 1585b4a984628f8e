// The map's projection and tile layout, and the map view: which tiles it
// asks for, its report of tile availability, its gestures and how a new
// view description moves it.

#include "features/location/tile_map.h"

#include "support/png_bytes.h"
#include "support/run_task.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolm::location {
namespace {

// A fixed number of event loop turns, enough for coroutine answers that are posted in several
// rounds. It does not wait for work on other threads, so tests that need a decoded picture use
// spinUntil instead.
void mapSettle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Goes through sendEvent, which delivers before it returns, so the effect can be checked on the
// next line.
void mapMouse(QWidget* w, QEvent::Type type, QPoint at) {
    // Qt's buttons() is the state after the event: a release no longer counts the left button,
    // while a move keeps it held although its own button() is none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QByteArray mapPng() { return test::solidPng(QSize(256, 256), Qt::green); }

// A tile source that answers from a set of keys (held answers wait), and
// counts what it is asked.
class ScriptedTiles final : public MapTiles {
public:
    // Keys in the form of mapTileKey, such as 2/1/1. A key that is not in here is answered as a
    // tile without bytes.
    std::set<QString> have;
    bool hold = false;
    std::vector<QString> asked;
    // One gate for each held request, in the order asked. The stored copy and the one the
    // coroutine waits on share their state, so completing it here lets the answer go on.
    std::vector<std::pair<QString, Completion<void>>> held;

    QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) override {
        const QString key = mapTileKey(z, x, y);
        // Noted before any wait, so held requests count as asked too.
        asked.push_back(key);
        if (hold) {
            Completion<void> gate;
            held.emplace_back(key, gate);
            auto wait = gate.wait();
            co_await std::move(wait);
        }
        // Looked up after the gate opens, so a key added to the set while the answer was held
        // still counts.
        if (!have.count(key)) co_return std::nullopt;
        co_return mapPng();
    }
};

// The callbacks set in make point back into this rig, so it must outlive the map and stay where it
// is. The tests declare the rig first, which destroys the map before it.
struct MapRig {
    std::shared_ptr<ScriptedTiles> tiles = std::make_shared<ScriptedTiles>();
    std::vector<bool> reports;
    std::vector<GeoPoint> moves;

    // Takes the view by value and sets the callbacks on that copy. The caller's own view stays
    // without them.
    std::unique_ptr<TileMap> make(TileMapView view, QSize size) {
        view.onTiles = [this](bool ok) { reports.push_back(ok); };
        view.onMoved = [this](GeoPoint p) { moves.push_back(p); };
        auto map = std::make_unique<TileMap>(std::move(view), [t = tiles] { return t; });
        map->setAttribute(Qt::WA_DontShowOnScreen);
        map->resize(size);
        map->show();
        // Answers that come without a wait have reached the map when make returns.
        mapSettle();
        return map;
    }
};

TEST(TileLayoutTest, ProjectsAndWraps) {
    // The world is 256 px wide at zoom 0 and doubles with each step: 1024 px at zoom 2, so the
    // place 0°, 0° lies at 512, 512.
    const auto [x0, y0] = worldOf(GeoPoint{0, 0}, 2);
    EXPECT_DOUBLE_EQ(x0, 512);
    EXPECT_NEAR(y0, 512, 1e-9);
    // Both latitudes are above the Mercator limit of about 85.0511287798, so both are cut to the
    // same value and the pixels can be compared without a tolerance.
    EXPECT_EQ(worldOf(GeoPoint{89, 10}, 5), worldOf(GeoPoint{85.05112878, 10}, 5)) << "clamped";
    const auto [xTop, yTop] = worldOf(GeoPoint{85.05112878, -180}, 3);
    EXPECT_DOUBLE_EQ(xTop, 0);
    EXPECT_NEAR(yTop, 0, 1e-6);
    // Beyond the world's width the longitude wraps.
    EXPECT_NEAR(pointOf(2, 1024 + 512, 512).longitude, 0, 1e-9);
    // -512 is one world width of 1024 px left of the middle, so it names the same longitude as
    // 512.
    EXPECT_NEAR(pointOf(2, -512, 512).longitude, 0, 1e-9);
    EXPECT_NEAR(pointOf(2, 512, -100).latitude, 85.0511287798, 1e-6) << "y clamped to the world";
    // There and back.
    const GeoPoint paris{48.8584, 2.2945};
    // At zoom 15 one pixel is about 0.00004°. The tolerance of 1e-9° is far finer, so neither
    // direction may round to whole pixels.
    const auto [px, py] = worldOf(paris, 15);
    const GeoPoint back = pointOf(15, px, py);
    EXPECT_NEAR(back.latitude, paris.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, paris.longitude, 1e-9);
}

TEST(TileLayoutTest, LaysOutTheTilesOfAView) {
    // The centre is at world pixel 512, 512, so the view begins at x = 512 - 120 = 392 and y = 512
    // - 65 = 447. Tile 1/1 begins at 256, 256 and lands at -136, -191; the next column and row are
    // 256 px further on. The order is row by row, left to right.
    const std::vector<MapTile> tiles = tilesFor(GeoPoint{0, 0}, 2, 240, 130);
    ASSERT_EQ(tiles.size(), 4u);
    const struct {
        int x, y;
        double left, top;
    } expected[] = {{1, 1, -136, -191}, {2, 1, 120, -191}, {1, 2, -136, 65}, {2, 2, 120, 65}};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].x, expected[i].x) << i;
        EXPECT_EQ(tiles[i].y, expected[i].y) << i;
        EXPECT_NEAR(tiles[i].left, expected[i].left, 1e-9) << i;
        EXPECT_NEAR(tiles[i].top, expected[i].top, 1e-9) << i;
    }
    EXPECT_EQ(tiles[0].key(), QStringLiteral("2/1/1"));
    EXPECT_EQ(tiles[0].placementKey(), QStringLiteral("tile-2/1/1@0"));

    // Wider than the world: copies of a column, told apart by placement.
    const std::vector<MapTile> wide = tilesFor(GeoPoint{0, 0}, 2, 1200, 100);
    // The view runs from x = -88 to 1112 over a world of 1024 px, which touches columns -1 to 4.
    // Column -1 shows column 3 again and column 4 shows column 0, so there are more placements
    // than keys.
    std::set<QString> keys;
    std::set<QString> placements;
    for (const MapTile& t : wide) {
        keys.insert(t.key());
        placements.insert(t.placementKey());
    }
    EXPECT_EQ(keys.size(), 8u) << "4 columns in 2 rows";
    EXPECT_EQ(placements.size(), wide.size());
    EXPECT_GT(wide.size(), keys.size());

    // Rows outside the world are never laid out.
    for (const MapTile& t : tilesFor(GeoPoint{85, 0}, 2, 300, 900)) {
        // At latitude 85 the centre is less than 2 px below the top of the world, so a 900 px high
        // view reaches nearly 450 px above it. Unlike columns, rows do not repeat there; zoom 2
        // has rows 0 to 3.
        EXPECT_GE(t.y, 0);
        EXPECT_LT(t.y, 4);
    }
}

TEST(TileMapTest, ZoomIsTakenInto2To19) {
    MapRig rig;
    const struct {
        int given, taken;
    } cases[] = {{0, 2}, {25, 19}, {15, 15}};
    for (const auto& c : cases) {
        TileMapView view;
        view.zoom = c.given;
        // The map is a temporary that dies at the end of the statement, so each case starts with a
        // new one.
        EXPECT_EQ(rig.make(view, QSize(100, 100))->zoom(), c.taken) << c.given;
    }
}

TEST(TileMapTest, AsksEachTileOnceAndReportsMissingTilesOnce) {
    MapRig rig;
    TileMapView view;
    view.zoom = 2;
    view.interactive = true;
    auto map = rig.make(view, QSize(1200, 100));
    EXPECT_EQ(rig.tiles->asked.size(), 8u) << "repeated copies share one request";
    // The source has no tiles, so all 8 requests end without bytes, yet the view hears a single
    // false and not one for each tile.
    ASSERT_EQ(rig.reports, std::vector<bool>{false});
    // A rebuild with the same answers says nothing more.
    map->resize(1201, 100);
    mapSettle();
    EXPECT_EQ(rig.reports, std::vector<bool>{false});
    // At 1201 px the view still touches columns -1 to 4, so the keys are the same, and a tile
    // already answered as missing is not fetched again by the rebuild.
    EXPECT_EQ(rig.tiles->asked.size(), 8u) << "a small change asks nothing new";
    // A tile that comes later turns the report.
    rig.tiles->have.insert(QStringLiteral("3/1/3"));
    // Zooms from 2 to 3. The 1201 px view then runs from x = 423.5 to 1624.5 in a world of 2048
    // px: columns 1 to 6, rows 3 and 4. Tile 3/1/3 is its top left one and the only one with
    // bytes.
    map->doubleTap();
    // The picture decodes on a worker: the report waits for it.
    ASSERT_TRUE(test::spinUntil([&] { return map->hasPicture(QStringLiteral("3/1/3")); }));
    mapSettle();
    // One picture is enough for true, although the other 11 tiles of this zoom are missing.
    EXPECT_EQ(rig.reports, (std::vector<bool>{false, true}));
    EXPECT_TRUE(rig.moves.empty()) << "a double tap moves nothing";
}

TEST(TileMapTest, WaitsForEveryTileBeforeSayingNone) {
    MapRig rig;
    rig.tiles->hold = true;
    TileMapView view;
    view.zoom = 2;
    auto map = rig.make(view, QSize(240, 130));
    ASSERT_EQ(rig.tiles->held.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // Settling after each answer gives the map the chance to report too early, which the check
        // after the loop would catch.
        rig.tiles->held[std::size_t(i)].second.complete();
        mapSettle();
    }
    // Three misses say nothing yet, because the fourth tile could still bring a picture.
    EXPECT_TRUE(rig.reports.empty());
    rig.tiles->held[3].second.complete();
    mapSettle();
    EXPECT_EQ(rig.reports, std::vector<bool>{false});
}

TEST(TileMapTest, PinchesZoomOneStepAndTellTheCentre) {
    // A scale of 1.2 is too small for a step. At 19 and 2 the zoom has no room left in the
    // direction of the pinch and stays as it is.
    const struct {
        double scale;
        int startZoom;
        int endZoom;
    } cases[] = {{1.6, 5, 6}, {0.6, 5, 4}, {1.2, 5, 5}, {1.6, 19, 19}, {0.6, 2, 2}};
    for (const auto& c : cases) {
        MapRig rig;
        TileMapView view;
        view.center = GeoPoint{10, 20};
        view.zoom = c.startZoom;
        view.interactive = true;
        auto map = rig.make(view, QSize(300, 300));
        map->gestureStart();
        // No offset, so the gesture is a pure pinch and the centre must stay in place.
        map->gestureUpdate(c.scale, {});
        map->gestureEnd();
        EXPECT_EQ(map->zoom(), c.endZoom) << c.scale;
        // The end of a gesture tells the centre once, also where the zoom did not change.
        ASSERT_EQ(rig.moves.size(), 1u) << c.scale;
        EXPECT_EQ(rig.moves[0], (GeoPoint{10, 20})) << c.scale;
    }
}

TEST(TileMapTest, ADragMovesTheCentreAndADoubleClickZooms) {
    MapRig rig;
    TileMapView view;
    view.center = GeoPoint{0, 0};
    view.zoom = 3;
    view.interactive = true;
    auto map = rig.make(view, QSize(400, 300));
    EXPECT_EQ(map->objectName(), QStringLiteral("map-gestures"));
    // Dragging 256 px to the right at zoom 3 moves the centre 45° west.
    mapMouse(map.get(), QEvent::MouseButtonPress, QPoint(100, 100));
    // Two moves of 128 px add up to 256 px. The world at zoom 3 is 2048 px wide, so that is an
    // eighth of 360°, or 45°.
    mapMouse(map.get(), QEvent::MouseMove, QPoint(228, 100));
    mapMouse(map.get(), QEvent::MouseMove, QPoint(356, 100));
    mapMouse(map.get(), QEvent::MouseButtonRelease, QPoint(356, 100));
    // The two moves report nothing themselves; the single report comes from the whole drag.
    ASSERT_EQ(rig.moves.size(), 1u);
    EXPECT_NEAR(rig.moves[0].longitude, -45, 1e-9);
    EXPECT_NEAR(rig.moves[0].latitude, 0, 1e-9);
    // A click without a move is no pan.
    mapMouse(map.get(), QEvent::MouseButtonPress, QPoint(10, 10));
    mapMouse(map.get(), QEvent::MouseButtonRelease, QPoint(10, 10));
    EXPECT_EQ(rig.moves.size(), 1u);
    mapMouse(map.get(), QEvent::MouseButtonDblClick, QPoint(10, 10));
    EXPECT_EQ(map->zoom(), 4);
    // Past the pole the drag stops at the edge of the world.
    map->gestureStart();
    // Dragging down brings the north into view. The world at zoom 4 is only 4096 px high, so this
    // goes far past its top and the latitude is held at the Mercator limit.
    map->gestureUpdate(1, QPointF(0, 1e6));
    map->gestureEnd();
    EXPECT_NEAR(map->center().latitude, 85.0511287798, 1e-6);
}

TEST(TileMapTest, AWheelNotchIsOneZoomStep) {
    MapRig rig;
    TileMapView view;
    view.zoom = 5;
    view.interactive = true;
    auto map = rig.make(view, QSize(200, 200));
    // Qt gives the wheel angle in eighths of a degree: 120 is 15°, one notch of a common mouse
    // wheel.
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.get(), &up);
    EXPECT_EQ(map->zoom(), 6);
    // Two notches in one event, so the zoom goes down by two, from 6 to 4.
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.get(), &down);
    EXPECT_EQ(map->zoom(), 4);
    // Two events but three steps: the centre is told for each step, not for each event.
    EXPECT_EQ(rig.moves.size(), 3u);
}

TEST(TileMapTest, ANewDescriptionMovesOnlyAStillMap) {
    for (bool interactive : {false, true}) {
        MapRig rig;
        TileMapView view;
        view.center = GeoPoint{1, 2};
        view.zoom = 10;
        view.interactive = interactive;
        auto map = rig.make(view, QSize(200, 200));
        view.center = GeoPoint{3, 4};
        view.zoom = 12;
        // A still map follows its description. An interactive one keeps the centre and zoom it
        // has, or any rebuild of the parent would undo the user's panning.
        map->setView(view);
        EXPECT_EQ(map->center(), (interactive ? GeoPoint{1, 2} : GeoPoint{3, 4})) << interactive;
        EXPECT_EQ(map->zoom(), interactive ? 10 : 12) << interactive;
    }
}

TEST(TileMapTest, TheMarkerTipPointsAtThePlace) {
    MapRig rig;
    TileMapView view;
    view.center = GeoPoint{10, 10};
    view.zoom = 8;
    view.marker = GeoPoint{10, 10};
    auto map = rig.make(view, QSize(240, 130));
    // The view's middle is 120, 65. The 36 px marker is centred across it and begins 34 px above
    // it, so the tip is 2 px above the lower edge of the marker's box.
    EXPECT_EQ(map->partRect(QStringLiteral("map-marker")), QRectF(120 - 18, 65 - 34, 36, 36));
    EXPECT_FALSE(map->partRect(QStringLiteral("map-attribution")).isNull());
    EXPECT_EQ(map->partRect(QStringLiteral("map-attribution")).left(), 0);
}

TEST(TileMapTest, AnswersAfterTheMapIsGoneAreDropped) {
    MapRig rig;
    rig.tiles->hold = true;
    TileMapView view;
    view.zoom = 2;
    auto map = rig.make(view, QSize(240, 130));
    map.reset();
    // The gates outlive the map because the rig holds them. The list of reports is still there as
    // well, so a late report would be seen and not lost.
    for (auto& held : rig.tiles->held) held.second.complete();
    mapSettle();
    EXPECT_TRUE(rig.reports.empty());
}

TEST(TileMapTest, PaintsTheGroundUntilTheDecodedTileArrives) {
    ThemeScope host{Theme::light(true)};
    const Theme& theme = Theme::of(&host);
    auto tiles = std::make_shared<ScriptedTiles>();
    tiles->have.insert(QStringLiteral("2/1/1"));
    TileMapView view;
    view.zoom = 2;
    // The host owns the map as its parent; the raw pointer is not deleted here.
    auto* map = new TileMap(view, [tiles] { return tiles; }, &host);
    // The source answers at once; the picture still comes from the decoder.
    map->resize(240, 130);
    host.resize(240, 130);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    const QPoint inTile(60, 30);  // inside tile 2/1/1 (left -136, top -191)
    const auto colourAt = [&] { return map->grab().toImage().pixelColor(inTile); };
    // The test has not turned the event loop yet, and a decoded picture is delivered through it,
    // so this holds however fast the worker is.
    EXPECT_FALSE(map->hasPicture(QStringLiteral("2/1/1")));
    EXPECT_EQ(colourAt(), mapGround(theme)) << "the ground while the tile decodes";
    // A tile has a part rectangle only once its picture is there to be drawn.
    EXPECT_TRUE(map->partRect(QStringLiteral("map-tile-2/1/1")).isNull());
    // Each try paints the map again, so this waits for the pixels themselves and not just for the
    // picture to be held.
    ASSERT_TRUE(test::spinUntil([&] { return colourAt() == QColor(Qt::green); }));
    EXPECT_FALSE(map->partRect(QStringLiteral("map-tile-2/1/1")).isNull());
    // Tiles without bytes keep the ground.
    EXPECT_EQ(map->grab().toImage().pixelColor(QPoint(200, 100)), mapGround(theme));
}

TEST(TileMapTest, CentresThatAreNoPlaceShowTheGroundOrWrap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One coordinate that is not finite gives up the whole centre: 10, NaN becomes 0, 0 and loses
    // its latitude too. Finite values are cut or wrapped: 560° less two turns is -160°. For -1e300
    // the expected value comes from mapCenterOf itself, so the range checks below are what tests
    // that case.
    const struct {
        const char* name;
        GeoPoint center;
        GeoPoint taken;
    } cases[] = {
        {"NaN", {nan, nan}, {0, 0}},
        {"NaN longitude", {10, nan}, {0, 0}},
        {"infinite", {inf, 0}, {0, 0}},
        {"1e300 degrees north", {1e300, 0}, {kMercatorLimit, 0}},
        {"a longitude of one and a half turns", {0, 560}, {0, -160}},
        {"-1e300 degrees east", {0, -1e300}, mapCenterOf(GeoPoint{0, -1e300})},
    };
    for (const auto& c : cases) {
        MapRig rig;
        TileMapView view;
        view.center = c.center;
        // The marker gets the same coordinates, so painting has to cope with them too.
        view.marker = c.center;
        view.zoom = 15;
        view.interactive = true;
        auto map = rig.make(view, QSize(400, 300));
        EXPECT_NEAR(map->center().latitude, c.taken.latitude, 1e-9) << c.name;
        EXPECT_NEAR(map->center().longitude, c.taken.longitude, 1e-6) << c.name;
        EXPECT_TRUE(std::isfinite(map->center().longitude)) << c.name;
        EXPECT_GE(map->center().longitude, -180) << c.name;
        EXPECT_LE(map->center().longitude, 180) << c.name;
        // A view of 400 × 300 px touches at most 3 columns and 3 rows of 256 px tiles. A centre
        // that broke the layout would show as a far larger count.
        EXPECT_LE(map->tiles().size(), 12u) << c.name;
        // At zoom 15 the world is much wider than the view, so no column repeats and each placed
        // tile has a request of its own.
        EXPECT_EQ(std::size_t(rig.tiles->asked.size()), map->tiles().size()) << c.name;
        map->grab();  // paints without a fault
        // A gesture without a move still tells the centre, which shows that the reported place is
        // finite as well.
        map->gestureStart();
        map->gestureEnd();
        ASSERT_EQ(rig.moves.size(), 1u) << c.name;
        EXPECT_TRUE(std::isfinite(rig.moves[0].latitude) && std::isfinite(rig.moves[0].longitude)) << c.name;
    }
    // The layout itself: no tiles for a centre that is no number, few for a huge view.
    EXPECT_TRUE(tilesFor(GeoPoint{nan, 0}, 5, 300, 300).empty());
    EXPECT_TRUE(tilesFor(GeoPoint{0, 0}, 5, nan, 300).empty());
    EXPECT_FALSE(tilesFor(GeoPoint{0, 1e300}, 5, 300, 300).empty());
    // Without a cap, 1e12 px would need about 3.9 billion columns. The layout stops at 33 in each
    // direction.
    EXPECT_LE(tilesFor(GeoPoint{0, 0}, 19, 1e12, 1e12).size(), 33u * 33u);
    EXPECT_FALSE(tilesFor(GeoPoint{0, 0}, 99, 300, 300).empty()) << "the zoom taken into the tile source's";
}

} // namespace
} // namespace tolm::location
