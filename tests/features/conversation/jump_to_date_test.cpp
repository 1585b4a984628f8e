/*
 * Drives the date model and the sheet built on it with today fixed at 15 March 2026, so the
 * expected ranges don't move with the real date. The model tests call the setters directly and
 * read back the chosen date and its limits. The sheet tests send key clicks to the wheels, then
 * compare the model with the row counts and labels the wheels show. One more test lays the sheet
 * out at three scales and checks its geometry. Calendar years run from 2013 to 2026, the first
 * beginning in August and the last ending today.
 */
#include "features/conversation/jump_to_date.h"

#include "features/conversation/conversation_dialogs.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/theme/widgets_metrics.h"
#include "widgets/wheel_picker.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tolm;

namespace jump_to_date_cases {

TEST(JumpToDateTest, TheWheelsEndAtTodayAndStartAtTheFirstDay) {
    JumpToDate pick(QDate(2026, 3, 15));
    EXPECT_EQ(pick.chosen(), QDate(2026, 3, 15));
    EXPECT_EQ(pick.lastYear(), 2026);
    EXPECT_EQ(pick.lastMonth(), 3);
    EXPECT_EQ(pick.lastDay(), 15);
    // March lies before August, the first month offered in 2013, so the month moves up to 8. The
    // 15th exists in August and stays, giving 15 August 2013.
    pick.setYear(2013);
    EXPECT_EQ(pick.firstMonth(), 8);
    EXPECT_EQ(pick.lastMonth(), 12);
    EXPECT_EQ(pick.chosen(), QDate(2013, 8, 15)) << "March is not offered in 2013";
    // August is already chosen, so this turn changes nothing. It shows that the first month opens
    // on its 1st and runs all 31 days.
    pick.setMonth(8);
    EXPECT_EQ(pick.firstDay(), 1);
    EXPECT_EQ(pick.lastDay(), 31);
}

TEST(JumpToDateTest, EachChangeClampsTheOthers) {
    struct Case {
        const char* name;
        QDate start;
        int year, month, day;  // 0: not changed
        QDate chosen;
    };
    const Case cases[] = {
        {"31 January to February of a leap year", QDate(2024, 1, 31), 0, 2, 0, QDate(2024, 2, 29)},
        {"31 January to February", QDate(2023, 1, 31), 0, 2, 0, QDate(2023, 2, 28)},
        {"29 February to a year without one", QDate(2024, 2, 29), 2023, 0, 0, QDate(2023, 2, 28)},
        {"a December back to this year's March", QDate(2025, 12, 20), 2026, 0, 0, QDate(2026, 3, 15)},
        {"a day past today", QDate(2026, 3, 1), 0, 0, 31, QDate(2026, 3, 15)},
        {"a year before the calendar", QDate(2020, 5, 5), 2001, 0, 0, QDate(2013, 8, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JumpToDate pick(QDate(2026, 3, 15));
        // Year, month and day go in this order because each range depends on the one before. For
        // 20 December 2025, the month 12 is not offered while the year is still 2026, and the 31st
        // of January needs January chosen first.
        pick.setYear(c.start.year());
        pick.setMonth(c.start.month());
        pick.setDay(c.start.day());
        // A start that was itself clamped would make the change below test another transition, so
        // the test stops here.
        ASSERT_EQ(pick.chosen(), c.start);
        // Zero can mark an unchanged part because no year, month or day used here is 0. In the
        // leap day case the year goes to 2023 alone, and 29 drops to 28, the last day of that
        // February.
        if (c.year) pick.setYear(c.year);
        if (c.month) pick.setMonth(c.month);
        if (c.day) pick.setDay(c.day);
        EXPECT_EQ(pick.chosen(), c.chosen);
    }
}

TEST(JumpToDateTest, MonthNamesStartWithACapital) {
    // Russian is the telling case: a month standing alone is "март", in lower case, while beside a
    // day number it is "марта". The wheel shows the standalone form with its first letter raised.
    EXPECT_EQ(monthWheelName(QLocale(QLocale::Russian), 3), QStringLiteral("Март"));
    EXPECT_EQ(monthWheelName(QLocale(QLocale::English), 3), QStringLiteral("March"));
}

// What the user turns on the sheet's wheels, one key at a time, and where
// every wheel then stands: the ranges follow the month and year turned to.
TEST(JumpToDateSheetTest, TurningAWheelMovesTheOthersIntoRange) {
    // The wheel is named by its object name. Up goes to an earlier value and Down to a later one,
    // so one Up on the year wheel leads from 2026 to 2025.
    struct Turn {
        const char* wheel;
        Qt::Key key;
        int times;
    };
    // The two counts are rows, not last values: in 2013 the month wheel has 5 rows, August to
    // December, though its last month is 12.
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        QDate chosen;
        int days, months;  // rows of the day and month wheels after the turns
    };
    // In the January case, one Up gives 15 March 2025 and two more on the months give 15 January.
    // Twenty Downs on the days run out at the 31st after sixteen, and the step to February cuts 31
    // to 28. The day wheel then has 28 rows.
    const Case cases[] = {
        {"as opened: today", {}, QDate(2026, 3, 15), 15, 3},
        {"a year back opens the whole year", {{"jump-year", Qt::Key_Up, 1}}, QDate(2025, 3, 15), 31, 12},
        {"the 31st of January, then February",
         {{"jump-year", Qt::Key_Up, 1}, {"jump-month", Qt::Key_Up, 2}, {"jump-day", Qt::Key_Down, 20},
          {"jump-month", Qt::Key_Down, 1}},
         QDate(2025, 2, 28), 28, 12},
        {"the 31st of December, then November",
         {{"jump-year", Qt::Key_Up, 1}, {"jump-month", Qt::Key_Down, 9}, {"jump-day", Qt::Key_Down, 20},
          {"jump-month", Qt::Key_Up, 1}},
         QDate(2025, 11, 30), 30, 12},
        {"the last year pulls December back to March",
         {{"jump-year", Qt::Key_Up, 1}, {"jump-month", Qt::Key_Down, 9}, {"jump-year", Qt::Key_Down, 1}},
         QDate(2026, 3, 15), 15, 3},
        {"the calendar's first year starts in August",
         {{"jump-year", Qt::Key_Up, 40}}, QDate(2013, 8, 15), 31, 5},
        {"past the wheel's end stays at its end", {{"jump-day", Qt::Key_Down, 5}}, QDate(2026, 3, 15), 15, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeScope scope{Theme::light(true)};
        // Declared after the scope whose address it takes, the sheet is destroyed first and never
        // outlives it.
        JumpToDateSheet sheet(QDate(2026, 3, 15), &scope);
        for (const Turn& t : c.turns) {
            // findChild returns null for a name it doesn't find, so the check has to come before
            // the key clicks.
            auto* wheel = sheet.findChild<WheelPicker*>(QLatin1String(t.wheel));
            ASSERT_TRUE(wheel) << t.wheel;
            for (int i = 0; i < t.times; ++i) QTest::keyClick(wheel, t.key);
        }
        EXPECT_EQ(sheet.model().chosen(), c.chosen);
        EXPECT_EQ(sheet.day()->count(), c.days);
        EXPECT_EQ(sheet.month()->count(), c.months);
        // The year wheel keeps its 14 rows whatever date is chosen.
        EXPECT_EQ(sheet.year()->count(), 2026 - 2013 + 1);
        // Each wheel stands on the chosen value.
        EXPECT_EQ(sheet.day()->labelAt(sheet.day()->index()), QString::number(c.chosen.day()));
        // The label is read through the wheel's index, as a row number is not a month number: in
        // 2013 row 0 is August.
        EXPECT_EQ(sheet.month()->labelAt(sheet.month()->index()),
                  monthWheelName(QLocale(QLocale::English), c.chosen.month()));
        EXPECT_EQ(sheet.year()->labelAt(sheet.year()->index()), QString::number(c.chosen.year()));
    }
}

TEST(JumpToDateSheetTest, JumpToDateClosesWithTheChosenDayAndOnlyTheUsersTurnsAnnounce) {
    ThemeScope scope{Theme::light(true)};
    WheelPicker wheel(10, [](int i) { return QString::number(i); }, [](const Theme& t) { return t.text.body; },
                      &scope);
    // The spy listens before the two calls below, so a signal from either of them would be
    // counted.
    QSignalSpy turns(&wheel, &WheelPicker::turned);
    wheel.setIndex(3);
    // The wheel now has rows 0 to 7 and stands on 5. The next Down therefore announces 6.
    wheel.setItems(8, [](int i) { return QString::number(i); }, 5);
    EXPECT_EQ(turns.count(), 0) << "a change made by the sheet itself is no turn";
    QTest::keyClick(&wheel, Qt::Key_Down);
    ASSERT_EQ(turns.count(), 1);
    EXPECT_EQ(turns.front().front().toInt(), 6);
    QTest::keyClick(&wheel, Qt::Key_Down);
    // The first of these two clicks goes from 6 to 7, the last row. The second has nowhere to go,
    // so the count rises by one, to 2.
    QTest::keyClick(&wheel, Qt::Key_Down);
    EXPECT_EQ(turns.count(), 2) << "no turn past the last row";

    JumpToDateSheet sheet(QDate(2026, 3, 15), &scope);
    QTest::keyClick(sheet.day(), Qt::Key_Up);
    EXPECT_EQ(sheet.model().chosen(), QDate(2026, 3, 14)) << "the model follows the user's turn";
    auto* go = sheet.findChild<QPushButton*>(QStringLiteral("jump-to-date"));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->text(), QStringLiteral("Jump to Date"));
    go->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.model().chosen(), QDate(2026, 3, 14));
}

// The band of wheels is 5 rows of 42, the wheels side by side at 1 : 2 : 1
// with nothing between them, and the button 48 high, all at the scale.
TEST(JumpToDateSheetTest, TheBandAndTheButtonFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope{scaledTheme(Theme::light(true), k)};
        scope.resize(int(600 * k), int(800 * k));
        auto* sheet = new JumpToDateSheet(QDate(2026, 3, 15), &scope);
        // Setting window flags hides a widget, so show() has to come after this.
        sheet->setWindowFlags(Qt::Widget);
        sheet->setFixedWidth(int(std::lround(400 * k)));
        sheet->show();
        sheet->adjustSize();
        // Layout work posted by the calls above is done here, before any geometry is read.
        QCoreApplication::processEvents();
        // The product is rounded once, not row by row. With rows of 42 at 1.25 the band is 262.5,
        // so 263, while five rounded rows of 53 would make 265.
        EXPECT_EQ(sheet->day()->height(), int(std::lround(5 * kWidgetsMetrics.wheelRowHeight * k))) << "five rows";
        // QRect::right() is the last pixel inside the rectangle, so the neighbour starts one
        // further on.
        EXPECT_EQ(sheet->day()->geometry().right() + 1, sheet->month()->geometry().left());
        EXPECT_EQ(sheet->month()->geometry().right() + 1, sheet->year()->geometry().left());
        // Whole pixel widths can't always keep 1 : 2 exactly, hence the tolerance.
        EXPECT_NEAR(sheet->month()->width(), 2 * sheet->day()->width(), 2);
        EXPECT_EQ(sheet->goButton()->height(), int(std::lround(48 * k)));
        EXPECT_EQ(sheet->goButton()->font().pixelSize(), int(std::lround(14 * k)));
        EXPECT_EQ(sheet->goButton()->geometry().left(), int(std::lround(16 * k)));
        // Deleted by hand while its scope is still alive, before the next scale builds a new pair.
        delete sheet;
    }
}

} // namespace jump_to_date_cases
