#pragma once
// The day picked to jump to in a chat: day, month and year wheels limited to
// the days from the first day of the calendar up to today, each change
// clamping the others into range.

#include <QDate>
#include <QLocale>
#include <QString>

namespace tolm {

// The first day that can be picked.
inline const QDate kCalendarFirstDay{2013, 8, 1};

class JumpToDate {
public:
    // today: preselected, and the last day that can be picked.
    explicit JumpToDate(QDate today);

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    QDate chosen() const { return QDate(year_, month_, day_); }

    int firstYear() const { return kCalendarFirstDay.year(); }
    int lastYear() const { return today_.year(); }
    int firstMonth() const { return year_ == firstYear() ? kCalendarFirstDay.month() : 1; }
    int lastMonth() const { return year_ == lastYear() ? today_.month() : 12; }
    int firstDay() const;
    int lastDay() const;

    // One wheel's new value; the others are clamped into the new range.
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);

private:
    void clamp(int year, int month, int day);

    QDate today_;
    int year_;
    int month_;
    int day_;
};

// A month's stand-alone name in the locale, its first letter upper-cased.
QString monthWheelName(const QLocale& locale, int month);

} // namespace tolm
