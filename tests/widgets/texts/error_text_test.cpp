/*
 * Checks the user-visible text of chat errors in English and Russian. A table pairs an error kind
 * and an optional wait with the exact sentence expected from chatErrorText in each language. A
 * second test walks the list from allChatErrors, which reaches kinds the table leaves out, and a
 * third feeds chatErrorWait the largest wait that fits. The tests share only the constant table
 * and build their own localizations, so they can run in any order.
 */
#include "widgets/texts/error_text.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;

namespace {

// One expected result: the same error and wait are put to both languages, so a row fails if either
// translation drifts.
struct ErrorCase {
    ChatError error;
    // Empty means that no wait is known, which differs from zero: rateLimited without a wait reads
    // "try again later", while 0ms reads "in 1 second".
    std::optional<std::chrono::milliseconds> wait;
    const char* english;
    const char* russian;
};

// The wait rows pin the rounding. Seconds are rounded up and never go below 1, so 1200ms gives 2
// seconds, and both 0ms and -5s give 1 second. From 60 seconds on, whole minutes are rounded down:
// 119s gives 1 minute and 150s gives 2. The rounding up comes first, which is why 59500ms becomes
// 60 seconds and reads as 1 minute.
const ErrorCase kCases[] = {
    {ChatError::signInRejected, {}, "Couldn't sign in. Try again", "Не удалось войти. Попробуйте ещё раз"},
    {ChatError::telegramNoRight, {}, "You don't have permission", "Недостаточно прав"},
    {ChatError::commentsJoin, {}, "You don't have permission", "Недостаточно прав"},
    {ChatError::reactionNotAllowed, {}, "You don't have permission", "Недостаточно прав"},
    {ChatError::cancelled, {}, "Something went wrong", "Что-то пошло не так"},
    {ChatError::telegramNoRoute, {}, "The Telegram service is unavailable right now. Please try again later.",
     "Сервис Telegram временно недоступен. Попробуйте позже."},
    {ChatError::whatsappInvalidPhone, {}, "Invalid phone number. Please check the number and try again.",
     "Некорректный номер телефона. Пожалуйста, проверьте номер и попробуйте ещё раз."},
    {ChatError::instagramLoginExpired, {}, "The sign-in timed out. Please start again.",
     "Время на вход истекло. Начните заново."},
    {ChatError::botNotInline, {}, "An error occurred.", "Произошла ошибка."},
    {ChatError::telegramNotABot, {}, "Sorry, this chat does not seem to exist.", "Похоже, такого чата не существует."},
    {ChatError::storyRepliesLocked, {}, "You can’t reply to this story", "Вы не можете ответить на эту историю"},
    {ChatError::telegramEmailRequired, {},
     "Telegram asks for a login email. Open Telegram → Settings → Privacy and Security → Login Email, then try again.",
     "Telegram просит указать почту для входа. Откройте Telegram → Настройки → Конфиденциальность → Почта для входа, "
     "затем попробуйте снова."},
    {ChatError::rateLimited, {}, "Too many attempts, please try again later", "Лимит попыток превышен. Попробуйте позже."},
    {ChatError::rateLimited, 45s, "Too many attempts, please try again in 45 seconds",
     "Лимит попыток превышен. Попробуйте снова через 45 сек."},
    {ChatError::telegramFlood, 150s, "Too many attempts, please try again in 2 minutes",
     "Лимит попыток превышен. Попробуйте снова через 2 мин."},
    {ChatError::rateLimited, 0ms, "Too many attempts, please try again in 1 second",
     "Лимит попыток превышен. Попробуйте снова через 1 сек."},
    {ChatError::rateLimited, 1200ms, "Too many attempts, please try again in 2 seconds",
     "Лимит попыток превышен. Попробуйте снова через 2 сек."},
    {ChatError::rateLimited, 59500ms, "Too many attempts, please try again in 1 minute",
     "Лимит попыток превышен. Попробуйте снова через 1 мин."},
    {ChatError::rateLimited, 119s, "Too many attempts, please try again in 1 minute",
     "Лимит попыток превышен. Попробуйте снова через 1 мин."},
    {ChatError::rateLimited, -5s, "Too many attempts, please try again in 1 second",
     "Лимит попыток превышен. Попробуйте снова через 1 сек."},
    {ChatError::commentsSlowMode, {}, "Slow Mode is enabled. You can't send more than one message at once.",
     "Включён медленный режим. Вы не можете отправить больше одного сообщения за раз."},
    {ChatError::commentsSlowMode, 30s, "Slow Mode is enabled. You can send your next message in 30 seconds",
     "Включён медленный режим. Вы сможете написать через 30 сек.."},
    // A wait only matters to the three kinds that name one.
    {ChatError::network, 30s, "Can't reach the server", "Нет связи с сервером"},
    {ChatError::agentBusy, {}, "The agent is still answering in this chat", "Агент ещё отвечает в этом чате"},
    {ChatError::encryptedChat, {}, "This chat is encrypted and can't be written to from this app",
     "Этот чат зашифрован, и писать в него из этого приложения нельзя"},
};

TEST(ErrorTextTest, TextOfEachKindInBothLanguages) {
    const AppLocalizationsEn en;
    const AppLocalizationsRu ru;
    for (const auto& c : kCases) {
        // The trace gives only the kind, so rows that share a kind, such as those of rateLimited,
        // are told apart by the texts in the failure message.
        SCOPED_TRACE(chatErrorName(c.error).toStdString());
        EXPECT_EQ(chatErrorText(en, c.error, c.wait), QString::fromUtf8(c.english));
        EXPECT_EQ(chatErrorText(ru, c.error, c.wait), QString::fromUtf8(c.russian));
    }
}

// Guards against a kind that was added without its own sentence, which would otherwise show up as
// the general text or as a bare key.
TEST(ErrorTextTest, EveryKindHasItsOwnTableText) {
    const AppLocalizationsEn en;
    // The general text is the yardstick: a kind that falls through to it compares equal and is
    // caught below.
    const QString unknown = chatErrorText(en, ChatError::unknown);
    for (ChatError e : allChatErrors()) {
        const QString text = chatErrorText(en, e);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.startsWith("error")) << text.toStdString();  // a missing key reads as the key
        // These two kinds may share the general sentence; the table above expects "Something went
        // wrong" for cancelled.
        if (e != ChatError::unknown && e != ChatError::cancelled) {
            EXPECT_NE(text, unknown) << chatErrorName(e).toStdString();
        }
    }
}

TEST(ErrorTextTest, HugeWaitsStayInRange) {
    const AppLocalizationsEn en;
    // At this value, adding anything to the milliseconds in order to round up would overflow, so
    // the rounding has to avoid that. A wrapped result would show as a minus sign or as the 1
    // second given to negative waits.
    const QString text = chatErrorWait(en, std::chrono::milliseconds(std::numeric_limits<std::int64_t>::max()));
    EXPECT_TRUE(text.endsWith(" minutes")) << text.toStdString();
    EXPECT_FALSE(text.startsWith("-"));
}

} // namespace
