/*
 * Checks the functions behind adding people to Telegram groups: which typed text is a username,
 * whom a login's direct chats offer, how picks are toggled, what is said about people who could
 * not be added, and which chat row is the one just created. The two row builders make chats by
 * hand, and the tests pass whole lists of them to the function under test. No widget or service
 * takes part, and the tests share no state, so they can run in any order. The lists mix matches
 * with rows that resemble a match but must be left out, so a lost condition shows up as a wrong
 * result.
 */
#include "features/telegram_manage/telegram_people.h"

#include "features/telegram_manage/telegram_missed.h"
#include "features/telegram_manage/telegram_new_chat.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace tolm::telegram_people_cases {
namespace {

// The expected texts are literal, so the language is fixed here and does not depend on the
// machine's locale.
AppLocalizations english() { return AppLocalizations::forLanguageTag(u"en"); }
AppLocalizations russian() { return AppLocalizations::forLanguageTag(u"ru"); }

// The default login "42" is the one most lookups below ask for; a row meant to be left out passes
// another. The result points to a const ChatSummary, so a test that needs a further field set
// casts the const away before the row is used.
ChatSummaryPtr direct(const QString& id, const QString& title, const QString& partner,
                      std::optional<QString> login = QStringLiteral("42")) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = id;
    chat->title = title;
    chat->isDirect = true;
    chat->partnerId = partner;
    chat->network = ChatNetwork::telegram;
    chat->receiver = std::move(login);
    return chat;
}

// Leaves isDirect at its default. Without a telegramId the row can be found by its title but not
// by its Telegram id.
ChatSummaryPtr group(const QString& id, const QString& title, std::optional<QString> telegramId = std::nullopt,
                     std::optional<QString> login = QStringLiteral("42")) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = id;
    chat->title = title;
    chat->network = ChatNetwork::telegram;
    chat->receiver = std::move(login);
    chat->telegramChatId = std::move(telegramId);
    return chat;
}

