/*
 * Pins the English and Russian wording for calls: their titles, the line that joins title and
 * duration, and three ways to write a duration. The title cases build a call record with the
 * helper and run it through both languages. The duration cases send one number of seconds through
 * the call, group call and auto-delete formatters side by side, because these differ in where they
 * change units and in what they do with a remainder.
 */
#include "widgets/texts/call_text.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/languages.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;

namespace {

using test::kEn;
using test::kRu;

// Only the fields that matter to a call are set, the rest keep their defaults. Without a duration
// the record stands for a call of unknown length.
TelegramService call(bool outgoing, bool video, std::optional<TelegramCallEnd> end,
                     std::optional<std::chrono::seconds> duration = std::nullopt) {
    TelegramService s;
    s.kind = TelegramServiceKind::call;
    s.outgoing = outgoing;
    s.video = video;
    s.callEnd = end;
    s.duration = duration;
    return s;
}

TEST(CallTextTest, Titles) {
    using End = TelegramCallEnd;
    // Direction decides how an end reads: missed is "Cancelled" for an outgoing call and "Missed"
    // for an incoming one, and busy is "Declined" only when incoming. A call with no end falls
    // back to its plain direction. In Russian only the declined video call has a title of its own,
    // the other video calls share the voice wording.
    struct Case {
        TelegramService call;
        const char* english;
        const char* russian;
    } const cases[] = {
        {call(true, false, End::missed), "Cancelled Call", "Отменённый звонок"},
        {call(true, true, End::missed), "Cancelled Video Call", "Отменённый звонок"},
        {call(true, false, End::hangup), "Outgoing Call", "Исходящий звонок"},
        {call(true, true, End::busy), "Outgoing Video Call", "Исходящий звонок"},
        {call(false, false, End::missed), "Missed Call", "Пропущенный звонок"},
        {call(false, true, End::missed), "Missed Video Call", "Пропущенный звонок"},
        {call(false, false, End::busy), "Declined Call", "Отклонённый звонок"},
        {call(false, true, End::busy), "Declined Video Call", "Отклонённый видеозвонок"},
        {call(false, false, End::disconnect), "Incoming Call", "Входящий звонок"},
        {call(false, true, std::nullopt), "Incoming Video Call", "Входящий звонок"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callTitle(kEn, c.call), QString::fromUtf8(c.english));
        EXPECT_EQ(callTitle(kRu, c.call), QString::fromUtf8(c.russian)) << c.english;
    }
    // Without a duration the title stands alone, with no empty brackets.
    EXPECT_EQ(callText(kEn, call(false, false, End::hangup)), "Incoming Call");
    EXPECT_EQ(callText(kEn, call(false, false, End::hangup, 61s)), "Incoming Call (1 minute)");
}

TEST(CallTextTest, Durations) {
    // The call column moves to a larger unit only past the boundary: 60s stays "60 seconds" and
    // 61s is "1 minute". The other two move at the boundary itself. Calls also stop at hours, so
    // 90000s is 25 hours, where a group call says 1 day. Only calls keep the minutes of 5400s.
    // Auto-delete adds weeks and months: 30 days is 4 weeks and 2 days, 31 days is 1 month.
    struct Case {
        std::chrono::seconds s;
        const char* call;
        const char* group;
        const char* autoDelete;
    } const cases[] = {
        {30s, "30 seconds", "30 seconds", "30 seconds"},
        {59s, "59 seconds", "59 seconds", "59 seconds"},
        {60s, "60 seconds", "1 minute", "1 minute"},
        {61s, "1 minute", "1 minute", "1 minute"},
        {3599s, "59 minutes", "59 minutes", "59 minutes"},
        {3600s, "60 minutes", "1 hour", "1 hour"},
        {3601s, "1 hour", "1 hour", "1 hour"},
        {5400s, "1 hour, 30 minutes", "1 hour", "1 hour"},
        {90000s, "25 hours", "1 day", "1 day"},
        {14 * 86400s, "336 hours", "14 days", "2 weeks"},
        {30 * 86400s, "720 hours", "30 days", "4 weeks 2 days"},
        {31 * 86400s, "744 hours", "31 days", "1 month"},
        {90 * 86400s, "2160 hours", "90 days", "3 months"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s.count());
        EXPECT_EQ(callDuration(kEn, c.s), QString::fromUtf8(c.call));
        EXPECT_EQ(groupCallDuration(kEn, c.s), QString::fromUtf8(c.group));
        EXPECT_EQ(autoDeleteTime(kEn, c.s), QString::fromUtf8(c.autoDelete));
    }
    // Checks that a remainder is also kept in Russian, with the short unit forms and the plural
    // that fits the number.
    EXPECT_EQ(callDuration(kRu, 5400s), QString::fromUtf8("1 час, 30 мин."));
    EXPECT_EQ(autoDeleteTime(kRu, 30 * 86400s), QString::fromUtf8("4 нед. 2 дня"));
}

} // namespace
