#pragma once
// The shared dialogs: the yes/no question and the one-field text prompt,
// drawn in the theme's dialog look, with their action buttons.

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <coroutine>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace tolm {

// A dialog's text action: its label upper-cased, in the dialog button style;
// destructive ones in `danger`.
class DialogButton : public QPushButton {
    Q_OBJECT
public:
    DialogButton(const QString& label, bool destructive = false, QWidget* parent = nullptr);
    bool destructive() const { return destructive_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool destructive_;
};

// The frame every shared dialog uses: sheet background, radius 20, an
// optional title, content, and actions at the end.
class ThemedDialog : public QDialog {
    Q_OBJECT
public:
    explicit ThemedDialog(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }
    void setContent(QWidget* content);
    void addAction(DialogButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Fonts and colours of the title, body and field from the theme in force.
    void restyle();

private:
    QVBoxLayout* column_;
    QLabel* title_;
    QHBoxLayout* actions_;
};

struct ConfirmOptions {
    QString confirmKey = QStringLiteral("confirm");
    bool destructive = false;
    std::optional<QString> detail;
};

// Without a detail the question is the content and there is no title; with
// one the question is the title. Accepted only by the action button.
class ConfirmDialog : public ThemedDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& action, const QString& question, const ConfirmOptions& options = {},
                  QWidget* parent = nullptr);
    DialogButton* actionButton() const { return action_; }
    DialogButton* cancelButton() const { return cancel_; }
    QLabel* body() const { return body_; }

private:
    DialogButton* cancel_;
    DialogButton* action_;
    QLabel* body_;
};

struct PromptOptions {
    std::optional<QString> hint;
    QString initial;
    int maxLength = 64;
    int maxLines = 1;
    bool allowEmpty = false;
};

// One text field; Save is enabled only while the text is valid (not blank,
// unless empty answers are allowed) and yields the trimmed text.
class TextPromptDialog : public ThemedDialog {
    Q_OBJECT
public:
    TextPromptDialog(const QString& title, const PromptOptions& options = {}, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    bool valid() const;
    // The trimmed text once saved.
    const std::optional<QString>& result() const { return result_; }
    DialogButton* saveButton() const { return save_; }
    QWidget* field() const;
    void save();

private:
    void changed();
    PromptOptions options_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    DialogButton* save_;
    std::optional<QString> result_;
};

// Waits until the dialog is finished or destroyed (its parent went with it
// open), whichever comes first; either way the waiter resumes from the
// event loop, never inside the dialog's own destructor. A plain signal wait
// would never resume for a destroyed dialog.
class DialogEnd {
public:
    explicit DialogEnd(QDialog* dialog);
    bool await_ready() const noexcept { return !state_->dialog; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

private:
    struct State {
        QPointer<QDialog> dialog;
        std::coroutine_handle<> waiting;
        QMetaObject::Connection finished, destroyed;
    };
    // Shared: the coroutine machinery may copy the awaiter.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Opens a dialog made with new and waits until it is finished; answer reads
// its result while it still exists (fallback when it was destroyed
// meanwhile), then the dialog is deleted.
template <class D, class Answer>
QCoro::Task<std::invoke_result_t<Answer, D&>> openAndWait(D* dialog, Answer answer,
                                                          std::invoke_result_t<Answer, D&> fallback = {}) {
    QPointer<D> guard = dialog;
    dialog->open();
    // Named first: GCC 12 destroys an awaiter made inside co_await twice.
    DialogEnd ended(dialog);
    co_await ended;
    if (!guard) co_return fallback;
    auto result = answer(*guard);
    guard->deleteLater();
    co_return result;
}

// Opens the dialog and waits: true only when the action was pressed.
QCoro::Task<bool> confirm(QWidget* parent, QString action, QString question, ConfirmOptions options = {});
// The trimmed text, or none when cancelled.
QCoro::Task<std::optional<QString>> promptText(QWidget* parent, QString title, PromptOptions options = {});

} // namespace tolm
