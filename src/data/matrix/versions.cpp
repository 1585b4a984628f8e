#include "data/matrix/versions.h"

#include "data/matrix/core.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"

namespace tolm::matrix_service {

namespace {

const QString kTyping = QStringLiteral("m.typing");

// The mark types as ready keys: the kept-chat test runs for every row.
const std::array<QString, kKeptMarkTypes.size()>& markKeys() {
    static const auto keys = [] {
        std::array<QString, kKeptMarkTypes.size()> out;
        for (std::size_t i = 0; i < kKeptMarkTypes.size(); ++i) out[i] = QString::fromLatin1(kKeptMarkTypes[i]);
        return out;
    }();
    return keys;
}

bool isSpaceRoom(const mx::Room& room) {
    auto create = room.getState(QStringLiteral("m.room.create"));
    return create && mx::jsonText(create->content(), "type") == QLatin1String("m.space");
}

std::shared_ptr<const mx::Timeline> openTimelineOf(const Core& core, const QString& chatId) {
    auto it = core.timelines.find(chatId);
    return it == core.timelines.end() ? nullptr : it->second;
}

std::optional<int> mutedUnreadOf(const Core& core, const QString& chatId) {
    return core.mutedUnread.of(chatId);
}

} // namespace

// ---------------------------------------------------------------- change signal

void Changes::add(const std::optional<QString>& chatId) {
    if (closed_) return;
    if (listener_) listener_(chatId);
    stream_.emit(chatId);
}

Changes& Core::chatsChanged() {
    if (!chatsChanged_) {
        chatsChanged_ = std::make_unique<Changes>([this](const std::optional<QString>& chatId) {
            if (chatId) touch(*chatId);
            else touchAll();
        });
    }
    return *chatsChanged_;
}

int Core::touch(const QString& chatId) {
    touchedChats.insert(chatId);
    return ++roomVersions[chatId];
}

void Core::touchAll() {
    touchEveryChat();
    ++roomsVersion;
}

void Core::touchEveryChat() {
    ++version;
    touchedChats.clear();
}

int Core::versionOf(const QString& chatId) const {
    auto it = roomVersions.find(chatId);
    return version + (it == roomVersions.end() ? 0 : it->second);
}

void Core::watchVersions() {
    versionWatches.push_back(client->syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (!update) return;
        // Account data moves every row but no room's make-up, so the forum
        // index stays.
        if (!update->accountData.empty()) touchEveryChat();
        for (const auto* list : {&update->join, &update->invite, &update->leave})
            for (const auto& room : *list) touch(room.roomId);
        if (!update->leave.empty() || !update->invite.empty()) ++roomsVersion;
    }));
    versionWatches.push_back(client->roomStates().listen([this](const mx::RoomStateUpdate& u) {
        touch(u.roomId);
        if (!u.event) return;
        const QString& type = u.event->type();
        if (type == QLatin1String("m.room.create") || type == QLatin1String("m.bridge")
            || (type == QLatin1String("m.room.member") && u.event->stateKey()
                && *u.event->stateKey() == client->userId()))
            ++roomsVersion;
    }));
    // The login-state feed replays its value at once; only changes count.
    auto first = std::make_shared<bool>(true);
    versionWatches.push_back(client->loginStates().listen([this, first](const mx::LoginState&) {
        if (std::exchange(*first, false)) return;
        roomVersions.clear();
        touchAll();
    }));
}

// ---------------------------------------------------------------- kept summaries

KeptChat::KeptChat(const Core& core, const mx::Room& room, ChatSummaryPtr summary_, int version_,
                   std::vector<ChatSummaryPtr> topics_)
    : summary(std::move(summary_)), version(version_), topics(std::move(topics_)) {
    timedMute = summary && summary->mutedUntil.has_value();
    lastEvent = room.lastEvent();
    notificationCount = room.notificationCount();
    highlightCount = room.highlightCount();
    typing = room.ephemeral(kTyping);
    mutedUnread = mutedUnreadOf(core, room.id());
    auto open = openTimelineOf(core, room.id());
    hadTimeline = open != nullptr;
    timeline = open;
    const auto& keys = markKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) marks[i] = room.accountData(keys[i]);
}

