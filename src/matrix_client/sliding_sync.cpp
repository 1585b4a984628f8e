#include "matrix_client/sliding_sync.h"

#include "matrix_client/answer_scanner.h"
#include "matrix_client/event.h"
#include "base/event_types.h"
#include "matrix_client/matrix_error.h"

#include <algorithm>

namespace tolm::mx {

using Json = nlohmann::json;

namespace {

using answer_text::keyText;
using answer_text::Scanner;
using answer_text::smallValue;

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

using Texts = std::vector<std::string_view>;

// The objects of a list, as text; a value that is no list is none, an item
// that is no object is skipped. Each is read on its own later, so a bad one
// costs only itself.
Texts objectsOf(Scanner& s) {
    Texts out;
    if (s.peek() != '[') {
        s.value();
        return out;
    }
    s.array([&] {
        const std::string_view item = s.value();
        if (item.front() == '{') out.push_back(item);
    });
    return out;
}

// Calls each(key, value text) for the members of an object; a value that is
// no object gives none. A member whose key is no text is skipped.
template <class F>
void membersOf(Scanner& s, F each) {
    if (s.peek() != '{') {
        s.value();
        return;
    }
    s.object([&](std::string_view quoted) {
        const std::string_view value = s.value();
        try {
            each(keyText(quoted), value);
        } catch (const MatrixException&) {
        }
    });
}

// A room of the answer: its events still text, its other values read.
struct SlidingRoom {
    bool initial = false;
    std::optional<Texts> inviteState;
    Texts requiredState;
    Texts timeline;
    // The /sync room's values besides its events ("limited", "prev_batch",
    // "unread_notifications", "summary").
    Json timelineValues = Json::object();
    Json unread = Json::object();
    Json summary = Json::object();
    // A longer window of a room already sent: older events come with the
    // new ones, of which the last numLive are new.
    bool expanded = false;
    std::optional<std::size_t> numLive;
};

SlidingRoom scanRoom(std::string_view text) {
    Scanner s(text);
    SlidingRoom r;
    if (s.peek() != '{') malformed("room");
    s.object([&](std::string_view key) {
        if (key == R"("required_state")") {
            r.requiredState = objectsOf(s);
        } else if (key == R"("timeline")") {
            r.timeline = objectsOf(s);
        } else if (key == R"("invite_state")") {
            if (s.peek() == '[') r.inviteState = objectsOf(s);
            else s.value();
        } else if (key == R"("initial")") {
            const Json v = smallValue(s.value());
            r.initial = v.is_boolean() && v.get<bool>();
        } else if (key == R"("limited")") {
            if (Json v = smallValue(s.value()); v.is_boolean()) r.timelineValues["limited"] = std::move(v);
        } else if (key == R"("prev_batch")") {
            if (Json v = smallValue(s.value()); v.is_string()) r.timelineValues["prev_batch"] = std::move(v);
        } else if (key == R"("notification_count")" || key == R"("highlight_count")") {
            if (Json v = smallValue(s.value()); v.is_number_integer()) r.unread[keyText(key)] = std::move(v);
        } else if (key == R"("unstable_expanded_timeline")") {
            const Json v = smallValue(s.value());
            r.expanded = v.is_boolean() && v.get<bool>();
        } else if (key == R"("num_live")") {
            if (Json v = smallValue(s.value()); v.is_number_integer() && v.get<std::int64_t>() >= 0)
                r.numLive = std::size_t(std::min<std::int64_t>(v.get<std::int64_t>(), 1 << 30));
        } else if (key == R"("joined_count")") {
            if (Json v = smallValue(s.value()); v.is_number_integer()) r.summary["m.joined_member_count"] = std::move(v);
        } else if (key == R"("invited_count")") {
            if (Json v = smallValue(s.value()); v.is_number_integer()) r.summary["m.invited_member_count"] = std::move(v);
        } else if (key == R"("heroes")") {
            const Json heroes = smallValue(s.value());
            if (!heroes.is_array()) return;
            Json ids = Json::array();
            for (const auto& h : heroes)
                if (const Json& id = member(h, "user_id"); id.is_string()) ids.push_back(id);
            r.summary["m.heroes"] = std::move(ids);
        } else {
            s.value();
        }
    });
    if (!s.atEnd()) answer_text::notJson();
    return r;
}

// The own membership the room's events tell, the newest last. An event that
// cannot be read is skipped here as the sync reader skips it.
QString ownMembership(const SlidingRoom& room, const std::string& me) {
    QString found;
    for (const Texts* list : {&room.requiredState, &room.timeline})
        for (const std::string_view item : *list) {
            // Only a member event can tell; escapes could hide its type.
            if (item.find(event_type::roomMember) == std::string_view::npos && item.find('\\') == std::string_view::npos)
                continue;
            const auto e = json::parse(item, json::kMaxEventDepth);
            if (!e) continue;
            const Json& type = member(*e, "type");
            const Json& key = member(*e, "state_key");
            if (!type.is_string() || type.get_ref<const std::string&>() != event_type::roomMember) continue;
            if (!key.is_string() || key.get_ref<const std::string&>() != me) continue;
            const Json& m = member(member(*e, "content"), "membership");
            if (m.is_string()) found = toQString(m);
        }
    return found;
}

// A value written into the rewritten answer (read before, so valid text).
void put(std::string& out, const Json& value) { out += value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void putEvents(std::string& out, const Texts& items) {
    out += R"({"events":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    out += "]}";
}

// A room as the extensions add to it.
struct RoomExtras {
    Texts accountData;
    Texts ephemeral;
    // The ephemeral events that had to be written again (a type added).
    std::vector<std::string> written;
};

} // namespace

