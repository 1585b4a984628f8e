// The small rules of the management screens: the public-name check in its
// order, the slow-mode steps with ties to the lower one, member rights that
// hang together, who is offered "Edit" and which rows the edit screen shows.

#include "data/telegram/telegram_manage_rules.h"
#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"

#include <gtest/gtest.h>

namespace tolm::test::manage_rules_test_cases {

using std::chrono::seconds;
using R = TelegramMemberRight;
using F = TelegramNameFault;

// Where a name breaks several rules, the table fixes which fault is reported. "1ab" is both too
// short and starts with a digit, and the digit wins. An empty name has no fault, so an untouched
// field shows no error. The length limits are inclusive: 5 and 32 characters pass, 4 and 33 don't.
TEST(TelegramNameFaultTable, TheRulesApplyInTheirOrder) {
    struct Case {
        const char* name;
        std::optional<F> fault;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"1ab", F::startsWithNumber},
        {"12345", F::startsWithNumber},  // long enough, still a digit first
        {"ab-cd", F::invalid},
        {"_abcde", F::invalid},
        {"abcd_", F::invalid},  // the underscore rule before the length rule
        {"abc d", F::invalid},
        {"пример", F::invalid},
        {"abcd", F::tooShort},
        {"abcde", std::nullopt},
        {"a_b_c", std::nullopt},
        {"abcdefghijabcdefghijabcdefghij12", std::nullopt},   // 32
        {"abcdefghijabcdefghijabcdefghij123", F::tooLong},    // 33
    };
    // The names are UTF-8 literals, and one of them is Cyrillic, so they are decoded with
    // fromUtf8. The name is streamed into the failure message to tell the rows apart.
    for (const Case& c : cases) EXPECT_EQ(telegramNameFault(QString::fromUtf8(c.name)), c.fault) << c.name;
}

// The second argument picks the language: false gives English, true Russian. The numbers in the
// texts, 5 and 32, must agree with the limits in the table above.
TEST(TelegramNameFaultTable, EveryFaultHasItsTextInBothLanguages) {
    EXPECT_EQ(telegramNameFaultText(F::startsWithNumber, false), QStringLiteral("Names can't start with a number."));
    EXPECT_EQ(telegramNameFaultText(F::invalid, false), QStringLiteral("Sorry, this name is invalid."));
    EXPECT_EQ(telegramNameFaultText(F::tooShort, false), QStringLiteral("Names must have at least 5 characters."));
    EXPECT_EQ(telegramNameFaultText(F::tooLong, false), QStringLiteral("The name must not exceed 32 characters."));
    EXPECT_EQ(telegramNameFaultText(F::tooShort, true),
              QString::fromUtf8("Публичная ссылка не может быть короче 5 символов."));
}

