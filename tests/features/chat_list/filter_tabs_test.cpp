// The folder tab strip under the interface scale: its height, band, pill,
// paddings, unread badges and remove crosses grow with the scale and follow
// a change of it at once, in the measures and in the picture.

#include "features/chat_list/filter_tabs.h"

#include "widgets/badges.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::filter_tabs_cases {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

std::vector<FolderTab> sampleTabs() {
    return {FolderTab{q("all"), q("All"), 0, false}, FolderTab{q("work"), q("Work"), 12, false},
            FolderTab{q("home"), q("Home"), 0, false}};
}

// More tabs than a phone's width holds.
std::vector<FolderTab> manyTabs() {
    std::vector<FolderTab> many;
    for (const char* name : {"All", "Personal", "Groups", "Unread", "Channels", "Bots", "Work"})
        many.push_back(FolderTab{q(name), q(name), 3, false});
    return many;
}

struct Strip {
    ThemeScope scope{Theme::light(true)};
    FilterTabs* tabs = new FilterTabs(&scope);
    Strip() {
        scope.resize(600, 60);
        tabs->setGeometry(0, 0, 600, 50);
        tabs->setTabs(sampleTabs());
        tabs->setSelected(q("work"));
        scope.show();
        QApplication::processEvents();
    }
    double titleWidth(std::size_t i) const {
        return QFontMetricsF(Theme::of(tabs).text.filterTab.font()).horizontalAdvance(tabs->tabs()[i].title);
    }
};

// The rows of colour c down column x of the strip's picture.
int runOf(const QImage& image, int x, QRgb c) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == c) ++rows;
    return rows;
}

TEST(FilterTabsScale, TheStripItsPillAndItsBadgesFollowAChangeOfScale) {
    Strip s;
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        s.scope.setTheme(scaledTheme(Theme::light(true), k));
        QApplication::processEvents();
        const FilterTabsMetrics& m = kChatListMetrics.filterTabs;
        EXPECT_EQ(s.tabs->height(), int(std::lround(m.height * k)));
        EXPECT_NEAR(s.tabs->tabRect(0).height(), m.band * k, 1e-6);
        EXPECT_NEAR(s.tabs->tabRect(0).top(), m.panelInsetY * k, 1e-6);
        // A plain tab: its title and the padding each side.
        EXPECT_NEAR(s.tabs->tabWidth(0) - s.titleWidth(0), 2 * m.tabPadding * k, 1e-6);
        // A tab with a counter adds the badge (at least round) and its gap.
        EXPECT_GE(s.tabs->tabWidth(1) - s.titleWidth(1),
                  (2 * m.tabPadding + BadgeSize::filter.height + m.badgeGap) * k - 1e-6);
        // The pill stands under the chosen tab at once, at the new height.
        const QRectF pill = s.tabs->pillRect();
        EXPECT_NEAR(pill.height(), m.pillHeight * k, 1e-6);
        EXPECT_NEAR(pill.width(), s.tabs->tabWidth(1) + k, 1e-6);
        EXPECT_NEAR(pill.left(), s.tabs->tabStart(1) - 0.5 * k, 1e-6);

        // In the picture: the pill's height, and the badge's.
        const QImage shot = s.tabs->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF box = s.tabs->tabRect(1);
        const QRgb pillColour = Theme::of(s.tabs).colors.filterTabPill.rgb();
        // The column between the title and its badge, clear of the pill's round ends.
        EXPECT_NEAR(runOf(shot, int(box.left() + m.tabPadding * k + s.titleWidth(1) + m.badgeGap / 2 * k), pillColour),
                    m.pillHeight * k, 2);
        const QRgb badgeColour = Theme::of(s.tabs).colors.accent.rgb();
        int badgeRows = 0;
        for (int x = int(box.left()); x < int(box.right()); ++x) badgeRows = std::max(badgeRows, runOf(shot, x, badgeColour));
        EXPECT_NEAR(badgeRows, BadgeSize::filter.height * k, 2);
    }
}

TEST(FilterTabsScale, TheRemoveCrossesGrowWithTheScale) {
    Strip s;
    s.tabs->setEditing(true, true);
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        s.scope.setTheme(scaledTheme(Theme::light(true), k));
        EXPECT_FALSE(s.tabs->removeRect(0));  // "all" stays
        const auto cross = s.tabs->removeRect(2);
        ASSERT_TRUE(cross);
        const FilterTabsMetrics& m = kChatListMetrics.filterTabs;
        EXPECT_NEAR(cross->width(), BadgeSize::filter.height * k, 1e-6);
        EXPECT_NEAR(s.tabs->tabRect(2).right() - cross->right(), m.tabPadding * k, 1e-6);
        EXPECT_NEAR(s.tabs->tabWidth(2) - s.titleWidth(2), (2 * m.tabPadding + m.removeWidth) * k, 1e-6);
    }
}

