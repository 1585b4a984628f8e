/*
 * Turns a sync answer into a SyncUpdate along one of two paths. SyncUpdate::fromJson walks a
 * parsed tree through readRooms, readRoom and eventsOf and moves the events out of it.
 * SyncUpdate::fromText hands raw text to a TextReader, which first scans the whole answer, noting
 * only where each event lies, and then makes the events in an order chosen for memory. On both
 * paths a wrong shape throws through bad; the throw is caught around each single room, so it costs
 * that room alone there and the whole answer elsewhere.
 */
#include "matrix_client/sync_update.h"

#include "matrix_client/answer_scanner.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/json_fields.h"

#include <QByteArrayView>
#include <QLoggingCategory>

#include <algorithm>
#include <string>

namespace tolm::mx {

namespace {

using answer_text::keyText;
using answer_text::notJson;
using answer_text::Scanner;
using answer_text::smallValue;

Q_LOGGING_CATEGORY(lcSync, "tolm.sync")

[[noreturn]] void bad(const char* what) {
    throw MatrixException::malformed(QStringLiteral("The sync answer is malformed: %1")
                                         .arg(QString::fromLatin1(what)));
}

// The "events" list of an object such as {"events": [...]}; absent is empty.
std::vector<EventPtr> eventsOf(nlohmann::json& parent, const char* key, const QString& roomId,
                               const char* what) {
    std::vector<EventPtr> out;
    // A parent that is no object counts as one without the part. Only a part or list that is
    // present, not null and of another shape throws.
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
        // Moving takes the event out of the caller's tree, so a section can be read only once.
        out.push_back(Event::fromJson(std::move(e), roomId));
    }
    return out;
}

SyncRoomUpdate readRoom(const std::string& key, nlohmann::json& body, Membership membership);

void readRooms(nlohmann::json& rooms, const char* key, Membership membership,
               std::vector<SyncRoomUpdate>& out) {
    auto it = rooms.find(key);
    if (it == rooms.end() || it->is_null()) return;
    // This throw lies outside the per-room catch below, so a section that is no object fails the
    // whole answer.
    if (!it->is_object()) bad("rooms");
    out.reserve(it->size());
    for (auto r = it->begin(); r != it->end(); ++r) {
        try {
            out.push_back(readRoom(r.key(), r.value(), membership));
        } catch (const MatrixException& e) {
            // One room of the wrong shape costs that room only: the server
            // would send the same answer again and nothing else would move.
            qCWarning(lcSync) << "Skipped a room of the wrong shape:" << e.message();
        }
    }
}

// A section of the wrong shape throws from here and readRooms drops the room; since u is local
// until the return, no half-read room reaches the list.
SyncRoomUpdate readRoom(const std::string& key, nlohmann::json& body, Membership membership) {
    {
        if (!body.is_object()) bad("room");
        SyncRoomUpdate u;
        u.roomId = QString::fromStdString(key);
        u.membership = membership;
        if (membership == Membership::invite) {
            u.state = eventsOf(body, "invite_state", u.roomId, "invite_state");
        } else {
            u.state = eventsOf(body, "state", u.roomId, "state");
            u.timeline = eventsOf(body, "timeline", u.roomId, "timeline");
            // eventsOf took only the event objects out of the timeline, so limited and prev_batch
            // can still be read here.
            const auto& timeline = jsonObject(body, "timeline");
            if (auto l = timeline.find("limited"); l != timeline.end() && l->is_boolean())
                u.limited = l->get<bool>();
            u.prevBatch = jsonText(timeline, "prev_batch");
            u.ephemeral = eventsOf(body, "ephemeral", u.roomId, "ephemeral");
            u.accountData = eventsOf(body, "account_data", QString(), "account_data");
            const auto& unread = jsonObject(body, "unread_notifications");
            // The integer check has to come first: the optional from clamped is dereferenced
            // without a look at whether it holds a value.
            if (auto n = unread.find("notification_count"); n != unread.end() && n->is_number_integer())
                u.notificationCount = *fields::clamped<int>(*n);
            if (auto h = unread.find("highlight_count"); h != unread.end() && h->is_number_integer())
                u.highlightCount = *fields::clamped<int>(*h);
            if (auto s = body.find("summary"); s != body.end() && s->is_object())
                u.summary = RoomSummary::fromJson(*s);
        }
        return u;
    }
}

// The events of one section, found but not read yet.
struct Found {
    // Views into the text given to fromText, valid only while that text lives; each event later
    // gets a copy of its piece.
    std::vector<std::string_view> items;
};

// A room as scanned: its values read, its events still text.
struct ScannedRoom {
    // Kept as UTF-8 beside the QString id because roomsOf sorts and finds repeats by these bytes,
    // the order of a std::string-keyed tree.
    std::string key;
    SyncRoomUpdate update;
    Found state, timeline, ephemeral, accountData;
    EventPtr newest; // the last timeline item, made ahead of the others
};

// Reads one text once, since the scan uses up s_. Every callback must step over exactly the one
// value that belongs to its key, which is why unknown keys still call s_.value(); otherwise the
// scan would take the leftover value for the next key.
class TextReader {
public:
    explicit TextReader(std::string_view text) : s_(text) {}

