// The text that copying chosen messages gives: one line per message on the
// desktop (with the reply and forward lines), blocks on the phone, a lone
// message as its text, and nothing when no message has text.

#include "features/conversation/chosen_copy.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace tolm::chosen_copy_cases {
namespace {

// Builds small chat messages in memory and compares, character for character, the strings that
// chosenCopyText and messageCopyOf return for them. The helpers nest: one makes a plain message,
// the others add a reply preview or a forward origin to it. The first two tests feed lists of
// messages to chosenCopyText in English and Russian; the last gives messageCopyOf a pressed
// message with its album, where the html body counts as well as the text.
std::shared_ptr<ChatMessage> said(const QString& id, const QString& sender, const QString& text, QTime at) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->senderName = sender;
    m->text = text;
    // The third of February makes the order of day and month visible: the same date must read
    // 2/3/25 in one format and 03.02.2025 in the other.
    m->time = QDateTime(QDate(2025, 2, 3), at);
    return m;
}

// Changes the message it is given and returns the same pointer, so a message shared between cases
// must not be passed in. Without a quote, reply.quote stays unset and the expected text falls back
// to the whole reply text.
std::shared_ptr<ChatMessage> withReply(std::shared_ptr<ChatMessage> m, const QString& to, const QString& text, std::optional<QString> quote = {}) {
    ReplyPreview reply;
    reply.senderName = to;
    reply.text = text;
    if (quote) reply.quote = TelegramQuote{*quote, std::nullopt};
    m->replyTo = reply;
    return m;
}

std::shared_ptr<ChatMessage> forwarded(std::shared_ptr<ChatMessage> m, const QString& from) {
    m->forwardedFrom = ForwardedFrom{from, std::nullopt, std::nullopt};
    return m;
}

// One row of the table; what is printed when the comparison fails, and desktop picks between the
// two layouts.
struct CopyCase {
    const char* what;
    std::vector<ChatMessagePtr> chosen;
    bool desktop;
    QString english;
};

TEST(ChosenCopy, TheCopiedTextOfChosenMessages) {
    const auto ann = said(QStringLiteral("$1"), QStringLiteral("Ann"), QStringLiteral("Lunch?"), QTime(14, 5));
    const auto bob = said(QStringLiteral("$2"), QStringLiteral("Bob"), QStringLiteral("Sure"), QTime(14, 6));
    // An empty sender stands for the user and must read You. Its time, 9:00, is earlier than Ann's
    // 14:05 though it is listed second, so the case also shows that the given order is kept and
    // not sorted by time.
    const auto nameless = said(QStringLiteral("$3"), QString(), QStringLiteral("mine"), QTime(9, 0));
    // Chosen together with Ann's message it leaves one message with text, and the result is the
    // bare "Lunch?". The lone-message form therefore depends on the count after textless messages
    // are dropped.
    const auto picture = said(QStringLiteral("$4"), QStringLiteral("Ann"), QString(), QTime(9, 1));
    // The quote differs from the full reply text to show which one wins, and its line break and
    // two spaces must shrink to one space: "> at noon".
    const auto quoted = withReply(said(QStringLiteral("$5"), QStringLiteral("Bob"), QStringLiteral("Yes!"), QTime(14, 7)),
                                  QStringLiteral("Ann"), QStringLiteral("Lunch at noon?"),
                                  QStringLiteral("at\n  noon"));
    const auto replied = withReply(said(QStringLiteral("$6"), QStringLiteral("Bob"), QStringLiteral("ok"), QTime(14, 8)),
                                   QStringLiteral("Ann"), QStringLiteral("first line\n second line"));
    const auto passed = forwarded(said(QStringLiteral("$7"), QStringLiteral("Ann"), QStringLiteral("news"), QTime(15, 0)),
                                  QStringLiteral("Daily"));
    // The layout cases hold two messages with text, because a single one would be copied without
    // its date and sender.
    const std::vector<CopyCase> cases = {
        {"two messages on the desktop", {ann, bob}, true,
         "[2/3/25 2:05 PM] Ann: Lunch?\n[2/3/25 2:06 PM] Bob: Sure"},
        {"one message alone is its text", {ann}, true, "Lunch?"},
        {"a nameless sender reads You", {ann, nameless}, true,
         "[2/3/25 2:05 PM] Ann: Lunch?\n[2/3/25 9:00 AM] You: mine"},
        {"a message without text is left out", {picture, ann}, true, "Lunch?"},
        {"a reply with a quote", {ann, quoted}, true,
         "[2/3/25 2:05 PM] Ann: Lunch?\n[2/3/25 2:07 PM] Bob in reply to Ann:\n> at noon\nYes!"},
        {"a reply without a quote", {ann, replied}, true,
         "[2/3/25 2:05 PM] Ann: Lunch?\n[2/3/25 2:08 PM] Bob in reply to Ann:\n> first line second line\nok"},
        {"a forwarded message", {ann, passed}, true,
         "[2/3/25 2:05 PM] Ann: Lunch?\n[2/3/25 3:00 PM] Ann:\nForwarded from Daily\nnews"},
        {"nothing with text", {picture}, true, ""},
        {"two messages on the phone", {ann, bob}, false,
         "Ann, [03.02.2025 14:05]\nLunch?\n\nBob, [03.02.2025 14:06]\nSure"},
    };
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    for (const CopyCase& c : cases) EXPECT_EQ(chosenCopyText(c.chosen, en, c.desktop), c.english) << c.what;
}

