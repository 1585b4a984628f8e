/*
 * Checks the price chart's geometry as plain functions and then the detail view that draws on it.
 * The geometry tests turn prices into points, a touch position into an index and points into a
 * smooth curve. The view tests build a RateDetail over a fake service that holds one history per
 * range: a range without a history fails, and a gate holds an answer back until the test opens it.
 * A gate must therefore be created before the view asks for that range, which it does on
 * construction, on choose and on retry. Texts, arrows and selection are then read back from the
 * view.
 */
#include "features/rates/rate_chart.h"

#include "support/borrowed_service.h"
#include "support/posted_events.h"
#include "data/group_ref.h"
#include "features/rates/rates_fakes.h"
#include "widgets/busy_ring.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm {
namespace {

TEST(RateChartGeometry, PointsFromAHistory) {
    struct Case {
        const char* name;
        std::vector<double> prices;
        QSizeF size;
        std::vector<QPointF> points;
    };
    // h = 100: the highest at 6, the lowest at 6 + 92 × 2/3.
    const double low = 6 + 92.0 * 2 / 3;
    // The points are spread evenly from x = 0 to the full width. Vertically the plot starts at 6
    // and spans the height less 8, and the prices use two thirds of that span: of 2, 1, 3 at
    // height 100, the 2 lies halfway, at 6 + 92 / 3. With no spread between prices the middle is
    // used, at height 60 that is 6 + 52 / 2 = 32, which also avoids a division by zero.
    const std::vector<Case> cases = {
        {"none", {}, {300, 100}, {}},
        {"one", {5}, {300, 100}, {{0, 52}}},
        {"two rising", {1, 2}, {300, 100}, {{0, low}, {300, 6}}},
        {"three", {2, 1, 3}, {200, 100}, {{0, 6 + 92.0 / 3}, {100, low}, {200, 6}}},
        {"equal prices lie on the middle", {4, 4, 4}, {100, 60}, {{0, 32}, {50, 32}, {100, 32}}},
    };
    for (const auto& c : cases) {
        const auto points = chartPoints(c.prices, c.size);
        // Stops here on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.points[i].x(), 1e-9) << c.name << " " << i;
            EXPECT_NEAR(points[i].y(), c.points[i].y(), 1e-9) << c.name << " " << i;
        }
    }
}

