/*
 * Pins the texts of the chat list and chat header in English and Russian: titles, network marks,
 * presence, typing, bridge notes and the last message line. Most tests build a small summary or
 * message, set the one flag under test and compare the finished string. Several rules meet here: a
 * name that looks like the brand gets its network appended when it comes from a bridge, and the
 * last message line combines sender, topic and preview. Expected strings with characters outside
 * ASCII are mostly decoded from UTF-8 before the comparison.
 */
#include "widgets/texts/chat_text.h"

#include "data/bridges/bridge.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/languages.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

using test::kEn;
using test::kRu;

// The fixed id is shared by the chats built here, so only title, network and the flags set
// afterwards tell them apart.
ChatSummary chat(QString title, ChatNetwork network = ChatNetwork::vantor) {
    ChatSummary s;
    s.id = "!room:x";
    s.title = std::move(title);
    s.network = network;
    return s;
}

TEST(ChatTextTest, ChatTitle) {
    struct Case {
        ChatSummary summary;
        const char* english;
        const char* russian;
    };
    ChatSummary saved = chat("");
    saved.isSaved = true;
    // The title would earn a network suffix by itself, so this case proves that the saved flag is
    // looked at before the name.
    ChatSummary tgSaved = chat("Vantor Saved", ChatNetwork::telegram);
    tgSaved.isTelegramSaved = true;
    ChatSummary general = chat("Topic");
    general.isGeneralTopic = true;
    // The flags come first, then the fallback for an empty title, then the suffix. Only a truly
    // empty title counts as untitled: three blanks are returned as they are. The suffix needs both
    // a brand-like name and a bridged network, which is why "Vantor Support" on the home network
    // and "Friends" on Telegram stay bare.
    const Case cases[] = {
        {saved, "Saved Messages", "Избранное"},
        {tgSaved, "Saved Messages", "Избранное"},
        {general, "General", "Общее"},
        {chat(""), "Untitled chat", "Без названия"},
        {chat("   "), "   ", "   "},
        {chat("Vantor Support", ChatNetwork::telegram), "Vantor Support · Telegram", "Vantor Support · Telegram"},
        {chat("VANTOR", ChatNetwork::whatsapp), "VANTOR · WhatsApp", "VANTOR · WhatsApp"},
        {chat("Vántor team", ChatNetwork::instagram), "Vántor team · Instagram", "Vántor team · Instagram"},
        {chat("Vantor Support"), "Vantor Support", "Vantor Support"},
        {chat("Friends", ChatNetwork::telegram), "Friends", "Friends"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chatTitle(kEn, c.summary), QString::fromUtf8(c.english)) << c.english;
        EXPECT_EQ(chatTitle(kRu, c.summary), QString::fromUtf8(c.russian)) << c.russian;
    }
}

TEST(ChatTextTest, ImpersonationGuard) {
    // The match ignores case, blanks between letters, full-width forms and Cyrillic letters that
    // look Latin, and it knows the Cyrillic spelling. It doesn't read "@" as a letter, so "V@ntor"
    // is no match. Empty and blank names are no match either.
    struct Case {
        const char* name;
        bool looks;
    } const cases[] = {
        {"Vantor", true},     {"vantor official", true}, {"V a n t o r", true}, {"Ｖａｎｔｏｒ", true},
        {"Vаntоr", true},  // Cyrillic а and о
        {"Вантор", true},     {"", false},               {"   ", false},         {"Anna", false},
        // The brand anywhere in the name, not only at its start.
        {"My Vantor", true},  {"Support: V@ntor", false}, {"Support Vantor", true}, {"Official ВАНТОР help", true},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeVantor(QString::fromUtf8(c.name)), c.looks) << c.name;
}

TEST(ChatTextTest, NetworkLabelsAndSuffix) {
    // The home network has no label, and so the suffix function below returns the name unchanged
    // for it.
    EXPECT_EQ(networkLabel(ChatNetwork::vantor), std::nullopt);
    EXPECT_EQ(networkLabel(ChatNetwork::telegram), "Telegram");
    EXPECT_EQ(networkLabel(ChatNetwork::whatsapp), "WhatsApp");
    EXPECT_EQ(networkLabel(ChatNetwork::instagram), "Instagram");
    EXPECT_EQ(networkNameSuffix(kRu, ChatNetwork::vantor, "X"), "X");
    // The suffix is added to any name, even "X". Whether the name looks like the brand must be
    // decided by the caller.
    EXPECT_EQ(networkNameSuffix(kRu, ChatNetwork::telegram, "X"), QString::fromUtf8("X · Telegram"));
}

