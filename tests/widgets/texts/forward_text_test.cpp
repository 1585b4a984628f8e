/*
 * Checks the texts shown around forwarding messages, in English and Russian: the strip's title and
 * text, the notice afterwards and the status line of a chat row. Small builders make messages and
 * chats, and tables of cases hold the expected wording. A boolean argument picks the desktop or
 * the phone wording, which follow different rules, so the strip has separate tests for each. The
 * sample messages at the top are shared by the tests and are only read.
 */
#include "widgets/texts/forward_text.h"

#include "widgets/texts/languages.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace forward_text_cases {

namespace {

using test::kEn;
using test::kRu;

// Defaults to a short text message, so a case spells out only what it depends on. The sender id
// and the name are separate because senders are counted by id.
ChatMessagePtr message(const char* senderId, const char* sender, MessageKind kind = MessageKind::text,
                       QString text = QStringLiteral("hi")) {
    auto m = std::make_shared<ChatMessage>();
    m->senderId = QString::fromUtf8(senderId);
    m->senderName = QString::fromUtf8(sender);
    m->kind = kind;
    m->text = std::move(text);
    return m;
}

// Builds n separate messages that all carry one sender id, so they count as a single sender
// however large n is. Cases that need several senders list their messages by hand.
std::vector<ChatMessagePtr> many(int n, MessageKind kind, const char* sender = "Anna Lee") {
    std::vector<ChatMessagePtr> out;
    for (int i = 0; i < n; ++i) out.push_back(message("@anna:s", sender, kind));
    return out;
}

// Turns a result into UTF-8 bytes, so it compares by content with a plain literal. It serves the
// Russian results as well.
std::string en(const QString& s) { return s.toStdString(); }

// Three different sender ids, reused wherever a case is about who wrote the messages.
const auto kAnna = message("@anna:s", "Anna Lee");
const auto kBoris = message("@boris:s", "Boris Petrov");
const auto kClara = message("@clara:s", "Clara Diaz");

} // namespace

// One sender is given by full name. Two are given by the first word of each name, and three or
// more by the first sender and a count of the rest, so three distinct senders give "and 2 others".
// A repeated sender adds nothing to the count.
TEST(ForwardTextTest, DesktopNamesTheSenders) {
    struct Case {
        std::vector<ChatMessagePtr> messages;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        // Distinct by sender id, in order of first appearance.
        {many(3, MessageKind::text), "Anna Lee", "Anna Lee"},
        {{kAnna, kBoris, kAnna}, "Anna and Boris", "Anna и Boris"},
        {{kAnna, kBoris, kClara}, "Anna and 2 others", "Anna и 2 других"},
        // A blank name keeps its whole self as the first word.
        {{kAnna, message("@x:s", "   ")}, "Anna and    ", "Anna и    "},
    };
    for (const auto& c : cases) {
        // The last argument asks for the desktop wording; the phone tests below pass false.
        EXPECT_EQ(en(forwardStripTitle(kEn, c.messages, true)), c.english);
        EXPECT_EQ(en(forwardStripTitle(kRu, c.messages, true)), c.russian);
    }
    // Several messages are only counted, while a single one is previewed: by its kind for a photo,
    // by its words for a text.
    EXPECT_EQ(en(forwardStripText(kEn, many(3, MessageKind::text), true)), "3 forwarded messages");
    EXPECT_EQ(en(forwardStripText(kEn, {message("@a:s", "A", MessageKind::image)}, true)), "Photo");
    // The one-line preview: a line feed and the blanks around it become one blank.
    EXPECT_EQ(en(forwardStripText(kEn, {message("@a:s", "A", MessageKind::text, "one \n\n two")}, true)), "one two");
}

