#include "matrix_client/sliding_sync.h"

#include "matrix_client/event.h"
#include "base/event_types.h"
#include "matrix_client/matrix_error.h"

#include <algorithm>

namespace tolm::mx {

namespace {

using Json = nlohmann::json;

// Deeper values are dropped while parsing: the rewritten answer is written
// out again, and writing recurses. /sync's reader skips events nested deeper
// than 128 anyway.
constexpr int kMaxDepth = 160;

[[noreturn]] void malformed(const char* what) {
    throw MatrixException::malformed(
        QStringLiteral("The sliding sync answer is malformed: %1").arg(QString::fromLatin1(what)));
}

const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// The own membership the room's events tell, the newest last.
QString ownMembership(const Json& room, const std::string& me) {
    QString found;
    for (const char* list : {"required_state", "timeline"}) {
        const Json& events = member(room, list);
        if (!events.is_array()) continue;
        for (const auto& e : events) {
            if (!e.is_object()) continue;
            const Json& type = member(e, "type");
            const Json& key = member(e, "state_key");
            if (!type.is_string() || type.get_ref<const std::string&>() != event_type::roomMember) continue;
            if (!key.is_string() || key.get_ref<const std::string&>() != me) continue;
            const Json& m = member(member(e, "content"), "membership");
            if (m.is_string()) found = toQString(m);
        }
    }
    return found;
}

Json eventList(const Json& value) { return value.is_array() ? value : Json::array(); }

// A room of the answer in the shape of a /sync room.
Json joinedOrLeftRoom(const Json& room) {
    Json out = Json::object();
    out["state"] = {{"events", eventList(member(room, "required_state"))}};
    Json timeline = {{"events", eventList(member(room, "timeline"))}};
    if (const Json& limited = member(room, "limited"); limited.is_boolean()) timeline["limited"] = limited;
    if (const Json& prev = member(room, "prev_batch"); prev.is_string()) timeline["prev_batch"] = prev;
    out["timeline"] = std::move(timeline);
    Json unread = Json::object();
    for (const char* key : {"notification_count", "highlight_count"})
        if (const Json& n = member(room, key); n.is_number_integer()) unread[key] = n;
    if (!unread.empty()) out["unread_notifications"] = std::move(unread);
    Json summary = Json::object();
    if (const Json& n = member(room, "joined_count"); n.is_number_integer()) summary["m.joined_member_count"] = n;
    if (const Json& n = member(room, "invited_count"); n.is_number_integer()) summary["m.invited_member_count"] = n;
    if (const Json& heroes = member(room, "heroes"); heroes.is_array()) {
        Json ids = Json::array();
        for (const auto& h : heroes)
            if (const Json& id = member(h, "user_id"); id.is_string()) ids.push_back(id);
        summary["m.heroes"] = std::move(ids);
    }
    if (!summary.empty()) out["summary"] = std::move(summary);
    return out;
}

// The rooms' part of an extension: {"rooms": {id: value}}.
const Json& extensionRooms(const Json& extensions, const char* name) {
    return member(member(extensions, name), "rooms");
}

} // namespace

void SlidingWindow::answered(int askedEnd, std::optional<int> count) {
    if (count) count_ = std::max(0, *count);
    answeredEnd_ = std::max(answeredEnd_, askedEnd);
    if (!count_) return;
    // Widen by a step; once every room is covered, follow the count as it
    // grows or shrinks.
    const int last = std::max(0, *count_ - 1);
    if (answeredEnd_ >= last) {
        end_ = std::max(last, firstPage_ - 1);
        return;
    }
    // Each step twice the last: few requests, and the server's cost per
    // request is mostly per room.
    end_ = std::min(answeredEnd_ + step_, last);
    if (step_ < (1 << 20)) step_ *= 2;
}

void SlidingWindow::reset() {
    end_ = firstPage_ - 1;
    step_ = firstStep_;
    answeredEnd_ = -1;
    count_.reset();
}

nlohmann::json slidingRequestBody(const SlidingRequest& request) {
    Json requiredState = Json::array();
    for (const auto& type : request.stateTypes) requiredState.push_back({toJson(type), "*"});
    requiredState.push_back({event_type::roomMember, "$ME"});
    requiredState.push_back({event_type::roomMember, "$LAZY"});
    Json subscriptions = Json::object();
    for (const auto& id : request.subscriptions)
        subscriptions[id.toStdString()] = {{"required_state", requiredState},
                                           {"timeline_limit", std::clamp(request.subscriptionTimelineLimit, 1, 1000)}};
    Json list = {{"ranges", Json::array({Json::array({0, std::max(0, request.rangeEnd)})})},
                 {"required_state", std::move(requiredState)},
                 {"timeline_limit", std::clamp(request.timelineLimit, 1, 1000)}};
    Json lists = Json::object();
    lists[kSlidingListName] = std::move(list);
    Json enabled = {{"enabled", true}};
    Json body = {{"conn_id", kSlidingConnection},
                 {"lists", std::move(lists)},
                 {"extensions", {{"account_data", enabled}, {"receipts", enabled}, {"typing", enabled}}}};
    if (!subscriptions.empty()) body["room_subscriptions"] = std::move(subscriptions);
    return body;
}

SlidingAnswer readSlidingAnswer(std::string_view text, const QString& ownUserId) {
    const auto shallow = [](int depth, Json::parse_event_t, Json&) { return depth <= kMaxDepth; };
    Json answer = Json::parse(text.begin(), text.end(), shallow, false);
    if (answer.is_discarded()) throw MatrixException::malformed(QStringLiteral("The sliding sync answer is not valid JSON"));
    if (!answer.is_object()) malformed("not an object");
    const Json& pos = member(answer, "pos");
    if (!pos.is_string() || pos.get_ref<const std::string&>().empty()) malformed("pos");

    SlidingAnswer out;
    out.pos = toQString(pos);
    if (const Json& count = member(member(member(answer, "lists"), kSlidingListName), "count");
        count.is_number_integer() && count.get<std::int64_t>() >= 0)
        out.listCount = int(std::min<std::int64_t>(count.get<std::int64_t>(), 1 << 30));

    const std::string me = ownUserId.toStdString();
    const Json& extensions = member(answer, "extensions");
    Json join = Json::object();
    Json invite = Json::object();
    Json leave = Json::object();
    if (const Json& rooms = member(answer, "rooms"); rooms.is_object()) {
        for (auto it = rooms.begin(); it != rooms.end(); ++it) {
            const Json& room = it.value();
            if (!room.is_object()) continue;
            if (const Json& initial = member(room, "initial"); initial.is_boolean() && initial.get<bool>())
                out.initialRooms.insert(QString::fromStdString(it.key()));
            if (const Json& stripped = member(room, "invite_state"); stripped.is_array()) {
                invite[it.key()] = {{"invite_state", {{"events", stripped}}}};
                continue;
            }
            const QString membership = ownMembership(room, me);
            const bool gone = membership == QLatin1String("leave") || membership == QLatin1String("ban");
            (gone ? leave : join)[it.key()] = joinedOrLeftRoom(room);
        }
    }
    // Extensions name rooms of the window, also those the answer has no
    // news of; a room answered as left or invited takes nothing of them.
    const auto roomFor = [&](const std::string& id) -> Json* {
        if (invite.contains(id)) return nullptr;
        if (auto l = leave.find(id); l != leave.end()) return &*l;
        return &join[id];
    };
    if (const Json& perRoom = extensionRooms(extensions, "account_data"); perRoom.is_object()) {
        for (auto it = perRoom.begin(); it != perRoom.end(); ++it) {
            if (!it->is_array() || it->empty()) continue;
            if (Json* room = roomFor(it.key())) (*room)["account_data"] = {{"events", *it}};
        }
    }
    for (const char* kind : {"receipts", "typing"}) {
        const Json& perRoom = extensionRooms(extensions, kind);
        if (!perRoom.is_object()) continue;
        for (auto it = perRoom.begin(); it != perRoom.end(); ++it) {
            if (!it->is_object()) continue;
            // Left rooms have no ephemeral part.
            if (leave.contains(it.key())) continue;
            Json* room = roomFor(it.key());
            if (!room) continue;
            Json event = *it;
            if (!member(event, "type").is_string())
                event["type"] = std::string(kind) == "receipts" ? event_type::receipt : event_type::typing;
            (*room)["ephemeral"]["events"].push_back(std::move(event));
        }
    }

    Json sync = {{"next_batch", pos}};
    if (const Json& global = member(member(extensions, "account_data"), "global"); global.is_array())
        sync["account_data"] = {{"events", global}};
    sync["rooms"] = {{"join", std::move(join)}, {"invite", std::move(invite)}, {"leave", std::move(leave)}};
    // Through the text reader, as a /sync answer: the same checks, the same
    // dropped client-only marks.
    const std::string rewritten = sync.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto update = std::const_pointer_cast<SyncUpdate>(SyncUpdate::fromText(rewritten));
    update->sliding = true;
    out.update = std::move(update);
    return out;
}

NotificationPage readNotificationPage(const nlohmann::json& answer) {
    NotificationPage page;
    if (const Json& next = member(answer, "next_token"); next.is_string()) page.nextToken = toQString(next);
    else if (next.is_number_integer()) page.nextToken = QString::number(next.get<std::int64_t>());
    const Json& list = member(answer, "notifications");
    if (!list.is_array()) return page;
    for (const auto& n : list) {
        const Json& room = member(n, "room_id");
        const Json& read = member(n, "read");
        if (!room.is_string() || !read.is_boolean()) continue;
        const QString roomId = toQString(room);
        // An invite alerts once; it is not unread in the room joined later.
        const Json& event = member(n, "event");
        if (member(event, "type") == event_type::roomMember && member(member(event, "content"), "membership") == "invite")
            continue;
        if (read.get<bool>()) {
            page.readSeen.insert(roomId);
            continue;
        }
        bool highlight = false;
        if (const Json& actions = member(n, "actions"); actions.is_array())
            for (const auto& a : actions) {
                if (member(a, "set_tweak") != "highlight") continue;
                const Json& value = member(a, "value");
                highlight = value.is_null() || (value.is_boolean() && value.get<bool>());
            }
        auto& counts = page.unread[roomId];
        ++counts.notifications;
        if (highlight) ++counts.highlights;
    }
    return page;
}

namespace {

const MatrixException* serverError(const std::exception_ptr& error, std::optional<MatrixException>& holder) {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const MatrixException& e) {
        holder.emplace(e);
    } catch (...) {
    }
    return holder && holder->kind() == MatrixException::Kind::server ? &*holder : nullptr;
}

} // namespace

bool isSlidingSyncMissing(const std::exception_ptr& error) {
    std::optional<MatrixException> holder;
    const auto* e = serverError(error, holder);
    return e && (e->httpStatus() == 404 || e->errcode() == QLatin1String("M_UNRECOGNIZED"));
}

bool isSlidingPositionUnknown(const std::exception_ptr& error) {
    std::optional<MatrixException> holder;
    const auto* e = serverError(error, holder);
    return e && e->errcode() == QLatin1String("M_UNKNOWN_POS");
}

} // namespace tolm::mx