    std::shared_ptr<SyncUpdate> read() {
        auto out = std::make_shared<SyncUpdate>();
        if (s_.peek() != '{') {
            // The value is read to its end first, so that broken text is reported as not JSON and
            // only well-formed text as the wrong shape.
            s_.value();
            if (!s_.atEnd()) notJson();
            bad("not an object");
        }
        Found accountData, presence;
        std::vector<ScannedRoom> join, invite, leave;
        s_.object([&](std::string_view key) {
            if (key == R"("next_batch")") {
                const auto v = smallValue(s_.value());
                // The size counts UTF-8 bytes: 4096 pass, 4097 throw. An answer without the key
                // does not throw; its nextBatch stays empty.
                if (!v.is_string() || v.get_ref<const std::string&>().size() > kMaxSyncPosition) bad("next_batch");
                out->nextBatch = toQString(v);
            } else if (key == R"("account_data")") {
                accountData = events("account_data");
            } else if (key == R"("presence")") {
                presence = events("presence");
            } else if (key == R"("rooms")") {
                rooms(join, invite, leave);
            } else {
                s_.value();
            }
        });
        // Text after the closing brace fails the answer here, before the first event is made.
        if (!s_.atEnd()) notJson();
        out->accountData = make(accountData, QString());
        out->presence = make(presence, QString());
        // The events rooms keep (state, receipts, account data, the newest
        // message) are made first and the rest after, so that the memory of
        // the rest, freed with the answer, is not held by kept ones beside it.
        for (auto* list : {&invite, &join, &leave})
            for (auto& r : *list) {
                r.update.state = make(r.state, r.update.roomId);
                r.update.ephemeral = make(r.ephemeral, r.update.roomId);
                r.update.accountData = make(r.accountData, QString());
                // The last item is the newest. It is popped so that the second pass does not make
                // it again: of e1, e2, e3, e3 is made now and e1, e2 later, and e3 is then
                // appended, which restores the order.
                if (!r.timeline.items.empty()) {
                    r.newest = fromServer(Event::fromText(std::string(r.timeline.items.back()), r.update.roomId, &pool_));
                    if (!r.newest) ++skippedEvents_;
                    r.timeline.items.pop_back();
                }
            }
        for (auto* list : {&invite, &join, &leave})
            for (auto& r : *list) {
                r.update.timeline = make(r.timeline, r.update.roomId);
                if (r.newest) r.update.timeline.push_back(std::move(r.newest));
            }
        // Only the updates are moved on; the noted views stay behind in the local lists and end
        // with them.
        for (auto [from, to] : {std::pair{&join, &out->join}, std::pair{&invite, &out->invite}, std::pair{&leave, &out->leave}}) {
            to->reserve(from->size());
            for (auto& r : *from) to->push_back(std::move(r.update));
        }
        // One warning covers the answer, however many events failed. Items that events() left out
        // because they are no objects are not in this count.
        if (skippedEvents_ > 0)
            qCWarning(lcSync) << "Skipped" << skippedEvents_ << "events that are not well-formed JSON objects";
        return out;
    }

private:
    // Keeps the order of the items and leaves out those that give no event, so the result can be
    // shorter than found. All events of an answer are made with the same pool_.
    std::vector<EventPtr> make(const Found& found, const QString& roomId) {
        std::vector<EventPtr> out;
        out.reserve(found.items.size());
        for (const auto item : found.items) {
            if (auto e = Event::fromText(std::string(item), roomId, &pool_)) out.push_back(fromServer(std::move(e)));
            else ++skippedEvents_;
        }
        return out;
    }

