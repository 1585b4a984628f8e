#pragma once
// Names of new groups and channels start each sentence with a capital, as
// the user types them.

#include <QString>

class QLineEdit;

namespace tolm {

// The text with the first letter of each sentence in capitals.
QString sentenceCase(const QString& text);

// Reshapes what the user types into the field; the cursor stays put.
// Connected before the field's other listeners, they see the shaped text.
void keepSentenceCase(QLineEdit* field);

} // namespace tolm
