// The schedule picker sheet: where it opens, the button text following the
// wheels, a passed hour on day 0 giving the first time, looping hours, and
// the when-online choice.

#include "features/input/schedule_picker.h"

#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/theme/widgets_metrics.h"
#include "widgets/wheel_picker.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::schedule_picker_cases {
namespace {

// Opens the schedule sheet at a fixed now, so the first allowed time, the day labels and the
// button text can be given as exact values. Keys or setWheels turn the wheels, the sheet derives
// the chosen time and the wording from them, and the confirm button or the when-online action
// reports the result through the picked signal. The locale is set before any wording is checked.
// Child widgets are found by object name, so those names are part of what the tests rely on.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0));

TEST(SchedulePicker, WheelsButtonAndResult) {
    SchedulePickerSheet sheet(kNow, false, false, std::nullopt);
    sheet.setLocale(QLocale(QLocale::English));
    // With no time given the sheet opens on the first minute after now: day 0, 10:01.
    EXPECT_EQ(sheet.wheels(), (ScheduleWheels{0, 10, 1}));
    EXPECT_FALSE(sheet.findChild<QAction*>(QStringLiteral("schedule-when-online")));

    auto* hours = sheet.findChild<WheelPicker*>(QStringLiteral("schedule-hour"));
    ASSERT_TRUE(hours);
    QTest::keyClick(hours, Qt::Key_Up);
    QTest::keyClick(hours, Qt::Key_Up);
    EXPECT_EQ(sheet.wheels().hour, 8) << "the wheel stays where it was turned";
    // The wheels read 8:01 today, which is before 10:00, so the chosen time falls back to 10:01
    // while the wheels keep their own value.
    EXPECT_EQ(sheet.chosen(), QDateTime(kNow.date(), QTime(10, 1))) << "a passed hour gives the first time";

    // 25 wraps to 25 - 24 = 1 and does not carry into the day.
    sheet.setWheels({0, 25, 30});
    EXPECT_EQ(sheet.wheels(), (ScheduleWheels{0, 1, 30})) << "hours loop without changing the day";

    auto* days = sheet.findChild<WheelPicker*>(QStringLiteral("schedule-day"));
    // From 4 May, 27 days finish the month, the next seven months add 214, and 3 more reach 3
    // January: 244 in all.
    for (int i = 0; i < 244; ++i) QTest::keyClick(days, Qt::Key_Down);
    EXPECT_EQ(sheet.wheels().day, 244);
    // 9:30 is earlier than the hour of now, but on a later day it has not passed, so it is used as
    // it stands.
    sheet.setWheels({sheet.wheels().day, 9, 30});
    auto* confirm = sheet.findChild<QPushButton*>(QStringLiteral("schedule-confirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Send on 3 Jan 2027 at 09:30"));

    // The spy has to be connected before the click, since it records just the signals sent after
    // it is made.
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
    // Triggering the action reports the choice at once, without the confirm button.
    online->trigger();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_TRUE(picked.at(0).at(0).value<ScheduleAt>().whenOnline);
}

// The hour and minute wheels go round: turning up from 00 reaches 23, and the
// rows over and under the middle wrap too.
TEST(SchedulePicker, TheHourAndMinuteWheelsLoopAndTheDayWheelEnds) {
    // Each wheel starts beside an edge: hour 0 and minute 59 are one key from wrapping, and day 1
    // is one key from its first row, so the second Up on the days has nowhere to go.
    SchedulePickerSheet sheet(kNow, false, false, QDateTime(QDate(2026, 5, 5), QTime(0, 59)));
    sheet.setLocale(QLocale(QLocale::English));
    auto* hours = sheet.findChild<WheelPicker*>(QStringLiteral("schedule-hour"));
    auto* minutes = sheet.findChild<WheelPicker*>(QStringLiteral("schedule-minute"));
    auto* days = sheet.findChild<WheelPicker*>(QStringLiteral("schedule-day"));
    ASSERT_TRUE(hours && minutes && days);
    ASSERT_EQ(sheet.wheels(), (ScheduleWheels{1, 0, 59}));
    QTest::keyClick(hours, Qt::Key_Up);
    QTest::keyClick(minutes, Qt::Key_Down);
    EXPECT_EQ(sheet.wheels(), (ScheduleWheels{1, 23, 0})) << "the wheels wrap without changing the day";
    EXPECT_EQ(hours->labelAt(hours->index()), QStringLiteral("23"));
    QTest::keyClick(days, Qt::Key_Up);
    QTest::keyClick(days, Qt::Key_Up);
    EXPECT_EQ(sheet.wheels().day, 0) << "the day wheel stops at today";
    EXPECT_EQ(days->labelAt(0), QStringLiteral("Today"));
    // Today and the 365 days after it, so the last row is 4 May of the next year.
    EXPECT_EQ(days->count(), 366);
}

// The wheels are rows of 42 side by side at 5 : 2 : 2 with nothing between
// them, and the button 48 high, at the interface scale.
TEST(SchedulePicker, TheWheelsAndButtonFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope{scaledTheme(Theme::light(true), k)};
        scope.resize(int(900 * k), int(600 * k));  // wider than tall: three rows
        // The scope is the parent and owns the sheet, so an assertion that returns early does not
        // leak it.
        auto* sheet = new SchedulePickerSheet(kNow, false, true, std::nullopt, &scope);
        sheet->setFixedWidth(int(std::lround(450 * k)));
        scope.show();
        // The layout has to settle before any geometry is read.
        sheet->adjustSize();
        QCoreApplication::processEvents();
        auto* days = sheet->findChild<WheelPicker*>(QStringLiteral("schedule-day"));
        auto* hours = sheet->findChild<WheelPicker*>(QStringLiteral("schedule-hour"));
        auto* minutes = sheet->findChild<WheelPicker*>(QStringLiteral("schedule-minute"));
        auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("schedule-confirm"));
        ASSERT_TRUE(days && hours && minutes && confirm);
        EXPECT_EQ(days->rows(), 3);
        // The whole height is scaled and then rounded: at 1.25, 3 * 42 * 1.25 = 157.5 gives 158,
        // while rounding each row first would give 159.
        EXPECT_EQ(days->height(), int(std::lround(3 * kWidgetsMetrics.wheelRowHeight * k)));
        EXPECT_EQ(days->geometry().left(), int(std::lround(kComposerMetrics.schedule.wheelsPadding * k)));
        // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1
        // here and below.
        EXPECT_EQ(sheet->width() - (minutes->geometry().right() + 1), int(std::lround(kComposerMetrics.schedule.wheelsPadding * k)))
            << "the same room after the last wheel";
        EXPECT_EQ(days->geometry().right() + 1, hours->geometry().left());
        EXPECT_EQ(hours->geometry().right() + 1, minutes->geometry().left());
        // 5 : 2 is 2.5, and the slack covers whole-pixel widths: one pixel on the hours moves the
        // expected value by 2.5.
        EXPECT_NEAR(days->width(), 2.5 * hours->width(), 3);
        EXPECT_EQ(confirm->height(), int(std::lround(48 * k)));
        EXPECT_EQ(confirm->font().pixelSize(), int(std::lround(14 * k)));
        delete sheet;
    }
}

} // namespace
} // namespace tolm::test::schedule_picker_cases