    // A section such as {"events": [...]}: the event objects are noted (an
    // item that is not an object is skipped); other members go to other(key).
    template <class F>
    Found events(const char* what, F other) {
        Found out;
        // A null section counts as an absent one and is not malformed.
        if (s_.null()) return out;
        if (s_.peek() != '{') {
            s_.value();
            bad(what);
        }
        s_.object([&](std::string_view key) {
            if (key != R"("events")") {
                other(key);
                return;
            }
            // A repeated "events" key replaces the earlier list instead of adding to it, even when
            // the later one is null.
            out.items.clear();
            if (s_.null()) return;
            if (s_.peek() != '[') {
                s_.value();
                bad(what);
            }
            s_.array([&] {
                const std::string_view item = s_.value();
                // In JSON the first character alone tells an object from every other value, so
                // nothing is parsed here.
                if (item.front() == '{') out.items.push_back(item);
            });
        });
        return out;
    }
    // For sections where only the events matter; the other members are still stepped over.
    Found events(const char* what) {
        return events(what, [&](std::string_view) { s_.value(); });
    }

    void rooms(std::vector<ScannedRoom>& join, std::vector<ScannedRoom>& invite, std::vector<ScannedRoom>& leave) {
        if (s_.null()) return;
        if (s_.peek() != '{') {
            s_.value();
            bad("rooms");
        }
        s_.object([&](std::string_view key) {
            if (key == R"("join")") roomsOf(Membership::join, join);
            else if (key == R"("invite")") roomsOf(Membership::invite, invite);
            else if (key == R"("leave")") roomsOf(Membership::leave, leave);
            else s_.value();
        });
    }

    // Reads one membership's rooms into a list of its own and replaces out at the end, so a
    // section that throws midway leaves out untouched.
    void roomsOf(Membership membership, std::vector<ScannedRoom>& out) {
        if (s_.null()) return;
        if (s_.peek() != '{') {
            s_.value();
            bad("rooms");
        }
        std::vector<ScannedRoom> read;
        s_.object([&](std::string_view key) {
            // Each room is read from its own checked text, so that one of
            // the wrong shape (or with a key that is no text) is skipped
            // alone: the server would repeat the answer and nothing would move.
            const std::string_view body = s_.value();
            // Copied after value(), so it already stands behind this room's body. room() and
            // events() work on s_, which is why s_ itself is swapped for a scanner of the body.
            const Scanner outer = s_;
            s_ = Scanner(body);
            try {
                std::string id = keyText(key);
                if (!isRoomId(id)) bad("room id");
                const QString roomId = QString::fromStdString(id);
                ScannedRoom r = room(roomId, membership);
                if (!s_.atEnd()) notJson();
                r.key = std::move(id);
                read.push_back(std::move(r));
            } catch (const MatrixException& e) {
                qCWarning(lcSync) << "Skipped a room of the wrong shape:" << e.message();
            }
            // Reached after a caught failure too: wherever the inner scan stopped, the outer one
            // goes on with the next room.
            s_ = outer;
        });
        // In the order of the room ids, a repeated room counting once with
        // its last body: as a tree of the answer would give them.
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        // A repeated section replaces the rooms of the earlier one.
        out.clear();
        out.reserve(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            // Equal keys are neighbours now, and the stable sort kept them in reading order, so
            // only the last of a run is taken. From !b, !a, !b comes !a, !b, !b; index 1 is passed
            // over and index 2 kept.
            if (i + 1 < read.size() && read[i + 1].key == read[i].key) continue;
            out.push_back(std::move(read[i]));
        }
    }

