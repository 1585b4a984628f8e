/*
 * Changes a chat's mutes on the server first and in the client's copy after, so an exception from
 * a write skips the local step. Muting for good or for a time passes the core's guard into a
 * private coroutine, which goes room by room through two writers: one for the push rule, one for
 * the timed mute in the room's account data. The rooms that took a change are then announced
 * together, also when a later room fails.
 */
#include "data/matrix/mutes.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/own_groups.h"
#include "matrix_client/client.h"
#include "matrix_client/push_rules.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <algorithm>

namespace tolm::matrix_service {

// The lambdas given to muting_ read settings_ and the clock when called, so settings set after
// construction still count; with no settings function they hand back null.
Mutes::Mutes(Core& shared, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList, OwnGroups& telegram)
    : Part(shared, std::move(client)), push_(push), chatList_(chatList),
      muting_({[this]() -> MuteOps& { return *this; }, [&telegram]() -> TelegramGroupOps* { return &telegram; },
               [this]() -> MuteSettings* { return settings_ ? settings_() : nullptr; },
               [this](const QString& chatId) { return isChannel(chatId); }, [this] { return core.clock().now(); }}) {}

bool Mutes::isChannel(const QString& chatId) {
    const auto rows = chatList_.chats();
    if (!rows) return false;
    const auto it = std::find_if(rows->begin(), rows->end(), [&](const ChatSummaryPtr& row) { return row && row->id == chatId; });
    return it != rows->end() && (*it)->isBroadcast;
}

QCoro::Task<void> Mutes::muteChat(QString chatId, MuteChoice choice, bool direct) {
    auto mute = muting_.mute(std::move(chatId), choice, direct);
    co_await std::move(mute);
}

QCoro::Task<void> Mutes::putState(QString roomId, PushRuleMode mode) {
    auto client = client_;
    auto set = mx::setRoomNotificationMode(client->api(), client->pushRules(), roomId, mode);
    co_await core.tasks().run(std::move(set));
    // Built after the wait from the rules held by then, so a change that came in meanwhile is not
    // overwritten with an older copy.
    const mx::PushRuleSet now = mx::withRoomNotificationMode(client->pushRules(), roomId, mode);
    client->setAccountDataLocally(mx::event_text::pushRules, nlohmann::json{{"global", now.toJson()}});
}

QCoro::Task<void> Mutes::setPushRuleState(QString chatId, PushRuleMode mode) {
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    auto action = [this, chatId, mode]() { return putState(chatId, mode); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await std::move(guarded);
}

QCoro::Task<void> Mutes::setMutedUntil(mx::RoomPtr room, std::optional<QDateTime> end) {
    if (client_->userId().isEmpty() || !room) co_return;
    // The stored end is whole milliseconds.
    if (end) end = QDateTime::fromMSecsSinceEpoch(end->toMSecsSinceEpoch());
    auto data = room->accountData(kMuteTypeText);
    const auto current = data ? timedMuteEnd(data->content()) : std::nullopt;
    // Clearing a mute that is not there ends here too, as both sides are nullopt; muteRooms thus
    // costs no extra write for such rooms.
    if (current == end) co_return;
    const nlohmann::json content = muteContent(end);
    auto write = room->setAccountData(kMuteTypeText, content);
    co_await std::move(write);
    room->setAccountDataLocally(kMuteTypeText, content);
}

std::vector<mx::RoomPtr> Mutes::withTopics(mx::RoomPtr room) {
    std::vector<mx::RoomPtr> rooms;
    if (room->isSpace()) rooms = core.topicRoomsOf(*room);
    // The move comes last because the topic lookup above still needs room.
    rooms.insert(rooms.begin(), std::move(room));
    return rooms;
}

void Mutes::mutesChanged(const std::vector<mx::RoomPtr>& rooms) {
    std::vector<mx::RoomPtr> changed = rooms;
    // Adds the rooms watchMuteEnds returns that the caller did not list, so a room in both is told
    // once.
    for (auto& room : push_.watchMuteEnds())
        if (std::find(changed.begin(), changed.end(), room) == changed.end()) changed.push_back(std::move(room));
    push_.tellMuteEnds(changed);
}

QCoro::Task<void> Mutes::setMuted(QString chatId, bool muted) {
    auto action = [this, chatId, muted]() { return muteRooms(chatId, muted); };
    auto guarded = core.guard<void>(std::move(action));
    co_await std::move(guarded);
}

QCoro::Task<void> Mutes::muteRooms(QString chatId, bool muted) {
    core.me();
    const std::vector<mx::RoomPtr> rooms = withTopics(core.room(chatId));
    std::vector<mx::RoomPtr> done;
    try {
        for (const auto& room : rooms) {
            // Runs ahead of the write, so it stands even if the server then refuses.
            chatList_.forgetMutedUnread(room->id());
            auto put = putState(room->id(), muted ? PushRuleMode::mentionsOnly : PushRuleMode::notify);
            co_await std::move(put);
            // Noted between the two writes: the rule has changed even if clearing the timed mute
            // then fails. If a space succeeds and its first topic's rule is refused, done holds
            // just the space.
            done.push_back(room);
            auto clear = setMutedUntil(room, std::nullopt);
            co_await core.tasks().run(std::move(clear));
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The rooms the server took before the failure keep their change; their rows show it.
        if (!done.empty()) mutesChanged(done);
        throw;
    }
    mutesChanged(rooms);
}

QCoro::Task<void> Mutes::muteFor(QString chatId, std::chrono::milliseconds duration) {
    auto action = [this, chatId, duration]() { return muteRoomFor(chatId, duration); };
    auto guarded = core.guard<void>(std::move(action));
    co_await std::move(guarded);
}

// The timed mute is written before the push rules go back to notify, so a chat muted for good has
// no unmuted gap. Topics get no timed mute of their own here. If that first write fails, no rule
// is touched and no row is told.
QCoro::Task<void> Mutes::muteRoomFor(QString chatId, std::chrono::milliseconds duration) {
    core.me();
    auto room = core.room(chatId);
    const QDateTime end = core.clock().now().addMSecs(duration.count());
    auto write = setMutedUntil(room, end);
    co_await core.tasks().run(std::move(write));
    const std::vector<mx::RoomPtr> rooms = withTopics(room);
    // The chat is listed from the start because its timed mute is already taken; the loop
    // therefore adds just topics.
    std::vector<mx::RoomPtr> done{room};
    try {
        for (const auto& each : rooms) {
            if (push_.pushRuleStateOf(*each) == PushRuleMode::notify) continue;
            chatList_.forgetMutedUnread(each->id());
            auto put = putState(each->id(), PushRuleMode::notify);
            co_await std::move(put);
            if (each != room) done.push_back(each);
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        mutesChanged(done);
        throw;
    }
    mutesChanged(rooms);
}

} // namespace tolm::matrix_service
