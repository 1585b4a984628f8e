#pragma once
// What the Telegram call notices need from the chat service: the rings the
// bridge writes into Telegram direct chats, and who sits in such a chat.

#include "base/feed.h"
#include "data/telegram/telegram_call_ring.h"

#include <QString>

#include <optional>

namespace tolm {

// The contact of a joined Telegram direct chat.
struct TelegramCallPeer {
    QString roomId;
    QString ghostId;  // the bridge's Matrix user for the contact
    QString name;     // may be empty
    std::optional<QString> avatar;

    bool operator==(const TelegramCallPeer&) const = default;
};

class TelegramCallChats {
public:
    virtual ~TelegramCallChats() = default;
    // Rings sent by the contact in joined Telegram direct chats; a ring
    // without a date carries the event's time.
    virtual EventStream<TelegramCallRing>& telegramCallRings() = 0;
    // None unless the room is a joined Telegram direct chat with a partner
    // who is neither the user's own account nor Telegram's service account.
    virtual std::optional<TelegramCallPeer> telegramCallPeer(const QString& roomId) const = 0;
};

} // namespace tolm
