// The memory and battery hosts: budgets under power saving and after memory
// pressure, the caches emptied on each pressure, the memory report, the
// battery level's rule and the battery glyph's geometry.

#include "widgets/memory_host.h"

#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Hands out its own stream, so a test raises memory pressure by emitting on the member directly.
struct ScriptedPressure final : MemoryPressure {
    EventStream<bool>& pressures() override { return stream; }
    EventStream<bool> stream;
};

// The three limits the host controls, gathered so that one comparison checks them together.
struct Caps {
    int pictureKiB, maxPlaying, parsedCapacity;
    bool operator==(const Caps&) const = default;
};

// Reads the process-wide limits themselves rather than asking the host, so the tests see what was
// really applied.
Caps caps() { return {QPixmapCache::cacheLimit(), AnimationMemory::maxPlaying(), AnimationMemory::parsedCapacity()}; }

// Picture limits are in KiB, the unit of QPixmapCache: 100 * 1024 is the 100.0 MB of the memory
// report below, and 48 * 1024 its 48.0 MB.
const Caps kRoomy{100 * 1024, 24, 48};
const Caps kSmall{48 * 1024, 8, 16};

// The order of members matters: pressure, log and the counters come before the host that is built
// on them, so they exist first and are destroyed after it.
class MemoryHostTest : public ::testing::Test {
protected:
    ScriptedPressure pressure;
    MemoryLog log;
    int emptied = 0;
    int trims = 0;
    // Two cache callbacks share one counter, so a single pressure adds 2 to emptied but 1 to
    // trims.
    MemoryHost host{pressure, log, {[this] { ++emptied; }, [this] { ++emptied; }}, [this] { ++trims; }};
};

TEST_F(MemoryHostTest, PowerSavingShrinksTheCachesUntilItEnds) {
    EXPECT_EQ(caps(), kRoomy) << "roomy at start";
    EXPECT_EQ(log.budget, MemoryBudget::roomy());
    struct Step {
        bool powerSaving;
        Caps expected;
    };
    // Going through the cycle twice shows that leaving power saving restores the full budget each
    // time, not just once.
    for (const auto& step : std::vector<Step>{{true, kSmall}, {false, kRoomy}, {true, kSmall}, {false, kRoomy}}) {
        host.setPowerSaving(step.powerSaving);
        EXPECT_EQ(caps(), step.expected) << step.powerSaving;
    }
    EXPECT_EQ(emptied, 0) << "power saving alone empties nothing";
}

TEST_F(MemoryHostTest, PressureKeepsTheBudgetSmallAndEmptiesTheCachesEachTime) {
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    // Puts a known entry in the cache, so that its absence after the pressure proves the emptying.
    QPixmapCache::insert(QStringLiteral("k"), picture);
    pressure.stream.emit(true);
    EXPECT_EQ(log.pressures, 1);
    EXPECT_EQ(caps(), kSmall);
    EXPECT_EQ(emptied, 2);
    EXPECT_EQ(trims, 1) << "idle rooms released";
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("k"), &found)) << "the picture cache is emptied";
    // The budget is already small by now, yet the caches are emptied again: emptied goes from 2 to
    // 4.
    pressure.stream.emit(true);
    EXPECT_EQ(log.pressures, 2);
    EXPECT_EQ(emptied, 4);
    EXPECT_EQ(trims, 2);
    // Ending power saving would normally bring the roomy budget back; an earlier pressure
    // overrules that.
    host.setPowerSaving(true);
    host.setPowerSaving(false);
    EXPECT_EQ(caps(), kSmall) << "small for the rest of the run after a pressure";
    EXPECT_TRUE(host.pressureSeen());
}

TEST(MemoryReport, LinesAndFigures) {
    MemoryFigures f;
    // 104858 bytes is a tenth of 1048576, rounded up, which makes the one decimal of the report
    // come out as .1.
    f.residentBytes = std::int64_t(314) * 1048576 + 104858;  // 314.1 MB
    f.pictureBytes = 5 * 1048576;
    f.pictureCount = 12;
    f.livePictures = 3;
    f.loadingPictures = 1;
    // Bytes first, then the count: 1048576 and 4 become "1.0 MB in 4".
    f.thumbnails = {1048576, 4};
    f.stickers = {0, 0};
    f.avatars = {524288, 9};
    f.animationsParsed = 5;
    f.animationsShown = 2;
    f.animationsMoving = 1;
    f.service = {120, 10, 400, 2};
    f.log.pressures = 1;
    // The maxima in the report follow from this budget, not from the figures: small gives 48.0 MB,
    // 150 and 16, roomy gives 100.0 MB, 300 and 48.
    f.log.budget = MemoryBudget::small();
    EXPECT_EQ(memoryReport(f), QStringLiteral("rss 314.1 MB\n"
                                              "pictures 5.0 MB in 12 (max 48.0 MB, 150), shown 3, loading 1\n"
                                              "bytes thumbnails 1.0 MB in 4, stickers 0.0 MB in 0, avatars 0.5 MB in 9\n"
                                              "animations parsed 5, shown 2, moving 1 (max 16)\n"
                                              "chats 120, whole 10, members 400, open 2\n"
                                              "budget small, pressures 1"));
    f.residentBytes.reset();
    f.log = MemoryLog{};
    const QString roomy = memoryReport(f);
    EXPECT_TRUE(roomy.startsWith(QStringLiteral("pictures "))) << "no rss line when it cannot be read";
    EXPECT_TRUE(roomy.contains(QStringLiteral("(max 100.0 MB, 300)")));
    EXPECT_TRUE(roomy.contains(QStringLiteral("(max 48)")));
    EXPECT_TRUE(roomy.endsWith(QStringLiteral("budget roomy, pressures 0")));
}

