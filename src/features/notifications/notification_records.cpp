/*
 * Turns notification actions into answers and tracks which chats are open and whether the app is
 * in front. Open chats form a stack whose top is the chat on screen; changes to the stack or the
 * foreground flag are emitted so that listeners can ask again.
 */
#include "features/notifications/notification_records.h"

#include <algorithm>
#include <iterator>

namespace tolm {

QString pushModeName(PushMode mode) {
    switch (mode) {
    case PushMode::unknown: return QStringLiteral("unknown");
    case PushMode::push: return QStringLiteral("push");
    case PushMode::noPlayServices: return QStringLiteral("noPlayServices");
    case PushMode::unavailable: return QStringLiteral("unavailable");
    }
    return QStringLiteral("unknown");
}

std::optional<NotificationAnswer> NotificationAnswer::fromAction(const QString& actionId, const QString& payload,
                                                                 const std::optional<QString>& input) {
    if (payload.isEmpty()) return std::nullopt;
    // A reply without input becomes an empty text, not none, because none marks a read.
    if (actionId == QLatin1String("reply")) return NotificationAnswer{payload, input.value_or(QString())};
    if (actionId == QLatin1String("read")) return NotificationAnswer{payload, std::nullopt};
    return std::nullopt;
}

nlohmann::ordered_json NotificationAnswer::toJson() const {
    nlohmann::ordered_json out{{"chat", chat.toStdString()}};
    if (text) out["text"] = text->toStdString();
    return out;
}

void ChatVisibility::enter(const QString& roomId) {
    open_.push_back(roomId);
    changes_.emit(0);
}

void ChatVisibility::leave(const QString& roomId) {
    const auto found = std::find(open_.rbegin(), open_.rend(), roomId);
    if (found == open_.rend()) return;
    // Removes the latest entry only: with a, b, a open, leaving a keeps a, b. The next step is
    // needed because base() points one past the found element.
    open_.erase(std::next(found).base());
    changes_.emit(0);
}

void ChatVisibility::setForeground(bool inFront) {
    if (inFront == foreground_) return;
    foreground_ = inFront;
    changes_.emit(0);
}

std::optional<QString> ChatVisibility::openChat() const {
    if (open_.empty()) return std::nullopt;
    return open_.back();
}

// With no chat open the empty optional equals no room id, so this is false.
bool ChatVisibility::isWatching(const QString& roomId) const { return foreground_ && openChat() == roomId; }

void AppInFront::set(bool inFront) { feed_.emitIfChanged(inFront); }

} // namespace tolm
