/*
 * Wires a one-line field and a send button into the plain input bar. Return and a click both run
 * submit(), which emits the trimmed text and leaves the field as it is until setText() replaces
 * its content. Escape is caught by an event filter before the field sees it, and restyle() takes
 * colours and hint from the theme and language found for this widget.
 */
#include "features/conversation/conversation_input.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tolm {

PlainConversationInput::PlainConversationInput(QWidget* parent)
    : ConversationInput(parent), field_(new QLineEdit(this)), send_(new QPushButton(this)) {
    setObjectName(QStringLiteral("message-input-bar"));
    field_->setObjectName(QStringLiteral("message-input"));
    send_->setObjectName(QStringLiteral("message-send"));
    send_->setText(QStringLiteral("➤"));
    send_->setFlat(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(field_, 1);
    row->addWidget(send_);
    connect(field_, &QLineEdit::returnPressed, this, &PlainConversationInput::submit);
    connect(send_, &QPushButton::clicked, this, &PlainConversationInput::submit);
    field_->installEventFilter(this);
    restyle();
}

QString PlainConversationInput::text() const { return field_->text(); }
void PlainConversationInput::setText(const QString& text) { field_->setText(text); }
void PlainConversationInput::focusField() { field_->setFocus(); }

// Text of spaces alone emits nothing, while "  hi " goes out as "hi".
void PlainConversationInput::submit() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty()) return;
    Q_EMIT submitted(text);
}

bool PlainConversationInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        // True ends the key here: neither the field nor its parents get this Escape.
        return true;
    }
    return ConversationInput::eventFilter(watched, event);
}

// A new parent can bring another theme or language. PaletteChange must stay out of the condition,
// since restyle() sets this widget's palette and would call itself again.
void PlainConversationInput::changeEvent(QEvent* event) {
    ConversationInput::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) restyle();
}

void PlainConversationInput::restyle() {
    const Theme& theme = Theme::of(this);
    field_->setPlaceholderText(AppLocalizations::of(this).text("messageInputHint"));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, theme.colors.inputBar);
    palette.setColor(QPalette::Text, theme.colors.inputText);
    palette.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    field_->setPalette(palette);
    field_->setFrame(false);
    QPalette own = this->palette();
    own.setColor(QPalette::Window, theme.colors.inputBar);
    setPalette(own);
    // A plain QWidget does not paint its Window colour as a child unless this is on.
    setAutoFillBackground(true);
}

} // namespace tolm
