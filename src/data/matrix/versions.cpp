/*
 * Turns what the client reports about rooms, syncs and the login into notes for the chat list, and
 * keeps an index that ties Telegram topic rooms to their forum space. Both sides meet in the forum
 * cache: the listeners drop the index when a change could alter it, and the next lookup builds it
 * again from the joined rooms. Changes reported by other parts come in through the change signal
 * and reach the same cache and the same chat list.
 */
#include "data/matrix/versions.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

namespace {

bool isSpaceRoom(const mx::Room& room) {
    auto create = room.getState(mx::event_text::roomCreate);
    return create && mx::jsonText(create->content(), "type") == QLatin1String("m.space");
}

} // namespace

// ---------------------------------------------------------------- change signal

void Changes::add(const std::optional<QString>& chatId) {
    // After close neither the listener nor the stream hears of a change.
    if (closed_) return;
    if (listener_) listener_(chatId);
    stream_.emit(chatId);
}

Changes& Core::chatsChanged() {
    if (!chatsChanged_) {
        // Built on first use. A change without a chat id may concern any room, so it drops the
        // forum index too; a change of one named chat leaves the index alone.
        chatsChanged_ = std::make_unique<Changes>([this](const std::optional<QString>& chatId) {
            if (!chatId) forumsCache_.index.reset();
            if (changesTo_) changesTo_->noteChanged(chatId);
        });
    }
    return *chatsChanged_;
}

void Core::watchChanges() {
    changeWatches_.push_back(client_->syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (!update) return;
        // Account data moves no room's make-up, so the forum index stays.
        if (!update->leave.empty() || !update->invite.empty()) forumsCache_.index.reset();
        if (changesTo_) changesTo_->noteSync(*update);
    }));
    changeWatches_.push_back(client_->roomStates().listen([this](const mx::RoomStateUpdate& u) {
        if (changesTo_) changesTo_->noteChanged(u.roomId);
        if (!u.event) return;
        const QString& type = u.event->type();
        // Only state that decides a room's place in the index drops it: its creation type, its
        // bridge data and the own membership. Another member joining still marks the chat as
        // changed but keeps the index.
        if (type == QLatin1String(mx::event_type::roomCreate) || type == QLatin1String(mx::event_type::bridge)
            || (type == QLatin1String(mx::event_type::roomMember) && u.event->stateKey()
                && *u.event->stateKey() == client_->userId()))
            forumsCache_.index.reset();
    }));
    // Echoes, their send states and account data written here: no sync tells.
    changeWatches_.push_back(client_->localRoomChanges().listen([this](const QString& roomId) {
        if (changesTo_) changesTo_->noteChanged(roomId);
    }));
    changeWatches_.push_back(client_->roomsRemoved().listen([this](const QString&) {
        forumsCache_.index.reset();
        if (changesTo_) changesTo_->noteRoomsMoved();
    }));
    // The login-state feed replays its value at once; only changes count.
    auto first = std::make_shared<bool>(true);
    changeWatches_.push_back(client_->loginStates().listen([this, first](const mx::LoginState&) {
        if (std::exchange(*first, false)) return;
        forumsCache_.index.reset();
        if (changesTo_) {
            changesTo_->noteChanged(std::nullopt);
            changesTo_->noteRoomsMoved();
        }
    }));
}

// ---------------------------------------------------------------- forums

Forums::Forums(const std::vector<mx::RoomPtr>& joinedRooms, const BridgeTable& bridges) {
    // Rooms without a forum key never get in here, and a space whose topic is not -1 is left out
    // as well.
    std::map<qint64, std::vector<mx::RoomPtr>> topicsByChannel;
    for (const auto& room : joinedRooms) {
        const auto bridge = bridgeRoom(*room, bridges);
        const auto key = bridge ? bridge->forumKey() : std::nullopt;
        if (!key) continue;
        const bool space = isSpaceRoom(*room);
        if (key->second == -1 && space) spaceByChannel[key->first] = room;
        else if (!space) topicsByChannel[key->first].push_back(room);
    }
    for (auto& [channel, topics] : topicsByChannel) {
        auto space = spaceByChannel.find(channel);
        // Topics whose space is not among the joined rooms stay out of both maps, so forumOf gives
        // null for them.
        if (space == spaceByChannel.end()) continue;
        for (const auto& topic : topics) forumOfTopic[topic->id()] = space->second;
        // Moves the list away, so the loop that fills forumOfTopic has to run before it.
        topicsBySpace[space->second->id()] = std::move(topics);
    }
}

mx::RoomPtr Forums::forumOf(const QString& roomId) const {
    auto it = forumOfTopic.find(roomId);
    return it == forumOfTopic.end() ? nullptr : it->second;
}

const std::vector<mx::RoomPtr>& Forums::topicsOf(const QString& spaceId) const {
    // Gives the empty case something lasting to refer to. Other results point into this index and
    // live only as long as it does.
    static const std::vector<mx::RoomPtr> none;
    auto it = topicsBySpace.find(spaceId);
    return it == topicsBySpace.end() ? none : it->second;
}

bool Forums::knowsSpace(const QString& spaceId) const {
    if (topicsBySpace.count(spaceId)) return true;
    // Finds the spaces that have no topics yet, which topicsBySpace does not list.
    for (const auto& [channel, space] : spaceByChannel)
        if (space->id() == spaceId) return true;
    return false;
}

std::shared_ptr<const Forums> Core::forums() {
    const int roomCount = int(client_->rooms().size());
    // The count covers all rooms the client has, joined or not, so a room that appeared without
    // any listener dropping the index still causes a rebuild.
    if (forumsCache_.index && forumsCache_.roomCount == roomCount) return forumsCache_.index;
    std::vector<mx::RoomPtr> joined;
    for (const auto& room : client_->rooms())
        if (room->membership() == mx::Membership::join) joined.push_back(room);
    // The index is never changed once built. A caller holding the old pointer can go on reading it
    // after the cache was reset.
    forumsCache_.index = std::make_shared<const Forums>(joined, bridges_);
    forumsCache_.roomCount = roomCount;
    return forumsCache_.index;
}

std::vector<mx::RoomPtr> Core::topicRoomsOf(const mx::Room& space) {
    // Returned by value: the copy is made while the index is still held, so a later rebuild cannot
    // pull the list away.
    return forums()->topicsOf(space.id());
}

mx::RoomPtr Core::forumSpaceOf(const mx::Room& room) {
    return forums()->forumOf(room.id());
}

// Answers from the live rooms without touching the cached index, at the cost of a walk over all
// rooms. It needs the same match as the index: a joined space of the same channel with topic -1.
mx::RoomPtr Core::forumOfTopic(const mx::Room& room) const {
    if (isSpaceRoom(room)) return nullptr;
    const auto bridge = bridgeRoom(room);
    const auto key = bridge ? bridge->forumKey() : std::nullopt;
    if (!key) return nullptr;
    for (const auto& other : client_->rooms()) {
        if (other->membership() != mx::Membership::join || !isSpaceRoom(*other)) continue;
        const auto otherBridge = bridgeRoom(*other);
        const auto otherKey = otherBridge ? otherBridge->forumKey() : std::nullopt;
        if (otherKey && otherKey->first == key->first && otherKey->second == -1) return other;
    }
    return nullptr;
}

} // namespace tolm::matrix_service