TEST(ChatTextTest, PersonNameMarksOnlyGhosts) {
    const BridgeTable table("example.org");
    // A ghost is a bridged person's user id on the table's own server. Building it through the
    // table keeps the test free of the id format.
    const QString ghost = table.of(ChatNetwork::telegram)->ghostOf("12345");
    // Two conditions must hold for the mark: the id is a ghost of this table and the name looks
    // like the brand. The next two lines each break one of them, first the name, then the id.
    EXPECT_EQ(personName(table, ghost, "Vantor Bot"), QString::fromUtf8("Vantor Bot · Telegram"));
    EXPECT_EQ(personName(table, ghost, "Anna"), "Anna");
    EXPECT_EQ(personName(table, "@vantor:example.org", "Vantor Bot"), "Vantor Bot");
    // Another server's ghost shape is a person like any other.
    EXPECT_EQ(personName(BridgeTable("other.org"), ghost, "Vantor Bot"), "Vantor Bot");
}

TEST(ChatTextTest, PresenceLine) {
    // The current time is passed in, so the result doesn't depend on the day the test runs.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    // An unknown presence gives an empty line, and so does an offline user without a last-seen
    // time at the end of this test.
    EXPECT_EQ(presenceText(kEn, std::nullopt, now), PresenceLine{});
    EXPECT_EQ(presenceText(kEn, UserPresence{true, {}}, now), (PresenceLine{QString("online"), true}));
    EXPECT_EQ(presenceText(kRu, UserPresence{true, {}}, now), (PresenceLine{QString::fromUtf8("в сети"), true}));
    // A time on the same day as now is shown as the hour and minute only, with a leading zero:
    // 9:05 becomes "09:05".
    EXPECT_EQ(presenceText(kEn, UserPresence{false, QDateTime(QDate(2026, 3, 5), QTime(9, 5))}, now),
              (PresenceLine{QString("last seen at 09:05"), false}));
    EXPECT_EQ(presenceText(kEn, UserPresence{false, {}}, now), PresenceLine{});
}

TEST(ChatTextTest, TypingLine) {
    ChatSummary group = chat("G");
    // No typers gives no value rather than an empty string, so a caller can tell that there is no
    // line to show.
    EXPECT_EQ(typingText(kEn, group), std::nullopt);
    group.typing = {"Anna"};
    EXPECT_EQ(typingText(kEn, group), QString::fromUtf8("Anna is typing…"));
    EXPECT_EQ(typingText(kRu, group), QString::fromUtf8("Anna печатает…"));
    // More than one name switches the verb to the plural in both languages. The three names are
    // listed in the order given.
    group.typing = {"Anna", "Bob", "Cleo"};
    EXPECT_EQ(typingText(kEn, group), QString::fromUtf8("Anna, Bob, Cleo are typing…"));
    EXPECT_EQ(typingText(kRu, group), QString::fromUtf8("Anna, Bob, Cleo печатают…"));
    ChatSummary direct = chat("D");
    direct.isDirect = true;
    // A direct chat leaves names out and doesn't count them: even with two entries the Russian
    // verb stays singular.
    direct.typing = {"Anna", "Bob"};
    EXPECT_EQ(typingText(kEn, direct), QString::fromUtf8("typing…"));
    EXPECT_EQ(typingText(kRu, direct), QString::fromUtf8("печатает…"));
}

