#pragma once
// The mutes part of MatrixChatService: muting chats for good or until a
// time, for a forum space every topic too, and the user's whole mute of a
// chat (data/chat_muting.h) with Telegram's own mute and the settings. A
// write the server took is applied to the client's copy at once (the push
// rules, the timed mute), so the chat's row changes without waiting for the
// next sync; a refused write leaves the copy as it was. Reading mutes is the
// push part's (push.h).

#include "data/chat_muting.h"
#include "data/matrix/part.h"
#include "data/matrix/push.h"
#include "data/ops/mute_ops.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::mx {
class Room;
using RoomPtr = std::shared_ptr<Room>;
}

namespace tolm::matrix_service {

class ChatList;
class OwnGroups;

class Mutes final : public Part, public MuteOps {
public:
    Mutes(Core& core, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList, OwnGroups& telegram);

    // Where the whole mute reads and records the user's settings; asked at
    // each step (none: every kind on, nothing recorded).
    void setSettings(std::function<MuteSettings*()> settings) { settings_ = std::move(settings); }

    // ---- (guarded; an unknown chat: unknown)
    // Mutes (mentions only) or unmutes a chat, for a forum space every topic
    // too; the timed mutes of those rooms end.
    QCoro::Task<void> setMuted(QString chatId, bool muted) override;
    // A timed mute of the chat until now + duration; it replaces a mute for
    // good of the chat and of a forum space's topics.
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) override;
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override;

    // Sets a room's push-rule state on the server (the rule of the other
    // kind goes) and, once taken, in the client's rules. Guarded.
    QCoro::Task<void> setPushRuleState(QString chatId, PushRuleMode mode);
    // Writes the room's timed mute (none clears it) and applies it locally at
    // once; nothing is written when the room already holds that end.
    QCoro::Task<void> setMutedUntil(mx::RoomPtr room, std::optional<QDateTime> end);

private:
    QCoro::Task<void> muteRooms(QString chatId, bool muted);
    QCoro::Task<void> muteRoomFor(QString chatId, std::chrono::milliseconds duration);
    // Puts the room's state and keeps what the server now holds.
    QCoro::Task<void> putState(QString roomId, PushRuleMode mode);
    // The room, then a forum space's topic rooms.
    std::vector<mx::RoomPtr> withTopics(mx::RoomPtr room);
    // The mutes of these rooms (the chat first) changed here: only their rows change.
    void mutesChanged(const std::vector<mx::RoomPtr>& rooms);
    bool isChannel(const QString& chatId);

    Push& push_;
    ChatList& chatList_;
    std::function<MuteSettings*()> settings_;
    ChatMuting muting_;
};

} // namespace tolm::matrix_service
