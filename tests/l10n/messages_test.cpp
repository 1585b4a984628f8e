/*
 * Checks the finished texts of the English and Russian tables, both through typed accessors such
 * as chatsCount and through text, plural and textWith, which take a key. For a counted message the
 * count selects a form, and named values then fill its placeholders. The tests share two constant
 * tables and only read them, so they can run in any order.
 */
#include "l10n/app_localizations.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// Namespace-scope objects like these are normally built before main, so their constructors must
// not rely on an application object.
const AppLocalizations en = AppLocalizationsEn();
const AppLocalizations ru = AppLocalizationsRu();

// The parenthesis matters: u8("x") calls this function, while u8"x" would be a literal prefix.
QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(MessagesTest, CountedMessagesPickTheFormOfTheCount) {
    struct Case {
        std::int64_t count;
        const char* english;
        const char* russian;
    };
    // The counts sit where Russian endings change: 21 takes the form of 1, but 11 and 111 do not,
    // because their last two digits are 11.
    const Case chats[] = {
        {0, "0 chats", "0 чатов"},   {1, "1 chat", "1 чат"},       {2, "2 chats", "2 чата"},
        {5, "5 chats", "5 чатов"},   {11, "11 chats", "11 чатов"}, {21, "21 chats", "21 чат"},
        {22, "22 chats", "22 чата"}, {25, "25 chats", "25 чатов"}, {111, "111 chats", "111 чатов"},
        // Counts are plain digits, never grouped.
        {12345, "12345 chats", "12345 чатов"},
    };
    for (const Case& c : chats) {
        EXPECT_EQ(en.chatsCount(c.count), u8(c.english)) << c.count;
        EXPECT_EQ(ru.chatsCount(c.count), u8(c.russian)) << c.count;
    }
}

TEST(MessagesTest, ExactlyOneFormsCarryNoNumber) {
    EXPECT_EQ(en.deleteMessagesTitle(1), "Delete message");
    EXPECT_EQ(en.deleteMessagesTitle(3), "Delete 3 messages");
    EXPECT_EQ(ru.deleteMessagesTitle(1), u8("Удалить сообщение"));
    EXPECT_EQ(ru.deleteMessagesTitle(3), u8("Удалить 3 сообщения"));
    EXPECT_EQ(ru.deleteMessagesTitle(5), u8("Удалить 5 сообщений"));
    // 21 is in the one category but must still say how many.
    EXPECT_EQ(ru.deleteMessagesTitle(21), u8("Удалить 21 сообщение"));

    // The count is not shown here and only selects the wording. The singular belongs to exactly 1,
    // so 21 gets the plural text even though it shares the category of 1.
    EXPECT_EQ(ru.forwardedToTwoChats(1, "A", "B"), u8("Сообщение переслано в чаты A и B."));
    EXPECT_EQ(ru.forwardedToTwoChats(21, "A", "B"), u8("Сообщения пересланы в чаты A и B."));
    EXPECT_EQ(ru.forwardedToTwoChats(3, "A", "B"), u8("Сообщения пересланы в чаты A и B."));
    EXPECT_EQ(en.forwardedToTwoChats(1, "A", "B"), "Message forwarded to A and B.");
    EXPECT_EQ(en.forwardedToTwoChats(2, "A", "B"), "Messages forwarded to A and B.");
}

TEST(MessagesTest, ValuesAreFilledByName) {
    // The shown text replaces the count, which still chooses the form.
    EXPECT_EQ(en.membersSpaced(1234, u8("1 234")), u8("1 234 members"));
    // 1234 ends in 34 and takes the form used for 4, while 1000 below takes the form used for 0.
    // The spaced text is never parsed for this.
    EXPECT_EQ(ru.membersSpaced(1234, u8("1 234")), u8("1 234 участника"));
    EXPECT_EQ(ru.subscribersSpaced(1000, u8("1 000")), u8("1 000 подписчиков"));
    // Values in a different order in each language.
    EXPECT_EQ(en.serviceBoostCount(2, "Ann"), "Ann boosted the group 2 times");
    EXPECT_EQ(ru.serviceBoostCount(2, "Ann"), u8("Группа получила 2 голоса от: Ann"));
    // The number is that of the others, without the named person. 1 and 21 share a wording that
    // avoids a noun, and 2 takes another form.
    EXPECT_EQ(ru.forwardNameAndOthers("Ann", 1), u8("Ann и ещё 1"));
    EXPECT_EQ(ru.forwardNameAndOthers("Ann", 2), u8("Ann и 2 других"));
    EXPECT_EQ(ru.forwardNameAndOthers("Ann", 21), u8("Ann и ещё 21"));
    EXPECT_EQ(en.editedAt("12:30"), "Edited: 12:30");
    // The inner call already returns "3 стикера" in the right form, so the outer message inserts
    // it whole and needs no count.
    EXPECT_EQ(ru.addStickersCount(ru.stickerCount(3)), u8("Добавить 3 стикера"));
    // U+FFFC is Unicode's object replacement character. It must come through unchanged so that its
    // place in the text can still be found.
    const QString slot(QChar(0xFFFC));
    EXPECT_EQ(en.archiveDesktopMore(slot, 4), slot + " and 4 more chats");
    // Two steps: plural gives "45 seconds", which textWith then puts in place of {wait}.
    EXPECT_EQ(en.textWith("errorRateLimitedWait", {{"wait", en.plural("errorWaitSeconds", 45)}}),
              "Too many attempts, please try again in 45 seconds");
    EXPECT_EQ(ru.textWith("errorCommentsSlowModeWait", {{"wait", ru.plural("errorWaitMinutes", 2)}}),
              u8("Включён медленный режим. Вы сможете написать через 2 мин.."));  // the wait ends in its own stop
}

