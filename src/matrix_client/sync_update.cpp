#include "matrix_client/sync_update.h"

#include "matrix_client/matrix_error.h"

#include <algorithm>
#include <string>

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
                u.notificationCount = n->get<int>();
            if (auto h = unread.find("highlight_count"); h != unread.end() && h->is_number_integer())
                u.highlightCount = h->get<int>();
            if (auto s = body.find("summary"); s != body.end() && s->is_object())
                u.summary = RoomSummary::fromJson(*s);
        }
        out.push_back(std::move(u));
    }
}

[[noreturn]] void notJson() {
    throw MatrixException::malformed(QStringLiteral("The sync answer is not valid JSON"));
}

// Walks the text of an answer: finds where each value starts and ends,
// checks the structure (brackets, strings) and leaves the reading of values
// to nlohmann, one small value at a time. Never recurses, so deep nesting
// cannot exhaust the stack.
class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    char peek() {
        ws();
        return p_ < end_ ? *p_ : '\0';
    }
    bool atEnd() {
        ws();
        return p_ == end_;
    }
    bool take(char c) {
        ws();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) notJson();
    }

    // One string with its quotes.
    std::string_view string() {
        ws();
        if (p_ >= end_ || *p_ != '"') notJson();
        const char* begin = p_;
        skipString();
        return {begin, std::size_t(p_ - begin)};
    }

    // One value of any kind, as text. Scalars are not checked here.
    std::string_view value() {
        ws();
        if (p_ >= end_) notJson();
        const char* begin = p_;
        const char c = *p_;
        if (c == '"') {
            skipString();
        } else if (c == '{' || c == '[') {
            std::string open;
            while (true) {
                if (p_ >= end_) notJson();
                const char d = *p_;
                if (d == '"') {
                    skipString();
                    continue;
                }
                ++p_;
                if (d == '{' || d == '[') {
                    open.push_back(d == '{' ? '}' : ']');
                } else if (d == '}' || d == ']') {
                    if (open.empty() || open.back() != d) notJson();
                    open.pop_back();
                    if (open.empty()) break;
                }
            }
        } else {
            while (p_ < end_ && !isDelimiter(*p_)) ++p_;
            if (p_ == begin) notJson();
        }
        return {begin, std::size_t(p_ - begin)};
    }

    // A null value; false (nothing taken) when the value is something else.
    bool null() {
        if (peek() != 'n') return false;
        if (value() != "null") notJson();
        return true;
    }

    // Calls member(key) for each member of an object, the key with its
    // quotes; member must take the value.
    template <class F>
    void object(F member) {
        expect('{');
        if (take('}')) return;
        do {
            const std::string_view key = string();
            expect(':');
            member(key);
        } while (take(','));
        expect('}');
    }

    template <class F>
    void array(F item) {
        expect('[');
        if (take(']')) return;
        do {
            item();
        } while (take(','));
        expect(']');
    }

private:
    static bool isDelimiter(char c) {
        return c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    void skipString() {
        ++p_;
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '"') return;
            if (c == '\\') {
                if (p_ >= end_) break;
                ++p_;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                notJson();
            }
        }
        notJson();
    }

    const char* p_;
    const char* end_;
};

// A small value read as a tree.
nlohmann::json smallValue(std::string_view text) {
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) notJson();
    return j;
}

// The text of a key (given with its quotes).
std::string keyText(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
    return smallValue(quoted).get<std::string>();
}

class TextReader {
public:
    explicit TextReader(std::string_view text) : s_(text) {}

