#pragma once
// The chat list's change signal and the index of Telegram forums (a space
// room and its topic rooms).

#include "base/feed.h"
#include "data/models.h"
#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"

#include <QDateTime>
#include <QString>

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
// listener runs first (it tells the chat list which rows to build again),
// then the stream delivers the chat id, none meaning every chat.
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

// The Telegram forums among the joined rooms: each forum is a space room
// (topic -1) and the topic rooms of the same channel.
struct Forums {
    std::map<qint64, mx::RoomPtr> spaceByChannel;
    // Asked for every row a list build makes: hashed.
    TextMap<std::vector<mx::RoomPtr>> topicsBySpace;
    TextMap<mx::RoomPtr> forumOfTopic;

    Forums(const std::vector<mx::RoomPtr>& joinedRooms, const BridgeTable& bridges);

    // The forum space of a topic room, or null.
    mx::RoomPtr forumOf(const QString& roomId) const;
    // The topic rooms of a space; empty when it has none.
    const std::vector<mx::RoomPtr>& topicsOf(const QString& spaceId) const;
    // Whether the chat list lists the space: it has topics or is a channel's space.
    bool knowsSpace(const QString& spaceId) const;
};

// The last forums index with the room count it was built at; dropped when
// rooms come or go or change their make-up.
struct ForumsCache {
    std::shared_ptr<const Forums> index;
    int roomCount = -1;
};

} // namespace tolm::matrix_service
