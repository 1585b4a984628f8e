#pragma once
// Quoting a part of a message in a reply: the quote that words selected in
// the message make, and the sheet in which the user marks the part to quote
// when none is selected.
// Element keys: "quote-picker", "quote-text", "quote-pick".

#include "data/models.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace tolm {

// Whether a text may be a quote: not blank, at most 1024 UTF-16 units.
bool quoteFits(const QString& text);

// The quote of the range [start, end) of text: white space trimmed off both
// ends, the offset where what is left begins; none for an empty or
// reversed range, one past the text's end, or a part that does not fit.
std::optional<TelegramQuote> quotePart(const QString& text, int start, int end);

// The quote that words selected in the message make: the words as they are,
// at the offset of their first occurrence in the text (none when they do
// not occur); none when the words are blank.
std::optional<TelegramQuote> quoteOfWords(const QString& text, const QString& words);

class QuotePickerSheet : public QDialog {
    Q_OBJECT
public:
    QuotePickerSheet(const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return field_; }
    QPushButton* pick() const { return pick_; }
    // The quote the current selection makes.
    std::optional<TelegramQuote> part() const;
    // Marks [start, end) as the user would.
    void select(int start, int end);
    const std::optional<TelegramQuote>& chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString text_;
    QPlainTextEdit* field_ = nullptr;
    QPushButton* pick_ = nullptr;
    std::optional<TelegramQuote> chosen_;
};

// Shows the sheet for the message's text; the picked quote, none when
// dismissed.
QCoro::Task<std::optional<TelegramQuote>> showQuotePicker(QWidget* parent, ChatMessagePtr message);

} // namespace tolm