void SlidingWindow::answered(int askedEnd, std::optional<int> count) {
    if (count) count_ = std::max(0, *count);
    answeredEnd_ = std::max(answeredEnd_, askedEnd);
    // Steps count while the window has not covered every room.
    if (complete()) widened_ = 0;
    else if (widened_ < kMaxWideningSteps) ++widened_;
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
    widened_ = 0;
    count_.reset();
}

nlohmann::json slidingRequestBody(const SlidingRequest& request) {
    const auto stateOf = [](const std::vector<QString>& types) {
        Json state = Json::array();
        for (const auto& type : types) state.push_back({toJson(type), "*"});
        state.push_back({event_type::roomMember, "$ME"});
        state.push_back({event_type::roomMember, "$LAZY"});
        return state;
    };
    Json requiredState = stateOf(request.stateTypes);
    const Json followedState =
        request.subscriptionStateTypes.empty() ? requiredState : stateOf(request.subscriptionStateTypes);
    // A room in view keeps its limit when opened: a longer one would make
    // the server send its events again.
    std::map<std::string, int> followed;
    for (const auto& id : request.viewSubscriptions)
        followed[id.toStdString()] = std::clamp(request.viewTimelineLimit, 1, 1000);
    for (const auto& id : request.subscriptions)
        followed.emplace(id.toStdString(), std::clamp(request.subscriptionTimelineLimit, 1, 1000));
    Json subscriptions = Json::object();
    for (const auto& [id, limit] : followed)
        subscriptions[id] = {{"required_state", followedState}, {"timeline_limit", limit}};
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
    // Read as the sync answer is read: the structure walked as text, each
    // event read alone, so one bad string costs only its event or room.
    Scanner s(text);
    if (s.peek() != '{') {
        s.value();
        if (!s.atEnd()) answer_text::notJson();
        malformed("not an object");
    }
    std::optional<std::string> pos;
    SlidingAnswer out;
    std::map<std::string, SlidingRoom> rooms;
    Texts global;
    std::map<std::string, RoomExtras> extras;
    // {"account_data": {"global": [...], "rooms": {id: [...]}},
    //  "receipts"/"typing": {"rooms": {id: {...}}}}; wrong shapes are none.
    const auto extensionsOf = [&](std::string_view value) {
        Scanner all(value);
        membersOf(all, [&](const std::string& kind, std::string_view part) {
            Scanner e(part);
            if (kind == "account_data") {
                membersOf(e, [&](const std::string& key, std::string_view v) {
                    Scanner x(v);
                    if (key == "global") {
                        global = objectsOf(x);
                    } else if (key == "rooms") {
                        membersOf(x, [&](const std::string& id, std::string_view list) {
                            Scanner l(list);
                            Texts events = objectsOf(l);
                            if (!events.empty()) extras[id].accountData = std::move(events);
                        });
                    }
                });
            } else if (kind == "receipts" || kind == "typing") {
                const char* type = kind == "receipts" ? event_type::receipt : event_type::typing;
                membersOf(e, [&](const std::string& key, std::string_view v) {
                    if (key != "rooms") return;
                    Scanner x(v);
                    membersOf(x, [&](const std::string& id, std::string_view item) {
                        if (item.front() != '{') return;
                        // Read alone: one that cannot be read is skipped.
                        auto event = json::parse(item, json::kMaxEventDepth);
                        if (!event || !event->is_object()) return;
                        auto& room = extras[id];
                        if (member(*event, "type").is_string()) {
                            room.ephemeral.push_back(item);
                            return;
                        }
                        (*event)["type"] = type;
                        room.written.push_back(event->dump(-1, ' ', false, Json::error_handler_t::replace));
                    });
                });
            }
        });
    };
    s.object([&](std::string_view key) {
        if (key == R"("pos")") {
            const Json v = smallValue(s.value());
            if (!v.is_string() || v.get_ref<const std::string&>().empty()
                || v.get_ref<const std::string&>().size() > kMaxSyncPosition)
                malformed("pos");
            pos = v.get<std::string>();
        } else if (key == R"("lists")") {
            membersOf(s, [&](const std::string& name, std::string_view value) {
                if (name != kSlidingListName) return;
                Scanner list(value);
                membersOf(list, [&](const std::string& field, std::string_view v) {
                    if (field != "count") return;
                    out.listCount.reset();
                    const Json count = smallValue(v);
                    if (count.is_number_integer() && count.get<std::int64_t>() >= 0)
                        out.listCount = int(std::min<std::int64_t>(count.get<std::int64_t>(), 1 << 30));
                });
            });
        } else if (key == R"("rooms")") {
            membersOf(s, [&](const std::string& id, std::string_view value) {
                // A room id that is none, or a room of the wrong shape, costs
                // that room only.
                if (!isRoomId(id)) return;
                try {
                    rooms[id] = scanRoom(value);
                } catch (const MatrixException&) {
                    rooms.erase(id);
                }
            });
        } else if (key == R"("extensions")") {
            extensionsOf(s.value());
        } else {
            s.value();
        }
    });
    if (!s.atEnd()) answer_text::notJson();
    if (!pos) malformed("pos");
    out.pos = QString::fromStdString(*pos);

    const std::string me = ownUserId.toStdString();
    enum class Place { join, invite, leave };
    std::map<std::string, Place> places;
    for (const auto& [id, room] : rooms) {
        if (room.initial) out.initialRooms.insert(QString::fromStdString(id));
        if (room.inviteState) {
            places[id] = Place::invite;
            continue;
        }
        const QString membership = ownMembership(room, me);
        const bool gone = membership == QLatin1String("leave") || membership == QLatin1String("ban");
        places[id] = gone ? Place::leave : Place::join;
    }
    // Extensions name rooms of the window, also those the answer has no
    // news of; a room answered as invited takes nothing of them, a left one
    // only its account data. A room only they name is no room of the answer.
    static const SlidingRoom none;
    for (auto& [id, more] : extras) {
        if (!isRoomId(id)) continue;
        auto place = places.find(id);
        if (place == places.end()) {
            if (more.accountData.empty() && more.ephemeral.empty() && more.written.empty()) continue;
            place = places.emplace(id, Place::join).first;
            out.extensionOnly.insert(QString::fromStdString(id));
        }
        if (place->second == Place::leave) {
            more.ephemeral.clear();
            more.written.clear();
        }
    }

    // An expanded window: what the client holds already ends inside it, so
    // its older part is history below the held events and only the new part
    // is news. Without a count of new events, the window replaces what is
    // held, as a gap would.
    struct Older {
        Texts events;
        std::string token;
    };
    std::map<std::string, Older> older;
    for (auto& [id, room] : rooms) {
        if (!room.expanded || room.initial || room.inviteState) continue;
        if (!room.numLive) {
            room.timelineValues["limited"] = true;
            continue;
        }
        if (*room.numLive >= room.timeline.size()) continue;
        const auto split = room.timeline.begin() + std::ptrdiff_t(room.timeline.size() - *room.numLive);
        Older o;
        o.events.assign(room.timeline.begin(), split);
        const Json& limited = member(room.timelineValues, "limited");
        const Json& prev = member(room.timelineValues, "prev_batch");
        if (limited.is_boolean() && limited.get<bool>() && prev.is_string()) o.token = prev.get<std::string>();
        room.timeline.erase(room.timeline.begin(), split);
        room.timelineValues["limited"] = false;
        older.emplace(id, std::move(o));
    }

    // Rewritten as a /sync answer and read by the same reader: the same
    // checks, the same dropped client-only marks.
    std::string sync = R"({"next_batch":)";
    put(sync, *pos);
    sync += R"(,"account_data":)";
    putEvents(sync, global);
    sync += R"(,"rooms":{)";
    bool firstPlace = true;
    for (const auto& [place, name] : {std::pair{Place::join, "join"}, std::pair{Place::invite, "invite"},
                                      std::pair{Place::leave, "leave"}}) {
        if (!firstPlace) sync += ',';
        firstPlace = false;
        sync += '"';
        sync += name;
        sync += R"(":{)";
        bool firstRoom = true;
        for (const auto& [id, at] : places) {
            if (at != place) continue;
            if (!firstRoom) sync += ',';
            firstRoom = false;
            put(sync, id);
            sync += ':';
            auto found = rooms.find(id);
            const SlidingRoom& room = found == rooms.end() ? none : found->second;
            if (place == Place::invite) {
                sync += R"({"invite_state":)";
                putEvents(sync, *room.inviteState);
                sync += '}';
                continue;
            }
            static const RoomExtras noExtras;
            auto extra = extras.find(id);
            const RoomExtras& more = extra == extras.end() ? noExtras : extra->second;
            sync += R"({"state":)";
            putEvents(sync, room.requiredState);
            sync += R"(,"timeline":)";
            putEvents(sync, room.timeline);
            if (!room.timelineValues.empty()) {
                // {"events":[...]} with the timeline's other values after.
                sync.pop_back();
                const std::string values = room.timelineValues.dump(-1, ' ', false, Json::error_handler_t::replace);
                sync += ',';
                sync.append(values, 1, std::string::npos);
            }
            if (!more.accountData.empty()) {
                sync += R"(,"account_data":)";
                putEvents(sync, more.accountData);
            }
            if (!more.ephemeral.empty() || !more.written.empty()) {
                Texts ephemeral = more.ephemeral;
                for (const auto& w : more.written) ephemeral.push_back(w);
                sync += R"(,"ephemeral":)";
                putEvents(sync, ephemeral);
            }
            if (!room.unread.empty()) {
                sync += R"(,"unread_notifications":)";
                put(sync, room.unread);
            }
            if (!room.summary.empty()) {
                sync += R"(,"summary":)";
                put(sync, room.summary);
            }
            sync += '}';
        }
        sync += '}';
    }
    sync += "}}";
    auto update = std::const_pointer_cast<SyncUpdate>(SyncUpdate::fromText(sync));
    update->sliding = true;
    if (!older.empty()) {
        // The older parts read alike, as the timelines of a second answer.
        std::string past = R"({"next_batch":"h","rooms":{"join":{)";
        bool firstRoom = true;
        for (const auto& [id, o] : older) {
            if (!firstRoom) past += ',';
            firstRoom = false;
            put(past, id);
            past += R"(:{"timeline":)";
            putEvents(past, o.events);
            past += '}';
        }
        past += "}}}";
        const auto read = SyncUpdate::fromText(past);
        for (auto& target : update->join) {
            const auto* r = read->joined(target.roomId);
            auto o = older.find(target.roomId.toStdString());
            if (!r || o == older.end()) continue;
            target.history = r->timeline;
            target.historyToken = QString::fromStdString(o->second.token);
        }
    }
    out.update = std::move(update);
    return out;
}

NotificationPage readNotificationPage(const nlohmann::json& answer, const std::map<QString, qint64>& readUpTo) {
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
        bool ownRead = false;
        if (auto own = readUpTo.find(roomId); own != readUpTo.end()) {
            const Json& sent = member(event, "origin_server_ts");
            ownRead = sent.is_number_integer() && sent.get<std::int64_t>() <= own->second;
        }
        if (read.get<bool>() || ownRead) {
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
