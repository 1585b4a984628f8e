#pragma once
// The bottom bar of an open chat as the conversation screen sees it: it
// holds no chat state, hands the text to send to its owner and shows the
// text the owner puts in (an edited message). The full input bar replaces
// the plain one without the screen changing.

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tolm {

class ConversationInput : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void focusField() = 0;

Q_SIGNALS:
    // The user sends the text (trimmed, never empty).
    void submitted(const QString& text);
    // Escape in the field: the owner drops its reply or edit state.
    void cancelled();
};

// A line of text and a send button.
class PlainConversationInput final : public ConversationInput {
    Q_OBJECT
public:
    explicit PlainConversationInput(QWidget* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;
    void focusField() override;
    QLineEdit* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void submit();
    void restyle();

    QLineEdit* field_;
    QPushButton* send_;
};

} // namespace tolm
