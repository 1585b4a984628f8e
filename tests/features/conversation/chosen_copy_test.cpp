// The text that copying chosen messages gives: one line per message on the
// desktop (with the reply and forward lines), blocks on the phone, a lone
// message as its text, and nothing when no message has text.

#include "features/conversation/chosen_copy.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace tolm::chosen_copy_cases {
namespace {

std::shared_ptr<ChatMessage> said(const QString& id, const QString& sender, const QString& text, QTime at) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->senderName = sender;
    m->text = text;
    m->time = QDateTime(QDate(2025, 2, 3), at);
    return m;
}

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

struct CopyCase {
    const char* what;
    std::vector<ChatMessagePtr> chosen;
    bool desktop;
    QString english;
};

TEST(ChosenCopy, TheCopiedTextOfChosenMessages) {
    const auto ann = said(QStringLiteral("$1"), QStringLiteral("Ann"), QStringLiteral("Lunch?"), QTime(14, 5));
    const auto bob = said(QStringLiteral("$2"), QStringLiteral("Bob"), QStringLiteral("Sure"), QTime(14, 6));
    const auto nameless = said(QStringLiteral("$3"), QString(), QStringLiteral("mine"), QTime(9, 0));
    const auto picture = said(QStringLiteral("$4"), QStringLiteral("Ann"), QString(), QTime(9, 1));
    const auto quoted = withReply(said(QStringLiteral("$5"), QStringLiteral("Bob"), QStringLiteral("Yes!"), QTime(14, 7)),
                                  QStringLiteral("Ann"), QStringLiteral("Lunch at noon?"),
                                  QStringLiteral("at\n  noon"));
    const auto replied = withReply(said(QStringLiteral("$6"), QStringLiteral("Bob"), QStringLiteral("ok"), QTime(14, 8)),
                                   QStringLiteral("Ann"), QStringLiteral("first line\n second line"));
    const auto passed = forwarded(said(QStringLiteral("$7"), QStringLiteral("Ann"), QStringLiteral("news"), QTime(15, 0)),
                                  QStringLiteral("Daily"));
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

TEST(ChosenCopy, RussianTimesAndLinesFollowTheInterface) {
    const auto ann = said(QStringLiteral("$1"), QStringLiteral("Аня"), QStringLiteral("Обед?"), QTime(14, 5));
    const auto bob = forwarded(said(QStringLiteral("$2"), QString(), QStringLiteral("Да"), QTime(14, 6)),
                               QStringLiteral("Новости"));
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    EXPECT_EQ(chosenCopyText({ann, bob}, ru, true),
              QStringLiteral("[03.02.2025 14:05] Аня: Обед?\n[03.02.2025 14:06] Вы:\nПереслано от Новости\nДа"));
}

} // namespace
} // namespace tolm::chosen_copy_cases
