#pragma once
// Delayed events (Matrix proposal MSC4140): an event sent now that the home
// server posts only when its delay runs out, unless it is cancelled, sent at
// once or restarted before.

#include "base/clamped_time.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

struct DelayedEvent {
    QString delayId;
    QString roomId;
    QString type;
    std::optional<QString> stateKey;
    qint64 delay = 0;        // milliseconds
    qint64 runningSince = 0; // milliseconds since the epoch
    nlohmann::json content = nlohmann::json::object();

    // When the server will send it.
    qint64 sendTime() const { return clampedSum(runningSince, delay); }
    // None without a delay id or a room id.
    static std::optional<DelayedEvent> fromJson(const nlohmann::json& json);
    bool operator==(const DelayedEvent&) const = default;
};

enum class DelayedEventAction { cancel, restart, send };

// The query key that turns a send into a delayed send.
inline constexpr const char* kDelayQueryKey = "org.matrix.msc4140.delay";

// PUT /rooms/{roomId}/send/{type}/{txnId}?org.matrix.msc4140.delay=<ms>;
// answers the delay id. A server without delayed events sends the event at
// once and answers no delay id: that throws MatrixException (malformed).
QCoro::Task<QString> sendDelayedEvent(MatrixApi& api, QString roomId, QString type,
                                      nlohmann::json content, std::chrono::milliseconds delay,
                                      QString txnId);
// PUT /rooms/{roomId}/state/{type}/{stateKey}?org.matrix.msc4140.delay=<ms>.
QCoro::Task<QString> sendDelayedStateEvent(MatrixApi& api, QString roomId, QString type,
                                           QString stateKey, nlohmann::json content,
                                           std::chrono::milliseconds delay);

// The scheduled delayed events of the user (first page only): GET
// /_matrix/client/unstable/org.matrix.msc4140/delayed_events, and, when that
// is refused, the older form ending in /scheduled.
QCoro::Task<std::vector<DelayedEvent>> listDelayedEvents(MatrixApi& api);

// POST .../delayed_events/{delayId} with {"action": "cancel" | "restart" | "send"}.
QCoro::Task<void> updateDelayedEvent(MatrixApi& api, QString delayId, DelayedEventAction action);

} // namespace tolm::mx
