/*
 * Schedules, lists and controls events that the home server posts later. The two send coroutines
 * mark a PUT as delayed with a query key and turn the answer into a delay id, which
 * updateDelayedEvent takes later to act on the waiting event. Listing tries one route, then an
 * older one, and eventsOf reads either answer shape. Each coroutine keeps a reference to the
 * MatrixApi, which must therefore outlive the task.
 */
#include "matrix_client/delayed_events.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {


namespace {

ApiPath delayedEvents() {
    return ApiPath("/_matrix/client/unstable") / "org.matrix.msc4140" / "delayed_events";
}

// A negative delay counts as none: -5 ms goes out as "0", 1500 ms as "1500".
Query delayQuery(std::chrono::milliseconds delay) {
    return {{QString::fromLatin1(kDelayQueryKey), QString::number(std::max<qint64>(0, delay.count()))}};
}

QString delayIdOf(const nlohmann::json& answer) {
    const QString id = fields::textOr(answer, "delay_id");
    if (id.isEmpty())
        throw MatrixException::malformed(QStringLiteral("The server did not delay the event"));
    return id;
}

std::vector<DelayedEvent> eventsOf(const nlohmann::json& answer) {
    std::vector<DelayedEvent> out;
    // "delayed_events" now, "scheduled" in the proposal's older form.
    const char* keys[] = {"delayed_events", "scheduled"};
    // The first key that yields a usable event wins, so an answer holding both lists does not give
    // its events twice.
    for (const char* key : keys) {
        for (const nlohmann::json& item : fields::objects(answer, key))
            if (auto e = DelayedEvent::fromJson(item))
                out.push_back(std::move(*e));
        if (!out.empty())
            break;
    }
    return out;
}

} // namespace

std::optional<DelayedEvent> DelayedEvent::fromJson(const nlohmann::json& in) {
    DelayedEvent e;
    e.delayId = fields::textOr(in, "delay_id");
    e.roomId = fields::textOr(in, "room_id");
    if (e.delayId.isEmpty() || e.roomId.isEmpty())
        return std::nullopt;
    e.type = fields::textOr(in, "type");
    // Stays optional because a state event may have an empty key, which is not the same as a
    // message event with no key.
    e.stateKey = fields::text(in, "state_key");
    e.delay = fields::integer(in, "delay").value_or(0);
    e.runningSince = fields::integer(in, "running_since").value_or(0);
    e.content = fields::object(in, "content");
    return e;
}

// Strings and content come by value, as a reference to a caller's temporary could dangle once the
// coroutine suspends. Content that is not an object goes out as {}.
QCoro::Task<QString> sendDelayedEvent(MatrixApi& api, QString roomId, QString type, nlohmann::json content,
                                      std::chrono::milliseconds delay, QString txnId) {
    // (Arguments are made before co_await: a conditional inside it is freed twice by GCC 12.)
    nlohmann::json body = content.is_object() ? std::move(content) : nlohmann::json::object();
    const nlohmann::json answer = co_await api.request(
        "PUT", ApiPath::v3() / "rooms" / roomId / "send" / type / txnId, delayQuery(delay), std::move(body));
    co_return delayIdOf(answer);
}

QCoro::Task<QString> sendDelayedStateEvent(MatrixApi& api, QString roomId, QString type,
                                           QString stateKey, nlohmann::json content,
                                           std::chrono::milliseconds delay) {
    nlohmann::json body = content.is_object() ? std::move(content) : nlohmann::json::object();
    const nlohmann::json answer = co_await api.request(
        "PUT", ApiPath::v3() / "rooms" / roomId / "state" / type / stateKey, delayQuery(delay), std::move(body));
    co_return delayIdOf(answer);
}

QCoro::Task<std::vector<DelayedEvent>> listDelayedEvents(MatrixApi& api) {
    std::optional<nlohmann::json> answer;
    try {
        answer = co_await api.request("GET", delayedEvents());
    } catch (const MatrixException& e) {
        // Only a refusal of the route itself sends us to the older form.
        if (e.kind() != MatrixException::Kind::server || e.isUnknownToken() || e.isRateLimited())
            throw;
    }
    // The second request stands here because C++ allows no co_await inside a catch handler; the
    // unset answer tells that the first route was refused.
    if (!answer)
        answer = co_await api.request("GET", delayedEvents() / "scheduled");
    co_return eventsOf(*answer);
}

QCoro::Task<void> updateDelayedEvent(MatrixApi& api, QString delayId, DelayedEventAction action) {
    // The last branch takes every value other than cancel and restart, so a new enumerator would
    // go out as "send" until it gets its own branch.
    const char* name = action == DelayedEventAction::cancel    ? "cancel"
                       : action == DelayedEventAction::restart ? "restart"
                                                               : "send";
    nlohmann::json body = {{"action", name}};
    co_await api.request("POST", delayedEvents() / delayId, {}, std::move(body));
}

} // namespace tolm::mx
