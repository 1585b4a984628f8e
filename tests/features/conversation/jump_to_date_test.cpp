#include "features/conversation/jump_to_date.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace jump_to_date_cases {

TEST(JumpToDateTest, TheWheelsEndAtTodayAndStartAtTheFirstDay) {
    JumpToDate pick(QDate(2026, 3, 15));
    EXPECT_EQ(pick.chosen(), QDate(2026, 3, 15));
    EXPECT_EQ(pick.lastYear(), 2026);
    EXPECT_EQ(pick.lastMonth(), 3);
    EXPECT_EQ(pick.lastDay(), 15);
    pick.setYear(2013);
    EXPECT_EQ(pick.firstMonth(), 8);
    EXPECT_EQ(pick.lastMonth(), 12);
    EXPECT_EQ(pick.chosen(), QDate(2013, 8, 15)) << "March is not offered in 2013";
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
        pick.setYear(c.start.year());
        pick.setMonth(c.start.month());
        pick.setDay(c.start.day());
        ASSERT_EQ(pick.chosen(), c.start);
        if (c.year) pick.setYear(c.year);
        if (c.month) pick.setMonth(c.month);
        if (c.day) pick.setDay(c.day);
        EXPECT_EQ(pick.chosen(), c.chosen);
    }
}

TEST(JumpToDateTest, MonthNamesStartWithACapital) {
    EXPECT_EQ(monthWheelName(QLocale(QLocale::Russian), 3), QStringLiteral("Март"));
    EXPECT_EQ(monthWheelName(QLocale(QLocale::English), 3), QStringLiteral("March"));
}

} // namespace jump_to_date_cases
