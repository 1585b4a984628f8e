// Picking a send time: the first minute that can be chosen, where the wheels
// start, the time they give, and the confirm button's words.

#include "data/schedule_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Without a zone, Qt takes the date and time as local, so inputs and expected values share the
// machine's zone.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(ScheduleRules, TheFirstTimeIsAWholeMinuteAtLeastAMinuteAhead) {
    struct Case {
        QDateTime now;
        QDateTime first;
    };
    // One minute is added and the result is rounded up to a whole minute. 10:00:00.000 gives
    // exactly 10:01, while one millisecond later gives 10:01:00.001 and so 10:02. 23:59:30 becomes
    // 00:00:30 and then 00:01 on the next day.
    const std::vector<Case> cases = {
        {local(2026, 5, 4, 10, 0), local(2026, 5, 4, 10, 1)},
        {local(2026, 5, 4, 10, 0, 0, 1), local(2026, 5, 4, 10, 2)},
        {local(2026, 5, 4, 23, 59, 30), local(2026, 5, 5, 0, 1)},
        {local(2026, 12, 31, 23, 59, 0), local(2027, 1, 1, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(firstScheduleTime(c.now), c.first) << c.now.toString(Qt::ISODateWithMs).toStdString();
}

TEST(ScheduleRules, TheWheelsStartAtTheFirstTimeOrALaterInitialOne) {
    const QDateTime now = local(2026, 5, 4, 10, 0);
    struct Case {
        const char* name;
        QDateTime now;
        std::optional<QDateTime> initial;
        ScheduleWheels wheels;
    };
    // The wheels hold days from today, hour and minute. An initial time past the last day is held
    // at day 365 but keeps its own 7:05. Just before midnight the first time is already tomorrow,
    // so the day wheel starts at 1.
    const std::vector<Case> cases = {
        {"no initial", now, std::nullopt, {0, 10, 1}},
        {"initial before the first time", now, local(2026, 5, 4, 9, 0), {0, 10, 1}},
        {"initial in three days", now, local(2026, 5, 7, 18, 45), {3, 18, 45}},
        {"initial past a year", now, local(2028, 1, 1, 7, 5), {365, 7, 5}},
        {"just before midnight", local(2026, 5, 4, 23, 59, 30), std::nullopt, {1, 0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(scheduleWheelsAt(c.now, c.initial), c.wheels) << c.name;
}

TEST(ScheduleRules, TheChosenTimeIsNeverBeforeTheFirst) {
    const QDateTime now = local(2026, 5, 4, 10, 0);
    EXPECT_EQ(scheduleChosen(now, {0, 8, 30}), local(2026, 5, 4, 10, 1)) << "a passed hour on day 0";
    EXPECT_EQ(scheduleChosen(now, {0, 23, 0}), local(2026, 5, 4, 23, 0));
    // Counting 30 days from 4 May: 27 reach 31 May and three more give 3 June.
    EXPECT_EQ(scheduleChosen(now, {30, 9, 30}), local(2026, 6, 3, 9, 30)) << "days overflow into the next month";
    EXPECT_EQ(scheduleChosen(now, {365, 0, 0}), local(2027, 5, 4, 0, 0));
}

TEST(ScheduleRules, ButtonAndDayTexts) {
    const AppLocalizationsEn en;
    const AppLocalizationsRu ru;
    const QDateTime now = local(2026, 5, 4, 10, 0);
    struct Case {
        // A pointer lets one table mix both languages; en and ru are declared before the table and
        // outlive it.
        const AppLocalizations* l10n;
        QDateTime time;
        bool reminder;
        QString text;
    };
    // The year appears only when it differs from the year of now. Whether it says today depends on
    // the date alone: 08:00 still counts although now is 10:00.
    const std::vector<Case> cases = {
        {&en, local(2026, 5, 4, 18, 5), false, QStringLiteral("Send today at 18:05")},
        {&en, local(2026, 5, 4, 18, 5), true, QStringLiteral("Remind today at 18:05")},
        {&en, local(2026, 6, 7, 9, 30), false, QStringLiteral("Send on 7 Jun at 09:30")},
        {&en, local(2027, 1, 3, 9, 30), false, QStringLiteral("Send on 3 Jan 2027 at 09:30")},
        {&ru, local(2026, 5, 4, 8, 0), false, QStringLiteral("Отправить сегодня в 08:00")},
        {&ru, local(2026, 5, 4, 8, 0), true, QStringLiteral("Напомнить сегодня в 08:00")},
    };
    for (const auto& c : cases) EXPECT_EQ(scheduleButtonText(*c.l10n, c.time, now, c.reminder), c.text);
    // Just the beginning is compared, which leaves the wording of the month open.
    EXPECT_TRUE(scheduleButtonText(ru, local(2026, 6, 7, 9, 30), now, true).startsWith(QStringLiteral("Напомнить 7 ")));

    EXPECT_EQ(scheduleDayText(en, now.date(), 0), QStringLiteral("Today"));
    EXPECT_EQ(scheduleDayText(ru, now.date(), 0), QStringLiteral("Сегодня"));
    // A day in the same year shows its weekday; the one a year ahead shows the year instead.
    EXPECT_EQ(scheduleDayText(en, now.date(), 1), QStringLiteral("Tue, 5 May"));
    EXPECT_EQ(scheduleDayText(en, now.date(), 365), QStringLiteral("4 May 2027"));
}

} // namespace
} // namespace tolm::test
