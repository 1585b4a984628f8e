#pragma once
// Presence of users: GET and PUT /presence/{userId}/status, and the
// m.presence events of a sync answer.

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

namespace tolm::mx {

class MatrixApi;

struct Presence {
    QString presence;                   // "online", "offline", "unavailable" (or newer states)
    std::optional<qint64> lastActiveAgo; // milliseconds
    std::optional<QString> statusMsg;
    std::optional<bool> currentlyActive;

    bool online() const { return presence == QLatin1String("online"); }
    static Presence fromJson(const nlohmann::json& content);
    bool operator==(const Presence&) const = default;
};

// The sender and presence of an m.presence event; none for other events.
std::optional<std::pair<QString, Presence>> presenceEvent(const nlohmann::json& event);

QCoro::Task<Presence> getPresence(MatrixApi& api, QString userId);
// presence: "online", "offline" or "unavailable"; statusMsg is left out when none.
QCoro::Task<void> setPresence(MatrixApi& api, QString userId, QString presence,
                              std::optional<QString> statusMsg = std::nullopt);

} // namespace tolm::mx
