/*
 * Shows a settings page at 390 x 600 and checks what the scaffold places around the body: the back
 * arrow and title, the actions in the bar, the busy line and the floating button. Where a change
 * affects the layout, pending events are processed before any geometry is read.
 */
#include "widgets/settings_kit/busy_line.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/kit_test_support.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tolm;
using tolm::kit_test::showAt;

namespace {

TEST(GroupedScaffoldTest, ATopLevelPageShowsNoBackArrow) {
    GroupedScaffold page(QStringLiteral("Settings"));
    page.setTopLevel(true);
    // Being top level wins over being able to go back. The second setting is remembered, though:
    // the arrow appears below as soon as the page stops being top level.
    page.setCanGoBack(true);
    showAt(page, 390, 600);
    EXPECT_FALSE(page.backButton()->isVisible());
    EXPECT_DOUBLE_EQ(page.titleRect().left(), kSettingsKitMetrics.titleStartTopLevel);
    QSignalSpy back(&page, &GroupedScaffold::backRequested);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(back.count(), 0);

    page.setTopLevel(false);
    EXPECT_TRUE(page.backButton()->isVisible());
    EXPECT_GT(page.titleRect().left(), kSettingsKitMetrics.titleStartTopLevel);
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
    page.setCanGoBack(false);
    EXPECT_FALSE(page.backButton()->isVisible());
}

// An action hidden while the page was laid out and shown later (a save
// button that waits for the data) gets its room at the bar's end.
TEST(GroupedScaffoldTest, AnActionShownLaterGetsItsRoomInTheBar) {
    GroupedScaffold page(QStringLiteral("Edit"));
    auto* done = new QToolButton;
    done->setFixedSize(48, 48);
    page.addAction(done);
    done->hide();
    showAt(page, 390, 600);
    done->show();
    QApplication::processEvents();
    EXPECT_FALSE(done->visibleRegion().isEmpty());
    const QRect inBar(done->mapTo(page.bar(), QPoint(0, 0)), done->size());
    // QRect::right() is left + width - 1, hence the extra 1 next to the edge distance.
    EXPECT_EQ(inBar.right(), page.bar()->width() - kSettingsKitMetrics.barEdge - 1);
    EXPECT_TRUE(page.bar()->rect().contains(inBar));
}

TEST(GroupedScaffoldTest, TheBusyLineRunsOnlyWhileBusy) {
    GroupedScaffold page(QStringLiteral("Telegram"));
    auto* list = new GroupedList;
    list->add(new SectionHeader(QStringLiteral("Account")));
    page.setBody(list);
    showAt(page, 390, 600);
    EXPECT_FALSE(page.busyLine()->isVisible());
    // Noted before the page turns busy, to show at the end that the body is back where it was.
    const int bodyTop = list->y();
    page.setBusy(true);
    QApplication::processEvents();
    EXPECT_TRUE(page.busyLine()->isVisible());
    const int lineHeight = static_cast<int>(kSettingsKitMetrics.busyLineHeight);
    EXPECT_EQ(page.busyLine()->geometry(), QRect(0, page.bar()->height(), 390, lineHeight));
    auto* line = static_cast<BusyLine*>(page.busyLine());
    const auto before = line->segment();
    // The line is moved on by hand, so the test need not wait for its animation.
    line->advance(300);
    EXPECT_NE(line->segment(), before);
    page.setBusy(false);
    QApplication::processEvents();
    EXPECT_FALSE(page.busyLine()->isVisible());
    EXPECT_EQ(list->y(), bodyTop);
}

TEST(GroupedScaffoldTest, TheFabStandsAtTheBottomEndCorner) {
    GroupedScaffold page(QStringLiteral("Folders"));
    auto* fab = new QToolButton;
    fab->setFixedSize(56, 56);
    page.setFab(fab);
    showAt(page, 390, 600);
    const int edge = static_cast<int>(kSettingsKitMetrics.fabEdge);
    // On each axis the corner is the page size less the edge distance and the button's own 56
    // pixels.
    EXPECT_EQ(fab->geometry(), QRect(390 - edge - 56, 600 - edge - 56, 56, 56));
}

} // namespace