TEST(RateChartGeometry, NearestIndex) {
    struct Case {
        int count;
        double x, width;
        int index;
    };
    // The index is the position scaled to count - 1 and rounded: with 5 points over 100, x = 37
    // gives 1.48 and so 1, x = 38 gives 1.52 and so 2. An exact half goes up, as 50 of 100 with
    // two points gives 1. Positions outside the chart are held to the first or last index, and a
    // zero width or a single point gives 0.
    const std::vector<Case> cases = {
        {1, 50, 100, 0},   {5, 0, 0, 0},     {5, 0, 100, 0},    {5, 100, 100, 4}, {5, 37, 100, 1},
        {5, 38, 100, 2},   {5, -20, 100, 0}, {5, 500, 100, 4},  {2, 49, 100, 0},  {2, 50, 100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestIndex(c.count, c.x, c.width), c.index) << c.count << " " << c.x << " " << c.width;
}

TEST(RateChartGeometry, TheCurvePassesThePointsAndKeepsMonotone) {
    EXPECT_TRUE(monotonePath({}).isEmpty());
    const QPainterPath line = monotonePath({{0, 10}, {100, 50}});
    // Two elements are the move to the start and one straight line; with only two points there is
    // nothing to bend.
    ASSERT_EQ(line.elementCount(), 2);
    EXPECT_TRUE(line.elementAt(1).isLineTo());
    // A rising run: the curve never overshoots its ends between the points.
    const std::vector<QPointF> points{{0, 90}, {50, 80}, {100, 20}, {150, 10}};
    const QPainterPath curve = monotonePath(points);
    // Samples 101 places along the curve. The 1e-6 leaves room for floating point rounding only.
    for (int i = 0; i <= 100; ++i) {
        const QPointF at = curve.pointAtPercent(i / 100.0);
        EXPECT_GE(at.y(), 10 - 1e-6);
        EXPECT_LE(at.y(), 90 + 1e-6);
    }
    EXPECT_EQ(curve.currentPosition(), points.back());
    // A flat stretch stays flat: Steffen's tangents are zero at a turn.
    const QPainterPath turn = monotonePath({{0, 50}, {50, 10}, {100, 50}});
    // A smaller y would lift the curve above its own highest point, the one at y = 10.
    for (int i = 0; i <= 100; ++i) EXPECT_GE(turn.pointAtPercent(i / 100.0).y(), 10 - 1e-6);
}

// Owns the fake service that the detail works on and counts the back presses. The detail keeps
// references into the rig, so the rig has to be declared first and outlive it.
struct RateDetailRig {
    RateDetailRig() {
        // Prices first, then the start and end times of the history in milliseconds. The first
        // price is the base of each change: day gives 100 to 120, while week starts at 0 on
        // purpose.
        service.widgets.histories[RateRange::day] = RateHistory{{100, 90, 120}, 1000, 3000};
        service.widgets.histories[RateRange::week] = RateHistory{{0, 5}, 1000, 3000};
    }
    std::unique_ptr<RateDetail> make(RatePeriod period = RatePeriod::day, RateCoin coin = btc()) {
        RateDetail::Uses uses{groupRef<WidgetOps>(test::borrowed(service), &ChatService::widgets), period};
        auto detail = std::make_unique<RateDetail>(uses, QStringLiteral("!rates:hs"), std::move(coin),
                                                   [this] { ++backs; });
        // The view gets a size but is never shown, which is why the tests ask isVisibleTo(detail)
        // and not isVisible().
        detail->resize(400, 420);
        return detail;
    }
    static RateCoin btc() {
        RateCoin coin;
        coin.id = QStringLiteral("bitcoin");
        coin.symbol = QStringLiteral("BTC");
        coin.name = QStringLiteral("Bitcoin");
        return coin;
    }
    test::FakeRatesService service;
    int backs = 0;
};

TEST(RateDetailView, WithoutAPriceShowsTheHistorysLast) {
    RateDetailRig rig;
    // Naming the key is enough to create a closed gate. It has to be there before make, because
    // the view asks for its first range while it is built.
    rig.service.widgets.gates[RateRange::day];
    auto detail = rig.make();
    EXPECT_TRUE(detail->loading(RateRange::day));
    EXPECT_EQ(detail->priceText(), QString());
    EXPECT_TRUE(detail->findChild<BusyRing*>(QStringLiteral("rate-loading"))->isVisibleTo(detail.get()));
    rig.service.widgets.gates[RateRange::day].open();
    // The coin has no price of its own, so the last of 100, 90, 120 stands in. Measured against
    // the first, that is +20 dollars or 20 percent.
    EXPECT_EQ(detail->priceText(), QStringLiteral("$120.00"));
    EXPECT_EQ(detail->changeText(), QStringLiteral("20.00%"));
    EXPECT_EQ(detail->changeArrow(), QStringLiteral("rate-up"));
    EXPECT_EQ(detail->absoluteText(), QStringLiteral("(+$20.00)"));
    EXPECT_EQ(detail->rightText(), QStringLiteral("BTC"));
    EXPECT_EQ(detail->axisTexts().size(), 3);
}

// In Russian a month without a day takes the nominative, "март" and not "марта", so the label
// needs the standalone form of the name.
TEST(RateDetailView, ALongRangeNamesItsMonthsStandingAlone) {
    const auto msOf = [](int day) { return QDateTime(QDate(2025, 3, day), QTime(12, 0)).toMSecsSinceEpoch(); };
    const struct {
        QLocale locale;
        QString month;
    } cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("март 25")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Mar 25")},
    };
    for (const auto& c : cases) {
        RateDetailRig rig;
        // Both ends lie in March 2025, so each axis label must read the same, wherever along the
        // range it falls.
        rig.service.widgets.histories[RateRange::year] = RateHistory{{1, 2, 3}, msOf(10), msOf(20)};
        auto detail = rig.make();
        detail->setLocale(c.locale);
        detail->choose(RateRange::year);
        test::deliverPosted();
        // Without this an empty axis would pass, as the loop below would check nothing.
        ASSERT_FALSE(detail->axisTexts().isEmpty()) << c.month.toStdString();
        for (const QString& text : detail->axisTexts()) EXPECT_EQ(text, c.month);
    }
}

