#include "matrix_client/presence.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "base/event_types.h"

namespace tolm::mx {


Presence Presence::fromJson(const nlohmann::json& in) {
    Presence p;
    p.presence = fields::textOr(in, "presence", QStringLiteral("offline"));
    p.lastActiveAgo = fields::integer(in, "last_active_ago");
    p.statusMsg = fields::text(in, "status_msg");
    p.currentlyActive = fields::boolean(in, "currently_active");
    return p;
}

std::optional<std::pair<QString, Presence>> presenceEvent(const nlohmann::json& event) {
    if (fields::textOr(event, "type") != QLatin1String(mx::event_type::presence))
        return std::nullopt;
    const auto sender = fields::text(event, "sender");
    if (!sender || sender->isEmpty())
        return std::nullopt;
    return std::make_pair(*sender, Presence::fromJson(fields::object(event, "content")));
}

QCoro::Task<Presence> getPresence(MatrixApi& api, QString userId) {
    co_return Presence::fromJson(
        co_await api.request("GET", ApiPath::v3() / "presence" / userId / "status"));
}

QCoro::Task<void> setPresence(MatrixApi& api, QString userId, QString presence,
                              std::optional<QString> statusMsg) {
    nlohmann::json body = {{"presence", presence.toStdString()}};
    if (statusMsg)
        body["status_msg"] = statusMsg->toStdString();
    co_await api.request("PUT", ApiPath::v3() / "presence" / userId / "status", {}, std::move(body));
}

} // namespace tolm::mx