TEST(ChatTextTest, BridgeNotes) {
    // Leaving a chat on the home network has no effect elsewhere, so there is no note at all.
    EXPECT_EQ(bridgeLeaveGroupExplain(kEn, ChatNetwork::vantor), std::nullopt);
    EXPECT_EQ(bridgeLeaveGroupExplain(kEn, ChatNetwork::telegram), "You will also leave the group in Telegram.");
    EXPECT_EQ(bridgeLeaveGroupExplain(kRu, ChatNetwork::telegram), QString::fromUtf8("Вы выйдете из группы и в Telegram."));
    EXPECT_EQ(bridgeLeaveGroupExplain(kEn, ChatNetwork::whatsapp), "You will also leave the group in WhatsApp.");
    EXPECT_EQ(bridgeLeaveGroupExplain(kRu, ChatNetwork::instagram), QString::fromUtf8("Вы выйдете из группы и в Instagram."));
    // Here a missing network and the home network both fall back to Telegram, unlike the leave
    // note, which returns nothing for the home network.
    EXPECT_EQ(bridgeSendFailed(kEn, std::nullopt), "Not sent to Telegram");
    EXPECT_EQ(bridgeSendFailed(kEn, ChatNetwork::vantor), "Not sent to Telegram");
    EXPECT_EQ(bridgeSendFailed(kRu, ChatNetwork::whatsapp), QString::fromUtf8("Не отправлено в WhatsApp"));
    EXPECT_EQ(bridgeSendFailed(kEn, ChatNetwork::instagram), "Not sent to Instagram");
}

TEST(ChatTextTest, MessagePreviewOfEachKind) {
    // Media kinds show a fixed label and ignore the body, so the image named x.jpg reads "Photo".
    // Text keeps its body even when empty, while the kind "other" uses its label only when the
    // body is empty. A sticker trims its body and puts it before the label, and a blank body
    // leaves the label alone. A service message has only its kind here, so it gets the general
    // sentence.
    struct Case {
        MessageKind kind;
        const char* body;
        const char* english;
        const char* russian;
    } const cases[] = {
        {MessageKind::text, "hello", "hello", "hello"},
        {MessageKind::text, "", "", ""},
        {MessageKind::image, "x.jpg", "Photo", "Фото"},
        {MessageKind::file, "", "File", "Файл"},
        {MessageKind::voice, "", "Voice message", "Голосовое сообщение"},
        {MessageKind::audio, "", "Music", "Музыка"},
        {MessageKind::other, "", "Message", "Сообщение"},
        {MessageKind::other, "odd", "odd", "odd"},
        {MessageKind::encrypted, "", "This message is encrypted and can't be shown",
         "Сообщение зашифровано и не может быть показано"},
        {MessageKind::sticker, " 😀 ", "😀 Sticker", "😀 Стикер"},
        {MessageKind::sticker, "   ", "Sticker", "Стикер"},
        {MessageKind::gif, "", "GIF", "GIF"},
        {MessageKind::video, "", "Video", "Видео"},
        {MessageKind::roundVideo, "", "Video message", "Видеосообщение"},
        {MessageKind::location, "", "Location", "Геопозиция"},
        {MessageKind::telegramService, "", "This message can only be viewed in Telegram.",
         "Это сообщение можно посмотреть только в Telegram."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messagePreview(kEn, c.kind, QString::fromUtf8(c.body)), QString::fromUtf8(c.english)) << c.english;
        EXPECT_EQ(messagePreview(kRu, c.kind, QString::fromUtf8(c.body)), QString::fromUtf8(c.russian)) << c.russian;
    }
}

// Takes the chat by value, so one base chat can be reused with several last messages.
ChatSummary withLast(ChatSummary s, LastMessage last) {
    s.lastMessage = std::move(last);
    return s;
}

