/*
 * Holds a year, month and day that together stay between the calendar's first day and today.
 */
#include "features/conversation/jump_to_date.h"

#include <algorithm>

namespace tolm {

JumpToDate::JumpToDate(QDate today)
    : today_(std::max(today, kCalendarFirstDay)), year_(today_.year()), month_(today_.month()), day_(today_.day()) {}

int JumpToDate::firstDay() const {
    return year_ == kCalendarFirstDay.year() && month_ == kCalendarFirstDay.month() ? kCalendarFirstDay.day() : 1;
}

int JumpToDate::lastDay() const {
    const int days = QDate(year_, month_, 1).daysInMonth();
    return year_ == today_.year() && month_ == today_.month() ? std::min(days, today_.day()) : days;
}

// The order matters, as each range depends on the fields set before it. With today 10 March 2024,
// moving 31 December 2023 to 2024 gives month 3 first and then day 10.
void JumpToDate::clamp(int year, int month, int day) {
    year_ = std::clamp(year, firstYear(), lastYear());
    month_ = std::clamp(month, firstMonth(), lastMonth());
    day_ = std::clamp(day, firstDay(), lastDay());
}

void JumpToDate::setYear(int year) { clamp(year, month_, day_); }
void JumpToDate::setMonth(int month) { clamp(year_, month, day_); }
void JumpToDate::setDay(int day) { clamp(year_, month_, day); }

QString monthWheelName(const QLocale& locale, int month) {
    QString name = locale.standaloneMonthName(month, QLocale::LongFormat);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

} // namespace tolm
