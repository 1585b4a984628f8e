/*
 * Checks the English and Russian wording of the Telegram management labels, along with the rules
 * for which rights a chat offers and when a restriction ends. Most tests walk a table and call the
 * label function once per language, comparing the result with the exact expected text. The two
 * languages are checked side by side because their wording and plural forms differ. Nothing is
 * shared between the tests, so they can run in any order.
 */
#include "features/telegram_manage/manage_labels.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tolm::manage_labels_cases {
namespace {

using namespace std::chrono_literals;
using MR = TelegramMemberRight;
using AR = TelegramAdminRight;

AppLocalizations english() { return AppLocalizations::forLanguageTag(u"en"); }
AppLocalizations russian() { return AppLocalizations::forLanguageTag(u"ru"); }
// The tables keep plain char16_t pointers to literals. Turning them into QString makes EXPECT_EQ
// compare texts, not addresses.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

TEST(ManageLabelsTest, ChatKinds) {
    struct Case {
        bool channel, isPublic;
        const char16_t* en;
        const char16_t* ru;
    };
    // Two independent flags give four combinations, and all four are listed.
    const Case cases[] = {{true, true, u"Public Channel", u"Публичный канал"},
                          {true, false, u"Private Channel", u"Частный канал"},
                          {false, true, u"Public Group", u"Публичная группа"},
                          {false, false, u"Private Group", u"Частная группа"}};
    for (const Case& c : cases) {
        EXPECT_EQ(chatKindLabel(english(), c.channel, c.isPublic), q(c.en));
        EXPECT_EQ(chatKindLabel(russian(), c.channel, c.isPublic), q(c.ru));
    }
}

// This label takes no chat kind, unlike the one for admin rights. The columns are not
// word-for-word translations: for links the English speaks of embedding and the Russian of
// previews, so one cannot be derived from the other.
TEST(ManageLabelsTest, MemberRights) {
    struct Case {
        MR right;
        const char16_t* en;
        const char16_t* ru;
    };
    const Case cases[] = {
        {MR::send, u"Send Messages", u"Отправка сообщений"},
        {MR::media, u"Send Media", u"Отправка медиа"},
        {MR::stickers, u"Send Stickers & GIFs", u"Отправка стикеров и GIF"},
        {MR::polls, u"Send Polls", u"Отправка опросов"},
        {MR::links, u"Embed Links", u"Предпросмотр для ссылок"},
        {MR::invite, u"Add Users", u"Добавление участников"},
        {MR::pin, u"Pin Messages", u"Закрепление сообщений"},
        {MR::changeInfo, u"Change Chat Info", u"Изменение профиля группы"},
        {MR::topics, u"Create topics", u"Создание тем"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memberRightLabel(english(), c.right), q(c.en));
        EXPECT_EQ(memberRightLabel(russian(), c.right), q(c.ru));
    }
}

TEST(ManageLabelsTest, AdminRightsByChatKind) {
    struct Case {
        AR right;
        bool channel;
        const char16_t* en;
        const char16_t* ru;
    };
    // changeInfo and deleteMessages appear twice because their wording depends on the channel
    // flag, for example "Delete Messages of Others" in a channel but "Delete Messages" in a group.
    // The other rights are checked for one kind only, so their rows say nothing about the other.
    const Case cases[] = {
        {AR::changeInfo, true, u"Change Channel Info", u"Изменение профиля канала"},
        {AR::changeInfo, false, u"Change Group Info", u"Изменение профиля группы"},
        {AR::post, true, u"Post Messages", u"Отправка публикаций"},
        {AR::edit, true, u"Edit Messages of Others", u"Изменение чужих публикаций"},
        {AR::deleteMessages, true, u"Delete Messages of Others", u"Удаление чужих публикаций"},
        {AR::deleteMessages, false, u"Delete Messages", u"Удаление сообщений"},
        {AR::ban, false, u"Ban Users", u"Блокировка пользователей"},
        {AR::invite, false, u"Add Users", u"Добавление участников"},
        {AR::pin, false, u"Pin Messages", u"Закрепление сообщений"},
        {AR::stories, true, u"Post Stories", u"Публикация историй"},
        {AR::calls, false, u"Manage Live Streams", u"Управление трансляциями"},
        {AR::topics, false, u"Manage topics", u"Управление темами"},
        {AR::anonymous, false, u"Send Anonymously", u"Анонимность"},
        {AR::promote, true, u"Add New Admins", u"Назначение администраторов"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adminRightLabel(english(), c.right, c.channel), q(c.en));
        EXPECT_EQ(adminRightLabel(russian(), c.right, c.channel), q(c.ru));
    }
}

// Vector equality also compares order, so this fixes the sequence of the rights as well as the
// set. A supergroup has eight; a forum has nine, with topics added at the end.
TEST(ManageLabelsTest, TheMemberRightsAChatOffers) {
    EXPECT_EQ(memberRightsOf(TelegramChatKind::supergroup),
              (std::vector<MR>{MR::send, MR::media, MR::stickers, MR::polls, MR::links, MR::invite, MR::pin,
                               MR::changeInfo}));
    EXPECT_EQ(memberRightsOf(TelegramChatKind::forum).size(), 9u);
    EXPECT_EQ(memberRightsOf(TelegramChatKind::forum).back(), MR::topics);
    // With the flag set, media, stickers, polls and links go, and so does the forum's topics
    // right: 9 - 4 - 1 = 4. A plain group comes to four as well.
    EXPECT_EQ(memberRightsOf(TelegramChatKind::forum, true), (std::vector<MR>{MR::send, MR::invite, MR::pin,
                                                                               MR::changeInfo}));
    EXPECT_EQ(memberRightsOf(TelegramChatKind::group, true).size(), 4u);
}

// The largest unit that fits at least once is used: seconds below 60 s, minutes from 60 s, hours
// from 3600 s. Zero is a case of its own, with "Off" and a sentence that names no number.
TEST(ManageLabelsTest, SlowModeDelays) {
    struct Case {
        // Milliseconds, so that the table can hold 59999ms. It must give 59s and not round up to
        // 1m. In the same way 5400s is 1.5 hours and gives 1h, not 90m.
        std::chrono::milliseconds delay;
        const char16_t* shortEn;
        const char16_t* shortRu;
        const char16_t* infoEn;
        const char16_t* infoRu;
    };
    // The delays of 21, 22 and 59 seconds are there for the Russian sentence, which needs a
    // different word form for each: секунду, секунды, секунд.
    const Case cases[] = {
        {0s, u"Off", u"Нет", u"Choose how long each member must wait before sending their next message.",
         u"Выберите, как часто каждый участник сможет писать в группу."},
        {10s, u"10s", u"10 сек", u"Members will be able to send only one message every 10 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 10 секунд"},
        {30s, u"30s", u"30 сек", u"Members will be able to send only one message every 30 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 30 секунд"},
        {60s, u"1m", u"1 мин", u"Members will be able to send only one message every 1 minute.",
         u"Участники не смогут отправить больше одного сообщения за 1 минуту"},
        {300s, u"5m", u"5 мин", u"Members will be able to send only one message every 5 minutes.",
         u"Участники не смогут отправить больше одного сообщения за 5 минут"},
        {900s, u"15m", u"15 мин", u"Members will be able to send only one message every 15 minutes.",
         u"Участники не смогут отправить больше одного сообщения за 15 минут"},
        {3600s, u"1h", u"1 ч", u"Members will be able to send only one message every 1 hour.",
         u"Участники не смогут отправить больше одного сообщения за 1 час"},
        // Whole units, fractions dropped.
        {90s, u"1m", u"1 мин", u"Members will be able to send only one message every 1 minute.",
         u"Участники не смогут отправить больше одного сообщения за 1 минуту"},
        {5400s, u"1h", u"1 ч", u"Members will be able to send only one message every 1 hour.",
         u"Участники не смогут отправить больше одного сообщения за 1 час"},
        {59s, u"59s", u"59 сек", u"Members will be able to send only one message every 59 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 59 секунд"},
        {59999ms, u"59s", u"59 сек", u"Members will be able to send only one message every 59 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 59 секунд"},
        {21s, u"21s", u"21 сек", u"Members will be able to send only one message every 21 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 21 секунду"},
        {22s, u"22s", u"22 сек", u"Members will be able to send only one message every 22 seconds.",
         u"Участники не смогут отправить больше одного сообщения за 22 секунды"},
        {7200s, u"2h", u"2 ч", u"Members will be able to send only one message every 2 hours.",
         u"Участники не смогут отправить больше одного сообщения за 2 часа"},
    };
    for (const Case& c : cases) {
        // The rows carry no name, so a failure prints the delay in milliseconds: the 90s row shows
        // as 90000.
        const auto ms = c.delay.count();
        EXPECT_EQ(slowModeShort(english(), c.delay), q(c.shortEn)) << ms;
        EXPECT_EQ(slowModeShort(russian(), c.delay), q(c.shortRu)) << ms;
        EXPECT_EQ(slowModeInfo(english(), c.delay), q(c.infoEn)) << ms;
        EXPECT_EQ(slowModeInfo(russian(), c.delay), q(c.infoRu)) << ms;
    }
}

// English needs two forms, one and many. Russian picks among three by the last digits: 1 but not
// 11, then 2 to 4 but not 12 to 14, then the rest.
TEST(ManageLabelsTest, CountedWordsFollowEachLanguagesPluralRules) {
    EXPECT_EQ(tgmSecondsLong(english(), 1), QStringLiteral("1 second"));
    EXPECT_EQ(tgmMinutesLong(english(), 2), QStringLiteral("2 minutes"));
    EXPECT_EQ(tgmDays(english(), 1), QStringLiteral("1 day"));
    EXPECT_EQ(tgmDays(english(), 5), QStringLiteral("5 days"));
    EXPECT_EQ(tgmHoursLong(russian(), 1), q(u"1 час"));
    EXPECT_EQ(tgmHoursLong(russian(), 3), q(u"3 часа"));
    EXPECT_EQ(tgmHoursLong(russian(), 5), q(u"5 часов"));
    // 21 ends in 1 and takes the singular, while 11 is the exception and takes the same form as 5.
    // A rule that looked only at the last digit would fail on the next line. The singular is in
    // the accusative, минуту, because the slow mode sentence puts it after "за".
    EXPECT_EQ(tgmMinutesLong(russian(), 21), q(u"21 минуту"));
    EXPECT_EQ(tgmMinutesLong(russian(), 11), q(u"11 минут"));
    EXPECT_EQ(tgmDays(russian(), 1), q(u"1 день"));
    EXPECT_EQ(tgmDays(russian(), 2), q(u"2 дня"));
    // 25 follows its last digit, 5, and so takes the third form, as 5 itself would.
    EXPECT_EQ(tgmDays(russian(), 25), q(u"25 дней"));
}

TEST(ManageLabelsTest, RestrictionPeriods) {
    struct Case {
        RestrictFor period;
        const char16_t* en;
        const char16_t* ru;
    };
    // The Russian week is abbreviated while the day and the month are written out, so the labels
    // do not follow one pattern.
    const Case cases[] = {{RestrictFor::forever, u"Forever", u"Навсегда"},
                          {RestrictFor::day, u"1 day", u"1 день"},
                          {RestrictFor::week, u"1 week", u"1 нед."},
                          {RestrictFor::month, u"1 month", u"1 месяц"}};
    for (const Case& c : cases) {
        EXPECT_EQ(restrictForLabel(english(), c.period), q(c.en));
        EXPECT_EQ(restrictForLabel(russian(), c.period), q(c.ru));
    }
    // Fixes the two ends of the order in which the periods are listed; the ones between are not
    // compared here.
    EXPECT_EQ(kRestrictPeriods.front(), RestrictFor::forever);
    EXPECT_EQ(kRestrictPeriods.back(), RestrictFor::month);
}

TEST(ManageLabelsTest, ARestrictionEndsAnExactDurationLater) {
    // The start is in UTC, which has no clock changes, so the day, week and month checks below
    // depend on the length alone.
    const QDateTime first(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    // Forever has no end, so the result is empty. The other periods give a value, which is why the
    // last check may dereference it.
    EXPECT_FALSE(restrictUntil(RestrictFor::forever, first));
    EXPECT_EQ(restrictUntil(RestrictFor::day, first), first.addSecs(86400));
    EXPECT_EQ(restrictUntil(RestrictFor::week, first), QDateTime(QDate(2026, 1, 8), QTime(12, 0), QTimeZone::utc()));
    // Thirty days, not a calendar month: from the 1st of January, the 31st.
    EXPECT_EQ(restrictUntil(RestrictFor::month, first), QDateTime(QDate(2026, 1, 31), QTime(12, 0), QTimeZone::utc()));
    // Across a clock change the length holds, not the wall time.
    const QTimeZone berlin("Europe/Berlin");
    // A system without this zone in its time zone data gives an invalid QTimeZone. The check is
    // then skipped, not failed.
    if (berlin.isValid()) {
        // Berlin moves its clocks forward in the night to 29 March 2026. From noon on the 28th,
        // 86400 seconds lead to 13:00 on the 29th. Adding a calendar day would keep 12:00 and come
        // to only 82800 seconds, so this date tells the two apart.
        const QDateTime beforeChange(QDate(2026, 3, 28), QTime(12, 0), berlin);
        EXPECT_EQ(beforeChange.secsTo(*restrictUntil(RestrictFor::day, beforeChange)), 86400);
    }
}

} // namespace
} // namespace tolm::manage_labels_cases
