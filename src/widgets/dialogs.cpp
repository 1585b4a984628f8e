/*
 * Draws the app's dialogs and lets coroutines wait for their end. A themed base stacks title,
 * content and action buttons in a column; the confirmation and the text prompt add their widgets
 * to it and then style it again, because the base constructor ran before those widgets existed.
 * Buttons end a dialog through accept or reject. An awaiter resumes the waiting coroutine once,
 * whether the dialog finishes or is destroyed, and two helper functions open a dialog and turn its
 * end into a value.
 */
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace tolm {

DialogButton::DialogButton(const QString& label, bool destructive, QWidget* parent)
    : QPushButton(label.toUpper(), parent), destructive_(destructive) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

// The text's width plus 12 px a side at scale 1, rounded up, but at least the theme's minimum: a
// 50.3 px label asks for 75 px if textButtonMinWidth is no larger.
QSize DialogButton::sizeHint() const {
    const Theme& theme = Theme::of(this);
    const QFontMetricsF m(theme.text.dialogButton.font());
    return {std::max(static_cast<int>(theme.metrics.textButtonMinWidth),
                     static_cast<int>(std::ceil(m.horizontalAdvance(text()) + 24 * theme.metrics.scale))),
            static_cast<int>(theme.metrics.textButtonMinHeight)};
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.dialogButtonOverlay);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    const TextStyle& style = theme.text.dialogButton;
    QColor color = destructive_ ? theme.colors.danger : style.colorOr(theme.colors.dialogButtonText);
    // Replaces the colour's own alpha instead of multiplying it, so a disabled label has the same
    // strength whatever the theme colour.
    if (!isEnabled()) color.setAlphaF(0.38f);
    p.setFont(style.font());
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, text());
}

ThemedDialog::ThemedDialog(QWidget* parent)
    : QDialog(parent), column_(new QVBoxLayout(this)), title_(new QLabel(this)), actions_(new QHBoxLayout) {
    dressPopup(this, PopupPlace::centred, Theme::of(parent).metrics.dialogRadius);
    const DialogMetrics& m = kWidgetsMetrics.dialog;
    setScaledMargins(this, column_, QMarginsF(m.paddingStart, m.paddingTop, m.paddingEnd, m.paddingBottom));
    setScaledSpacing(this, column_, m.spacing);
    title_->setObjectName(QStringLiteral("dialog-title"));
    title_->setWordWrap(true);
    title_->hide();
    column_->addWidget(title_);
    // The title is item 0 and the actions are item 1 until setContent() inserts between them; the
    // stretch keeps the buttons at the far end.
    actions_->addStretch(1);
    column_->addLayout(actions_);
    setScaledMinimumWidth(this, m.minWidth);
    restyle();
}

// Body labels and the field are found by the object names dialog-body and prompt-field, so a
// widget renamed in its constructor is no longer restyled here.
void ThemedDialog::restyle() {
    // Run again when shown: the dialog may have been made before it was
    // placed under its theme scope.
    const Theme& theme = Theme::of(this);
    title_->setFont(theme.text.dialogTitle.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, theme.text.dialogTitle.colorOr(theme.colors.dialogText));
    title_->setPalette(palette);
    const TextStyle& body = theme.text.dialogBody;
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("dialog-body"))) {
        label->setFont(body.font());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, body.colorOr(theme.colors.dialogText));
        label->setPalette(p);
    }
    if (QWidget* field = findChild<QWidget*>(QStringLiteral("prompt-field"))) {
        field->setFont(body.font());
        QPalette p = field->palette();
        p.setColor(QPalette::Text, body.colorOr(theme.colors.dialogText));
        p.setColor(QPalette::PlaceholderText, theme.colors.hint);
        field->setPalette(p);
        // The text colour is repeated here because a style sheet's colour takes precedence over
        // the palette.
        field->setStyleSheet(
            QStringLiteral("background: transparent; border: none; border-bottom: 2px solid %1; color: %2;")
                .arg(theme.colors.fieldLineFocused.name(QColor::HexArgb),
                     body.colorOr(theme.colors.dialogText).name(QColor::HexArgb)));
    }
}

void ThemedDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void ThemedDialog::setContent(QWidget* content) {
    // Index 1 is right after the title, which keeps its place in the column even when hidden.
    column_->insertWidget(1, content);
    content->setContentsMargins(0, 0, scaledPixels(this, 16), 0);
}

void ThemedDialog::addAction(DialogButton* button) { actions_->addWidget(button); }

void ThemedDialog::showEvent(QShowEvent* event) {
    restyle();
    QDialog::showEvent(event);
}

void ThemedDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.sheetBackground);
    p.drawRoundedRect(QRectF(rect()), theme.metrics.dialogRadius, theme.metrics.dialogRadius);
}

namespace {

QLabel* bodyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("dialog-body"));
    label->setWordWrap(true);
    const Theme& theme = Theme::of(parent);
    label->setFont(theme.text.dialogBody.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.text.dialogBody.colorOr(theme.colors.dialogText));
    label->setPalette(palette);
    return label;
}

} // namespace

