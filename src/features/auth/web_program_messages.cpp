/*
 * Frames JSON objects as single lines and checks them, along with colour strings, on the way back
 * in.
 */
#include "features/auth/web_program_messages.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace tolm::webprogram {

QByteArray messageLine(const QJsonObject& object) {
    // Compact output escapes line feeds inside strings, so the only raw one is the terminator
    // added here.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> messageObject(const QByteArray& bytes, qsizetype limit) {
    // Checked before parsing, so oversized input costs no parse; a line feed left on the bytes
    // counts towards the limit.
    if (bytes.size() > limit) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// Anchored at the very end: "$" alone lets a final line feed through.
bool wellFormedColour(const QString& colour) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}")));
    return shape.match(colour).hasMatch();
}

bool wellFormedAlphaColour(const QString& colour) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{8}")));
    return shape.match(colour).hasMatch();
}

} // namespace tolm::webprogram
