/*
 * Checks where a popup menu is placed and how its rows answer the mouse and the keyboard. The
 * placement tests are plain arithmetic on rectangles and need no widget. The ripple test drives a
 * row by hand-made mouse events and a fake clock, so it does not wait for real time. The keyboard
 * test shows a whole frame and follows the focus from row to row.
 */
#include "widgets/popup_menu.h"

#include "base/clock.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QMouseEvent>

#include <chrono>
#include <cmath>

namespace tolm::popup_menu_cases {
namespace {

// Where a 240 x 300 menu opens for a 44 x 54 button, in windows of both
// widths placed somewhere on the screen.
TEST(PopupMenuPlace, StaysWhollyInsideTheWindowBesideItsControl) {
    const QSize menu(240, 300);
    struct Case {
        const char* name;
        QRect window;
        QRect anchor;
        QPoint expected;
    };
    // In the first case the window spans x 100 to 900 and the button ends at 896. Lining up the
    // right edges would leave only 4 pixels, so the margin decides x, and y is 50 + 54 = 104. For
    // the button at x 10, lining up the right edges would start the menu at 54 - 240 = -186, so
    // the left edges meet instead. With the button at y 600, a menu under it would end at 954 of
    // 700, so it ends at the button's top and starts at 300.
    const Case cases[] = {
        // The button stands 4 from the window's edge: the menu keeps its margin.
        {"narrow, button at the right edge: grows leftward", QRect(100, 50, 800, 700), QRect(852, 50, 44, 54),
         QPoint(900 - kWidgetsMetrics.popupMenu.windowMargin - 240, 104)},
        {"wide, button at the right edge", QRect(0, 0, 1400, 900), QRect(1352, 0, 44, 54),
         QPoint(1400 - kWidgetsMetrics.popupMenu.windowMargin - 240, 54)},
        {"button well inside: its right edge meets the menu's", QRect(0, 0, 800, 700), QRect(600, 0, 44, 54),
         QPoint(644 - 240, 54)},
        {"button near the left edge: grows rightward", QRect(0, 0, 800, 700), QRect(10, 100, 44, 54),
         QPoint(10, 154)},
        {"no room under: above the button", QRect(0, 0, 800, 700), QRect(700, 600, 44, 54), QPoint(744 - 240, 300)},
        {"no room above or under: pushed up inside", QRect(0, 0, 800, 420), QRect(700, 200, 44, 54),
         QPoint(744 - 240, 420 - kWidgetsMetrics.popupMenu.windowMargin - 300)},
        {"a point at the very right edge: clamped the margin inside", QRect(0, 0, 800, 700), QRect(799, 10, 1, 1),
         QPoint(800 - kWidgetsMetrics.popupMenu.windowMargin - 240, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = popupMenuPlace(menu, c.window, c.anchor);
        EXPECT_EQ(at, c.expected);
        // One pixel less than the margin, so a menu resting exactly on the margin still passes
        // this general check.
        const int inside = kWidgetsMetrics.popupMenu.windowMargin - 1;
        EXPECT_TRUE(c.window.adjusted(inside, inside, -inside, -inside).contains(QRect(at, menu)));
    }
    // A menu wider than the window keeps its start inside.
    EXPECT_EQ(popupMenuPlace(QSize(900, 100), QRect(0, 0, 800, 700), QRect(700, 0, 44, 54)), QPoint(kWidgetsMetrics.popupMenu.windowMargin, 54));
}

// A menu opened at a point (a right click, the send button) moves the least
// to lie inside the window.
TEST(PopupKeptInside, MovesTheLeastToLieInside) {
    const QRect window(100, 50, 800, 600);
    const QSize menu(200, 120);
    EXPECT_EQ(popupKeptInside(QPoint(300, 200), menu, window), QPoint(300, 200)) << "inside already";
    // The menu would reach 850 + 200 = 1050 while the window ends at 100 + 800 = 900. Only x
    // moves; y keeps the asked 200.
    EXPECT_EQ(popupKeptInside(QPoint(850, 200), menu, window), QPoint(900 - kWidgetsMetrics.popupMenu.windowMargin - 200, 200)) << "past the right edge";
    EXPECT_EQ(popupKeptInside(QPoint(300, 620), menu, window), QPoint(300, 650 - kWidgetsMetrics.popupMenu.windowMargin - 120)) << "past the bottom";
    // Both axes are corrected independently, each to the window's own origin plus the margin, not
    // to the screen's zero.
    EXPECT_EQ(popupKeptInside(QPoint(20, 10), menu, window), QPoint(window.left() + kWidgetsMetrics.popupMenu.windowMargin, window.top() + kWidgetsMetrics.popupMenu.windowMargin)) << "left of and above the window";
}

TEST(PopupMenuRow, APressRunsARippleThatEndsAfterTwoHundredMilliseconds) {
    auto clock = std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    // The scope stands before the frame that is given it, so the frame is destroyed first and the
    // overridden clock is there for the frame's whole life.
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    PopupMenuFrame frame(&scope);
    PopupMenuRow* row = frame.addRow(QStringLiteral("row"), Glyph::search, QStringLiteral("Search"));
    row->resize(240, 48);
    EXPECT_EQ(row->rippleRadius(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 24), row->mapToGlobal(QPointF(20, 24)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(row, &press);
    // Released before the clock moves at all: the ripple has to run to its end without the button
    // being held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 24), row->mapToGlobal(QPointF(20, 24)),
                        Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(row, &release);
    // The ripple grows on the frames of the shared ticker, from the press
    // towards the row's farthest corner.
    clock->advance(std::chrono::milliseconds(48));
    const double early = row->rippleRadius();
    EXPECT_GT(early, 0);
    clock->advance(std::chrono::milliseconds(96));
    EXPECT_GT(row->rippleRadius(), early);
    // The press at (20, 24) in a 240 x 48 row is 220 across and 24 up or down from the farthest
    // corners, about 221.3 in a straight line.
    EXPECT_LE(row->rippleRadius(), std::hypot(220.0, 24.0));
    // The steps add up to 48 + 96 + 96 = 240 ms, past the 200 ms run; the check before this one
    // stood at 144 ms.
    clock->advance(std::chrono::milliseconds(96));
    EXPECT_EQ(row->rippleRadius(), 0) << "gone once it has run";
}

TEST(PopupMenuFrame, TheArrowsWalkTheRowsRoundAndEnterChooses) {
    ThemeScope scope{Theme::light(true)};
    scope.show();
    PopupMenuFrame frame(&scope);
    QStringList clicked;
    for (const char* key : {"first", "second", "third"}) {
        PopupMenuRow* row = frame.addRow(QLatin1String(key), Glyph::search, QLatin1String(key));
        // The key is captured by value because the loop variable is gone when the click comes; the
        // list is captured by reference so that the test sees what was added.
        QObject::connect(row, &QPushButton::clicked, [&clicked, key] { clicked << QLatin1String(key); });
    }
    frame.show();
    QApplication::setActiveWindow(&frame);
    // Rows are recognised by their object name, which is expected to be the key given to addRow.
    // An empty string means that nothing in the frame has the focus.
    auto focused = [&] { return frame.focusWidget() ? frame.focusWidget()->objectName() : QString(); };
    QTest::keyClick(&frame, Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("third")) << "up from nothing: the last row";
    QTest::keyClick(&frame, Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("first")) << "round at the end";
    QTest::keyClick(&frame, Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("second"));
    // The arrows were sent to the frame, but Return goes straight to the row that holds the focus,
    // as the keyboard would deliver it.
    QTest::keyClick(frame.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(clicked, QStringList{QStringLiteral("second")});
}

} // namespace
} // namespace tolm::popup_menu_cases