TEST(MemoryReport, TheResidentSizeIsReadFromStatm) {
    // Without a path the size of the running test process is read; value_or(0) turns a failed read
    // into a failed check.
    EXPECT_GT(residentBytes().value_or(0), 0);
    TempDir dir;
    struct Case {
        QByteArray text;
        bool readable;
    };
    // In Linux's statm the second field is the resident page count, so a line with one field
    // cannot be read, and neither can text that is not a number or an empty file.
    for (const auto& c : std::vector<Case>{{"100 25 3 1 0 5 0\n", true}, {"100\n", false}, {"x y z\n", false}, {"", false}}) {
        const QString path = dir.file(QStringLiteral("statm"));
        QFile f(path);
        // The cases share one path, so Truncate is needed to clear the longer text of the case
        // before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        // Closing flushes the text to disk before residentBytes opens the file by itself.
        f.close();
        EXPECT_EQ(residentBytes(path).has_value(), c.readable) << c.text.constData();
    }
    EXPECT_FALSE(residentBytes(dir.file(QStringLiteral("missing"))).has_value());
}

// Counts the requests for a feed, so a test can tell a hidden level from one that was never asked
// for.
struct CountingBattery final : BatteryMonitor {
    int asked = 0;
    std::shared_ptr<Feed<BatteryLevel>> level() override {
        ++asked;
        return std::make_shared<Feed<BatteryLevel>>(BatteryLevel{42});
    }
    BatteryLevel lastLevel() const override { return 42; }
};

TEST(BatteryLevel, AskedOnlyWhileTheThresholdIsBetweenOneAndNinetyNine) {
    struct Case {
        int threshold;
        BatteryLevel shown;
        int asked;
    };
    // 1 and 99 are the outermost thresholds that show a level. At 0, 100 or below zero the battery
    // is not touched at all.
    for (const auto& c : std::vector<Case>{{0, std::nullopt, 0}, {100, std::nullopt, 0}, {1, 42, 1}, {99, 42, 1}, {-5, std::nullopt, 0}}) {
        CountingBattery battery;
        auto feed = batteryLevelFor(c.threshold, battery);
        // Two layers of optional: the feed must already hold a value, and that value may itself be
        // "no level". This check guards the dereference below.
        ASSERT_TRUE(feed->value().has_value()) << c.threshold;
        EXPECT_EQ(*feed->value(), c.shown) << c.threshold;
        EXPECT_EQ(battery.asked, c.asked) << c.threshold;
    }
}

TEST(BatteryLevel, APolledBatteryAsksAtOnceThenEveryThirtySecondsWhileListened) {
    FakeClock clock;
    // One answer per poll: 55.4 becomes 55, 100.0 stays 100, and 120, -1 and a missing answer all
    // become no level.
    std::vector<std::optional<double>> answers = {55.4, 120.0, std::nullopt, -1.0, 100.0};
    std::size_t next = 0;
    int asked = 0;
    PolledBattery battery(
        [&](std::function<void(std::optional<double>)> answer) {
            ++asked;
            answer(next < answers.size() ? answers[next++] : std::nullopt);
        },
        clock);
    EXPECT_EQ(battery.lastLevel(), std::nullopt) << "nothing read yet";
    std::vector<BatteryLevel> seen;
    auto feed = battery.level();
    auto sub = feed->listen([&](const BatteryLevel& l) { seen.push_back(l); });
    // One poll at the start and four more at 30 second steps use up the five answers.
    for (int i = 0; i < 4; ++i) clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(seen, (std::vector<BatteryLevel>{55, std::nullopt, std::nullopt, std::nullopt, 100}));
    EXPECT_EQ(battery.lastLevel(), BatteryLevel{100});
    sub.cancel();
    feed.reset();
    // Ninety seconds would have brought three more polls, taking asked to 8.
    clock.advance(std::chrono::seconds(90));
    EXPECT_EQ(asked, 5) << "no asking once the feed is gone";
}

TEST(BatteryGlyph, TheChargeBarFollowsTheLevelWithinItsBounds) {
    struct Case {
        double level;
        double width;
    };
    // The width is 13 times the level, with the level held to at most 1 and the bar to at least
    // 1.1: 0.5 gives 6.5, 1.5 gives 13, and 0 or -1 still leaves a sliver.
    for (const auto& c : std::vector<Case>{{0, 1.1}, {-1, 1.1}, {0.5, 6.5}, {1, 13}, {1.5, 13}}) {
        const BatteryGlyph g = batteryGlyph(QSizeF(20, 20), c.level);
        EXPECT_NEAR(g.charge.width(), c.width, 1e-9) << c.level;
        // The left edge stays at 1.84 for each level, so the bar grows to the right.
        EXPECT_NEAR(g.charge.left(), (20 - 13) / 2.0 - 1.66, 1e-9);
    }
    const BatteryGlyph g = batteryGlyph(QSizeF(20, 20), 0.5);
    EXPECT_NEAR(g.body.width(), 16.33, 1e-9);
    EXPECT_NEAR(g.body.height(), 10.33, 1e-9);
    EXPECT_NEAR(g.body.center().y(), 10, 1e-9);
    EXPECT_NEAR(g.cap.width(), 4.66, 1e-9);
    EXPECT_GT(g.cap.center().x(), g.body.right()) << "the cap sits right of the body";
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintBatteryGlyph(p, QSizeF(20, 20), 0.5, Qt::black);
    p.end();
    // At half charge the bar runs from 1.84 to 8.34, so column 5 lies within it and column 14
    // beyond.
    EXPECT_GT(qAlpha(image.pixel(5, 10)), 0) << "charge painted";
    EXPECT_EQ(qAlpha(image.pixel(14, 10)), 0) << "no charge past the level";
}

} // namespace
} // namespace tolm::test
