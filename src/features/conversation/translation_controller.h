#pragma once
// Translating in the conversation: a message's text into the interface
// language in the translation sheet (the Translate entry of the message
// menu), and the typed draft into the chat's language (the send menu). A
// translation of another person's message remembers the language the chat's
// other people write in, which the draft's translation then uses.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/identity.h"
#include "data/models.h"
#include "data/ops/translation_ops.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class TranslationController {
public:
    struct Uses {
        GroupRef<TranslationOps> translation;
        // The chat languages found this run; none: nothing is remembered.
        std::shared_ptr<ChatLanguages> languages;
        // The setting "translateTo": the draft's language without a found one.
        std::function<QString()> translateTo;
        // The user's message text size, for the sheet.
        std::function<double()> messageTextSize;
    };

    // host: the conversation the sheet opens over and errors are told in.
    TranslationController(Uses uses, QWidget* host, QString chatId);

    bool offered() const;
    // Opens the sheet with the message's text; completes when it closes.
    QCoro::Task<void> translateMessage(ChatMessagePtr message);
    // The language drafts of this chat go into.
    QString draftLanguage() const;
    // The draft translated; none after a failure, which is told.
    QCoro::Task<std::optional<QString>> translateDraft(QString text);
    // The sheet's answer: another's message in a language other than the
    // interface's names the chat's language.
    void translated(const ChatMessage& message, const Translation& translation, const QString& interfaceLanguage);

private:
    Uses uses_;
    QPointer<QWidget> host_;
    QString chatId_;
    TaskScope tasks_;  // last: cancelled first
};

// The languages found per chat, for the whole run.
extern const Provider<std::shared_ptr<ChatLanguages>> chatLanguagesProvider;

} // namespace tolm