    std::shared_ptr<SyncUpdate> read() {
        auto out = std::make_shared<SyncUpdate>();
        if (s_.peek() != '{') {
            s_.value();
            if (!s_.atEnd()) notJson();
            bad("not an object");
        }
        s_.object([&](std::string_view key) {
            if (key == R"("next_batch")") {
                const auto v = smallValue(s_.value());
                if (!v.is_string()) bad("next_batch");
                out->nextBatch = toQString(v);
            } else if (key == R"("account_data")") {
                out->accountData = events(QString(), "account_data");
            } else if (key == R"("presence")") {
                out->presence = events(QString(), "presence");
            } else if (key == R"("rooms")") {
                rooms(*out);
            } else {
                s_.value();
            }
        });
        if (!s_.atEnd()) notJson();
        return out;
    }

private:
    // A section such as {"events": [...]}; other members go to other(key).
    template <class F>
    std::vector<EventPtr> events(const QString& roomId, const char* what, F other) {
        std::vector<EventPtr> out;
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
            out.clear();
            if (s_.null()) return;
            if (s_.peek() != '[') {
                s_.value();
                bad(what);
            }
            s_.array([&] {
                const std::string_view item = s_.value();
                if (item.front() != '{') return; // not an object: skipped
                if (auto e = Event::fromText(std::string(item), roomId, &pool_)) out.push_back(std::move(e));
            });
        });
        return out;
    }
    std::vector<EventPtr> events(const QString& roomId, const char* what) {
        return events(roomId, what, [&](std::string_view) { s_.value(); });
    }

    void rooms(SyncUpdate& out) {
        if (s_.null()) return;
        if (s_.peek() != '{') {
            s_.value();
            bad("rooms");
        }
        s_.object([&](std::string_view key) {
            if (key == R"("join")") roomsOf(Membership::join, out.join);
            else if (key == R"("invite")") roomsOf(Membership::invite, out.invite);
            else if (key == R"("leave")") roomsOf(Membership::leave, out.leave);
            else s_.value();
        });
    }

    void roomsOf(Membership membership, std::vector<SyncRoomUpdate>& out) {
        if (s_.null()) return;
        if (s_.peek() != '{') {
            s_.value();
            bad("rooms");
        }
        std::vector<std::pair<std::string, SyncRoomUpdate>> read;
        s_.object([&](std::string_view key) {
            std::string id = keyText(key);
            read.emplace_back(id, room(QString::fromStdString(id), membership));
        });
        // In the order of the room ids, a repeated room counting once with
        // its last body: as a tree of the answer would give them.
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out.reserve(out.size() + read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (i + 1 < read.size() && read[i + 1].first == read[i].first) continue;
            out.push_back(std::move(read[i].second));
        }
    }

    SyncRoomUpdate room(const QString& roomId, Membership membership) {
        if (s_.peek() != '{') {
            s_.value();
            bad("room");
        }
        SyncRoomUpdate u;
        u.roomId = roomId;
        u.membership = membership;
        s_.object([&](std::string_view key) {
            if (membership == Membership::invite) {
                if (key == R"("invite_state")") u.state = events(roomId, "invite_state");
                else s_.value();
                return;
            }
            if (key == R"("state")") {
                u.state = events(roomId, "state");
            } else if (key == R"("timeline")") {
                u.limited = false;
                u.prevBatch.clear();
                u.timeline = events(roomId, "timeline", [&](std::string_view k) {
                    const std::string_view v = s_.value();
                    if (k == R"("limited")") {
                        const auto j = smallValue(v);
                        if (j.is_boolean()) u.limited = j.get<bool>();
                    } else if (k == R"("prev_batch")") {
                        u.prevBatch = toQString(smallValue(v));
                    }
                });
            } else if (key == R"("ephemeral")") {
                u.ephemeral = events(roomId, "ephemeral");
            } else if (key == R"("account_data")") {
                u.accountData = events(QString(), "account_data");
            } else if (key == R"("unread_notifications")") {
                const auto unread = smallValue(s_.value());
                u.notificationCount.reset();
                u.highlightCount.reset();
                if (!unread.is_object()) return;
                if (auto n = unread.find("notification_count"); n != unread.end() && n->is_number_integer())
                    u.notificationCount = n->get<int>();
                if (auto h = unread.find("highlight_count"); h != unread.end() && h->is_number_integer())
                    u.highlightCount = h->get<int>();
            } else if (key == R"("summary")") {
                const auto summary = smallValue(s_.value());
                u.summary.reset();
                if (summary.is_object()) u.summary = RoomSummary::fromJson(summary);
            } else {
                s_.value();
            }
        });
        return u;
    }

    Scanner s_;
    TextPool pool_;
};

} // namespace

std::shared_ptr<const SyncUpdate> SyncUpdate::fromText(std::string_view text) { return TextReader(text).read(); }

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
