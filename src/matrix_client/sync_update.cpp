#include "matrix_client/sync_update.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/json_fields.h"

namespace tolm::mx {

namespace {

[[noreturn]] void bad(const char* what) {
    throw MatrixException::malformed(QStringLiteral("The sync answer is malformed: %1")
                                         .arg(QString::fromLatin1(what)));
}

// The "events" list of an object such as {"events": [...]}; absent is empty.
std::vector<EventPtr> eventsOf(nlohmann::json& parent, const char* key, const QString& roomId,
                               const char* what) {
    std::vector<EventPtr> out;
    if (!parent.is_object()) return out;
    auto it = parent.find(key);
    if (it == parent.end() || it->is_null()) return out;
    if (!it->is_object()) bad(what);
    auto events = it->find("events");
    if (events == it->end() || events->is_null()) return out;
    if (!events->is_array()) bad(what);
    out.reserve(events->size());
    for (auto& e : *events) {
        if (!e.is_object()) continue;
        out.push_back(Event::fromJson(std::move(e), roomId));
    }
    return out;
}

void readRooms(nlohmann::json& rooms, const char* key, Membership membership,
               std::vector<SyncRoomUpdate>& out) {
    auto it = rooms.find(key);
    if (it == rooms.end() || it->is_null()) return;
    if (!it->is_object()) bad("rooms");
    out.reserve(it->size());
    for (auto r = it->begin(); r != it->end(); ++r) {
        auto& body = r.value();
        if (!body.is_object()) bad("room");
        SyncRoomUpdate u;
        u.roomId = QString::fromStdString(r.key());
        u.membership = membership;
        if (membership == Membership::invite) {
            u.state = eventsOf(body, "invite_state", u.roomId, "invite_state");
        } else {
            u.state = eventsOf(body, "state", u.roomId, "state");
            u.timeline = eventsOf(body, "timeline", u.roomId, "timeline");
            const auto& timeline = jsonObject(body, "timeline");
            if (auto l = timeline.find("limited"); l != timeline.end() && l->is_boolean())
                u.limited = l->get<bool>();
            u.prevBatch = jsonText(timeline, "prev_batch");
            u.ephemeral = eventsOf(body, "ephemeral", u.roomId, "ephemeral");
            u.accountData = eventsOf(body, "account_data", QString(), "account_data");
            const auto& unread = jsonObject(body, "unread_notifications");
            if (auto n = unread.find("notification_count"); n != unread.end() && n->is_number_integer())
                u.notificationCount = *fields::clamped<int>(*n);
            if (auto h = unread.find("highlight_count"); h != unread.end() && h->is_number_integer())
                u.highlightCount = *fields::clamped<int>(*h);
            if (auto s = body.find("summary"); s != body.end() && s->is_object())
                u.summary = RoomSummary::fromJson(*s);
        }
        out.push_back(std::move(u));
    }
}

} // namespace

const SyncRoomUpdate* SyncUpdate::joined(const QString& roomId) const {
    for (const auto& r : join)
        if (r.roomId == roomId) return &r;
    return nullptr;
}

bool SyncUpdate::empty() const {
    return accountData.empty() && presence.empty() && join.empty() && invite.empty() && leave.empty();
}

std::shared_ptr<const SyncUpdate> SyncUpdate::fromJson(nlohmann::json answer) {
    if (!answer.is_object()) bad("not an object");
    auto out = std::make_shared<SyncUpdate>();
    if (auto nb = answer.find("next_batch"); nb != answer.end()) {
        if (!nb->is_string()) bad("next_batch");
        out->nextBatch = toQString(*nb);
    }
    out->accountData = eventsOf(answer, "account_data", QString(), "account_data");
    out->presence = eventsOf(answer, "presence", QString(), "presence");
    if (auto rooms = answer.find("rooms"); rooms != answer.end() && !rooms->is_null()) {
        if (!rooms->is_object()) bad("rooms");
        readRooms(*rooms, "join", Membership::join, out->join);
        readRooms(*rooms, "invite", Membership::invite, out->invite);
        readRooms(*rooms, "leave", Membership::leave, out->leave);
    }
    return out;
}

} // namespace tolm::mx
