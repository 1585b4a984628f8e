#pragma once
// The rules of picking a send time: the first time that can be chosen, the
// wheels' start, the time they show, and the words of the confirm button.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm {

class AppLocalizations;

inline constexpr int kScheduleDays = 365;  // the day wheel: today and the next 365 days

// The first whole minute at least one minute after now.
QDateTime firstScheduleTime(const QDateTime& now);

// Where the wheels stand: a day index from today, an hour and a minute.
struct ScheduleWheels {
    int day = 0;
    int hour = 0;
    int minute = 0;
    bool operator==(const ScheduleWheels&) const = default;
};

// The wheels at opening: at initial when it is later than the first time, else at the first time.
ScheduleWheels scheduleWheelsAt(const QDateTime& now, const std::optional<QDateTime>& initial);
// The time the wheels show, never earlier than the first time.
QDateTime scheduleChosen(const QDateTime& now, const ScheduleWheels& wheels);
// The day wheel's row: "Today", else the date (with its year outside today's year).
QString scheduleDayText(const AppLocalizations& l10n, const QDate& today, int day);
QString scheduleButtonText(const AppLocalizations& l10n, const QDateTime& time, const QDateTime& now, bool reminder);

} // namespace tolm
