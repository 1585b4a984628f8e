// The schedule picker sheet: where it opens, the button text following the
// wheels, a passed hour on day 0 giving the first time, looping hours, and
// the when-online choice.

#include "features/input/schedule_picker.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tolm::test::schedule_picker_cases {
namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0));

TEST(SchedulePicker, WheelsButtonAndResult) {
    SchedulePickerSheet sheet(kNow, false, false, std::nullopt);
    sheet.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(sheet.wheels(), (ScheduleWheels{0, 10, 1}));
    EXPECT_FALSE(sheet.findChild<QAction*>(QStringLiteral("schedule-when-online")));

    auto* hours = sheet.findChild<QListWidget*>(QStringLiteral("schedule-hour"));
    ASSERT_TRUE(hours);
    hours->setCurrentRow(8);
    EXPECT_EQ(sheet.wheels().hour, 8) << "the wheel stays where it was turned";
    EXPECT_EQ(sheet.chosen(), QDateTime(kNow.date(), QTime(10, 1))) << "a passed hour gives the first time";

    sheet.setWheels({0, 25, 30});
    EXPECT_EQ(sheet.wheels(), (ScheduleWheels{0, 1, 30})) << "hours loop without changing the day";

    sheet.findChild<QListWidget*>(QStringLiteral("schedule-day"))->setCurrentRow(244);
    sheet.setWheels({sheet.wheels().day, 9, 30});
    auto* confirm = sheet.findChild<QPushButton*>(QStringLiteral("schedule-confirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Send on 3 Jan 2027 at 09:30"));

    QSignalSpy picked(&sheet, &SchedulePickerSheet::picked);
    confirm->click();
    ASSERT_EQ(picked.count(), 1);
    const auto at = picked.at(0).at(0).value<ScheduleAt>();
    EXPECT_FALSE(at.whenOnline);
    EXPECT_EQ(at.time, QDateTime(QDate(2027, 1, 3), QTime(9, 30)));
}

TEST(SchedulePicker, WhenOnlineAndReminderWording) {
    SchedulePickerSheet sheet(kNow, true, true, QDateTime(QDate(2026, 5, 4), QTime(18, 5)));
    sheet.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(sheet.buttonText(), QStringLiteral("Remind today at 18:05"));
    QSignalSpy picked(&sheet, &SchedulePickerSheet::picked);
    auto* online = sheet.findChild<QAction*>(QStringLiteral("schedule-when-online"));
    ASSERT_TRUE(online);
    online->trigger();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_TRUE(picked.at(0).at(0).value<ScheduleAt>().whenOnline);
}

} // namespace
} // namespace tolm::test::schedule_picker_cases
