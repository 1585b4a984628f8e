#pragma once
// Reading a room's history on the server: pages of messages, the context of
// an event, one event, the event at a time, and the rooms the user is in.

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

enum class Direction { backward, forward };

struct MessagesRequest {
    Direction dir = Direction::backward;
    std::optional<QString> from; // none: from the newest (backward) or oldest (forward)
    std::optional<QString> to;
    int limit = 10;
    // A room event filter ({"types": [...], "contains_url": true, ...}); null for none.
    nlohmann::json filter;
};

struct MessagesPage {
    std::vector<nlohmann::json> chunk;
    std::vector<nlohmann::json> state;
    QString start;
    std::optional<QString> end; // none when the history ends here
};

// GET /rooms/{roomId}/messages.
QCoro::Task<MessagesPage> roomMessages(MatrixApi& api, QString roomId, MessagesRequest request = {});

struct EventContext {
    nlohmann::json event = nlohmann::json::object();
    std::vector<nlohmann::json> eventsBefore; // newest first, as the server gives them
    std::vector<nlohmann::json> eventsAfter;  // oldest first
    std::vector<nlohmann::json> state;
    std::optional<QString> start;
    std::optional<QString> end;
};

// GET /rooms/{roomId}/context/{eventId}?limit&filter.
QCoro::Task<EventContext> eventContext(MatrixApi& api, QString roomId, QString eventId, int limit = 10,
                                       nlohmann::json filter = nullptr);

// GET /rooms/{roomId}/event/{eventId}.
QCoro::Task<nlohmann::json> roomEvent(MatrixApi& api, QString roomId, QString eventId);

struct EventAtTime {
    QString eventId;
    qint64 originServerTs = 0;
};

// GET /_matrix/client/v1/rooms/{roomId}/timestamp_to_event?ts&dir ("f"/"b").
// None when the server knows no event in that direction (M_NOT_FOUND).
QCoro::Task<std::optional<EventAtTime>> timestampToEvent(MatrixApi& api, QString roomId, qint64 ts,
                                                         Direction dir = Direction::forward);

// GET /joined_rooms.
QCoro::Task<std::vector<QString>> joinedRooms(MatrixApi& api);

} // namespace tolm::mx