// The word for the user, the forward line and the date format all have to come from the
// localizations passed in. The desktop flag is set, yet the date is day first on a 24-hour clock.
TEST(ChosenCopy, RussianTimesAndLinesFollowTheInterface) {
    const auto ann = said(QStringLiteral("$1"), QStringLiteral("Аня"), QStringLiteral("Обед?"), QTime(14, 5));
    const auto bob = forwarded(said(QStringLiteral("$2"), QString(), QStringLiteral("Да"), QTime(14, 6)),
                               QStringLiteral("Новости"));
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    EXPECT_EQ(chosenCopyText({ann, bob}, ru, true),
              QStringLiteral("[03.02.2025 14:05] Аня: Обед?\n[03.02.2025 14:06] Вы:\nПереслано от Новости\nДа"));
}

// One message copies what it shows: on the desktop its formatted body with
// each disguised web link written out after its words, on the phone its
// plain text; an album copies its one caption whichever item was pressed.
TEST(MessageCopy, OneMessageCopiesItsShownTextWithLinkAddresses) {
    const auto linked = said(QStringLiteral("$1"), QStringLiteral("Ann"), QStringLiteral("see this page now"), QTime(9, 0));
    linked->html = QStringLiteral("see <a href=\"https://example.org/a\">this page</a> now");
    const auto mention = said(QStringLiteral("$2"), QStringLiteral("Ann"), QStringLiteral("hi Bob"), QTime(9, 0));
    // A link to a person is still an anchor in the html, but its address must not be written out.
    mention->html = QStringLiteral("hi <a href=\"https://matrix.to/#/@bob:vantor.chat\">Bob</a>");
    const auto bare = said(QStringLiteral("$3"), QStringLiteral("Ann"), QStringLiteral("at https://example.org/b"), QTime(9, 0));
    // The plain text marks the quote with "> " while the html uses a blockquote. The expected copy
    // has no mark, which proves that the desktop reads the html; the end of the blockquote becomes
    // the line break before "after".
    const auto quoted = said(QStringLiteral("$4"), QStringLiteral("Ann"), QStringLiteral("> q\nafter"), QTime(9, 0));
    quoted->html = QStringLiteral("<blockquote>q <a href=\"https://example.org/q\">there</a></blockquote>after");
    // An album item without a caption: pressing it must find the caption of its neighbour.
    const auto first = said(QStringLiteral("$5"), QStringLiteral("Ann"), QString(), QTime(9, 0));
    const auto captioned = said(QStringLiteral("$6"), QStringLiteral("Ann"), QStringLiteral("our trip"), QTime(9, 0));
    captioned->html = QStringLiteral("our <a href=\"https://example.org/trip\">trip</a>");
    // With a second caption the album has no single one to use. The expected result is then the
    // pressed item's plain text, without the link address even on the desktop.
    const auto other = said(QStringLiteral("$7"), QStringLiteral("Ann"), QStringLiteral("second caption"), QTime(9, 0));
    const struct {
        const char* what;
        ChatMessagePtr pressed;
        std::vector<ChatMessagePtr> album;
        bool desktop;
        QString copied;
    } cases[] = {
        {"a disguised link on the desktop", linked, {linked}, true,
         QStringLiteral("see this page (https://example.org/a) now")},
        {"the same on the phone", linked, {linked}, false, QStringLiteral("see this page now")},
        {"a mention keeps its words alone", mention, {mention}, true, QStringLiteral("hi Bob")},
        {"a link that shows its address", bare, {bare}, true, QStringLiteral("at https://example.org/b")},
        {"a quote on its own line", quoted, {quoted}, true,
         QStringLiteral("q there (https://example.org/q)\nafter")},
        {"an album's one caption from another item", first, {first, captioned}, true,
         QStringLiteral("our trip (https://example.org/trip)")},
        {"an album of two captions: the pressed item's text", captioned, {first, captioned, other}, true,
         QStringLiteral("our trip")},
    };
    // The pressed message is passed by reference, so a row must hold a real one; the album lists
    // the pressed item too.
    for (const auto& c : cases)
        EXPECT_EQ(messageCopyOf(*c.pressed, c.album, c.desktop), c.copied) << c.what;
}

} // namespace
} // namespace tolm::chosen_copy_cases