    ScannedRoom room(const QString& roomId, Membership membership) {
        if (s_.peek() != '{') {
            s_.value();
            bad("room");
        }
        ScannedRoom r;
        SyncRoomUpdate& u = r.update;
        u.roomId = roomId;
        u.membership = membership;
        s_.object([&](std::string_view key) {
            if (membership == Membership::invite) {
                // Other members of an invite are stepped over, so its timeline, counts and summary
                // keep their defaults.
                if (key == R"("invite_state")") r.state = events("invite_state");
                else s_.value();
                return;
            }
            if (key == R"("state")") {
                r.state = events("state");
            } else if (key == R"("timeline")") {
                // A repeated timeline must not inherit these two from the earlier one, whose
                // events are replaced as well.
                u.limited = false;
                u.prevBatch.clear();
                r.timeline = events("timeline", [&](std::string_view k) {
                    // Read before the key is looked at, so that the scan moves on for unknown
                    // members too.
                    const std::string_view v = s_.value();
                    if (k == R"("limited")") {
                        const auto j = smallValue(v);
                        if (j.is_boolean()) u.limited = j.get<bool>();
                    } else if (k == R"("prev_batch")") {
                        u.prevBatch = toQString(smallValue(v));
                    }
                });
            } else if (key == R"("ephemeral")") {
                r.ephemeral = events("ephemeral");
            } else if (key == R"("account_data")") {
                r.accountData = events("account_data");
            } else if (key == R"("unread_notifications")") {
                const auto unread = smallValue(s_.value());
                // Cleared before the shape is checked: the last copy of the key counts, and one
                // that is no object leaves both counts unset.
                u.notificationCount.reset();
                u.highlightCount.reset();
                if (!unread.is_object()) return;
                if (auto n = unread.find("notification_count"); n != unread.end() && n->is_number_integer())
                    u.notificationCount = fields::clamped<int>(*n);
                if (auto h = unread.find("highlight_count"); h != unread.end() && h->is_number_integer())
                    u.highlightCount = fields::clamped<int>(*h);
            } else if (key == R"("summary")") {
                const auto summary = smallValue(s_.value());
                u.summary.reset();
                if (summary.is_object()) u.summary = RoomSummary::fromJson(summary);
            } else {
                s_.value();
            }
        });
        return r;
    }

    // Shared by all reading methods; during a room it is the scanner of that room's body.
    Scanner s_;
    TextPool pool_;
    std::size_t skippedEvents_ = 0;
};

} // namespace

bool isRoomId(std::string_view id) {
    // The empty check guards front(), which is undefined on an empty view. The limit counts bytes:
    // '!' and 127 two-byte characters make 255 and pass, one more makes 257 and fails.
    return !id.empty() && id.size() <= kMaxRoomIdBytes && id.front() == '!'
        && QByteArrayView(id.data(), qsizetype(id.size())).isValidUtf8();
}

// The text has to stay alive only for this call.
std::shared_ptr<const SyncUpdate> SyncUpdate::fromText(std::string_view text) { return TextReader(text).read(); }

const SyncRoomUpdate* SyncUpdate::joined(const QString& roomId) const {
    // The pointer leads into join, so it is good only as long as this update lives.
    for (const auto& r : join)
        if (r.roomId == roomId) return &r;
    return nullptr;
}

bool SyncUpdate::empty() const {
    // nextBatch is not looked at: an answer that only moves the position on counts as empty.
    return accountData.empty() && presence.empty() && join.empty() && invite.empty() && leave.empty();
}

std::shared_ptr<const SyncUpdate> SyncUpdate::fromJson(nlohmann::json answer) {
    if (!answer.is_object()) bad("not an object");
    auto out = std::make_shared<SyncUpdate>();
    // A missing next_batch is accepted and leaves nextBatch empty, which isSynthetic() reports as
    // synthetic; a null one throws.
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
