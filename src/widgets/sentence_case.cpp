/*
 * Capitalises the first letter of the text and after each '.', '!' or '?', and does so in a line
 * edit while the user types.
 */
#include "widgets/sentence_case.h"

#include <QLineEdit>

namespace tolm {

QString sentenceCase(const QString& text) {
    QString shaped = text;
    bool start = true;
    for (QChar& c : shaped) {
        if (start && c.isLetter()) {
            c = c.toUpper();
            start = false;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?')) {
            start = true;
        } else if (!c.isSpace()) {
            // A digit or sign opens the sentence too, so "3rd floor" stays as it is.
            start = false;
        }
    }
    return shaped;
}

void keepSentenceCase(QLineEdit* field) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString shaped = sentenceCase(text);
        if (shaped == text) return;
        const int at = field->cursorPosition();
        // setText sends textChanged, not textEdited, so this handler is not entered again; it also
        // moves the cursor to the end, hence the restore.
        field->setText(shaped);
        field->setCursorPosition(at);
    });
}

} // namespace tolm
