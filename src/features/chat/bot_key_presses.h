#pragma once
// What a message row asks of the open chat's bots about the keys under a
// bot message: whether inline keyboards are drawn in this chat at all, which
// keys wait for their answer, and what a press does. The conversation's
// bots controller answers; a list without one draws no inline keyboards.

#include "data/telegram_bots.h"

#include <QString>

namespace tolm {

struct ChatMessage;

class BotKeyPresses {
public:
    virtual ~BotKeyPresses() = default;

    // False in a chat whose bridge has no bot routes.
    virtual bool keysShown() const = 0;
    // Whether the key's press is still in flight (drawn busy).
    virtual bool busy(const QString& pressKey) const = 0;
    virtual void press(const ChatMessage& message, const TelegramButton& key) = 0;
};

// The key of one press: the message's event id, the key's row and column.
inline QString botPressKey(const QString& eventId, const TelegramButton& key) {
    return QStringLiteral("%1:%2:%3").arg(eventId).arg(key.row).arg(key.column);
}

} // namespace tolm