// On the phone the title tells what is forwarded, and the senders move to the line below. The kind
// is named only when all messages share it, so a photo with a video reads "2 messages". English
// drops the number for a single item while Russian keeps it, and two GIFs are counted as files.
TEST(ForwardTextTest, PhoneTitleNamesWhatIsForwarded) {
    struct Case {
        std::vector<ChatMessagePtr> messages;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {many(1, MessageKind::image), "Forward photo", "Переслать 1 фото"},
        {many(3, MessageKind::image), "Forward 3 photos", "Переслать 3 фото"},
        {many(1, MessageKind::video), "Forward video", "Переслать 1 видео"},
        {many(5, MessageKind::video), "Forward 5 videos", "Переслать 5 видео"},
        {many(2, MessageKind::audio), "Forward 2 audio files", "Переслать 2 аудиофайла"},
        {many(2, MessageKind::voice), "Forward 2 voice messages", "Переслать 2 аудиосообщения"},
        {many(5, MessageKind::roundVideo), "Forward 5 video messages", "Переслать 5 видеосообщений"},
        {many(1, MessageKind::sticker), "Forward sticker", "Переслать 1 стикер"},
        {many(2, MessageKind::location), "Forward 2 locations", "Переслать 2 геопозиции"},
        {many(1, MessageKind::gif), "GIF", "GIF"},
        {many(2, MessageKind::gif), "Forward 2 files", "Переслать 2 файла"},
        {many(1, MessageKind::file), "Forward file", "Переслать 1 файл"},
        {many(3, MessageKind::text), "Forward 3 messages", "Переслать 3 сообщения"},
        {{message("@a:s", "A", MessageKind::image), message("@a:s", "A", MessageKind::video)}, "Forward 2 messages",
         "Переслать 2 сообщения"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(en(forwardStripTitle(kEn, c.messages, false)), c.english);
        // The Russian literal is added to the message because the expected text tells which row
        // failed.
        EXPECT_EQ(forwardStripTitle(kRu, c.messages, false), QString::fromUtf8(c.russian)) << c.russian;
    }
}

// A single text message, or one of kind other, is quoted after the sender's full name. Otherwise
// the line begins with "From" and names the senders, by first words when there are two.
TEST(ForwardTextTest, PhoneTextNamesTheSendersOrQuotesOneText) {
    const QString long400(400, QLatin1Char('x'));
    // The cut applies to the quoted text alone and not to the name: of 400 characters 150 remain,
    // and the 10 characters of "Anna Lee: " come on top, 160 in all.
    EXPECT_EQ(forwardStripText(kEn, {message("@a:s", "Anna Lee", MessageKind::text, long400)}, false),
              QStringLiteral("Anna Lee: ") + QString(150, QLatin1Char('x')));
    struct Case {
        std::vector<ChatMessagePtr> messages;
        const char* english;
        const char* russian;
    };
    // Senders are counted once each, so the row with one of them twice still lists two names. From
    // three on, the first is named and the others are counted: four senders give "and 3 others".
    const Case cases[] = {
        {{message("@a:s", "Anna Lee", MessageKind::other, "odd")}, "Anna Lee: odd", "Anna Lee: odd"},
        // A photo is not quoted.
        {many(1, MessageKind::image), "From Anna Lee", "От Anna Lee"},
        {{kAnna, kBoris}, "From Anna, Boris", "От Anna, Boris"},
        {{kAnna, kBoris, kClara}, "From Anna and 2 others", "От Anna и ещё 2"},
        {{kAnna, kBoris, kBoris}, "From Anna, Boris", "От Anna, Boris"},
        {{kAnna, kBoris, message("@c:s", "C"), message("@d:s", "D")}, "From Anna and 3 others", "От Anna и ещё 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(en(forwardStripText(kEn, c.messages, false)), c.english);
        EXPECT_EQ(forwardStripText(kRu, c.messages, false), QString::fromUtf8(c.russian)) << c.russian;
    }
    // Two senders, where one is "and 1 other".
    EXPECT_EQ(kEn.plural("forwardStripFromOthers", 1, {{"name", "Anna"}}), "Anna and 1 other");
}

// Two numbers shape the sentence independently: the count of messages picks the form of its start,
// and the count of chats picks the titles or "N chats". Four messages to two chats on the phone
// give "Messages forwarded to 2 chats."
TEST(ForwardTextTest, ForwardedNotice) {
    // The direct flag matters to the Russian phone text, which puts a preposition before a group's
    // title but not before a person's name. The desktop wording is the same for both.
    auto chat = [](const char* title, bool direct = false) {
        auto s = std::make_shared<ChatSummary>();
        s->title = QString::fromUtf8(title);
        s->isDirect = direct;
        return ChatSummaryPtr(s);
    };
    // Saved Messages can be marked by either of two flags, and both must give the same name.
    // Neither chat has a title set here, so the name has to come from the flag.
    auto saved = std::make_shared<ChatSummary>();
    saved->isSaved = true;
    auto tgSaved = std::make_shared<ChatSummary>();
    tgSaved->isTelegramSaved = true;
    tgSaved->network = ChatNetwork::telegram;
    const auto anna = chat("Anna", true);
    const auto team = chat("Team");
    struct Case {
        std::vector<ChatSummaryPtr> chats;
        std::int64_t count;
        bool desktop;
        const char* english;
        const char* russian;
    };
    // Saved Messages is named only when it is the sole target; among three chats it is simply
    // counted as one of them.
    const Case cases[] = {
        {{saved}, 1, false, "Message forwarded to Saved Messages.", "Сообщение переслано в Избранное."},
        {{tgSaved}, 2, true, "Messages forwarded to Saved Messages.", "Сообщения пересланы в Избранное."},
        // Russian takes the one form for 21.
        {{saved}, 21, true, "Messages forwarded to Saved Messages.", "Сообщение переслано в Избранное."},
        {{anna}, 1, true, "Message forwarded to Anna.", "Сообщение переслано в чат Anna."},
        {{team}, 5, true, "Messages forwarded to Team.", "Сообщения пересланы в чат Team."},
        {{anna}, 1, false, "Message forwarded to Anna.", "Сообщение переслано Anna."},
        {{anna}, 2, false, "Messages forwarded to Anna.", "Сообщения пересланы Anna."},
        {{team}, 1, false, "Message forwarded to Team.", "Сообщение переслано в Team."},
        {{team}, 3, false, "Messages forwarded to Team.", "Сообщения пересланы в Team."},
        // Two chats: titles on the desktop, a count on the phone.
        {{anna, team}, 1, true, "Message forwarded to Anna and Team.", "Сообщение переслано в чаты Anna и Team."},
        {{anna, team}, 1, false, "Message forwarded to 2 chats.", "Сообщение переслано в 2 чата."},
        {{anna, team}, 4, false, "Messages forwarded to 2 chats.", "Сообщения пересланы в 2 чата."},
        {{anna, team, saved}, 1, true, "Message forwarded to 3 chats.", "Сообщение переслано в 3 чата."},
        {{anna, team, saved}, 2, true, "Messages forwarded to 3 chats.", "Сообщения пересланы в 3 чата."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(en(forwardedNotice(kEn, c.chats, c.count, c.desktop)), c.english);
        EXPECT_EQ(forwardedNotice(kRu, c.chats, c.count, c.desktop), QString::fromUtf8(c.russian)) << c.russian;
    }
}

// The order of the checks is what matters here. Saved Messages, the service accounts and bridged
// partners are each given an online presence, and each must still show its own line with the
// online flag off.
TEST(ForwardTextTest, ForwardRowStatus) {
    const ServiceAccountIds ids = ServiceAccountIds::forDomain(QStringLiteral("s"));
    // A fixed time on the same day as the last visit below, so the expected line holds a clock
    // time and does not depend on when the test runs.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    // Builds a chat with one partner; the service accounts are recognised by this partner id, so
    // the id alone decides those rows.
    auto direct = [](QString partner, ChatNetwork network = ChatNetwork::vantor) {
        ChatSummary s;
        s.isDirect = true;
        s.partnerId = std::move(partner);
        s.network = network;
        return s;
    };
    ChatSummary saved;
    saved.isSaved = true;
    ChatSummary group;
    group.memberCount = 12;
    // Copied from the group to keep its 12 members, so the broadcast flag is the only difference
    // and must turn "members" into "subscribers".
    ChatSummary channel = group;
    channel.isBroadcast = true;
    // Has no member count set, and so falls back to the plain word "group".
    ChatSummary empty;
    ChatSummary bridgedGroup;
    // Has the same 12 members as the group above, yet the expected line leaves the number out
    // because the chat belongs to another network.
    bridgedGroup.network = ChatNetwork::telegram;
    bridgedGroup.memberCount = 12;
    // No last visit is needed while the partner is online.
    const std::optional<UserPresence> online = UserPresence{true, std::nullopt};
    const std::optional<UserPresence> seen = UserPresence{false, QDateTime(QDate(2026, 3, 5), QTime(9, 30))};
    struct Case {
        ChatSummary chat;
        std::optional<UserPresence> presence;
        const char* english;
        const char* russian;
        bool online;
    };
    const Case cases[] = {
        {saved, online, "Forward here to save", "Сохранить на память", false},
        {direct(ids.agent), online, "AI agent", "ИИ-агент", false},
        {direct(ids.officialBot), online, "service notifications", "служебные уведомления", false},
        {direct("@anna:s"), online, "online", "в сети", true},
        {direct("@anna:s"), seen, "last seen at 09:30", "был(а) в 09:30", false},
        // A partner who shares no presence.
        {direct("@anna:s"), std::nullopt, "last seen recently", "был(а) недавно", false},
        // Bridged partners never show presence.
        {direct("@tg:s", ChatNetwork::telegram), online, "last seen recently", "был(а) недавно", false},
        {group, std::nullopt, "12 members", "12 участников", false},
        {channel, std::nullopt, "12 subscribers", "12 подписчиков", false},
        {empty, std::nullopt, "group", "группа", false},
        {bridgedGroup, std::nullopt, "group", "группа", false},
    };
    for (const auto& c : cases) {
        // Compares the line and the online flag together. The expected value stands in parentheses
        // because the macro would otherwise split it at the comma inside the braces.
        EXPECT_EQ(forwardRowStatus(kEn, c.chat, now, c.presence, ids),
                  (ForwardRowStatus{QString::fromUtf8(c.english), c.online}))
            << c.english;
        // Only the line is compared here, as the flag was already checked in the English pass.
        EXPECT_EQ(forwardRowStatus(kRu, c.chat, now, c.presence, ids).line, QString::fromUtf8(c.russian));
    }
}

} // namespace forward_text_cases