TEST(RateDetailView, TouchingAPriceShowsItAndItsChange) {
    RateDetailRig rig;
    auto detail = rig.make();
    detail->select(1);
    // Index 1 is 90 against a first price of 100: down 10 dollars or 10 percent. The percent text
    // carries no sign, since the arrow shows the direction, while the dollar text uses the true
    // minus sign U+2212 and not a hyphen.
    EXPECT_EQ(detail->priceText(), QStringLiteral("$90.00"));
    EXPECT_EQ(detail->changeArrow(), QStringLiteral("rate-down"));
    EXPECT_EQ(detail->changeText(), QStringLiteral("10.00%"));
    EXPECT_EQ(detail->absoluteText(), QString(QStringLiteral("(") + QChar(0x2212) + QStringLiteral("$10.00)")));
    EXPECT_NE(detail->rightText(), QStringLiteral("BTC"));
    // Out of the history: nothing is selected.
    detail->select(7);
    EXPECT_FALSE(detail->selected().has_value());
}

TEST(RateDetailView, AFirstPriceOfZeroShowsNoChange) {
    RateDetailRig rig;
    auto detail = rig.make(RatePeriod::week);
    EXPECT_EQ(detail->range(), RateRange::week);
    ASSERT_NE(detail->history(), nullptr);
    // A percentage of a zero base has no value, so both arrow and text stay empty while the chart
    // itself is still drawn.
    EXPECT_EQ(detail->changeArrow(), QString());
    EXPECT_EQ(detail->changeText(), QString());
    EXPECT_TRUE(detail->findChild<RateChart*>(QStringLiteral("rate-chart"))->isVisibleTo(detail.get()));
}

TEST(RateDetailView, AFailedRangeOffersRetryAndOtherRangesStayApart) {
    RateDetailRig rig;
    auto detail = rig.make();
    detail->choose(RateRange::month);  // no answer for a month
    EXPECT_TRUE(detail->failed(RateRange::month));
    EXPECT_TRUE(detail->findChild<QPushButton*>(QStringLiteral("rate-retry"))->isVisibleTo(detail.get()));
    EXPECT_TRUE(detail->findChild<QLabel*>(QStringLiteral("rate-failed"))->isVisibleTo(detail.get()));
    EXPECT_FALSE(detail->failed(RateRange::day));
    rig.service.widgets.histories[RateRange::month] = RateHistory{{1, 2}, 1, 2};
    // The gate goes in before retry, otherwise the answer could arrive at once and the loading
    // state would not be seen.
    rig.service.widgets.gates[RateRange::month];
    detail->retry();
    EXPECT_FALSE(detail->failed(RateRange::month));
    EXPECT_TRUE(detail->loading(RateRange::month));
    rig.service.widgets.gates[RateRange::month].open();
    EXPECT_NE(detail->history(), nullptr);
    // A loaded range shows again at once, without a new question.
    const auto asked = rig.service.widgets.asked.size();
    // Selects a price in the month first, to show that changing the range drops the selection: an
    // index means nothing in another history.
    detail->select(0);
    detail->choose(RateRange::day);
    EXPECT_FALSE(detail->selected().has_value());
    EXPECT_EQ(rig.service.widgets.asked.size(), asked);
    EXPECT_NE(detail->history(), nullptr);
}

TEST(RateDetailView, TheYearPeriodOpensOnTheYearAndBackRuns) {
    RateDetailRig rig;
    auto detail = rig.make(RatePeriod::year);
    // The rig holds no history for the year. The range follows the chosen period whether or not
    // its prices arrive.
    EXPECT_EQ(detail->range(), RateRange::year);
    QTest::mouseClick(detail->findChild<QWidget*>(QStringLiteral("rate-back")), Qt::LeftButton);
    EXPECT_EQ(rig.backs, 1);
    auto* all = detail->findChild<QAbstractButton*>(QStringLiteral("rate-range-all"));
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(detail->range(), RateRange::all);
}

TEST(RateDetailView, ANameEqualToTheSymbolLeavesTheRightEmpty) {
    RateDetailRig rig;
    RateCoin coin = RateDetailRig::btc();
    coin.name = coin.symbol;
    // A price on the coin wins over the history's last one, which would have shown 120.
    coin.price = 5;
    auto detail = rig.make(RatePeriod::day, coin);
    // The symbol stands on the right only when it adds something to the name; here both are "BTC".
    EXPECT_EQ(detail->rightText(), QString());
    EXPECT_EQ(detail->priceText(), QStringLiteral("$5.00"));
}

} // namespace
} // namespace tolm
