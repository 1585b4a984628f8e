/*
 * Sorts a message into at most one shared-media tab by its kind, with text messages depending on
 * whether linksIn finds an address in them.
 */
#include "data/shared_media.h"

#include <QRegularExpression>

namespace tolm {

std::optional<SharedKind> sharedKindOf(const ChatMessage& message) {
    switch (message.kind) {
    case MessageKind::image:
    case MessageKind::video:
    case MessageKind::roundVideo: return SharedKind::media;
    case MessageKind::gif:
        // A GIF counts as media only when it has an attachment.
        if (message.attachment) return SharedKind::media;
        return std::nullopt;
    case MessageKind::file:
    case MessageKind::audio: return SharedKind::files;
    case MessageKind::voice: return SharedKind::voice;
    case MessageKind::text:
        // One address is enough; text without any belongs to no tab.
        if (!linksIn(message.text).empty()) return SharedKind::links;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::vector<QString> linksIn(const QString& text) {
    // Unicode white space ends an address too, not only the ASCII kinds.
    static const QRegularExpression pattern(
        QStringLiteral("https?://[^\\s<>\"]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<QString> out;
    // Matches come left to right without overlap, and punctuation touching an address, such as a
    // comma, stays part of it.
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) out.push_back(it.next().captured(0));
    return out;
}

} // namespace tolm
