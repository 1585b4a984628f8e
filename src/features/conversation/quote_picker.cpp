/*
 * Turns a piece of a message's text into a quote with its offset, and runs a sheet where the user
 * marks that piece. The sheet's selection goes through part() to quotePart(), which decides both
 * whether the button is enabled and what a click returns. showQuotePicker() opens the sheet, waits
 * for it to close and hands back what was chosen.
 */
#include "features/conversation/quote_picker.h"

#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

// Trimming serves the blank test alone; the length is that of the text as given, so 1024 units
// pass and 1025 fail even if the last one is a space.
bool quoteFits(const QString& text) { return !text.trimmed().isEmpty() && text.size() <= 1024; }

// A range given backwards, as when the user drags from right to left, is put in order first. For "
// hello " with 0 and 8 the trimming moves start to 2 and end to 7, giving "hello" at offset 2.
std::optional<TelegramQuote> quotePart(const QString& text, int start, int end) {
    if (start < 0 || end < 0 || start == end) return std::nullopt;
    if (start > end) std::swap(start, end);
    // Checked after the swap, when end is the larger of the two, so that the at() calls below stay
    // inside the text.
    if (text.size() < end) return std::nullopt;
    while (start < end && text.at(start).isSpace()) ++start;
    while (end > start && text.at(end - 1).isSpace()) --end;
    const QString quoted = text.mid(start, end - start);
    // A range of nothing but white space has shrunk to an empty string by now and is refused here;
    // the length limit counts the trimmed part.
    if (!quoteFits(quoted)) return std::nullopt;
    return TelegramQuote{quoted, start};
}

std::optional<TelegramQuote> quoteOfWords(const QString& text, const QString& words) {
    if (words.trimmed().isEmpty()) return std::nullopt;
    // Words that are not found still make a quote, just without an offset.
    const qsizetype at = text.indexOf(words);
    return TelegramQuote{words, at < 0 ? std::nullopt : std::optional<int>(int(at))};
}

QuotePickerSheet::QuotePickerSheet(const QString& text, QWidget* parent) : QDialog(parent), text_(text) {
    setObjectName(QStringLiteral("quote-picker"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(12);
    // The text to mark: selectable, not editable, no caret, no border.
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("quote-text"));
    field_->setPlainText(text);
    field_->setReadOnly(true);
    field_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field_->setFrameShape(QFrame::NoFrame);
    field_->setCursorWidth(0);
    field_->setFont(theme.text.body.font());
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.colors.text);
    field_->setPalette(palette);
    field_->setMinimumHeight(96);
    connect(field_, &QPlainTextEdit::selectionChanged, this, &QuotePickerSheet::changed);
    column->addWidget(field_, 1);
    pick_ = new QPushButton(l10n.text("msgActionQuote"), this);
    pick_->setObjectName(QStringLiteral("quote-pick"));
    pick_->setFixedHeight(48);
    pick_->setCursor(Qt::PointingHandCursor);
    QColor off = theme.colors.accent;
    off.setAlphaF(0.4f);
    pick_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; }"
                                        " QPushButton:disabled { background: %3; }")
                             .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb),
                                  off.name(QColor::HexArgb)));
    // The quote is worked out again at the click, and the sheet is accepted with a quote in hand
    // or not at all; chosen_ stays empty when the user dismisses it.
    connect(pick_, &QPushButton::clicked, this, [this] {
        chosen_ = part();
        if (chosen_) accept();
    });
    column->addWidget(pick_);
    setMinimumWidth(320);
    changed();
}

std::optional<TelegramQuote> QuotePickerSheet::part() const {
    const QTextCursor cursor = field_->textCursor();
    if (!cursor.hasSelection()) return std::nullopt;
    // Cut from text_ and not from the cursor's selectedText(), in which Qt puts U+2029 in place of
    // line breaks.
    return quotePart(text_, cursor.selectionStart(), cursor.selectionEnd());
}

void QuotePickerSheet::select(int start, int end) {
    QTextCursor cursor = field_->textCursor();
    // The first setPosition moves the anchor and the caret together, the second moves the caret
    // alone; that order is what makes the selection.
    cursor.setPosition(std::clamp(start, 0, int(text_.size())));
    cursor.setPosition(std::clamp(end, 0, int(text_.size())), QTextCursor::KeepAnchor);
    field_->setTextCursor(cursor);
    changed();
}

void QuotePickerSheet::changed() { pick_->setEnabled(part().has_value()); }

void QuotePickerSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<std::optional<TelegramQuote>> showQuotePicker(QWidget* parent, ChatMessagePtr message) {
    if (!message) co_return std::nullopt;
    auto picking = openAndWait(new QuotePickerSheet(message->text, parent),
                               [](QuotePickerSheet& s) { return s.chosen(); });
    std::optional<TelegramQuote> quote = co_await std::move(picking);
    co_return quote;
}

} // namespace tolm