bool KeptChat::sameMarks(const mx::Room& room) const {
    const auto& keys = markKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (room.accountData(keys[i]) != marks[i]) return false;
    return true;
}

bool KeptChat::sameRoomFacts(const mx::Room& room) const {
    // Event objects never change: a new send state or a redaction is a new object.
    if (room.lastEvent() != lastEvent) return false;
    if (room.notificationCount() != notificationCount || room.highlightCount() != highlightCount)
        return false;
    if (room.ephemeral(kTyping) != typing) return false;
    return sameMarks(room);
}

bool KeptChat::holds(const Core& core, const mx::Room& room, const QDateTime& now) const {
    if (!sameRoomFacts(room)) return false;
    if (mutedUnreadOf(core, room.id()) != mutedUnread) return false;
    const auto open = openTimelineOf(core, room.id());
    if (hadTimeline != (open != nullptr)) return false;
    if (open && (timeline.owner_before(open) || open.owner_before(timeline) || timeline.expired()))
        return false;
    return !muteRanOut(now);
}

bool KeptChat::muteRanOut(const QDateTime& now) const {
    return timedMute && summary->mutedUntil && !(*summary->mutedUntil > now);
}

// ---------------------------------------------------------------- forums

Forums::Forums(const std::vector<mx::RoomPtr>& joinedRooms, const BridgeTable& bridges) {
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
        if (space == spaceByChannel.end()) continue;
        for (const auto& topic : topics) forumOfTopic[topic->id()] = space->second;
        topicsBySpace[space->second->id()] = std::move(topics);
    }
}

mx::RoomPtr Forums::forumOf(const QString& roomId) const {
    auto it = forumOfTopic.find(roomId);
    return it == forumOfTopic.end() ? nullptr : it->second;
}

const std::vector<mx::RoomPtr>& Forums::topicsOf(const QString& spaceId) const {
    static const std::vector<mx::RoomPtr> none;
    auto it = topicsBySpace.find(spaceId);
    return it == topicsBySpace.end() ? none : it->second;
}

bool Forums::knowsSpace(const QString& spaceId) const {
    if (topicsBySpace.count(spaceId)) return true;
    for (const auto& [channel, space] : spaceByChannel)
        if (space->id() == spaceId) return true;
    return false;
}

std::shared_ptr<const Forums> Core::forums() {
    const int roomCount = int(client->rooms().size());
    if (forumsCache.index && forumsCache.version == roomsVersion && forumsCache.roomCount == roomCount)
        return forumsCache.index;
    std::vector<mx::RoomPtr> joined;
    for (const auto& room : client->rooms())
        if (room->membership() == mx::Membership::join) joined.push_back(room);
    forumsCache.index = std::make_shared<const Forums>(joined, bridges_);
    forumsCache.version = roomsVersion;
    forumsCache.roomCount = roomCount;
    return forumsCache.index;
}

std::vector<mx::RoomPtr> Core::topicRoomsOf(const mx::Room& space) {
    return forums()->topicsOf(space.id());
}

mx::RoomPtr Core::forumSpaceOf(const mx::Room& room) {
    return forums()->forumOf(room.id());
}

mx::RoomPtr Core::forumOfTopic(const mx::Room& room) const {
    if (isSpaceRoom(room)) return nullptr;
    const auto bridge = bridgeRoom(room);
    const auto key = bridge ? bridge->forumKey() : std::nullopt;
    if (!key) return nullptr;
    for (const auto& other : client->rooms()) {
        if (other->membership() != mx::Membership::join || !isSpaceRoom(*other)) continue;
        const auto otherBridge = bridgeRoom(*other);
        const auto otherKey = otherBridge ? otherBridge->forumKey() : std::nullopt;
        if (otherKey && otherKey->first == key->first && otherKey->second == -1) return other;
    }
    return nullptr;
}

} // namespace tolm::matrix_service
