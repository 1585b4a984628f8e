/*
 * Turns the room id and event id of a push into messages to announce or a call to ring, asking the
 * home server for whatever the push does not carry. Every request goes through one function that
 * turns failures into an empty answer, so each caller decides whether to stop or to go on with
 * less. An ordinary event is filtered, matched with facts about its room and then made into a
 * message; an invite is first judged, then accepted or declined. Member profiles, direct chats and
 * invite state are cached in the reader, so steps that fill a cache come before those that use it.
 * JSON values of the wrong type are mostly treated as absent.
 */
#include "features/push/push_reader.h"

#include "base/clock.h"
#include "content/message_content.h"
#include "data/bridges/bridge_room.h"
#include "data/bridges/telegram_ghosts.h"
#include "data/chat_service_types.h"
#include "data/matrix/blocking.h"
#include "data/matrix/push.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/service_line_readers.h"
#include "data/telegram/telegram_call_ring.h"
#include "data/telegram/telegram_contacts.h"
#include "data/verified_people.h"
#include "features/push/push_sender.h"
#include "matrix_client/http_client.h"

#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {

// The result points into object and is valid only while that lives unchanged. A key holding JSON
// null counts as present and gives a pointer to the null value.
const Json* readerField(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A missing key and a value that is no text both give nullopt; an empty text is kept, so callers
// that need content must test for it.
std::optional<QString> readerText(const Json& object, const char* key) {
    const Json* v = readerField(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<std::int64_t> readerInt(const Json& object, const char* key) {
    const Json* v = readerField(object, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    // Parsed integers without a minus sign are stored as unsigned. One above the signed range,
    // such as 9223372036854775808, would turn negative in the conversion, so it is treated as
    // absent.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX)) return std::nullopt;
        return std::int64_t(u);
    }
    return v->get<std::int64_t>();
}

// Static, so that readerObject can return a reference to it without leaving one that dangles.
const Json& emptyReaderObject() {
    static const Json empty = Json::object();
    return empty;
}

// Never fails, so lookups can be chained through levels that may be missing. The reference can
// point into object, so object must outlive its use.
const Json& readerObject(const Json& object, const char* key) {
    const Json* v = readerField(object, key);
    return v && v->is_object() ? *v : emptyReaderObject();
}

// An integer, or a text holding one; 0 otherwise.
std::int64_t roomVersionOf(const Json* v) {
    if (!v) return 0;
    if (v->is_number_integer()) return v->is_number_unsigned() ? 0 : v->get<std::int64_t>();
    if (!v->is_string()) return 0;
    // A text must be a whole number: "12" gives 12, while "12-beta" clears ok and gives 0.
    bool ok = false;
    const qint64 n = QString::fromStdString(v->get<std::string>()).toLongLong(&ok);
    return ok ? n : 0;
}

// The first object of that type (and state key) in a state list.
const Json* readerState(const Json& state, const char* type, const QString& key = {}) {
    if (!state.is_array()) return nullptr;
    for (const Json& e : state) {
        if (!e.is_object()) continue;
        if (readerText(e, "type") != QString::fromLatin1(type)) continue;
        // An event without a state_key never matches, since an empty optional differs from any
        // text, the default key included.
        if (readerText(e, "state_key") != key) continue;
        return &e;
    }
    return nullptr;
}

// "#name:server" gives "name"; anything else "".
QString readerAliasTitle(const Json* alias) {
    // Null is accepted, so the result of readerState can be passed in directly.
    if (!alias) return {};
    const std::optional<QString> text = readerText(readerObject(*alias, "content"), "alias");
    if (!text || !text->startsWith(u'#')) return {};
    return text->mid(1).section(u':', 0, 0);
}

std::int64_t readerPower(const Json& levels, const char* key, std::int64_t fallback) {
    return readerInt(levels, key).value_or(fallback);
}

} // namespace

std::optional<QString> pushPictureRef(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QUrl url(QString::fromStdString(value.get<std::string>()), QUrl::StrictMode);
    // Only media references of the mxc scheme with a server part pass. An ordinary web address
    // gives nullopt, and so does an mxc one without a host.
    if (!url.isValid() || url.scheme() != QStringLiteral("mxc") || url.host().isEmpty()) return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

// bridges_ and accounts_ are built from session_, not from session, which has been moved from by
// then; session_ therefore has to stay declared before them. The domain is all that follows the
// first colon, so "@user:host:8448" gives "host:8448".
PushReader::PushReader(std::shared_ptr<mx::HttpClient> http, PushNames names, PushRooms rooms, PushSession session,
                       std::shared_ptr<Clock> clock)
    : http_(std::move(http)), names_(std::move(names)), rooms_(std::move(rooms)), session_(std::move(session)),
      clock_(std::move(clock)), bridges_(session_.userId.section(u':', 1)),
      accounts_(ServiceAccountIds::forDomain(session_.userId.section(u':', 1))) {
    if (!clock_) clock_ = SystemClock::shared();
}

PushReader::~PushReader() = default;

std::string PushReader::memberFilter() { return R"({"lazy_load_members":true})"; }

// Narrows a sync to the invite of one room. An empty types list lets no event through, which
// silences timeline, presence and account data; the invite comes in a section of its own, the one
// syncInviteState reads.
std::string PushReader::inviteFilter(const QString& roomId) {
    nlohmann::ordered_json room;
    room["rooms"] = Json::array({roomId.toStdString()});
    room["timeline"] = {{"limit", 0}};
    room["state"] = {{"types", Json::array()}};
    room["ephemeral"] = {{"types", Json::array()}};
    room["account_data"] = {{"types", Json::array()}};
    nlohmann::ordered_json filter;
    filter["room"] = room;
    filter["presence"] = {{"types", Json::array()}};
    filter["account_data"] = {{"types", Json::array()}};
    return filter.dump();
}

// Callers tell three outcomes apart: a body (status 200 with a JSON object), a status without a
// body, and neither when the request threw. directMap and acceptInvite depend on this to take a
// 404 as "not set" and anything else as "unknown".
QCoro::Task<PushReader::Answer> PushReader::ask(QByteArray method, QStringList segments,
                                                 std::vector<std::pair<QString, QString>> query,
                                                 std::optional<Json> body) {
    mx::ApiPath path = mx::ApiPath::v3();
    for (const QString& segment : segments) path = path / segment;
    mx::HttpRequest r;
    r.method = method;
    r.url = pushUrl(session_.homeserver, path, query);
    r.headers = {{"authorization", "Bearer " + session_.accessToken.toUtf8()}, {"content-type", "application/json"}};
    if (body) r.body = QByteArray::fromStdString(body->dump());
    r.timeout = kTimeout;
    r.deadline = kTimeout;
    Answer answer;
    try {
        auto sending = http_->send(std::move(r));
        mx::HttpResponse response = co_await std::move(sending);
        answer.status = response.status;
        if (response.status == 200) {
            // Parsing is told not to throw. Broken JSON gives a discarded value, which is not an
            // object, so the body stays empty.
            Json json = Json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                                    nullptr, false);
            if (json.is_object()) answer.body = std::move(json);
        }
    } catch (...) {
        // Clears a status that may have been stored before the exception, so a caller does not
        // take a half-read answer for a real one.
        answer = {};  // no answer
    }
    co_return answer;
}

// Drops the status. Use ask() where a 404 means something other than a failed request.
QCoro::Task<std::optional<Json>> PushReader::get(QStringList segments, std::vector<std::pair<QString, QString>> query) {
    auto asking = ask("GET", std::move(segments), std::move(query), std::nullopt);
    Answer answer = co_await std::move(asking);
    co_return std::move(answer.body);
}

// The pointer goes into rooms_, so a caller that needs the facts across an await copies them, as
// telegramCallRing does.
const PushRoom* PushReader::knownRoom(const QString& roomId) const {
    for (const auto& [id, room] : rooms_)
        if (id == roomId) return &room;
    return nullptr;
}

// Decides whether an event is worth a notification: a message, sticker or encrypted event from
// somebody else that is neither redacted nor an edit. An event without a sender passes here and is
// dropped later in message().
bool PushReader::isNews(const Json& event) const {
    if (!event.is_object()) return false;
    const std::optional<QString> sender = readerText(event, "sender");
    if (sender && *sender == session_.userId) return false;
    const Json* content = readerField(event, "content");
    if (!content || !content->is_object()) return false;
    const std::optional<QString> type = readerText(event, "type");
    if (type != QStringLiteral("m.room.message") && type != QStringLiteral("m.sticker") &&
        type != QStringLiteral("m.room.encrypted"))
        return false;
    if (readerField(readerObject(event, "unsigned"), "redacted_because")) return false;
    const Json& relation = readerObject(*content, "m.relates_to");
    // An edit is sent as a message of its own that relates to the old one by m.replace; announcing
    // it would notify twice for one message.
    return readerText(relation, "rel_type") != QStringLiteral("m.replace");
}

// In a member event the state_key is the person invited, while the sender is the one who invites.
bool PushReader::isOwnInvite(const Json& event) const {
    return readerText(event, "type") == QStringLiteral("m.room.member") &&
           readerText(event, "state_key") == session_.userId &&
           readerText(readerObject(event, "content"), "membership") == QStringLiteral("invite");
}

// ---- reading a push ----

QCoro::Task<std::vector<IncomingMessage>> PushReader::read(QString roomId, QString eventId) {
    // A user who is only invited may not be able to fetch the event, so getting none is taken as
    // the sign of a possible invite, which is then looked up through a sync.
    auto fetching = get({QStringLiteral("rooms"), roomId, QStringLiteral("event"), eventId});
    std::optional<Json> event = co_await std::move(fetching);
    if (!event) {
        auto looking = pendingInvite(roomId, eventId);
        std::optional<Json> invite = co_await std::move(looking);
        if (!invite) co_return {};
        auto accepting = acceptInvite(roomId, std::move(*invite));
        std::vector<IncomingMessage> messages = co_await std::move(accepting);
        co_return messages;
    }
    if (isOwnInvite(*event)) {
        // The invite may have been accepted since the push was sent. Only a clear "join" stops
        // here; without an answer the invite is handled as still open.
        auto asking = get({QStringLiteral("rooms"), roomId, QStringLiteral("state"), QStringLiteral("m.room.member"),
                           session_.userId});
        const std::optional<Json> own = co_await std::move(asking);
        if (own && readerText(*own, "membership") == QStringLiteral("join")) co_return {};
        auto accepting = acceptInvite(roomId, std::move(*event));
        std::vector<IncomingMessage> messages = co_await std::move(accepting);
        co_return messages;
    }
    if (!isNews(*event)) co_return {};

    PushRoom facts;
    // A room from the hand-off needs no further requests for its facts. For any other, the state
    // around the event is fetched and roomOf works them out.
    if (const PushRoom* known = knownRoom(roomId)) {
        facts = *known;
    } else {
        auto context = contextState(roomId, eventId);
        Json state = co_await std::move(context);
        auto building = roomOf(roomId, std::move(state), std::nullopt);
        facts = co_await std::move(building);
    }
    // Comes before message(), so a muted room costs no lookup of the sender. The event is copied
    // here because the next step moves it.
    auto checking = mutedForAWhile(roomId, *event, facts);
    if (co_await std::move(checking)) co_return {};
    auto building = message(roomId, std::move(*event), std::move(facts));
    std::optional<IncomingMessage> m = co_await std::move(building);
    if (!m) co_return {};
    co_return std::vector<IncomingMessage>{std::move(*m)};
}

// Returns an array in every case, an empty one when the request failed. The limit of 0 leaves out
// the neighbouring events, since only the state is wanted.
QCoro::Task<Json> PushReader::contextState(QString roomId, QString eventId) {
    auto asking = get({QStringLiteral("rooms"), roomId, QStringLiteral("context"), eventId},
                      {{QStringLiteral("limit"), QStringLiteral("0")},
                       {QStringLiteral("filter"), QString::fromStdString(memberFilter())}});
    const std::optional<Json> context = co_await std::move(asking);
    Json state = Json::array();
    if (context) {
        if (const Json* s = readerField(*context, "state"); s && s->is_array()) state = *s;
    }
    // Fills the profile cache, so member() can later answer for these people without a request.
    noteMembers(roomId, state);
    co_return state;
}

QCoro::Task<Json> PushReader::syncInviteState(QString roomId) {
    // The cache is not keyed by room, so one reader can serve the invite of one room only.
    if (inviteState_) {
        Json known = *inviteState_;  // a copy, kept for the next ask
        co_return known;
    }
    auto asking = get({QStringLiteral("sync")}, {{QStringLiteral("timeout"), QStringLiteral("0")},
                                                 {QStringLiteral("filter"), QString::fromStdString(inviteFilter(roomId))}});
    const std::optional<Json> sync = co_await std::move(asking);
    Json events = Json::array();
    if (sync) {
        // The key text is a temporary that lasts until the end of this statement; the returned
        // reference points into sync and does not need it afterwards.
        const Json& invited = readerObject(readerObject(readerObject(*sync, "rooms"), "invite"), roomId.toStdString().c_str());
        if (const Json* list = readerField(readerObject(invited, "invite_state"), "events"); list && list->is_array())
            events = *list;
    }
    // A failed sync is kept as an empty list too, so it is not tried again by this reader.
    inviteState_ = events;
    co_return events;
}

QCoro::Task<std::optional<Json>> PushReader::pendingInvite(QString roomId, QString eventId) {
    auto fetching = syncInviteState(roomId);
    const Json state = co_await std::move(fetching);
    // Goes backwards, so that with several member events for this user the last one listed is
    // taken.
    for (auto it = state.rbegin(); it != state.rend(); ++it) {
        if (!it->is_object() || !isOwnInvite(*it)) continue;
        Json invite = *it;
        // The state sent with an invite is stripped of event ids, so the id from the push is put
        // in; acceptInvite returns early without one.
        invite["event_id"] = eventId.toStdString();
        // Attached in the place where an invite event carries its room state, so inviteCreator
        // finds the creator without another lookup.
        invite["unsigned"] = {{"invite_room_state", state}};
        co_return invite;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PushReader::inviteCreator(QString roomId, Json invite) {
    // The search stops at the first m.room.create, whatever its sender.
    const auto creatorIn = [](const Json& list) -> std::optional<std::optional<QString>> {
        // The outer optional says whether a create event was found, the inner one whether it names
        // a sender. A create event without a sender thus ends the search instead of passing it on
        // to the sync.
        if (!list.is_array()) return std::nullopt;
        for (const Json& e : list)
            if (e.is_object() && readerText(e, "type") == QStringLiteral("m.room.create"))
                return readerText(e, "sender");
        return std::nullopt;
    };
    if (const Json* carried = readerField(readerObject(invite, "unsigned"), "invite_room_state")) {
        if (auto found = creatorIn(*carried)) co_return *found;
    }
    auto fetching = syncInviteState(roomId);
    const Json state = co_await std::move(fetching);
    if (auto found = creatorIn(state)) co_return *found;
    co_return std::nullopt;
}

// True when the server confirmed the leave. acceptInvite does not look at the result: it announces
// nothing either way.
QCoro::Task<bool> PushReader::decline(QString roomId) {
    auto leaving = ask("POST", {QStringLiteral("rooms"), roomId, QStringLiteral("leave")}, {}, Json::object());
    const Answer answer = co_await std::move(leaving);
    co_return answer.body.has_value();
}

// Null means that the map could not be read, which differs from an empty map. The pointer goes to
// direct_ and sees later changes made by markDirect.
QCoro::Task<const std::map<QString, std::vector<QString>>*> PushReader::directMap() {
    if (!directFetched_) {
        // Set before the request, so a failure is remembered and not repeated by this reader.
        directFetched_ = true;
        auto asking = ask("GET", {QStringLiteral("user"), session_.userId, QStringLiteral("account_data"),
                                   QStringLiteral("m.direct")},
                           {}, std::nullopt);
        const Answer answer = co_await std::move(asking);
        // A 404 means the account has no direct chats stored yet, so an empty map is correct and
        // may be written back later.
        if (answer.body || answer.status == 404) {
            std::map<QString, std::vector<QString>> map;
            if (answer.body)
                for (const auto& [user, list] : answer.body->items()) {
                    // Creates the entry even when the value is no list, which is why hasChatWith
                    // also tests for an empty list.
                    std::vector<QString>& rooms = map[QString::fromStdString(user)];
                    if (!list.is_array()) continue;
                    for (const Json& room : list)
                        if (room.is_string()) rooms.push_back(QString::fromStdString(room.get<std::string>()));
                }
            direct_ = std::move(map);
        }
    }
    co_return direct_ ? &*direct_ : nullptr;
}

QCoro::Task<bool> PushReader::hasChatWith(QString userId) {
    auto fetching = directMap();
    const auto* map = co_await std::move(fetching);
    if (!map) co_return false;
    const auto it = map->find(userId);
    co_return it != map->end() && !it->second.empty();
}

// The request replaces the whole m.direct object, so the full map is sent with the one room added.
// True also when the room was listed already, in which case nothing is sent.
QCoro::Task<bool> PushReader::markDirect(QString roomId, QString userId) {
    auto fetching = directMap();
    const auto* known = co_await std::move(fetching);
    // A map that could not be read is never written back: that would drop
    // every other direct chat of the account.
    if (!known) co_return false;
    // Changes the cache itself, through direct_ because known is read-only. roomOf then sees the
    // new partner without another request.
    std::vector<QString>& rooms = (*direct_)[userId];
    if (std::find(rooms.begin(), rooms.end(), roomId) != rooms.end()) co_return true;
    rooms.push_back(roomId);
    Json body = Json::object();
    for (const auto& [user, list] : *direct_) {
        Json ids = Json::array();
        for (const QString& id : list) ids.push_back(id.toStdString());
        body[user.toStdString()] = std::move(ids);
    }
    auto putting = ask("PUT", {QStringLiteral("user"), session_.userId, QStringLiteral("account_data"),
                                QStringLiteral("m.direct")},
                        {}, std::move(body));
    const Answer answer = co_await std::move(putting);
    co_return answer.body.has_value();
}

// Judges an invite in a fixed order: who made the room, what the privacy setting allows, then
// join, mark as direct and catch up. An empty result means nothing to announce, whether the invite
// was declined, left open or accepted without messages.
QCoro::Task<std::vector<IncomingMessage>> PushReader::acceptInvite(QString roomId, Json invite) {
    const std::optional<QString> sender = readerText(invite, "sender");
    const std::optional<QString> eventId = readerText(invite, "event_id");
    const Json* content = readerField(invite, "content");
    if (!sender || !eventId || !content || !content->is_object()) co_return {};
    const bool fromBot = bridges_.ofBot(*sender).has_value();
    // A bridge's own bot may always invite. For anyone else the room's creator must be known
    // first; without it the invite is left open, neither accepted nor declined.
    if (!fromBot) {
        auto finding = inviteCreator(roomId, invite);
        const std::optional<QString> creator = co_await std::move(finding);
        if (!creator) co_return {};
        if (bridges_.ofBot(*creator)) {
            // Somebody else invites into a room a bridge made.
            auto declining = decline(roomId);
            co_await std::move(declining);
            co_return {};
        }
    }
    const Json* directMark = readerField(*content, "is_direct");
    const bool direct = directMark && directMark->is_boolean() && directMark->get<bool>();
    // The group setting does not apply to direct chats, bridge bots or verified accounts, and for
    // these it is not fetched.
    if (!direct && !fromBot && !isVerifiedAccount(accounts_, *sender)) {
        auto asking = ask("GET", {QStringLiteral("user"), session_.userId, QStringLiteral("account_data"),
                                   QString::fromLatin1(kPrivacyType)},
                           {}, std::nullopt);
        const Answer privacy = co_await std::move(asking);
        if (!privacy.body && privacy.status != 404) co_return {};  // stays pending
        // No body at this point means a 404: the user has not stored a setting, and everybody may
        // invite.
        const GroupInvites who = privacy.body ? groupInvitesOf(*privacy.body) : GroupInvites::everybody;
        bool refuse = who == GroupInvites::nobody;
        if (who == GroupInvites::contacts) {
            auto checking = hasChatWith(*sender);
            // Under "contacts", a sender with at least one room in the direct map is let in, and
            // one with none is refused.
            refuse = !co_await std::move(checking);
        }
        if (refuse) {
            auto declining = decline(roomId);
            co_await std::move(declining);
            co_return {};
        }
    }
    auto joining = ask("POST", {QStringLiteral("join"), roomId}, {}, Json::object());
    const Answer joined = co_await std::move(joining);
    if (!joined.body) co_return {};
    if (direct) {
        auto marking = markDirect(roomId, *sender);
        if (!co_await std::move(marking)) co_return {};
    }
    // The partner is passed on for a direct invite, which spares roomOf the search through the
    // direct map.
    auto catching = caughtUp(roomId, *eventId, direct ? sender : std::nullopt);
    std::vector<IncomingMessage> messages = co_await std::move(catching);
    co_return messages;
}

// Announces what was written between the invite and the join, since one push stands for all of it.
// Reads back at most kCatchUp events and returns at most kAfterJoin messages, oldest first.
QCoro::Task<std::vector<IncomingMessage>> PushReader::caughtUp(QString roomId, QString inviteEventId,
                                                               std::optional<QString> partner) {
    auto asking = get({QStringLiteral("rooms"), roomId, QStringLiteral("messages")},
                      {{QStringLiteral("dir"), QStringLiteral("b")},
                       {QStringLiteral("limit"), QString::number(kCatchUp)},
                       {QStringLiteral("filter"), QString::fromStdString(memberFilter())}});
    const std::optional<Json> page = co_await std::move(asking);
    if (!page) co_return {};
    const Json* chunk = readerField(*page, "chunk");
    if (!chunk || !chunk->is_array()) co_return {};
    if (const Json* state = readerField(*page, "state")) noteMembers(roomId, *state);
    std::vector<Json> kept;
    for (const Json& e : *chunk) {  // newest first
        if (!e.is_object()) continue;
        // What lies behind the invite is older than it and is not announced. The second test
        // catches the invite when its id differs from the one in the push.
        if (readerText(e, "event_id") == inviteEventId || isOwnInvite(e)) break;
        if (isNews(e)) kept.push_back(e);
    }
    std::reverse(kept.begin(), kept.end());
    // Works only after the reversal, as it cuts from the front, where the oldest are. With 8 kept
    // and a kAfterJoin of 5, the first 3 go and the 5 newest stay.
    if (kept.size() > std::size_t(kAfterJoin)) kept.erase(kept.begin(), kept.end() - kAfterJoin);
    if (kept.empty()) co_return {};
    // One request for the newest message gives the state used for all of them, so the room is
    // described as it was last.
    const QString newest = readerText(kept.back(), "event_id").value_or(QString());
    auto context = contextState(roomId, newest);
    Json state = co_await std::move(context);
    auto building = roomOf(roomId, std::move(state), partner);
    const PushRoom facts = co_await std::move(building);
    std::vector<IncomingMessage> messages;
    for (Json& e : kept) {
        // Each message gets its own copy of the facts, while the event is moved because it is not
        // needed again.
        auto making = message(roomId, std::move(e), facts);
        std::optional<IncomingMessage> m = co_await std::move(making);
        if (m) messages.push_back(std::move(*m));
    }
    co_return messages;
}

// ---- names and pictures ----

std::optional<QString> PushReader::saved(const QString& roomId, const QString& userId) const {
    // The own account decides whose saved names apply. What roomOf learned from the room's bridge
    // state goes before the own ghost of a room from the hand-off; with neither, pushNameOf is
    // asked without an account.
    std::optional<QString> own;
    if (const auto it = receivers_.find(roomId); it != receivers_.end()) {
        own = it->second;
    } else if (const PushRoom* room = knownRoom(roomId); room && room->telegram && room->telegram->ownGhost) {
        own = telegramUserOfGhost(*room->telegram->ownGhost);
    }
    return pushNameOf(names_, userId, own);
}

PushReader::Member PushReader::memberOf(const QString& roomId, const QString& userId, const Json& content) const {
    Member m;
    // A saved name beats the one the member chose, and an empty display name counts as none. With
    // no name at all the callers fall back, mostly to localpartName. The avatar is stored
    // unchecked and goes through pushPictureRef when used.
    m.name = saved(roomId, userId);
    if (!m.name) {
        if (auto display = readerText(content, "displayname"); display && !display->isEmpty()) m.name = display;
    }
    m.avatar = readerText(content, "avatar_url");
    return m;
}

void PushReader::noteMembers(const QString& roomId, const Json& state) {
    if (!state.is_array()) return;
    for (const Json& e : state) {
        if (!e.is_object() || readerText(e, "type") != QStringLiteral("m.room.member")) continue;
        const std::optional<QString> user = readerText(e, "state_key");
        if (!user) continue;
        // A later event for the same person overwrites an earlier one.
        profiles_[{roomId, *user}] = memberOf(roomId, *user, readerObject(e, "content"));
    }
}

QCoro::Task<PushReader::Member> PushReader::member(QString roomId, QString userId) {
    if (const auto it = profiles_.find({roomId, userId}); it != profiles_.end()) {
        // A copy: the task would move out of the cache.
        Member known = it->second;
        co_return known;
    }
    auto asking = get({QStringLiteral("rooms"), roomId, QStringLiteral("state"), QStringLiteral("m.room.member"), userId});
    const std::optional<Json> content = co_await std::move(asking);
    Member m;
    if (content) m = memberOf(roomId, userId, *content);
    // An unanswered request is cached as an empty member, so the same person is asked for once per
    // reader and not again for each message.
    profiles_[{roomId, userId}] = m;
    co_return m;
}

// ---- what a room is ----

QCoro::Task<PushRoom> PushReader::roomOf(QString roomId, Json state, std::optional<QString> partner) {
    // The state pointers taken in this function point into state, so it must stay unchanged until
    // the end; membersTitle is given a copy for that reason.
    const Json* create = readerState(state, "m.room.create");
    const QString creator = create ? readerText(*create, "sender").value_or(QString()) : QString();
    std::optional<BridgeRoom> bridgeRoom;
    // A room counts as bridged only if a known bridge bot created it. An m.bridge event in a room
    // made by anyone else is ignored, whatever it claims.
    if (const std::optional<Bridge> bridge = bridges_.ofBot(creator)) {
        if (const Json* mark = readerState(state, "m.bridge", bridge->stateKey))
            bridgeRoom = trustedBridgeRoom(*bridge, readerObject(*mark, "content"),
                                           readerText(*mark, "sender").value_or(QString()), creator);
    }
    std::optional<QString> forum;
    std::optional<std::pair<qint64, qint64>> forumKey = bridgeRoom ? bridgeRoom->forumKey() : std::nullopt;
    // The forum's room id is not read from this room's state. It is taken from a known room with
    // the same channel number, and stays empty if the hand-off has none.
    if (forumKey) {
        for (const auto& [id, room] : rooms_)
            if (room.telegram && room.telegram->forumChannel == forumKey->first) {
                forum = room.telegram->forum;
                break;
            }
    }
    const bool telegram = bridgeRoom && bridgeRoom->network == ChatNetwork::telegram;
    if (telegram && bridgeRoom->receiver) {
        const auto it = receivers_.find(roomId);
        if (it == receivers_.end() || it->second != *bridgeRoom->receiver) {
            // Names noted so far were read for another own account.
            receivers_[roomId] = *bridgeRoom->receiver;
            // The names in the cache were chosen by saved() for the account known at the time.
            // Dropping this room's entries makes member() work them out again with the right one.
            // erase returns the next entry, so the loop does not step from a removed one.
            for (auto p = profiles_.begin(); p != profiles_.end();)
                p = p->first.first == roomId ? profiles_.erase(p) : std::next(p);
        }
    }
    // A partner given by the caller is kept. Otherwise it is the first user whose direct list
    // holds this room, or nobody when the map cannot be read.
    if (!partner) {
        auto fetching = directMap();
        if (const auto* map = co_await std::move(fetching))
            for (const auto& [user, list] : *map)
                if (std::find(list.begin(), list.end(), roomId) != list.end()) {
                    partner = user;
                    break;
                }
    }

    const Json* nameState = readerState(state, "m.room.name");
    const QString roomName = nameState ? readerText(readerObject(*nameState, "content"), "name").value_or(QString()) : QString();
    // The room's own name, else the local part of its alias. Kept apart from title because
    // facts.named below depends on this alone.
    const QString candidate = !roomName.isEmpty() ? roomName : readerAliasTitle(readerState(state, "m.room.canonical_alias"));

    std::optional<QString> person = bridgeRoom && bridgeRoom->direct ? bridgeRoom->dmPartner() : std::nullopt;
    // The account's own direct map outranks the partner that the bridge reports.
    if (partner) person = partner;
    // Sources are tried from most to least personal: the saved name of the person, the room's name
    // or alias, the partner's profile name, and for a room without a partner a list of its
    // members. It stays empty if that last request fails.
    QString title;
    if (person) title = saved(roomId, *person).value_or(QString());
    if (title.isEmpty()) title = candidate;
    if (title.isEmpty() && partner) {
        auto asking = member(roomId, *partner);
        const Member m = co_await std::move(asking);
        title = m.name.value_or(localpartName(*partner));
    }
    if (title.isEmpty() && !partner) {
        auto listing = membersTitle(roomId, bridgeRoom, state);
        title = co_await std::move(listing);
    }

    PushRoom facts;
    facts.title = title;
    const Json* avatarState = readerState(state, "m.room.avatar");
    std::optional<QString> own;
    if (avatarState) {
        if (const Json* url = readerField(readerObject(*avatarState, "content"), "url")) own = pushPictureRef(*url);
    }
    // Set before the fallback to the partner's picture, so message() can tell a picture of the
    // room from a borrowed one.
    facts.ownPicture = own.has_value();
    facts.avatar = own;
    if (!own && partner) {
        auto asking = member(roomId, *partner);
        const Member m = co_await std::move(asking);
        // Wrapped in JSON again because pushPictureRef takes a JSON value; a reference that is not
        // mxc becomes no picture.
        if (m.avatar) facts.avatar = pushPictureRef(Json(m.avatar->toStdString()));
    }
    facts.named = !candidate.isEmpty();
    facts.direct = partner.has_value() || (bridgeRoom && bridgeRoom->direct);
    facts.partner = partner;
    facts.saved = false;

    const Json* levelsState = readerState(state, "m.room.power_levels");
    const Json& levels = levelsState ? readerObject(*levelsState, "content") : emptyReaderObject();
    // Sets channel for Telegram rooms only. The rule further down is for rooms without a bridge,
    // so the two never overwrite each other.
    if (telegram && forumKey && forumKey->second == 0 && !forum) facts.channel = readerPower(levels, "events_default", 0) > 0;

    const bool isCreator = !creator.isEmpty() && creator == session_.userId;
    // Each later source overrides the one before: 100 for the creator, users_default, then the
    // user's own entry. With a users_default of 0 and an own entry of 50, mine is 50.
    std::int64_t mine = isCreator ? 100 : 0;
    if (const std::optional<std::int64_t> users = readerInt(levels, "users_default")) mine = *users;
    if (const std::optional<std::int64_t> given = readerInt(readerObject(levels, "users"), session_.userId.toStdString().c_str()))
        mine = *given;
    // An entry for m.room.message goes before events_default; with neither, the level is 0 and
    // anyone may post.
    std::int64_t needed = readerPower(levels, "events_default", 0);
    if (const std::optional<std::int64_t> events = readerInt(readerObject(levels, "events"), "m.room.message"))
        needed = *events;
    // True for the sender of the create event and for those it lists as additional creators.
    bool among = isCreator;
    const Json& createContent = create ? readerObject(*create, "content") : emptyReaderObject();
    if (const Json* more = readerField(createContent, "additional_creators"); more && more->is_array())
        for (const Json& c : *more)
            if (c.is_string() && QString::fromStdString(c.get<std::string>()) == session_.userId) among = true;
    // From room version 12 on, creators stand above the power levels, so they may post whatever
    // the numbers say. In version "11" the same user is judged by mine and needed.
    facts.post = (among && roomVersionOf(readerField(createContent, "room_version")) > 11) || mine >= needed;
    // An own room where only those above the members post is a channel, as the chat list has it.
    if (!bridgeRoom && !facts.direct && readerText(createContent, "type") != QLatin1String("m.space"))
        facts.channel = needed > readerInt(levels, "users_default").value_or(0);

    // Filled for a bridge to any network, not just Telegram; code that needs to know which reads
    // part.network.
    if (bridgeRoom) {
        PushTelegramRoom part;
        part.network = bridgeRoom->network;
        part.ownGhost = bridgeRoom->ownGhost();
        // message() uses this time to drop events that are older than the room itself.
        if (create) part.created = readerInt(*create, "origin_server_ts");
        part.dm = bridgeRoom->direct;
        part.forum = forum;
        if (forum && forumKey) part.forumChannel = forumKey->first;
        facts.telegram = std::move(part);
    }
    co_return facts;
}

// The last resort for a title: everyone joined except the own user and, in bridged rooms, the
// members marked as functional. Sorting makes the result independent of the server's order, and a
// room with seven others shows the first five names.
QCoro::Task<QString> PushReader::membersTitle(QString roomId, std::optional<BridgeRoom> bridgeRoom, Json state) {
    auto asking = get({QStringLiteral("rooms"), roomId, QStringLiteral("joined_members")});
    const std::optional<Json> answer = co_await std::move(asking);
    if (!answer) co_return QString();
    std::set<QString> skipped{session_.userId};
    if (bridgeRoom) {
        if (const Json* functional = readerState(state, "io.element.functional_members")) {
            const Json& content = readerObject(*functional, "content");
            for (const QString& id : functionalMembers(&content)) skipped.insert(id);
        }
    }
    QStringList names;
    for (const auto& [id, info] : readerObject(*answer, "joined").items()) {
        const QString user = QString::fromStdString(id);
        if (skipped.contains(user)) continue;
        std::optional<QString> name = saved(roomId, user);
        if (!name) {
            if (auto display = readerText(info, "display_name"); display && !display->isEmpty()) name = display;
        }
        names.push_back(name.value_or(localpartName(user)));
    }
    std::sort(names.begin(), names.end());
    co_return names.mid(0, 5).join(QStringLiteral(", "));
}

QCoro::Task<bool> PushReader::mutedForAWhile(QString roomId, Json event, PushRoom facts) {
    // A message that mentions the user gets through a mute, and is checked first because it needs
    // no request.
    if (mentionsUser(readerObject(event, "content"), session_.userId)) co_return false;
    QStringList rooms{roomId};
    // Muting a forum silences its topics too, so either of the two settings is enough.
    if (facts.telegram && facts.telegram->forum) rooms.push_back(*facts.telegram->forum);
    const QDateTime now = clock_->now();
    for (const QString& room : rooms) {
        auto asking = get({QStringLiteral("user"), session_.userId, QStringLiteral("rooms"), room,
                           QStringLiteral("account_data"), QStringLiteral("com.vantor.mute")});
        const std::optional<Json> mute = co_await std::move(asking);
        // A setting that cannot be read counts as not muted, so the message is announced rather
        // than lost.
        if (mute && mutedUntilOf(*mute, now)) co_return true;
    }
    co_return false;
}

QCoro::Task<std::optional<IncomingMessage>> PushReader::message(QString roomId, Json event, PushRoom facts) {
    if (!isNews(event)) co_return std::nullopt;
    const std::optional<QString> sender = readerText(event, "sender");
    const std::optional<QString> eventId = readerText(event, "event_id");
    const std::optional<std::int64_t> ts = readerInt(event, "origin_server_ts");
    // All three are needed to identify, order and attribute a notification, so an event lacking
    // one is dropped.
    if (!sender || !eventId || !ts) co_return std::nullopt;
    const QString type = readerText(event, "type").value_or(QString());
    const Json& content = readerObject(event, "content");
    const std::optional<PushTelegramRoom>& bridged = facts.telegram;
    if (bridged) {
        // A bridge copies older history into a new room. With a room created at 1000, an event
        // dated 900 is dropped and one dated 1000 is kept.
        if (bridged->created && *ts < *bridged->created) co_return std::nullopt;
        // What the user writes from the other network's own app arrives under their ghost, which
        // isNews does not recognise as their own id.
        if (bridged->ownGhost && *bridged->ownGhost == *sender) co_return std::nullopt;
        if (bridged->network == ChatNetwork::telegram && type == QStringLiteral("m.room.message")) {
            if (telegramQuietLine(content)) co_return std::nullopt;
            const std::optional<Bridge> bot = bridges_.of(ChatNetwork::telegram);
            // Counts only when the bridge's bot is the sender, so a contact's message is not
            // dropped for looking like a sponsored one.
            if (bot && *sender == bot->botUserId && isTelegramSponsored(content)) co_return std::nullopt;
        }
    }
    // Also puts the sender into profiles_, where nameOf below looks for names.
    auto asking = member(roomId, *sender);
    const Member who = co_await std::move(asking);
    const QString senderName = who.name.value_or(localpartName(*sender));
    const std::optional<QString> senderAvatar = who.avatar ? pushPictureRef(Json(who.avatar->toStdString())) : std::nullopt;
    const bool isPartner = !facts.saved && facts.partner == *sender;
    const ChatNetwork network = bridged ? bridged->network : ChatNetwork::vantor;
    const MessageKind kind = messageKindOf(type, content, network == ChatNetwork::instagram,
                                           network == ChatNetwork::telegram, network == ChatNetwork::whatsapp);

    IncomingMessage m;
    m.chatId = roomId;
    // In an unnamed direct chat the partner's name serves as the title; otherwise the room's title
    // stands.
    m.title = facts.named || !isPartner ? facts.title : senderName;
    m.silent = sentSilently(content);
    m.canReply = facts.post;
    m.isDirect = facts.direct;
    m.isBroadcast = facts.channel;
    m.eventId = *eventId;
    // This message came by push itself. PushController waits for a push only when the flag is set.
    m.expectsPush = false;
    m.network = network;
    // The kind is the same for service lines of all networks, so the network picks the reader;
    // Telegram's is the default.
    if (kind == MessageKind::telegramService) {
        ServiceLineNames lineNames;
        lineNames.isDirect = facts.direct;
        lineNames.me = {session_.userId};
        // The own ghost counts as "me" as well, because a line may name the user by either id.
        if (bridged && bridged->ownGhost) lineNames.me.insert(*bridged->ownGhost);
        // Called while the line is being put together and so cannot wait for the server: it looks
        // in the cache alone and falls back to the local part of the id.
        lineNames.nameOf = [this, roomId](const QString& user) {
            const auto it = profiles_.find({roomId, user});
            if (it != profiles_.end() && it->second.name) return *it->second.name;
            return localpartName(user);
        };
        if (network == ChatNetwork::whatsapp) m.service = whatsappServiceOf(content, lineNames);
        else if (network == ChatNetwork::instagram) m.service = instagramServiceOf(content, lineNames);
        else m.service = telegramServiceOf(content, lineNames);
    }
    m.senderId = *sender;
    m.senderName = senderName;
    m.senderAvatar = senderAvatar;
    // The room's own picture comes first, then the sender's if the sender is the partner, and last
    // whatever roomOf found.
    if (!facts.saved) m.chatAvatar = facts.ownPicture ? facts.avatar : isPartner ? senderAvatar : facts.avatar;
    m.isSaved = facts.saved;
    m.time = QDateTime::fromMSecsSinceEpoch(*ts);
    m.kind = kind;
    m.text = announcedText(type, content, kind);
    co_return m;
}

// ---- calls ----

QCoro::Task<std::optional<PushCall>> PushReader::callInvite(QString roomId, QString eventId) {
    // Answers nullopt for whatever should not ring: another event type, an own call, one meant for
    // someone else, a group call or one that has run out.
    auto fetching = get({QStringLiteral("rooms"), roomId, QStringLiteral("event"), eventId});
    const std::optional<Json> event = co_await std::move(fetching);
    if (!event || readerText(*event, "type") != QStringLiteral("m.call.invite")) co_return std::nullopt;
    const std::optional<QString> sender = readerText(*event, "sender");
    const Json* content = readerField(*event, "content");
    const std::optional<std::int64_t> ts = readerInt(*event, "origin_server_ts");
    if (!sender || *sender == session_.userId || !content || !content->is_object() || !ts) co_return std::nullopt;
    const std::optional<QString> callId = readerText(*content, "call_id");
    if (!callId) co_return std::nullopt;
    // An invite that names nobody is meant for everyone in the room and rings; one that names
    // another user does not.
    if (const Json* invitee = readerField(*content, "invitee"); invitee && invitee->is_string() &&
                                                           QString::fromStdString(invitee->get<std::string>()) != session_.userId)
        co_return std::nullopt;
    if (readerField(*content, "conf_id")) co_return std::nullopt;  // a group call
    std::int64_t lifetime = readerInt(*content, "lifetime").value_or(0);
    // A missing, zero or negative lifetime becomes one minute.
    if (lifetime < 1) lifetime = 60000;
    // The age given by the server goes first because it does not depend on this device's clock
    // being right. The clock is compared with the event's own time only when no age was sent.
    const std::int64_t age =
        readerInt(readerObject(*event, "unsigned"), "age").value_or(clock_->now().toMSecsSinceEpoch() - *ts);
    // A lifetime of 60000 and an age of 45000 leave 15000 ms to ring; at an age of 60000 the call
    // is over and nothing rings.
    const std::int64_t left = lifetime - age;
    if (left <= 0) co_return std::nullopt;

    auto asking = member(roomId, *sender);
    const Member who = co_await std::move(asking);
    PushCall call;
    call.callId = *callId;
    call.roomId = roomId;
    call.sender = *sender;
    // An exact entry in names_ wins; otherwise the name is the one member() found, then the local
    // part of the id.
    if (const auto named = names_.find(*sender); named != names_.end()) call.name = named->second;
    else call.name = who.name.value_or(localpartName(*sender));
    call.avatar = who.avatar ? pushPictureRef(Json(who.avatar->toStdString())) : std::nullopt;
    call.video = callInviteIsVideo(*content);
    call.lifetime = std::chrono::milliseconds(left);
    co_return call;
}

QCoro::Task<std::optional<PushTelegramCall>> PushReader::telegramCallRing(QString roomId, QString eventId) {
    // Works only for rooms from the hand-off that are direct Telegram chats. Any other room is
    // turned away before a request is made.
    const PushRoom* room = knownRoom(roomId);
    if (!room || !room->telegram || room->telegram->network != ChatNetwork::telegram || !room->telegram->dm)
        co_return std::nullopt;
    const PushRoom facts = *room;  // the rooms map is not touched while this waits
    auto fetching = get({QStringLiteral("rooms"), roomId, QStringLiteral("event"), eventId});
    const std::optional<Json> event = co_await std::move(fetching);
    if (!event || readerText(*event, "type") != QString::fromLatin1(kTelegramCallType)) co_return std::nullopt;
    const std::optional<QString> sender = readerText(*event, "sender");
    const Json* content = readerField(*event, "content");
    const std::optional<std::int64_t> ts = readerInt(*event, "origin_server_ts");
    if (!sender || !content || !content->is_object() || !ts) co_return std::nullopt;
    // The call must come from the ghost of a person: the bridge's bot, ordinary accounts and
    // channel ghosts do not ring.
    if (!isTelegramGhost(bridges_, *sender) || sender->startsWith(QStringLiteral("@telegram=_channel-")))
        co_return std::nullopt;
    // The own ghost as sender means that the user placed this call from another Telegram app.
    if (facts.telegram->ownGhost && *facts.telegram->ownGhost == *sender) co_return std::nullopt;
    if (telegramUserOfGhost(*sender) == QStringLiteral("777000")) co_return std::nullopt;
    if (facts.partner && *facts.partner != *sender) co_return std::nullopt;
    const std::optional<TelegramCallRing> ring = telegramCallRingOf(roomId, *content);
    // The same event type also reports calls that are not ringing, so the state in the content
    // decides.
    if (!ring || !ring->ringing) co_return std::nullopt;
    const std::int64_t age =
        readerInt(readerObject(*event, "unsigned"), "age").value_or(clock_->now().toMSecsSinceEpoch() - *ts);
    // The time to ring is a fixed span here, unlike in callInvite, where the event brings its own
    // lifetime.
    const std::int64_t left = std::int64_t(kTelegramRing.count()) - age;
    if (left <= 0) co_return std::nullopt;

    auto asking = member(roomId, *sender);
    const Member who = co_await std::move(asking);
    PushTelegramCall call;
    call.id = QStringLiteral("tg:") + ring->callId;
    call.roomId = roomId;
    // Falls back to the chat's title, not to the local part of the id as callInvite does.
    call.name = saved(roomId, *sender).value_or(who.name.value_or(facts.title));
    call.avatar = who.avatar ? pushPictureRef(Json(who.avatar->toStdString())) : std::nullopt;
    call.video = ring->video;
    call.lifetime = std::chrono::milliseconds(left);
    // Names the own Telegram account that is being called; left unset when the room's own ghost is
    // not known.
    if (facts.telegram->ownGhost) call.account = telegramUserOfGhost(*facts.telegram->ownGhost);
    co_return call;
}

QCoro::Task<void> PushReader::acknowledgeCall(PushCall ringing) {
    // The time makes the id differ between two acknowledgements of one call, so the server does
    // not take the second for a repeat of the first.
    const QString txn = QStringLiteral("ring-") + ringing.callId + u'-' + QString::number(clock_->now().toMSecsSinceEpoch());
    nlohmann::ordered_json content;
    content["call_id"] = ringing.callId.toStdString();
    content["party_id"] = (QStringLiteral("push-") + session_.deviceId).toStdString();
    content["version"] = "1";
    // Keys already sort as written, so the plain document keeps their order.
    auto putting = ask("PUT", {QStringLiteral("rooms"), ringing.roomId, QStringLiteral("send"),
                                QStringLiteral("com.vantor.call.ringing"), txn},
                        {}, Json(content));
    // The answer is dropped: the call already rings here, and a failed notice does not stop it.
    co_await std::move(putting);
}

} // namespace tolm