// The cases fit steps of 0, 10, 30, 60, 300, 900 and 3600 seconds. A value halfway between two
// steps takes the lower one: 45 lies 15 from both 30 and 60 and gives index 2, while 46 gives 3.
// Likewise 2250 is the middle of 900 and 3600 and stays at 5. Values outside the range are held to
// its ends, so -5 gives 0 and 86400 gives 6.
TEST(TelegramSlowModeIndexTable, TheNearestStepAndTiesGoLow) {
    struct Case {
        long long s;
        int index;
    };
    const Case cases[] = {{0, 0},     {4, 0},      {5, 0},      {6, 1},      {10, 1},    {20, 1}, {30, 2},
                          {45, 2},    {46, 3},     {60, 3},     {180, 3},    {181, 4},   {300, 4}, {600, 4},
                          {900, 5},   {2250, 5},   {2251, 6},   {3600, 6},   {86400, 6}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(telegramSlowModeIndex(seconds(c.s)), c.index) << c.s;
}

// The tie runs one way for each direction of the switch. Turning send off takes media, stickers,
// polls and links with it, so the full nine rights shrink to four. Turning one of those on adds
// send, but turning it off leaves send alone. Invite and pin don't touch the sending rights.
TEST(WithMemberRightTable, SendingRightsHangTogether) {
    struct Case {
        const char* what;
        TelegramMemberRights from;
        R right;
        bool on;
        TelegramMemberRights to;
    };
    const Case cases[] = {
        {"send off takes the four along", allMemberRights(), R::send, false,
         {R::invite, R::pin, R::changeInfo, R::topics}},
        {"polls on brings send back", {R::invite}, R::polls, true, {R::send, R::polls, R::invite}},
        {"media on brings send", {}, R::media, true, {R::send, R::media}},
        {"links off leaves send", {R::send, R::links}, R::links, false, {R::send}},
        {"invite stands alone", {}, R::invite, true, {R::invite}},
        {"pin off stands alone", {R::send, R::pin}, R::pin, false, {R::send}},
        {"send on alone", {}, R::send, true, {R::send}},
    };
    // The changed set is returned rather than written in place, so from stays as the row gave it.
    for (const Case& c : cases) EXPECT_EQ(withMemberRight(c.from, c.right, c.on), c.to) << c.what;
}

TEST(TelegramEditOfferedTable, AnyManagingRightOrTheCreator) {
    TelegramChatInfo none;
    none.kind = TelegramChatKind::supergroup;
    // Copies the base chat, then lets the callback change the copy. Each row therefore differs
    // from "no rights" in just what its callback sets.
    auto with = [&](auto set) {
        TelegramChatInfo i = none;
        set(i);
        return i;
    };
    struct Case {
        const char* what;
        TelegramChatInfo info;
        bool offered;
    };
    const Case cases[] = {
        {"no rights", none, false},
        {"change info", with([](TelegramChatInfo& i) { i.can.changeInfo = true; }), true},
        {"invite link", with([](TelegramChatInfo& i) { i.can.inviteLink = true; }), true},
        {"ban", with([](TelegramChatInfo& i) { i.can.ban = true; }), true},
        {"promote", with([](TelegramChatInfo& i) { i.can.promote = true; }), true},
        {"pin alone", with([](TelegramChatInfo& i) { i.can.pin = true; }), false},
        {"creator", with([](TelegramChatInfo& i) { i.role = TelegramMemberRole::creator; }), true},
        {"a person, even as creator", with([](TelegramChatInfo& i) {
             // The kind outweighs everything else: this row has the creator role and a managing
             // right, each enough in a supergroup, and still gets no Edit.
             i.kind = TelegramChatKind::user;
             i.role = TelegramMemberRole::creator;
             i.can.changeInfo = true;
         }),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(telegramEditOffered(c.info), c.offered) << c.what;
}

// Keeps the order of the rows, so comparing the keys checks their order on the screen as well as
// their presence.
std::vector<QString> keysOf(const std::vector<TelegramEditRow>& rows) {
    std::vector<QString> keys;
    for (const auto& r : rows) keys.push_back(r.key);
    return keys;
}

// Gives a pointer into the caller's vector, or null when no row has the key. It is valid only as
// long as that vector: a temporary one lasts to the end of the full expression, so the result may
// be read there but not kept.
const TelegramEditRow* rowOf(const std::vector<TelegramEditRow>& rows, const char* key) {
    for (const auto& r : rows)
        if (r.key == QLatin1String(key)) return &r;
    return nullptr;
}

// The common start of the row tests, with the rights that bring up the full list for a supergroup.
// Tests take one thing away from it at a time or change its kind.
TelegramChatInfo creatorOf(TelegramChatKind kind) {
    TelegramChatInfo info;
    info.kind = kind;
    info.role = TelegramMemberRole::creator;
    info.can.inviteLink = true;
    info.can.ban = true;
    info.can.promote = true;
    // Three rights, which the permissions row later shows as "3/9".
    info.permissions = TelegramMemberRights{R::send, R::media, R::invite};
    info.memberCount = 12345;
    return info;
}

TEST(TelegramEditRowsTable, TheRowsEachKindOfChatShows) {
    const QString type = QStringLiteral("tg-edit-type"), link = QStringLiteral("tg-edit-link"),
                  perms = QStringLiteral("tg-edit-permissions"), admins = QStringLiteral("tg-edit-admins"),
                  members = QStringLiteral("tg-edit-members"), banned = QStringLiteral("tg-edit-blacklist");
    TelegramChatInfo own = creatorOf(TelegramChatKind::supergroup);
    own.own = true;
    TelegramChatInfo admin = creatorOf(TelegramChatKind::supergroup);
    // Same rights as the creator but another role, which shows that the type row hangs on the role
    // and not on the rights.
    admin.role = TelegramMemberRole::admin;
    TelegramChatInfo noPermissions = creatorOf(TelegramChatKind::supergroup);
    // Unknown permissions are not the same as none granted: with no set at all the row is left
    // out, since there is nothing to count.
    noPermissions.permissions.reset();
    TelegramChatInfo hidden = creatorOf(TelegramChatKind::supergroup);
    hidden.membersHidden = true;
    // Together with the hidden members this removes three rows: permissions, members and removed
    // users. The admins row stays, as the promote right is still there.
    hidden.can.ban = false;
    struct Case {
        const char* what;
        TelegramChatInfo info;
        std::vector<QString> keys;
    };
    const Case cases[] = {
        {"supergroup creator", creatorOf(TelegramChatKind::supergroup), {type, link, perms, admins, members, banned}},
        {"basic group: no type, no removed users", creatorOf(TelegramChatKind::group), {link, perms, admins, members}},
        {"channel: no permissions", creatorOf(TelegramChatKind::channel), {type, link, admins, members, banned}},
        {"forum", creatorOf(TelegramChatKind::forum), {type, link, perms, admins, members, banned}},
        {"own group: no type", own, {link, perms, admins, members, banned}},
        {"an admin has no type row", admin, {link, perms, admins, members, banned}},
        {"no permissions known", noPermissions, {type, link, admins, members, banned}},
        {"hidden members without the ban right", hidden, {type, link, admins}},
    };
    // The false asks for English; the keys compared here don't depend on it.
    for (const Case& c : cases) EXPECT_EQ(keysOf(telegramEditRows(c.info, false)), c.keys) << c.what;
}

TEST(TelegramEditRowsTable, TitlesAndValuesFollowTheChat) {
    const auto group = telegramEditRows(creatorOf(TelegramChatKind::supergroup), false);
    EXPECT_EQ(rowOf(group, "tg-edit-type")->title, QStringLiteral("Group Type"));
    EXPECT_EQ(rowOf(group, "tg-edit-type")->value, QStringLiteral("Private"));
    EXPECT_EQ(rowOf(group, "tg-edit-permissions")->value, QStringLiteral("3/9"));
    EXPECT_EQ(rowOf(group, "tg-edit-members")->title, QStringLiteral("Members"));
    // The count is grouped by thousands: 12345 is shown in two parts.
    EXPECT_EQ(rowOf(group, "tg-edit-members")->value, QStringLiteral("12 345"));

    TelegramChatInfo channel = creatorOf(TelegramChatKind::channel);
    // A username is what turns the type row's value from private to public.
    channel.username = QStringLiteral("news_room");
    channel.memberCount.reset();
    const auto ru = telegramEditRows(channel, true);
    EXPECT_EQ(rowOf(ru, "tg-edit-type")->title, QString::fromUtf8("Тип канала"));
    EXPECT_EQ(rowOf(ru, "tg-edit-type")->value, QString::fromUtf8("Публичный"));
    EXPECT_EQ(rowOf(ru, "tg-edit-members")->title, QString::fromUtf8("Подписчики"));
    EXPECT_EQ(rowOf(ru, "tg-edit-members")->value, std::nullopt) << "no count, no value";

    TelegramChatInfo own = creatorOf(TelegramChatKind::supergroup);
    own.own = true;
    // Four rights are set, but just two of them are among the four an own group counts, hence
    // "2/4" and not "4/9".
    own.permissions = TelegramMemberRights{R::send, R::media, R::stickers, R::pin};
    EXPECT_EQ(rowOf(telegramEditRows(own, false), "tg-edit-permissions")->value, QStringLiteral("2/4"))
        << "an own group counts only its four rights";
    // The ban right is still on from creatorOf, so losing promote alone must make the row
    // disappear.
    own.can.promote = false;
    EXPECT_EQ(rowOf(telegramEditRows(own, false), "tg-edit-permissions"), nullptr)
        << "an own group needs the promote right, not the ban right";
}

TEST(TelegramEditRowsTable, ListsNotBuiltYetAreLeftOut) {
    // With both trailing flags off, the admins, members and removed-users rows go, though the
    // creator's rights would allow them. What remains keeps its order.
    EXPECT_EQ(keysOf(telegramEditRows(creatorOf(TelegramChatKind::supergroup), false, false, false)),
              (std::vector<QString>{QStringLiteral("tg-edit-type"), QStringLiteral("tg-edit-link"),
                                    QStringLiteral("tg-edit-permissions")}));
}

TEST(TelegramShownLinkTable, OnlyTheFirstSchemeGoes) {
    EXPECT_EQ(telegramShownLink(QStringLiteral("https://t.me/+abc")), QStringLiteral("t.me/+abc"));
    EXPECT_EQ(telegramShownLink(QStringLiteral("http://t.me/+abc")), QStringLiteral("http://t.me/+abc"));
    EXPECT_EQ(telegramShownLink(QStringLiteral("https://chat.example/j/https://x")),
              QStringLiteral("chat.example/j/https://x"));
}

} // namespace tolm::test::manage_rules_test_cases