// A change of scale keeps the strip scrolled to the same place: the first
// tab stays whole at the start, and a strip scrolled to its end stays there.
// A strip wider than its place scrolls as a user moves it: a mouse wheel, a
// sideways touchpad swipe and a drag past the slop; a click still selects.
TEST(FilterTabs, AClippedStripScrollsByWheelSwipeAndDrag) {
    struct Case {
        const char* name;
        QPoint wheel;  // none: a drag of 100 to the left
    } const cases[] = {{"wheel", QPoint(0, -120)}, {"touchpad", QPoint(-120, 0)}, {"drag", QPoint()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeScope scope{Theme::light(false)};
        auto* tabs = new FilterTabs(&scope);
        scope.resize(390, 60);
        tabs->setGeometry(0, 0, 390, 50);
        tabs->setTabs(manyTabs());
        tabs->setSelected(q("All"));
        scope.show();
        QApplication::processEvents();
        ASSERT_GT(tabs->maxOffset(), 0);
        const QPointF at(200, 25);
        if (!c.wheel.isNull()) {
            QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), c.wheel, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(tabs, &wheel);
            EXPECT_TRUE(wheel.isAccepted());
        } else {
            QTest::mousePress(tabs, Qt::LeftButton, {}, at.toPoint());
            QMouseEvent move(QEvent::MouseMove, at - QPointF(100, 0), tabs->mapToGlobal(at - QPointF(100, 0)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tabs, &move);
            QTest::mouseRelease(tabs, Qt::LeftButton, {}, (at - QPointF(100, 0)).toPoint());
        }
        EXPECT_GT(tabs->scrollOffset(), 0);
        EXPECT_LE(tabs->scrollOffset(), tabs->maxOffset());
    }
}

// A screen is often made before it is placed under the window's theme: its
// strip, given its tabs then, measures them again in the font and scale it
// stands under once shown, so the last tab is neither cut nor out of reach.
TEST(FilterTabsScale, TabsGivenBeforeTheStripIsPlacedAreMeasuredUnderItsTheme) {
    ThemeScope scope{scaledTheme(Theme::light(true), 1.5)};
    scope.resize(390, 80);
    auto* placed = new FilterTabs(&scope);
    placed->setGeometry(0, 0, 390, 75);
    placed->setTabs(manyTabs());
    auto* early = new FilterTabs;
    early->setTabs(manyTabs());
    early->setSelected(q("All"));
    early->setParent(&scope);
    early->setGeometry(0, 0, 390, 75);
    scope.show();
    QApplication::processEvents();
    ASSERT_TRUE(early->isVisible());
    for (std::size_t i = 0; i < manyTabs().size(); ++i) EXPECT_DOUBLE_EQ(early->tabWidth(i), placed->tabWidth(i)) << i;
    EXPECT_DOUBLE_EQ(early->maxOffset(), placed->maxOffset());
    ASSERT_GT(early->maxOffset(), 0);
    QWheelEvent wheel(QPointF(200, 30), early->mapToGlobal(QPointF(200, 30)), QPoint(), QPoint(0, -12000), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(early, &wheel);
    EXPECT_LE(early->tabRect(manyTabs().size() - 1).right(), early->width()) << "the last tab comes whole into view";
}

TEST(FilterTabsScale, AChangeOfScaleKeepsTheStripsPlace) {
    ThemeScope scope{Theme::light(false)};
    auto* tabs = new FilterTabs(&scope);
    const std::vector<FolderTab> many = manyTabs();
    scope.resize(390, 60);
    tabs->setGeometry(0, 0, 390, 50);
    tabs->setTabs(many);
    tabs->setSelected(q("All"));
    // Restyled while still narrow (before its layout): nothing scrolls.
    tabs->setGeometry(0, 0, 60, 50);
    for (const double k : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(false), k));
        EXPECT_EQ(tabs->scrollOffset(), 0);
    }
    tabs->setGeometry(0, 0, 390, 50);
    scope.show();
    QApplication::processEvents();
    EXPECT_EQ(tabs->scrollOffset(), 0);
    tabs->setSelected(q("Work"));
    // Its slide to the end runs on the ticker; at rest it stands there.
    tabs->setSelected(q("All"));
    tabs->hide();
    tabs->setSelected(q("Work"));
    tabs->show();
    ASSERT_GT(tabs->maxOffset(), 0);
    EXPECT_DOUBLE_EQ(tabs->scrollOffset(), tabs->maxOffset());
    scope.setTheme(scaledTheme(Theme::light(false), 1.5));
    EXPECT_DOUBLE_EQ(tabs->scrollOffset(), tabs->maxOffset());
    EXPECT_LE(tabs->tabRect(6).right(), tabs->width());
}

// A tab chosen while the strip is hidden and not yet laid out comes into
// view once the strip shows at its real width, not at the width it had.
TEST(FilterTabsScale, ATabChosenWhileHiddenIsRevealedAtTheShownWidth) {
    ThemeScope scope{scaledTheme(Theme::light(false), 1.5)};
    auto* tabs = new FilterTabs(&scope);
    tabs->setGeometry(0, 0, 60, 50);
    tabs->setTabs(manyTabs());
    tabs->setSelected(q("All"));
    EXPECT_EQ(tabs->scrollOffset(), 0);
    scope.resize(390, 60);
    tabs->setGeometry(0, 0, 390, 50);
    ASSERT_GT(tabs->maxOffset(), 0);
    scope.show();
    QApplication::processEvents();
    EXPECT_EQ(tabs->scrollOffset(), 0) << "the first tab stands whole at the start";
    EXPECT_GE(tabs->tabRect(0).left(), 0);
}

} // namespace tolm::test::filter_tabs_cases