TEST(TypedUsernameTest, OnlyAWholeTelegramNameCounts) {
    struct Case {
        const char* text;
        std::optional<QString> name;
    };
    // The limits are 4 and 32 characters after the "@": "@abc" fails and "@abcd" passes, the
    // 32-character name passes and the 33-character one fails. Outer spaces and one leading "@"
    // are dropped, and letter case is kept. A leading digit, a hyphen, an inner space or a second
    // "@" makes the whole text no name, rather than being cut out of it.
    const Case cases[] = {
        {"@abc", std::nullopt},
        {"@abcd", QStringLiteral("abcd")},
        {"abcd", QStringLiteral("abcd")},
        {"  @Ann_1  ", QStringLiteral("Ann_1")},
        {"@1abc", std::nullopt},
        {"@ab-cd", std::nullopt},
        {"@@abcd", std::nullopt},
        {"a234567890123456789012345678901b", QStringLiteral("a234567890123456789012345678901b")},
        {"a2345678901234567890123456789012c", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"ann smith", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(typedUsername(QString::fromLatin1(c.text)), c.name) << c.text;
}

TEST(TelegramPeopleTest, ThePartnersOfTheLoginsDirectChatsOncePerPartner) {
    auto saved = direct(QStringLiteral("!saved"), QStringLiteral("Saved Messages"), QStringLiteral("@telegram_1:hs"));
    std::const_pointer_cast<ChatSummary>(saved)->isTelegramSaved = true;
    auto own = direct(QStringLiteral("!own"), QStringLiteral("Ann own net"), QStringLiteral("@ann:hs"));
    // The partner "@ann:hs" would fit the query "@ann" below, so only the network keeps this row
    // out.
    std::const_pointer_cast<ChatSummary>(own)->network = ChatNetwork::vantor;
    const std::vector<ChatSummaryPtr> chats = {
        direct(QStringLiteral("!a"), QStringLiteral("Anna"), QStringLiteral("@telegram_2:hs")),
        saved,
        own,
        group(QStringLiteral("!g"), QStringLiteral("Anna's group")),
        direct(QStringLiteral("!other"), QStringLiteral("Annie"), QStringLiteral("@telegram_3:hs"), QStringLiteral("77")),
        direct(QStringLiteral("!b"), QStringLiteral("Bob"), QStringLiteral("@telegram_4:hs")),
        // The same partner again: the first chat decides.
        direct(QStringLiteral("!a2"), QStringLiteral("Anna again"), QStringLiteral("@telegram_2:hs")),
    };
    // Runs the lookup for login "42" and keeps just the names, so whole results can be compared,
    // order included.
    const auto names = [&](const QString& query) {
        std::vector<QString> out;
        for (const PickedPerson& p : telegramPeople(chats, english(), QStringLiteral("42"), query)) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(QString()), (std::vector<QString>{QStringLiteral("Anna"), QStringLiteral("Bob")}));
    // A query of nothing but spaces counts as no query, not as text to search for.
    EXPECT_EQ(names(QStringLiteral("   ")), names(QString()));
    // The first "@" goes and letter case does not count.
    EXPECT_EQ(names(QStringLiteral("@ann")), std::vector<QString>{QStringLiteral("Anna")});
    EXPECT_EQ(names(QStringLiteral("BO")), std::vector<QString>{QStringLiteral("Bob")});
    // "again" occurs only in the title of "!a2", whose partner "!a" has already taken. Repeated
    // partners must therefore be dropped before the query is applied; filtering first would let
    // "Anna again" through.
    EXPECT_TRUE(names(QStringLiteral("again")).empty());

    const auto people = telegramPeople(chats, english(), QStringLiteral("42"), QString());
    ASSERT_FALSE(people.empty());
    // A person taken from a chat is identified by the partner's id alone; the other two parts of
    // the ref stay unset.
    EXPECT_EQ(people.front().ref, (TelegramPeerRef{std::nullopt, QStringLiteral("@telegram_2:hs"), std::nullopt}));
    EXPECT_EQ(people.front().mxid, QStringLiteral("@telegram_2:hs"));
    // Another login's chats only under that login.
    const auto other = telegramPeople(chats, english(), QStringLiteral("77"), QString());
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other.front().name, QStringLiteral("Annie"));
    // No login means nobody is offered, not the partners of all logins together.
    EXPECT_TRUE(telegramPeople(chats, english(), std::nullopt, QString()).empty());
}

TEST(TelegramPeopleTest, PicksAreCappedAndToggledByTheirRef) {
    std::vector<PickedPerson> picked;
    // Makes 201 different refs, user0 to user200. The first 200 fill the list and the last toggle
    // must leave it as it is.
    for (int i = 0; i < 201; ++i)
        togglePicked(picked,
                     PickedPerson{TelegramPeerRef{std::nullopt, std::nullopt, QStringLiteral("user%1").arg(i)},
                                  QString(), std::nullopt, std::nullopt},
                     kMaxInvitees);
    EXPECT_EQ(picked.size(), 200u);
    // Equal by ref alone; a username in another letter case is another person.
    const PickedPerson first{TelegramPeerRef{std::nullopt, std::nullopt, QStringLiteral("user0")},
                             QStringLiteral("other name"), std::nullopt, std::nullopt};
    // Removing has to work on a full list too: the cap holds back additions only. The other
    // display name does not matter, so user0 goes and 200 becomes 199.
    togglePicked(picked, first, kMaxInvitees);
    EXPECT_EQ(picked.size(), 199u);
    const PickedPerson upper{TelegramPeerRef{std::nullopt, std::nullopt, QStringLiteral("USER1")}, QString(),
                             std::nullopt, std::nullopt};
    togglePicked(picked, upper, kMaxInvitees);
    // If "USER1" were taken for user1, this toggle would remove a pick and leave 198. It is added
    // at the end instead, which brings the list back to 200.
    EXPECT_EQ(picked.size(), 200u);
    EXPECT_EQ(picked.back(), upper);
}

TEST(TelegramMissedTextTest, ParagraphsByReason) {
    using W = TelegramMissedWhy;
    const TelegramMissed ann{QStringLiteral("Ann"), W::privacy};
    const TelegramMissed bob{QStringLiteral("Bob"), W::privacy};
    const TelegramMissed cat{QStringLiteral("Cat"), W::limit};
    const TelegramMissed dan{QStringLiteral("Dan"), W::other};
    // With nobody missed the text is empty, without a heading or a stray line break.
    EXPECT_EQ(telegramMissedText(english(), {}), QString());
    EXPECT_EQ(telegramMissedText(english(), {ann}),
              QStringLiteral("Ann restricts adding them to groups. You can send them an invite link as message instead."));
    // One privacy case is told by name, two or more by their number. The remaining reasons follow
    // as a list of names after a blank line.
    EXPECT_EQ(telegramMissedText(english(), {ann, bob, cat}),
              QStringLiteral("2 users restrict adding them to groups. You can send them an invite link as message "
                             "instead.\n\nCould not add: Cat"));
    // The reasons limit and other share one list, in the order given, and without a privacy case
    // there is no first paragraph.
    EXPECT_EQ(telegramMissedText(english(), {cat, dan}), QStringLiteral("Could not add: Cat, Dan"));
    // An empty name is put in as it stands, so the sentence begins with the space that follows the
    // name.
    EXPECT_TRUE(telegramMissedText(english(), {TelegramMissed{QString(), W::privacy}})
                    .startsWith(QStringLiteral(" restricts adding them to groups.")));
    EXPECT_EQ(telegramMissedText(russian(), {ann}),
              QString::fromUtf16(u"Ann запретил(а) добавлять себя в группы, но Вы можете отправить пригласительную ссылку."));
    // Russian needs three forms: the name for one, "пользователя" for 2 and "пользователей" for 5.
    // The same entry five times still counts as five, since entries are not merged.
    std::vector<TelegramMissed> five(5, ann);
    EXPECT_EQ(telegramMissedText(russian(), five),
              QString::fromUtf16(u"5 пользователей запретили добавлять себя в группы, но Вы можете отправить "
                                 u"пригласительную ссылку."));
    EXPECT_EQ(telegramMissedText(russian(), {ann, bob, dan}),
              QString::fromUtf16(u"2 пользователя запретили добавлять себя в группы, но Вы можете отправить "
                                 u"пригласительную ссылку.\n\nНе удалось добавить: Dan"));
}

TEST(ArrivedChatTest, ByTelegramIdOrTheOnlyNewChatOfThatTitle) {
    // Shares the id "-100" with "!old" and stands before it in the list, so a search by id that
    // did not skip topic rows would return this one.
    auto topic = group(QStringLiteral("!topic"), QStringLiteral("Team"), QStringLiteral("-100"));
    std::const_pointer_cast<ChatSummary>(topic)->forumId = QStringLiteral("!forum");
    auto dm = direct(QStringLiteral("!dm"), QStringLiteral("Team"), QStringLiteral("@telegram_9:hs"));
    const std::vector<ChatSummaryPtr> chats = {
        topic,
        group(QStringLiteral("!old"), QStringLiteral("Team"), QStringLiteral("-100")),
        dm,
        group(QStringLiteral("!otherlogin"), QStringLiteral("Team"), std::nullopt, QStringLiteral("77")),
        group(QStringLiteral("!new"), QStringLiteral(" Team "), std::nullopt),
    };
    // The ids that were there before the chat was created. The search by title passes over them,
    // which rules out "!old" although its title fits.
    const std::set<QString> known = {QStringLiteral("!old"), QStringLiteral("!topic")};
    // Turns "no chat" into an empty string, so comparing with QString() below means that nothing
    // was found.
    const auto idOf = [](const std::optional<ChatSummaryPtr>& chat) { return chat ? (*chat)->id : QString(); };
    // By id: known or not, but not a topic row.
    EXPECT_EQ(idOf(arrivedChat(known, chats, QStringLiteral("42"), QStringLiteral("-100"), QStringLiteral("x"))),
              QStringLiteral("!old"));
    // The id exists, but under login "42", so login "77" must not get that chat.
    EXPECT_EQ(idOf(arrivedChat(known, chats, QStringLiteral("77"), QStringLiteral("-100"), QString())), QString());
    // By title: new, not direct, same login.
    EXPECT_EQ(idOf(arrivedChat(known, chats, QStringLiteral("42"), std::nullopt, QStringLiteral("Team"))),
              QStringLiteral("!new"));
    EXPECT_EQ(idOf(arrivedChat(known, chats, QStringLiteral("77"), std::nullopt, QStringLiteral("Team"))),
              QStringLiteral("!otherlogin"));
    // Two alike: neither.
    std::vector<ChatSummaryPtr> twice = chats;
    // Now "!new" and "!new2" both fit, as the spaces around " Team " do not count. Nothing is
    // returned, because picking either could open the wrong chat.
    twice.push_back(group(QStringLiteral("!new2"), QStringLiteral("Team"), std::nullopt));
    EXPECT_EQ(idOf(arrivedChat(known, twice, QStringLiteral("42"), std::nullopt, QStringLiteral("Team"))), QString());
}

} // namespace
} // namespace tolm::telegram_people_cases
