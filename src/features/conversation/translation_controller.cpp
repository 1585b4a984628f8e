/*
 * Translates messages and drafts for one chat, and lets the first teach the second.
 * translateMessage() opens the sheet with translated() as its callback, which files the source
 * language under chatId_; draftLanguage() reads it back for translateDraft(). Both kinds of work
 * run in tasks_, so they are bound to the controller's life.
 */
#include "features/conversation/translation_controller.h"

#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/translation_sheet.h"

#include <utility>

namespace tolm {

TranslationController::TranslationController(Uses uses, QWidget* host, QString chatId)
    : uses_(std::move(uses)), host_(host), chatId_(std::move(chatId)) {}

bool TranslationController::offered() const {
    return uses_.translation.offered(ChatGroup::translation);
}

QCoro::Task<void> TranslationController::translateMessage(ChatMessagePtr message) {
    if (!message || !host_) co_return;
    const QString interfaceLanguage = AppLocalizations::of(host_).localeName();
    TranslationAsk ask;
    ask.text = message->text;
    ask.languageCode = interfaceLanguage;
    if (uses_.messageTextSize) ask.messageTextSize = uses_.messageTextSize();
    // The answer is heard even when the sheet closed first: it runs in this scope.
    auto onTranslated = [this, message, interfaceLanguage](const Translation& t) {
        translated(*message, t, interfaceLanguage);
    };
    auto showing = showTranslationSheet(host_, uses_.translation, tasks_, std::move(onTranslated), std::move(ask));
    co_await tasks_.run(std::move(showing));
}

void TranslationController::translated(const ChatMessage& message, const Translation& translation,
                                       const QString& interfaceLanguage) {
    // The user's own messages say nothing about what the others write, and an empty source
    // language names none.
    if (!uses_.languages || message.isMine || translation.from.isEmpty()) return;
    if (translation.from == interfaceLanguage) return;
    uses_.languages->found(chatId_, translation.from);
}

QString TranslationController::draftLanguage() const {
    if (uses_.languages) {
        const auto& found = uses_.languages->state();
        if (const auto it = found.find(chatId_); it != found.end() && !it->second.isEmpty()) return it->second;
    }
    // Order of choice: the language found in this chat, the setting, then English.
    return uses_.translateTo ? uses_.translateTo() : QStringLiteral("en");
}

QCoro::Task<std::optional<QString>> TranslationController::translateDraft(QString text) {
    const QString to = draftLanguage();
    try {
        // A missing translation service is thrown as a failure too, so the catch below tells the
        // user in the same way.
        if (!uses_.translation) throw ChatException(ChatError::translationFailed);
        const Translation done = co_await tasks_.run(uses_.translation->translate(text, to));
        co_return done.text;
    } catch (const ChatException& e) {
        if (host_) showChatError(host_, e);
        co_return std::nullopt;
    }
}

const Provider<std::shared_ptr<ChatLanguages>> chatLanguagesProvider(
    QStringLiteral("chatLanguagesProvider"), [](Ref&) { return std::make_shared<ChatLanguages>(); });

} // namespace tolm
