#pragma once
// The chat list's change signal, the kept summaries with the facts they were
// built from, and the index of Telegram forums (a space room and its topic
// rooms).

#include "base/feed.h"
#include "data/models.h"
#include "matrix_client/event.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {
class BridgeTable;
}

namespace tolm::mx {
class Room;
class Timeline;
using RoomPtr = std::shared_ptr<Room>;
} // namespace tolm::mx

namespace tolm::matrix_service {

class Core;

// The change signal: the feature parts report their own changes here. The
// listener runs first (it bumps the versions), then the stream delivers the
// chat id, none meaning every chat.
class Changes {
public:
    using Listener = std::function<void(const std::optional<QString>&)>;

    explicit Changes(Listener listener) : listener_(std::move(listener)) {}

    void add(const std::optional<QString>& chatId);
    EventStream<std::optional<QString>>& stream() { return stream_; }
    bool isClosed() const { return closed_; }
    // Later adds are ignored.
    void close() { closed_ = true; }

private:
    Listener listener_;
    EventStream<std::optional<QString>> stream_;
    bool closed_ = false;
};

// The room account data whose objects a kept summary remembers.
inline constexpr std::array<const char*, 5> kKeptMarkTypes = {
    "m.tag", "m.marked_unread", "com.vantor.mute", "com.vantor.cleared", "com.vantor.hidden_messages"};

// One chat's last summary with what it was built from. Events are compared by
// identity: the library replaces an event object whenever it changes.
struct KeptChat {
    ChatSummaryPtr summary;
    int version = 0;
    std::vector<ChatSummaryPtr> topics;  // a forum space's topic summaries
    bool timedMute = false;              // the summary shows a timed mute

    mx::EventPtr lastEvent;
    int notificationCount = 0;
    int highlightCount = 0;
    mx::EventPtr typing;
    std::optional<int> mutedUnread;
    bool hadTimeline = false;
    std::weak_ptr<const mx::Timeline> timeline;
    std::array<mx::EventPtr, kKeptMarkTypes.size()> marks;

    KeptChat(const Core& core, const mx::Room& room, ChatSummaryPtr summary, int version,
             std::vector<ChatSummaryPtr> topics = {});

    // Every remembered fact still holds and a timed mute the summary shows
    // has not run out at now. The caller compares the version itself.
    bool holds(const Core& core, const mx::Room& room, const QDateTime& now) const;
    bool sameMarks(const mx::Room& room) const;
    // The facts the room itself holds (its last event object, counts,
    // typing, marks).
    // Local sends and locally written account data move them without a touch.
    bool sameRoomFacts(const mx::Room& room) const;
    // The summary shows a timed mute that has ended by now.
    bool muteRanOut(const QDateTime& now) const;
};

// The Telegram forums among the joined rooms: each forum is a space room
// (topic -1) and the topic rooms of the same channel.
struct Forums {
    std::map<qint64, mx::RoomPtr> spaceByChannel;
    std::map<QString, std::vector<mx::RoomPtr>> topicsBySpace;
    std::map<QString, mx::RoomPtr> forumOfTopic;

    Forums(const std::vector<mx::RoomPtr>& joinedRooms, const BridgeTable& bridges);

    // The forum space of a topic room, or null.
    mx::RoomPtr forumOf(const QString& roomId) const;
    // The topic rooms of a space; empty when it has none.
    const std::vector<mx::RoomPtr>& topicsOf(const QString& spaceId) const;
    // Whether the chat list lists the space: it has topics or is a channel's space.
    bool knowsSpace(const QString& spaceId) const;
};

// The last forums index with the rooms version and room count it was built at.
struct ForumsCache {
    std::shared_ptr<const Forums> index;
    int version = -1;
    int roomCount = -1;
};

} // namespace tolm::matrix_service