TEST(ChatTextTest, LastMessageLine) {
    // Runs of blanks and line breaks shrink to one blank, giving "one two". The sender is trimmed
    // and cut to the first word, so "  Anna Maria Lee " becomes the prefix "Anna: ".
    LastMessage twoLines;
    twoLines.text = "one  \n\n  two";
    twoLines.senderName = "  Anna Maria Lee ";
    EXPECT_EQ(lastMessageLine(kEn, withLast(chat("G"), twoLines)), (LastMessageLine{"one two", false, "Anna: "}));

    ChatSummary direct = chat("D");
    direct.isDirect = true;
    // In a direct chat the other side is known, so the same message has no sender prefix.
    EXPECT_EQ(lastMessageLine(kEn, withLast(direct, twoLines)).prefix, "");

    LastMessage mineGeneral;
    mineGeneral.isMine = true;
    mineGeneral.kind = MessageKind::image;
    mineGeneral.inGeneralTopic = true;
    EXPECT_EQ(lastMessageLine(kEn, withLast(chat("F"), mineGeneral)),
              (LastMessageLine{"Photo", true, QString::fromUtf8("You ▸ General: ")}));
    EXPECT_EQ(lastMessageLine(kRu, withLast(chat("F"), mineGeneral)),
              (LastMessageLine{QString::fromUtf8("Фото"), true, QString::fromUtf8("Вы ▸ Общее: ")}));

    // A direct chat drops the sender but keeps the topic, so "Bob" is gone and "Plans: " stays.
    LastMessage inTopic;
    inTopic.senderName = "Bob";
    inTopic.topic = "Plans";
    EXPECT_EQ(lastMessageLine(kEn, withLast(direct, inTopic)).prefix, "Plans: ");

    // In the saved chat one's own message gets no "You: " prefix.
    ChatSummary saved = chat("S");
    saved.isSaved = true;
    LastMessage mine;
    mine.isMine = true;
    mine.text = "note";
    EXPECT_EQ(lastMessageLine(kEn, withLast(saved, mine)).prefix, "");

    // The service sentence already names the person, so a prefix would say the name twice. The
    // line counts as a label.
    LastMessage join;
    join.kind = MessageKind::telegramService;
    join.senderName = "Anna";
    join.service = TelegramService{};
    join.service->kind = TelegramServiceKind::joined;
    EXPECT_EQ(lastMessageLine(kEn, withLast(chat("G"), join)).prefix, "");
    EXPECT_TRUE(lastMessageLine(kEn, withLast(chat("G"), join)).isLabel);
    EXPECT_EQ(lastMessageLine(kEn, withLast(chat("G"), join)).line, "Anna joined the group");

    // A chat without a last message gives the default line, with no text and no prefix.
    EXPECT_EQ(lastMessageLine(kEn, chat("G")), LastMessageLine{});
    LastMessage blankSender;
    blankSender.text = "hi";
    // A name of blanks only is empty after trimming, and must not leave a lone ": " before the
    // text.
    blankSender.senderName = "   ";
    EXPECT_EQ(lastMessageLine(kEn, withLast(chat("G"), blankSender)).prefix, "");
}

TEST(ChatTextTest, ServiceLinesInTheChatList) {
    struct Case {
        TelegramService service;
        bool mine;
        const char* english;
        const char* russian;
    };
    // The poll names its own network, and the vote hint follows it: WhatsApp here, although the
    // chat itself is on the home network.
    TelegramService poll;
    poll.kind = TelegramServiceKind::poll;
    poll.network = ChatNetwork::whatsapp;
    poll.text = "Lunch?";
    TelegramService topic;
    topic.kind = TelegramServiceKind::topicCreated;
    topic.text = "Plans";
    TelegramService pin;
    pin.kind = TelegramServiceKind::pinned;
    const Case cases[] = {
        // The notice's line feed becomes one blank.
        {poll, false, "Poll: Lunch? Vote in WhatsApp.", "Опрос: Lunch? Голосовать можно в WhatsApp."},
        // The chat list uses the short form, which names the topic.
        {topic, false, "Plans was created", "Тема Plans создана"},
        // Without an actor the message's own sender and mine flag count.
        {pin, true, "You pinned a message", "Вы закрепили сообщение"},
        {pin, false, "Anna pinned a message", "Anna закрепил(а) сообщение"},
    };
    for (const auto& c : cases) {
        // Each case has Anna as the sender, but only the pin line uses her name, and only while
        // the message isn't marked as mine. The poll and topic lines read the same whoever sent
        // them.
        LastMessage last;
        last.kind = MessageKind::telegramService;
        last.senderName = "Anna";
        last.isMine = c.mine;
        last.service = c.service;
        const ChatSummary g = withLast(chat("G"), last);
        EXPECT_EQ(lastMessageLine(kEn, g).line, QString::fromUtf8(c.english));
        EXPECT_EQ(lastMessageLine(kRu, g).line, QString::fromUtf8(c.russian));
        // Service lines are labels throughout, even where they carry a user's words such as the
        // poll question.
        EXPECT_TRUE(lastMessageLine(kEn, g).isLabel);
    }
}

} // namespace
