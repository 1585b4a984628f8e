/*
 * Works out which send times can be picked and how they are worded. firstScheduleTime sets the
 * lower bound; scheduleWheelsAt opens the wheels at or after it, and scheduleChosen applies it
 * again with the current time, since the bound moves on while the wheels are open. The time now is
 * passed in by the caller, so nothing here reads the clock.
 */
#include "data/schedule_rules.h"

#include "l10n/app_localizations.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace tolm {

QDateTime firstScheduleTime(const QDateTime& now) {
    const QDateTime t = now.addSecs(60);
    const QDateTime m(t.date(), QTime(t.time().hour(), t.time().minute()), t.timeSpec());
    // At 10:00:30, t is 10:01:30 and m is 10:01:00, which is too early, so 10:02 is returned. At
    // exactly 10:00:00 the two are equal and 10:01 stands.
    return m < t ? m.addSecs(60) : m;
}

ScheduleWheels scheduleWheelsAt(const QDateTime& now, const std::optional<QDateTime>& initial) {
    const QDateTime first = firstScheduleTime(now);
    const QDateTime start = initial && *initial > first ? *initial : first;
    const QDateTime today(now.date(), QTime(0, 0), now.timeSpec());
    const QDateTime startDay(start.date(), QTime(0, 0), start.timeSpec());
    const qint64 hours = today.secsTo(startDay) / 3600;  // whole hours: a day may lack one in summer time
    // Rounding makes up for the odd hour: three days across the spring change are 71 hours, 2.96
    // days, which gives 3 where truncation would give 2. The clamp keeps the index on the wheel.
    const auto day = static_cast<int>(std::clamp<double>(std::round(double(hours) / 24.0), 0, kScheduleDays));
    return {day, start.time().hour(), start.time().minute()};
}

QDateTime scheduleChosen(const QDateTime& now, const ScheduleWheels& wheels) {
    const QDateTime first = firstScheduleTime(now);
    const QDateTime chosen(now.date().addDays(wheels.day), QTime(wheels.hour, wheels.minute), now.timeSpec());
    // With the wheels on today 09:00 and now at 10:00:30, the result is 10:02.
    return chosen < first ? first : chosen;
}

QString scheduleDayText(const AppLocalizations& l10n, const QDate& today, int day) {
    if (day == 0) return l10n.text("dayToday");
    const QDate date = today.addDays(day);
    const QLocale locale(l10n.localeName());
    // Within today's year the weekday is shown; in another year the year takes its place.
    return locale.toString(date, date.year() == today.year() ? QStringLiteral("ddd, d MMM") : QStringLiteral("d MMM yyyy"));
}

QString scheduleButtonText(const AppLocalizations& l10n, const QDateTime& time, const QDateTime& now, bool reminder) {
    // A fixed 24-hour form, whatever the locale.
    const QString hm = time.toString(QStringLiteral("HH:mm"));
    if (time.date() == now.date())
        return l10n.textWith(reminder ? "scheduleRemindToday" : "scheduleSendToday", {{"time", hm}});
    const QLocale locale(l10n.localeName());
    const QString date = locale.toString(time.date(), time.date().year() == now.date().year() ? QStringLiteral("d MMM")
                                                                                           : QStringLiteral("d MMM yyyy"));
    return l10n.textWith(reminder ? "scheduleRemindOn" : "scheduleSendOn", {{"date", date}, {"time", hm}});
}

} // namespace tolm
