#pragma once
// The bottom sheet with a machine translation of one message's text into the
// interface language. It asks the chat service once; the answer reaches the
// caller's callback even when the sheet was closed before it came, so the
// request runs in the caller's task scope, not the sheet's.

#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/directory.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tolm {

struct TranslationAsk {
    QString text;
    QString languageCode;          // the target language
    double messageTextSize = 16;   // the user's setting
};

class TranslationSheet : public QDialog {
    Q_OBJECT
public:
    enum class State { waiting, translated, failed };

    TranslationSheet(TranslationAsk ask, QWidget* parent = nullptr);

    State state() const { return state_; }
    void showTranslation(const Translation& translation);
    void showFailure(ChatError error, std::optional<std::chrono::milliseconds> retryAfter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    void setLanguages(const QString& from);
    void setBody(QWidget* body);

    TranslationAsk ask_;
    State state_ = State::waiting;
    QLabel* title_ = nullptr;
    QLabel* languages_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* shown_ = nullptr;
};

// Opens the sheet over parent and asks the translation group in requests (the
// caller's scope). onTranslated gets a finished translation, also one that
// arrives after the sheet was closed; a failure is only shown. Completes
// when the sheet is closed.
QCoro::Task<void> showTranslationSheet(QWidget* parent, GroupRef<TranslationOps> translation, TaskScope& requests,
                                       std::function<void(const Translation&)> onTranslated, TranslationAsk ask);

} // namespace tolm