TEST(MessagesTest, InsertedValuesAreNeverReadAsPlaceholders) {
    // Filled text must not be scanned again. If it were, the {count} inside the name would turn
    // into 2, and in the next case {second} would turn into x.
    EXPECT_EQ(en.forwardNameAndOthers("{count} {name}", 2), "{count} {name} and 2 others");
    EXPECT_EQ(en.forwardedToTwoChats(2, "{second}", "x"), "Messages forwarded to {second} and x.");
}

TEST(MessagesTest, MissingValuesAndKeysStayVisible) {
    // A placeholder without a value stays as written, and an unknown key comes back as its own
    // text. Only optionalText tells the caller that a message is absent, by returning no value.
    EXPECT_EQ(en.textWith("editedAt", {}), "Edited: {time}");
    EXPECT_EQ(en.text("noSuchMessage"), "noSuchMessage");
    EXPECT_EQ(en.plural("noSuchMessage", 3), "noSuchMessage");
    EXPECT_FALSE(en.optionalText("language.xx").has_value());
    EXPECT_EQ(ru.optionalText("language.iw"), u8("Иврит"));
}

TEST(MessagesTest, SameTextForEveryCountWhereTheTablesSaySo) {
    // For Russian these counts fall into one, few, many and one again, so a single wording across
    // them shows that the category has no effect.
    for (std::int64_t n : {1, 2, 5, 21}) {
        EXPECT_EQ(ru.folderShowMore(n), u8("Показать ещё ") + QString::number(n));
        EXPECT_EQ(en.seenCount(n), QString::number(n) + " Seen");
        EXPECT_EQ(ru.callMinutes(n), QString::number(n) + u8(" мин."));
        EXPECT_EQ(ru.callSeconds(n), QString::number(n) + u8(" сек."));
        EXPECT_EQ(ru.durationWeeks(n), QString::number(n) + u8(" нед."));
    }
    // The English text of the same message does change: 1 has its own singular wording.
    EXPECT_EQ(en.folderShowMore(1), "Show 1 More Chat");
}

TEST(MessagesTest, FixedAndMultiLineTexts) {
    EXPECT_EQ(en.passcodeTooManyTries(1), "Too many tries.\nPlease try again in 1 second.");
    EXPECT_EQ(ru.passcodeTooManyTries(30), u8("Слишком много попыток.\nПовторите через 30 секунд."));
    EXPECT_EQ(ru.durationYears(5), u8("5 лет"));
    EXPECT_EQ(ru.updateDoneTitle(), u8("Tolm by Vantor обновлён"));
    EXPECT_EQ(en.callMissedChannel(), "Missed calls");
    EXPECT_EQ(ru.text("startupRetry"), u8("Повторить"));
    // The ellipsis and the curly apostrophe are single characters given by code point. Three dots
    // or a straight apostrophe would compare unequal.
    EXPECT_EQ(en.text("connectionWaitingForNetwork"), QString("Waiting for network") + QChar(0x2026));
    EXPECT_EQ(en.text("errorStoryRepliesLocked"), QString("You can") + QChar(0x2019) + "t reply to this story");
}

TEST(MessagesTest, AdminAppLine) {
    // A known platform is shown by its display name, with or without the "TargetPlatform." prefix,
    // and an unknown or absent one as a dash. An empty version leaves no trailing space, and "3.0
    // " is trimmed to "3.0".
    const struct {
        std::optional<QString> platform;
        const char* version;
        const char* expected;
    } cases[] = {
        {QString("android"), "2.1 (64)", "Android 2.1 (64)"},
        {QString("TargetPlatform.macos"), "2.0", "macOS 2.0"},
        {QString("ios"), "", "iOS"},
        {QString("Linux"), "1", "— 1"},
        {QString("web"), "1", "— 1"},
        {std::nullopt, "3.0 ", "— 3.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(en.adminAppLine(c.platform, u8(c.version)), u8(c.expected)) << c.version;
        // The line holds no translated words, so both languages must give the same text.
        EXPECT_EQ(ru.adminAppLine(c.platform, u8(c.version)), u8(c.expected)) << c.version;
    }
}

}  // namespace
