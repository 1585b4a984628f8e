/*
 * Checks the texts for times and dates against a fixed now that is passed in, so the results do
 * not depend on the day the tests run. messageTime takes no now and is compared with fixed texts
 * and with Qt's own formatting of localTime. Dates are in 2025 and 2026, so that the rules for a
 * change of year are covered.
 */
#include "widgets/texts/time_format.h"
#include "widgets/texts/local_time.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// Without a time spec this is local time, so the expected hours hold in whichever zone the tests
// run.
QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

TEST(TimeFormatTest, DaysAgo) {
    // Calendar days count, not spans of 24 hours: 23:59 to 00:01 is two minutes but 1 day, while
    // 00:01 to 23:59 is 0. A later day gives a negative number.
    struct Case {
        QDateTime t, now;
        int days;
    } const cases[] = {
        {at(2026, 3, 4, 23, 59), at(2026, 3, 5, 0, 1), 1},
        {at(2026, 3, 5, 0, 1), at(2026, 3, 5, 23, 59), 0},
        {at(2026, 3, 6, 10, 0), at(2026, 3, 5, 10, 0), -1},
        {at(2025, 12, 31, 12, 0), at(2026, 1, 2, 12, 0), 2},
        {at(2026, 2, 26, 12, 0), at(2026, 3, 5, 12, 0), 7},
    };
    for (const auto& c : cases) EXPECT_EQ(daysAgo(c.t, c.now), c.days) << c.t.toString().toStdString();
}

TEST(TimeFormatTest, ChatListTime) {
    const QDateTime now = at(2026, 3, 5, 12, 0);  // a Thursday
    // The weekday is used up to six days back. At seven it would be Thursday again, the same as
    // today, so the date takes over.
    struct Case {
        QDateTime t;
        const char* locale;
        const char* text;
    } const cases[] = {
        {at(2026, 3, 5, 9, 7), "en", "09:07"},
        {at(2026, 3, 5, 12, 30), "en", "12:30"},  // clock skew: still today
        {at(2026, 3, 4, 23, 0), "en", "Wed"},
        {at(2026, 2, 27, 8, 0), "en", "Fri"},     // six days ago
        {at(2026, 2, 26, 8, 0), "en", "26.02.26"},  // seven days ago
        {at(2026, 3, 4, 23, 0), "ru", "ср"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatListTime(c.t, now, QString::fromLatin1(c.locale)), QString::fromUtf8(c.text)) << c.text;
}

TEST(TimeFormatTest, DayLabel) {
    const AppLocalizationsEn en;
    const AppLocalizationsRu ru;
    const QDateTime now = at(2026, 3, 5, 12, 0);
    // A day ahead still reads "Today". The year is added only when it differs from that of now.
    struct Case {
        QDateTime t;
        const char* english;
        const char* russian;
    } const cases[] = {
        {at(2026, 3, 5, 1, 0), "Today", "Сегодня"},
        {at(2026, 3, 6, 1, 0), "Today", "Сегодня"},
        {at(2026, 3, 4, 1, 0), "Yesterday", "Вчера"},
        {at(2026, 3, 1, 1, 0), "1 March", "1 марта"},
        {at(2025, 12, 31, 1, 0), "31 December 2025", "31 декабря 2025"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dayLabel(c.t, now, en), QString::fromUtf8(c.english));
        EXPECT_EQ(dayLabel(c.t, now, ru), QString::fromUtf8(c.russian));
    }
    // Two days back is enough to show the year once New Year lies between.
    EXPECT_EQ(dayLabel(at(2025, 12, 31, 1, 0), at(2026, 1, 2, 9, 0), en), "31 December 2025");
}

TEST(TimeFormatTest, LastSeen) {
    const AppLocalizationsEn en;
    const AppLocalizationsRu ru;
    const QDateTime now = at(2026, 3, 5, 12, 0);
    // From two days back the hour gives way to the date, and the year joins it only when it is not
    // the current one.
    struct Case {
        QDateTime t;
        const char* english;
        const char* russian;
    } const cases[] = {
        {at(2026, 3, 5, 9, 5), "last seen at 09:05", "был(а) в 09:05"},
        {at(2026, 3, 4, 21, 40), "last seen yesterday at 21:40", "был(а) вчера в 21:40"},
        {at(2026, 2, 1, 8, 0), "last seen 01.02", "был(а) 01.02"},
        {at(2025, 12, 31, 8, 0), "last seen 31.12.25", "был(а) 31.12.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastSeenText(c.t, now, en), QString::fromUtf8(c.english));
        EXPECT_EQ(lastSeenText(c.t, now, ru), QString::fromUtf8(c.russian));
    }
    EXPECT_EQ(messageTime(at(2026, 3, 5, 7, 3)), "07:03");
}

TEST(TimeFormatTest, AMessagesTimeIsItsLocalHourAndMinute) {
    struct Case {
        QDateTime t;
        const char* shown;
    } const cases[] = {
        {at(2026, 3, 5, 0, 0), "00:00"},
        {at(2026, 3, 5, 9, 59), "09:59"},
        {at(2026, 3, 5, 12, 30), "12:30"},
        {at(2026, 12, 31, 23, 59), "23:59"},
        {QDateTime(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageTime(c.t), QString::fromUtf8(c.shown));
        // An invalid time has no hour to compare; it must give an empty text, which the line above
        // has checked.
        if (c.t.isValid()) {
            EXPECT_EQ(messageTime(c.t), localTime(c.t).toString(QStringLiteral("HH:mm")));
        }
    }
}

} // namespace