ConfirmDialog::ConfirmDialog(const QString& action, const QString& question, const ConfirmOptions& options,
                             QWidget* parent)
    : ThemedDialog(parent) {
    setObjectName(QStringLiteral("confirm-dialog"));
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    // With a detail the question becomes the title and the detail the body; without one the
    // question is the body and the title stays hidden.
    if (options.detail) {
        setTitle(question);
        body_ = bodyLabel(*options.detail, this);
    } else {
        body_ = bodyLabel(question, this);
    }
    setContent(body_);
    cancel_ = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    action_ = new DialogButton(action, options.destructive, this);
    action_->setObjectName(options.confirmKey);
    addAction(cancel_);
    addAction(action_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(action_, &QPushButton::clicked, this, &QDialog::accept);
    restyle();
}

TextPromptDialog::TextPromptDialog(const QString& title, const PromptOptions& options, QWidget* parent)
    : ThemedDialog(parent), options_(options) {
    setObjectName(QStringLiteral("prompt-dialog"));
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    setTitle(title);
    const Theme& theme = Theme::of(parent ? parent : this);
    QWidget* field = nullptr;
    // Just one of line_ and lines_ is created, and the methods below choose between them by
    // testing line_.
    if (options_.maxLines <= 1) {
        line_ = new QLineEdit(options_.initial.left(options_.maxLength), this);
        line_->setMaxLength(options_.maxLength);
        if (options_.hint) line_->setPlaceholderText(*options_.hint);
        connect(line_, &QLineEdit::textChanged, this, &TextPromptDialog::changed);
        // The return key saves a one-line prompt.
        connect(line_, &QLineEdit::returnPressed, this, &TextPromptDialog::save);
        field = line_;
    } else {
        lines_ = new QPlainTextEdit(options_.initial.left(options_.maxLength), this);
        if (options_.hint) lines_->setPlaceholderText(*options_.hint);
        // QPlainTextEdit has no length limit of its own, so the excess is cut here. setPlainText()
        // emits textChanged again: with a limit of 10 and 12 characters pasted, the nested call
        // sees 10 and goes on to changed(). The cursor is put at the end because replacing the
        // text sends it to the start.
        connect(lines_, &QPlainTextEdit::textChanged, this, [this] {
            if (lines_->toPlainText().size() > options_.maxLength) {
                lines_->setPlainText(lines_->toPlainText().left(options_.maxLength));
                lines_->moveCursor(QTextCursor::End);
            }
            changed();
        });
        field = lines_;
    }
    field->setObjectName(QStringLiteral("prompt-field"));
    field->setFont(theme.text.dialogBody.font());
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, theme.text.dialogBody.colorOr(theme.colors.dialogText));
    palette.setColor(QPalette::PlaceholderText, theme.colors.hint);
    field->setPalette(palette);
    setContent(field);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    save_ = new DialogButton(l10n.text("dialogSave"), false, this);
    save_->setObjectName(QStringLiteral("prompt-save"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return in the line field
    // would then also press one, which could be Cancel.
    save_->setAutoDefault(false);
    cancel->setAutoDefault(false);
    addAction(cancel);
    addAction(save_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &TextPromptDialog::save);
    field->setFocus();
    // Sets the first state of Save from the initial text, which was given before the change
    // signals were connected. It uses save_, so it has to come after the button is made.
    changed();
    restyle();
}

QWidget* TextPromptDialog::field() const {
    if (line_) return line_;
    return lines_;
}

QString TextPromptDialog::text() const { return line_ ? line_->text() : lines_->toPlainText(); }

// Goes through the field's own change signal, so the length limit and the Save button follow as
// they do for typing.
void TextPromptDialog::setText(const QString& text) {
    if (line_) line_->setText(text);
    else lines_->setPlainText(text);
}

// Spaces alone count as empty and pass only with allowEmpty.
bool TextPromptDialog::valid() const { return options_.allowEmpty || !text().trimmed().isEmpty(); }

void TextPromptDialog::changed() { save_->setEnabled(valid()); }

void TextPromptDialog::save() {
    // Tested again because the return key reaches this slot without the Save button, whose
    // disabled state would not stop it.
    if (!valid()) return;
    // Stored before accept(), which emits finished, so a listener can already read it. " home " is
    // kept as "home".
    result_ = text().trimmed();
    accept();
}

DialogEnd::DialogEnd(QDialog* dialog) { state_->dialog = dialog; }

// Both connections hold the shared state, so it outlives this awaiter, which may go when the
// coroutine resumes. Whichever call arrives first disconnects both signals.
void DialogEnd::await_suspend(std::coroutine_handle<> waiting) {
    state_->waiting = waiting;
    QDialog* dialog = state_->dialog;
    const auto end = [](const std::shared_ptr<State>& state) {
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        // Disconnecting does not recall a queued call already posted; taking the handle out leaves
        // that one with nothing to resume.
        if (auto h = std::exchange(state->waiting, {})) h.resume();
    };
    // Queued, so the coroutine resumes from the event loop and not inside the dialog's own
    // accept() or reject().
    state_->finished = QObject::connect(
        dialog, &QDialog::finished, dialog, [state = state_, end] { end(state); }, Qt::QueuedConnection);
    // The finished call dies with the dialog; this one is delivered by the
    // application once the dialog is gone.
    state_->destroyed = QObject::connect(
        dialog, &QObject::destroyed, QCoreApplication::instance(), [state = state_, end] { end(state); },
        Qt::QueuedConnection);
}

QCoro::Task<bool> confirm(QWidget* parent, QString action, QString question, ConfirmOptions options) {
    // Cancel rejects, as does Escape in a QDialog, and both give false.
    return openAndWait(new ConfirmDialog(action, question, options, parent),
                       [](ConfirmDialog& d) { return d.result() == QDialog::Accepted; });
}

QCoro::Task<std::optional<QString>> promptText(QWidget* parent, QString title, PromptOptions options) {
    return openAndWait(new TextPromptDialog(title, options, parent), [](TextPromptDialog& d) { return d.result(); });
}

} // namespace tolm
