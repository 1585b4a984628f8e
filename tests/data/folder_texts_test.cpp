// Folder names, summaries, proposed names and icons in both languages.

#include "data/folder_texts.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

// Decodes the literal as UTF-8. The Russian expectations need this: a Latin-1 reading would turn
// each Cyrillic letter into two characters and no comparison would match.
QString q(const char* s) { return QString::fromUtf8(s); }
// The case tables hold references to en and ru, not copies, so both live at namespace scope and
// outlast every table.
const AppLocalizations en = AppLocalizationsEn();
const AppLocalizations ru = AppLocalizationsRu();
// These four types together read as "All Chats" in a summary. The proposed names below add
// exclusions to the same set, so the difference between those rows comes from the exclusion alone.
const FolderChatTypes kPeople = {FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::groups,
                                 FolderChatType::bots};

// Leaves the name unset, so that folderName has to work from the id. Tests that need a name,
// listed chats or excluded chats set them on the returned folder.
ChatFolder folder(const char* id, FolderChatTypes include = {}, FolderExclusions exclude = {}) {
    ChatFolder f;
    f.id = q(id);
    f.include = include;
    f.exclude = exclude;
    return f;
}

TEST(FolderTexts, ShownNames) {
    // The id is also one that has a name of its own, "Непрочитанные" in Russian below, so this row
    // proves that a name the folder carries goes before the one derived from its id.
    ChatFolder named = folder("unread");
    named.name = q("Mine");
    struct Case {
        const AppLocalizations& l10n;
        ChatFolder folder;
        const char* name;
    };
    // Known ids give fixed names, in the language asked for. Other ids give the name of a new
    // folder, and the id has to match as a whole: "telegram" is known, while "telegram:acc" is
    // not, although it starts the same way.
    const std::vector<Case> cases = {
        {en, named, "Mine"},
        {ru, folder("unread"), "Непрочитанные"},
        {en, folder("personal"), "Personal"},
        {ru, folder("telegram"), "Telegram"},
        {en, folder("agent"), "Agent Vantor"},
        {en, folder("f12"), "New Folder"},
        {ru, folder("telegram:acc"), "Новая папка"},
    };
    for (const auto& c : cases) EXPECT_EQ(folderName(c.l10n, c.folder), q(c.name)) << c.name;
}

TEST(FolderTexts, Summaries) {
    ChatFolder people = folder("f1", kPeople);
    people.chats = {q("a"), q("b")};
    // Chat a is both listed and excluded but counts once: {a, b} and {c, a} together give 3
    // exceptions, not 4.
    people.excludedChats = {q("c"), q("a")};
    ChatFolder agent = folder("agent");
    // The listed chat must not show up as "1 exception": the agent folder has a fixed summary,
    // whatever it holds.
    agent.chats = {q("a")};
    struct Case {
        const AppLocalizations& l10n;
        ChatFolder folder;
        const char* summary;
    };
    // All four people types or all four networks shorten to "All Chats". A partial set is spelled
    // out in a fixed order, not the order given: bots, contacts becomes "Contacts, Bots".
    const std::vector<Case> cases = {
        {en, people, "All Chats, 3 exceptions"},
        {ru, people, "Все чаты, 3 исключения"},
        {en, folder("f2", {FolderChatType::vantor, FolderChatType::telegram, FolderChatType::whatsapp, FolderChatType::instagram}), "All Chats"},
        {en, folder("f3", {FolderChatType::bots, FolderChatType::contacts}), "Contacts, Bots"},
        {ru, folder("f4", {FolderChatType::whatsapp}), "Чаты WhatsApp"},
        {en, folder("f5"), "No Chats"},
        {ru, folder("f5"), "Нет чатов"},
        {en, agent, "Your agent's projects and chats"},
    };
    for (const auto& c : cases) EXPECT_EQ(folderSummary(c.l10n, c.folder), q(c.summary));
    // With no included types but some listed chats, the summary is the count alone. The counts
    // cover the plural forms: Russian has one form for 3 and another for 5, and English drops the
    // s at 1.
    ChatFolder five = folder("f6");
    five.chats = {q("1"), q("2"), q("3"), q("4"), q("5")};
    EXPECT_EQ(folderSummary(ru, five), q("5 исключений"));
    five.chats.resize(1);
    EXPECT_EQ(folderSummary(en, five), q("1 exception"));
}

TEST(FolderTexts, ProposedNames) {
    struct Case {
        const AppLocalizations& l10n;
        FolderChatTypes include;
        FolderExclusions exclude;
        const char* name;
    };
    // The read exclusion is looked at before the muted one, so both together give "Unread". With
    // no exclusion, a single included type lends its own name. The Russian proposal for unread
    // chats, "Новые", differs from the name the "unread" id shows.
    const std::vector<Case> cases = {
        {en, kPeople, {FolderExclusion::read, FolderExclusion::muted}, "Unread"},
        {ru, kPeople, {FolderExclusion::read}, "Новые"},
        {en, kPeople, {FolderExclusion::muted}, "Not Muted"},
        {ru, kPeople, {FolderExclusion::muted}, "Важные"},
        {en, kPeople, {}, ""},
        {en, {FolderChatType::telegram, FolderChatType::whatsapp}, {}, ""},
        {ru, {FolderChatType::telegram}, {}, "Telegram"},
        {en, {FolderChatType::vantor}, {}, "Tolm"},
        {en, {FolderChatType::nonContacts}, {}, "Non Contacts"},
        {ru, {FolderChatType::nonContacts}, {}, "Не контакты"},
        {en, {}, {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(autoFolderName(c.l10n, c.include, c.exclude), q(c.name)) << c.name;
}

TEST(FolderTexts, IconsAndLooks) {
    struct Case {
        ChatFolder folder;
        const char* icon;
    };
    // The person icon needs contacts and non-contacts and nothing else: contacts with groups falls
    // back to the plain folder. Excluding read chats decides the icon for the same four types that
    // otherwise give the plain folder.
    const std::vector<Case> cases = {
        {folder("f", {FolderChatType::contacts, FolderChatType::nonContacts}), "person_outline"},
        {folder("f", kPeople, {FolderExclusion::read}), "mark_chat_unread_outlined"},
        {folder("f", kPeople), "folder_outlined"},
        {folder("f", {FolderChatType::contacts, FolderChatType::groups}), "folder_outlined"},
        {folder("f", {FolderChatType::whatsapp}), "phone_in_talk_outlined"},
        {folder("f"), "folder_outlined"},
    };
    for (const auto& c : cases) EXPECT_EQ(folderIcon(c.folder), q(c.icon)) << c.icon;
    // The parentheses around KindLook{...} are needed: the preprocessor does not group by braces,
    // so the comma inside would split the macro's arguments.
    EXPECT_EQ(chatTypeLook(FolderChatType::bots), (KindLook{q("smart_toy_outlined"), 6}));
    EXPECT_EQ(exclusionLook(FolderExclusion::read), (KindLook{q("done_all"), 2}));
    EXPECT_EQ(exclusionName(ru, FolderExclusion::muted), q("Без уведомлений"));
    EXPECT_EQ(exclusionName(en, FolderExclusion::instagram), q("Instagram chats"));
    EXPECT_EQ(presetInfo(ru, FolderPreset::vantor), q("Только чаты Tolm"));
}

} // namespace
} // namespace tolm
