/*
 * Checks the labels for Telegram chats, members and polls, and the names of a chat's alert
 * settings, in English and Russian. Each test runs a table of inputs through a label function once
 * per language; the spaced number format is checked by itself first because the chat subtitle
 * shows its counts in that form. Some functions return no label at all, and the tests keep that
 * apart from an empty text. Times are judged against a fixed moment, so no result depends on the
 * clock.
 */
#include "widgets/texts/group_text.h"

#include "widgets/texts/languages.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace group_text_cases {

namespace {

using test::kEn;
using test::kRu;

// Keeps a missing label missing: it must not turn into an empty string, or a function that
// returned empty text would pass where no label is expected.
std::optional<std::string> str(const std::optional<QString>& s) {
    if (!s) return std::nullopt;
    return s->toStdString();
}

} // namespace

// Groups of three are counted from the right, and the minus sign stays attached to the first
// group, as in "-12 345". The smallest 64-bit value is included because its positive counterpart
// does not fit in the same type, so simply negating the number would overflow.
TEST(GroupTextTest, SpacedNumbers) {
    const struct {
        std::int64_t n;
        const char* shown;
    } cases[] = {
        {0, "0"},          {999, "999"},       {1000, "1 000"},
        {1234567, "1 234 567"}, {-12345, "-12 345"}, {INT64_MIN, "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramSpacedNumber(c.n).toStdString(), c.shown);
}

// A member count that is missing, zero or negative gives no subtitle, even when an online count is
// known. The online part is left out when the count is missing or just 1, and it is capped by the
// members: 9 online of 5 reads "5 online".
TEST(GroupTextTest, ChatSubtitle) {
    using Kind = TelegramChatKind;
    struct Case {
        TelegramChatInfo info;
        // Empty means that the function must return nothing, in which case both languages are
        // expected to agree.
        std::optional<std::string> english;
        std::optional<std::string> russian;
    };
    const Case cases[] = {
        {{Kind::group, 1250, 3}, "1 250 members, 3 online", "1 250 участников, 3 в сети"},
        {{Kind::supergroup, 1250, 1}, "1 250 members", "1 250 участников"},
        {{Kind::supergroup, 2, std::nullopt}, "2 members", "2 участника"},
        // A channel never shows who is online.
        {{Kind::channel, 12345, 40}, "12 345 subscribers", "12 345 подписчиков"},
        {{Kind::channel, 1, 0}, "1 subscriber", "1 подписчик"},
        // More online than members shows the members.
        {{Kind::forum, 5, 9}, "5 members, 5 online", "5 участников, 5 в сети"},
        {{Kind::group, 0, 3}, std::nullopt, std::nullopt},
        {{Kind::group, -4, 3}, std::nullopt, std::nullopt},
        {{Kind::group, std::nullopt, 3}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(telegramChatSubtitle(kEn, c.info)), c.english);
        EXPECT_EQ(str(telegramChatSubtitle(kRu, c.info)), c.russian);
    }
}

// Covers two separate labels of a member: the status line, which depends on the bot flag, the
// status and the last visit, and the rank label, which depends on the role and a custom rank.
TEST(GroupTextTest, MemberStatusAndRank) {
    using S = TelegramMemberStatus;
    using R = TelegramMemberRole;
    // Noon of the day used for the last visit below, so that visit is shown as a clock time.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    auto member = [](S status, bool bot = false, std::optional<QDateTime> seen = std::nullopt) {
        TelegramMember m;
        m.status = status;
        m.bot = bot;
        m.lastSeen = std::move(seen);
        return m;
    };
    struct Case {
        TelegramMember member;
        const char* english;
        const char* russian;
        bool online;
    };
    // An offline member without a known last visit reads the same as one who was last seen long
    // ago. Only a person who is online sets the flag.
    const Case cases[] = {
        // An online bot is still a bot.
        {member(S::online, true), "bot", "бот", false},
        {member(S::online), "online", "в сети", true},
        {member(S::offline, false, QDateTime(QDate(2026, 3, 5), QTime(9, 5))), "last seen at 09:05", "был(а) в 09:05",
         false},
        {member(S::offline), "last seen a long time ago", "был(а) давно", false},
        {member(S::recently), "last seen recently", "был(а) недавно", false},
        {member(S::lastWeek), "last seen within a week", "был(а) на этой неделе", false},
        {member(S::lastMonth), "last seen within a month", "был(а) в этом месяце", false},
        {member(S::longAgo), "last seen a long time ago", "был(а) давно", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(telegramMemberStatus(kEn, c.member, now), (MemberStatusLine{QString::fromUtf8(c.english), c.online}));
        EXPECT_EQ(telegramMemberStatus(kRu, c.member, now).line, QString::fromUtf8(c.russian));
    }

    // Sets just the role and the rank, which are the two things the label is expected to depend
    // on.
    auto ranked = [](R role, std::optional<QString> rank = std::nullopt) {
        TelegramMember m;
        m.role = role;
        m.rank = std::move(rank);
        return m;
    };
    struct RankCase {
        TelegramMember member;
        std::optional<std::string> english;
        std::optional<std::string> russian;
    };
    // A custom rank replaces the word for an admin, but it is ignored for a restricted member, who
    // gets no label at all. Without a custom rank, the creator and the admin fall back to a word
    // in the chosen language.
    const RankCase ranks[] = {
        {ranked(R::admin, QStringLiteral("Editor")), "Editor", "Editor"},
        {ranked(R::creator), "owner", "владелец"},
        {ranked(R::admin), "admin", "админ"},
        {ranked(R::restricted, QStringLiteral("Editor")), std::nullopt, std::nullopt},
        {ranked(R::member), std::nullopt, std::nullopt},
    };
    for (const auto& c : ranks) {
        EXPECT_EQ(str(telegramRankLabel(kEn, c.member)), c.english);
        EXPECT_EQ(str(telegramRankLabel(kRu, c.member)), c.russian);
    }
}

// A quiz counts answers and an ordinary poll counts votes. Zero has a sentence of its own in both
// cases, not a number.
TEST(GroupTextTest, PollLabels) {
    auto poll = [](bool quiz, bool isPublic) {
        TelegramPoll p;
        p.quiz = quiz;
        p.isPublic = isPublic;
        return p;
    };
    struct TotalCase {
        TelegramPoll poll;
        std::int64_t total;
        const char* english;
        const char* russian;
    };
    // Whether the poll is public varies between rows but must not change the total. The 22 is
    // there for Russian, which takes the form used for 2 to 4 and not the one used for 5.
    const TotalCase totals[] = {
        {poll(true, false), 0, "Nobody answered", "Ответов пока нет"},
        {poll(true, false), 1, "1 answer", "1 ответ"},
        {poll(true, true), 5, "5 answers", "5 ответов"},
        {poll(false, false), 0, "No votes", "Нет голосов"},
        {poll(false, false), 1, "1 vote", "1 голос"},
        {poll(false, true), 22, "22 votes", "22 голоса"},
    };
    for (const auto& c : totals) {
        EXPECT_EQ(pollTotalLabel(kEn, c.poll, c.total).toStdString(), c.english);
        EXPECT_EQ(pollTotalLabel(kRu, c.poll, c.total).toStdString(), c.russian);
    }
    struct KindCase {
        TelegramPoll poll;
        bool closed;
        const char* english;
        const char* russian;
    };
    // Closing comes first: a closed quiz shows only that the results are final, with no word about
    // its kind. While a poll is open, a public one has the plain name and the others add
    // "Anonymous".
    const KindCase kinds[] = {
        {poll(true, true), true, "Final Results", "Результаты"},
        {poll(true, true), false, "Quiz", "Викторина"},
        {poll(true, false), false, "Anonymous Quiz", "Анонимная викторина"},
        {poll(false, true), false, "Poll", "Опрос"},
        {poll(false, false), false, "Anonymous Poll", "Анонимный опрос"},
    };
    for (const auto& c : kinds) {
        EXPECT_EQ(pollKindLabel(kEn, c.poll, c.closed).toStdString(), c.english);
        EXPECT_EQ(pollKindLabel(kRu, c.poll, c.closed).toStdString(), c.russian);
    }
}

// The channel name joins the sound and the vibration, so it changes whenever either setting does.
// A chosen sound is shown by its title and never by its file address, even when the title is
// missing.
TEST(GroupTextTest, AlertNames) {
    using V = ChatVibration;
    struct Case {
        ChatAlert alert;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {{ChatSound::none(), V::shortBuzz}, "Messages: No sound, vibration: Short",
         "Сообщения: Без звука, вибросигнал: Короткий"},
        {{ChatSound::chosen(QStringLiteral("file:///a.ogg"), QStringLiteral("Chime")), V::longBuzz},
         "Messages: Chime, vibration: Long", "Сообщения: Chime, вибросигнал: Длинный"},
        // A chosen sound without a title reads as the default.
        {{ChatSound::chosen(QStringLiteral("file:///a.ogg"), std::nullopt), V::off},
         "Messages: Default, vibration: Disabled", "Сообщения: По умолчанию, вибросигнал: Отключён"},
        {{ChatSound::standard(), V::standard}, "Messages: Default, vibration: Default",
         "Сообщения: По умолчанию, вибросигнал: По умолчанию"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ownChannelName(kEn, c.alert).toStdString(), c.english);
        EXPECT_EQ(ownChannelName(kRu, c.alert).toStdString(), c.russian);
    }
    EXPECT_EQ(chatSoundName(kEn, ChatSound::none()), "No sound");
    EXPECT_EQ(chatVibrationName(kRu, V::off), QString::fromUtf8("Отключён"));
    // A freshly built alert must count as standard, so a chat whose settings were never touched is
    // not taken for a customised one.
    EXPECT_TRUE(ChatAlert{}.isStandard());
    // One changed part is enough: the vibration is still standard here, but the silent sound makes
    // the whole alert differ. The extra parentheses keep the macro from splitting its argument at
    // the comma.
    EXPECT_FALSE((ChatAlert{ChatSound::none(), V::standard}.isStandard()));
}

} // namespace group_text_cases
