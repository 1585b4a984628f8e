/*
 * Turns the server's history endpoints into coroutines: each builds its query, awaits one GET
 * through MatrixApi and copies the JSON answer into a plain value. Nothing is kept between calls,
 * and no Room or store is touched, so paging and storing are left to the caller. The api is held
 * by reference across the await and must outlive the call; the other arguments are taken by value,
 * so they live in the coroutine's frame.
 */
#include "matrix_client/room_history.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {


namespace {
QString dirText(Direction dir) { return dir == Direction::backward ? QStringLiteral("b") : QStringLiteral("f"); }
} // namespace

QCoro::Task<MessagesPage> roomMessages(MatrixApi& api, QString roomId, MessagesRequest request) {
    // The limit is raised to at least 1: 0 or -5 is sent as 1.
    Query query{{QStringLiteral("dir"), dirText(request.dir)},
                {QStringLiteral("limit"), QString::number(std::max(1, request.limit))}};
    if (request.from)
        query.emplace_back(QStringLiteral("from"), *request.from);
    if (request.to)
        query.emplace_back(QStringLiteral("to"), *request.to);
    // A default request holds a null filter and sends none; an empty object is still sent, as {}.
    if (request.filter.is_object())
        query.emplace_back(QStringLiteral("filter"), QString::fromStdString(request.filter.dump()));
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "rooms" / roomId / "messages", std::move(query));
    MessagesPage page;
    page.chunk = fields::objects(answer, "chunk");
    page.state = fields::objects(answer, "state");
    page.start = fields::textOr(answer, "start");
    // Kept optional, unlike start, because its absence ends the paging: pass it as the next
    // request's from until there is none.
    page.end = fields::text(answer, "end");
    co_return page;
}

QCoro::Task<EventContext> eventContext(MatrixApi& api, QString roomId, QString eventId, int limit, nlohmann::json filter) {
    // Zero is allowed here, unlike in roomMessages, and asks for no surrounding events; -3 becomes
    // 0.
    Query query{{QStringLiteral("limit"), QString::number(std::max(0, limit))}};
    if (filter.is_object())
        query.emplace_back(QStringLiteral("filter"), QString::fromStdString(filter.dump()));
    const nlohmann::json answer = co_await api.request(
        "GET", ApiPath::v3() / "rooms" / roomId / "context" / eventId, std::move(query));
    EventContext context;
    context.event = fields::object(answer, "event");
    context.eventsBefore = fields::objects(answer, "events_before");
    context.eventsAfter = fields::objects(answer, "events_after");
    context.state = fields::objects(answer, "state");
    context.start = fields::text(answer, "start");
    context.end = fields::text(answer, "end");
    co_return context;
}

QCoro::Task<nlohmann::json> roomEvent(MatrixApi& api, QString roomId, QString eventId) {
    nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "rooms" / roomId / "event" / eventId);
    // Only the type is checked, so callers must still allow for other fields being absent.
    if (!answer.is_object() || !fields::text(answer, "type"))
        throw MatrixException::malformed(QStringLiteral("The server's event has no type"));
    co_return answer;
}

QCoro::Task<std::optional<EventAtTime>> timestampToEvent(MatrixApi& api, QString roomId, qint64 ts,
                                                         Direction dir) {
    nlohmann::json answer;
    try {
        Query query{{QStringLiteral("ts"), QString::number(ts)}, {QStringLiteral("dir"), dirText(dir)}};
        answer = co_await api.request("GET", ApiPath::v1() / "rooms" / roomId / "timestamp_to_event",
                                      std::move(query));
    } catch (const MatrixException& e) {
        // Both kind and code must match; any other failure is rethrown unchanged, so an empty
        // result means only "no such event".
        if (e.kind() == MatrixException::Kind::server && e.errcode() == QLatin1String("M_NOT_FOUND"))
            co_return std::nullopt;
        throw;
    }
    EventAtTime at;
    at.eventId = fields::textOr(answer, "event_id");
    if (at.eventId.isEmpty())
        throw MatrixException::malformed(QStringLiteral("The server answered no event id"));
    // A missing timestamp becomes 0, which callers can't tell from a real 0.
    at.originServerTs = fields::integer(answer, "origin_server_ts").value_or(0);
    co_return at;
}

QCoro::Task<std::vector<QString>> joinedRooms(MatrixApi& api) {
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "joined_rooms");
    co_return fields::texts(answer, "joined_rooms");
}

} // namespace tolm::mx
