#pragma once
// A chat's unsent composer content.

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm {

// The chat service reads text, replyTo and time; the composer's drafts layer
// adds its mentions, custom emoji and style ranges.
struct ChatDraft {
    QString text;
    std::optional<QString> replyTo;  // event id of the replied message
    QDateTime time;                  // last change

    bool operator==(const ChatDraft&) const = default;

    // A draft that counts: some text or a reply target.
    bool hasContent() const { return !text.isEmpty() || replyTo.has_value(); }
};

} // namespace tolm
