/*
 * Holds one room as the client knows it, derives names, members and permissions from its state,
 * and sends messages through a queue. Sync patches enter through applyPatch, which updates the
 * fields and then tells the timelines. Values read out of events are cached and tied to the event
 * they came from, or reset when it changes. A send becomes a local echo, enters queue_ and is
 * started by pump; runHead carries it through transmit and then starts the next. Other work can
 * run during a co_await, so the coroutines keep the room alive and check its fields again
 * afterwards.
 */
#include "matrix_client/room.h"

#include "base/clock.h"
#include "base/completion.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/store_worker.h"
#include "matrix_client/timeline.h"
#include "platform/files.h"
#include "base/event_types.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <limits>

namespace tolm::mx {

// What the create event says, parsed once. source is compared by pointer with the create event the
// room holds, so facts of a replaced event are never used.
struct Room::CreateFacts {
    EventPtr source;
    bool space = false;
    // From room version 12 on the creators stand above every level and are
    // not listed among the users of the power levels.
    bool creatorsAbove = false;
    std::vector<std::string> additionalCreators;
    // The keys of the content whose value is true.
    std::vector<std::string> flags;
};

// The levels of one power-level event. The defaults here stand for a field missing from that
// event. A room with no such event at all is handled by the callers, partly with other values:
// sending state then needs 0, not 50.
struct Room::PowerFacts {
    EventPtr source;
    // Numeric entries only, sorted by key; others count as absent.
    std::vector<std::pair<std::string, int>> users, events;
    int usersDefault = 0, eventsDefault = 0, stateDefault = 50, redact = 50, invite = 0, kick = 50, ban = 50;
};

namespace {

using SendDone = Completion<std::optional<QString>>;

const QString kMemberType = mx::event_text::roomMember;
const QString kNameType = mx::event_text::roomName;

// A queued send keeps its completion as an untyped pointer. The cast holds because enqueue,
// requeue and sendAgain each store a SendDone there; a new place that fills done must do the same.
SendDone& doneOf(const std::shared_ptr<void>& p) { return *static_cast<SendDone*>(p.get()); }

// A level written as text, such as "50", is not a number and gives the fallback.
int intOf(const nlohmann::json& object, const char* key, int fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return *fields::clamped<int>(*it);
}

// Counts the first try too: the fourth transient failure is thrown, so there are at most three
// waits between tries.
constexpr int kSendAttempts = 4;

// JSON bodies are built outside the coroutines: GCC 12 rejects braced
// initialisers holding string literals inside a coroutine body.
EventPtr memberStateEvent(const QString& roomId, const QString& userId, nlohmann::json content) {
    // The state request answers with the content alone, so the user stands in as sender and no
    // event_id is set. loadFullState lets a stored event replace a held one whose id is empty.
    return Event::fromJson({{"type", mx::event_type::roomMember}, {"state_key", toJson(userId)}, {"sender", toJson(userId)},
                            {"room_id", toJson(roomId)}, {"content", std::move(content)}});
}
nlohmann::json textContent(const QString& body) { return {{"msgtype", "m.text"}, {"body", toJson(body)}}; }
nlohmann::json replyTarget(const QString& eventId) { return {{"event_id", toJson(eventId)}}; }
// The reply relation to target, set into rel. A reply to a message of a
// thread stays in that thread: clients that know threads file it there, and
// is_falling_back false says the reply is meant, not the thread's fallback.
void putReplyRelation(nlohmann::json& rel, const Event& target) {
    // Turns the null that operator[] creates for a missing key into an object. An object already
    // there keeps its other keys.
    if (!rel.is_object()) rel = nlohmann::json::object();
    rel["m.in_reply_to"] = replyTarget(target.eventId());
    if (!target.relatesAs("m.thread")) return;
    const QString root = target.relationshipEventId();
    // Without a root id the thread cannot be named, so the event stays a plain reply.
    if (root.isEmpty()) return;
    rel["rel_type"] = "m.thread";
    rel["event_id"] = toJson(root);
    rel["is_falling_back"] = false;
}
nlohmann::json editRelation(const QString& eventId) {
    return {{"rel_type", "m.replace"}, {"event_id", toJson(eventId)}};
}
nlohmann::json reactionContent(const QString& eventId, const QString& key) {
    return {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", toJson(eventId)}, {"key", toJson(key)}}}};
}
nlohmann::json oneKey(const char* key, nlohmann::json value) {
    nlohmann::json j = nlohmann::json::object();
    j[key] = std::move(value);
    return j;
}
nlohmann::json leaveAnswer(const QString& roomId) {
    // Has the shape of a sync answer that lists the room as left, so leave() can hand it to
    // applySync and take the same path as a real one.
    return {{"next_batch", ""}, {"rooms", {{"leave", {{roomId.toStdString(), nlohmann::json::object()}}}}}};
}

// Asks for one page backwards from the token. The filter travels as JSON text inside a query
// value, and lazy_load_members limits the member events to those the page needs. A count of 0 or
// less asks for 1.
Query historyQuery(const QString& from, int count) {
    const nlohmann::json filter = {{"lazy_load_members", true}};
    return {{QString::fromLatin1("dir"), QStringLiteral("b")},
            {QString::fromLatin1("from"), from},
            {QString::fromLatin1("limit"), QString::number(std::max(1, count))},
            {QString::fromLatin1("filter"), QString::fromStdString(filter.dump())}};
}

} // namespace

QString Member::calcDisplayName() const {
    return displayName.isEmpty() ? fallbackNameOf(userId) : displayName;
}

namespace {

// State versions, drawn from one count so that no two rooms share one.
std::atomic<std::uint64_t> roomStateVersionCount{0};

// fetch_add gives the value before the addition, so the first version is 1. Relaxed order is
// enough because the numbers only have to differ; they guard no other data.
std::uint64_t roomStateVersionNext() { return roomStateVersionCount.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace

Room::Room(Client& client, QString id, qint64 position)
    : client_(client), id_(std::move(id)), position_(position), stateVersion_(roomStateVersionNext()) {}

Room::~Room() = default;

// ---------------------------------------------------------------- state

EventPtr Room::getState(const QString& type, const QString& stateKey) const {
    // Uses find and not operator[], so asking for an unknown type or key adds no empty entry. The
    // result is null for both.
    auto t = state_.find(type);
    if (t == state_.end()) return nullptr;
    auto k = t->second.find(stateKey);
    return k == t->second.end() ? nullptr : k->second;
}

std::vector<EventPtr> Room::statesOf(const QString& type) const {
    std::vector<EventPtr> out;
    if (auto t = state_.find(type); t != state_.end())
        for (const auto& [key, e] : t->second) out.push_back(e);
    return out;
}

// State enters the room through here, which keeps the derived values in step. Each call takes a
// new version, even for an event already held. create_ and powerLevels_ are shortcuts for the
// events with an empty state key; their parsed facts need no reset because they are checked
// against their source.
void Room::applyStateEvent(const EventPtr& e) {
    if (!e || !e->isState()) return;
    state_[e->type()][*e->stateKey()] = e;
    stateVersion_ = roomStateVersionNext();
    if (e->type() == kNameType) name_.reset();
    if (e->stateKey()->isEmpty()) {
        if (e->type() == mx::event_text::roomCreate) {
            create_ = e;
            space_.reset();
        } else if (e->type() == mx::event_text::roomPowerLevels) {
            powerLevels_ = e;
        }
    }
}

bool Room::keepsInMemory(const EventPtr& e) const {
    // A partial room holds the important types and the member events. Other types are refused
    // until loadFullState brings them in from the store.
    return !partial_ || client_.isImportant(e->type()) || e->type() == QLatin1String(mx::event_type::roomMember);
}

QCoro::Task<> Room::loadFullState() {
    // The job runs on the store's worker, so it captures a copy of the id and nothing of the room.
    // self keeps the room alive until the events are back.
    auto self = shared_from_this();
    const QString id = id_;
    auto job1 = [id](Store& s) { return s.roomState(id); };
    auto events = co_await client_.tasks().run(client_.store().run(std::move(job1)));
    for (const auto& e : events) {
        // A state event already held may be newer than what the store gave
        // only when it came from sync after this read; keep it then.
        auto held = getState(e->type(), e->stateKey().value_or(QString()));
        // Example: sync delivered event B while the store read gave the older A for the same type
        // and key. The ids differ and B's is not empty, so B stays.
        if (!held || held->eventId() == e->eventId() || held->eventId().isEmpty()) applyStateEvent(e);
    }
    // Set last, so a failed read leaves the room marked partial and the load can be tried again.
    partial_ = false;
}

// The reverse of loadFullState: drops state that is not important and the members not named in
// keepUserIds. The member cache goes too, because each cached Member holds its event and would
// keep it in memory.
void Room::releaseState(const std::set<QString>& keepUserIds) {
    name_.reset();
    members_.clear();
    for (auto it = state_.begin(); it != state_.end();) {
        if (it->first == QLatin1String(mx::event_type::roomMember)) {
            // erase returns the next iterator, so the loop steps forward by itself only over
            // entries it keeps.
            for (auto m = it->second.begin(); m != it->second.end();)
                m = keepUserIds.count(m->first) ? std::next(m) : it->second.erase(m);
            ++it;
        } else if (!client_.isImportant(it->first)) {
            it = state_.erase(it);
        } else {
            ++it;
        }
    }
    // Read again after the loop, since these shortcuts must not point at events that state_ no
    // longer holds.
    create_ = getState(mx::event_text::roomCreate);
    powerLevels_ = getState(mx::event_text::roomPowerLevels);
    space_.reset();
    stateVersion_ = roomStateVersionNext();
    partial_ = true;
    // The full member list is no longer in memory, so the next requestParticipants has to ask the
    // server again.
    participantsLoaded_ = false;
}

// ---------------------------------------------------------------- summary

std::vector<QString> Room::heroes() const { return summary_.heroes.value_or(std::vector<QString>{}); }

int Room::joinedMemberCount() const {
    // The server's number wins. Counting is the fallback and sees only members held in memory,
    // which can be fewer than the room has.
    if (summary_.joinedMemberCount) return *summary_.joinedMemberCount;
    return int(members({Membership::join}).size());
}

int Room::invitedMemberCount() const {
    if (summary_.invitedMemberCount) return *summary_.invitedMemberCount;
    return int(members({Membership::invite}).size());
}

// Decides by id first and by time second. With a receipt at 1500, a last event at 2000 is new and
// one at 1500 or earlier is not. An own last event never counts as new, and a room with no receipt
// counts as unread.
bool Room::hasNewMessages() const {
    if (!lastEvent_ || lastEvent_->senderId() == client_.userId()) return false;
    const auto own = ownReceipt();
    if (!own) return true;
    if (own->eventId == lastEvent_->eventId()) return false;
    return lastEvent_->originServerTs() > own->ts;
}

// ---------------------------------------------------------------- naming

QString Room::name() const {
    // An empty name is cached too, so a nameless room is not looked up on each call. A name made
    // only of spaces is trimmed to empty and lets displayName go on to its next choice.
    if (!name_) {
        auto e = getState(kNameType);
        name_ = e ? jsonText(e->readContent(), "name").trimmed() : QString();
    }
    return *name_;
}

QString Room::topic() const {
    auto e = getState(mx::event_text::roomTopic);
    return e ? jsonText(e->content(), "topic") : QString();
}

QString Room::canonicalAlias() const {
    auto e = getState(mx::event_text::roomCanonicalAlias);
    return e ? jsonText(e->content(), "alias") : QString();
}

QString Room::avatarUrl() const {
    auto e = getState(mx::event_text::roomAvatar);
    return e ? jsonText(e->content(), "url") : QString();
}

bool Room::isSpace() const {
    // Asked for every chat-list row: read once per create event.
    if (!space_) {
        const CreateFacts* facts = createFacts();
        // No create event gives false, and that answer is cached as well. applyStateEvent clears
        // it when a create event arrives.
        space_ = facts && facts->space;
    }
    return *space_;
}

// True only for a key whose value is the boolean true: a key that is false, missing or of another
// type gives false.
bool Room::creationFlag(std::string_view key) const {
    const CreateFacts* facts = createFacts();
    return facts && std::find(facts->flags.begin(), facts->flags.end(), key) != facts->flags.end();
}

std::optional<QString> Room::directChatPartner() const {
    // An invited room may not be in the direct-chat account data yet, so the invite itself is
    // asked first: is_direct on the own member event makes its sender the partner. Otherwise the
    // client's record decides.
    if (membership_ == Membership::invite) {
        if (auto own = getState(mx::event_text::roomMember, client_.userId())) {
            auto it = own->content().find("is_direct");
            if (it != own->content().end() && it->is_boolean() && it->get<bool>()
                && !own->senderId().isEmpty())
                return own->senderId();
        }
    }
    return client_.directChatPartner(id_);
}

QString Room::displayName(const RoomNameTexts& texts) const {
    // The choices in order: the room's name, its alias, the names of its heroes, the inviter, then
    // the empty-chat text.
    if (QString n = name(); !n.isEmpty()) return n;
    QString alias = canonicalAlias();
    // Cuts an alias down to its local part: "#team:host" loses the "#" and then all from the first
    // colon on, leaving "team".
    if (alias.startsWith(QLatin1Char('#'))) alias = alias.mid(1);
    alias = alias.section(QLatin1Char(':'), 0, 0);
    if (!alias.isEmpty()) return alias;
    const auto partner = directChatPartner();
    std::vector<QString> heroList = heroes();
    // Without heroes from the server, the partner of a direct chat stands in for them. The own
    // user is skipped below, so a chat is never named after its reader.
    if (heroList.empty() && partner) heroList.push_back(*partner);
    QStringList names;
    for (const auto& h : heroList)
        if (!h.isEmpty() && h != client_.userId()) names << memberDisplayName(h);
    if (!names.isEmpty()) {
        if (membership_ == Membership::leave && partner) return texts.wasDirectChat(names.join(QStringLiteral(", ")));
        return partner ? names.join(QStringLiteral(", ")) : texts.groupWith(names);
    }
    if (membership_ == Membership::invite) {
        // Reached when no hero gave a name. An own member event sent by the user themself names no
        // inviter and is passed over.
        if (auto own = getState(mx::event_text::roomMember, client_.userId());
            own && own->senderId() != client_.userId() && !own->senderId().isEmpty())
            return texts.invitedBy(memberDisplayName(own->senderId()));
    }
    // Still possible here with a partner known: heroes that hold only the own user leave names
    // empty, and the partner is not added to a list that has entries.
    if (membership_ == Membership::leave && partner) return texts.wasDirectChat(memberDisplayName(*partner));
    return texts.emptyChat;
}

// ---------------------------------------------------------------- members

std::optional<Member> Room::member(const QString& userId) const {
    auto e = getState(mx::event_text::roomMember, userId);
    if (!e) return std::nullopt;
    // Read out once per event: rows ask for the senders' names on every
    // build, and the member events need keep no parsed tree for it.
    auto [kept, fresh] = members_.try_emplace(userId);
    // A new cache entry is blank and must be filled before it is returned. A kept one is read
    // again when the state holds another event object, so applyStateEvent need not touch the
    // cache.
    if (fresh || kept->second.event != e) kept->second = readMember(userId, e);
    return kept->second;
}

// Reads nothing but its arguments, so readAhead can use it before any room has taken the event.
Member Room::readMember(const QString& userId, const EventPtr& e) {
    const nlohmann::json content = e->readContent();
    Member m;
    m.userId = userId;
    m.displayName = jsonText(content, "displayname");
    m.avatarUrl = jsonText(content, "avatar_url");
    m.membership = membershipFromName(jsonText(content, "membership"));
    m.event = e;
    return m;
}

// An unknown user gives a member with only the id set, and nothing is cached. A member event that
// arrives later is therefore found by the next call.
Member Room::memberOrFallback(const QString& userId) const {
    if (auto m = member(userId)) return *m;
    Member m;
    m.userId = userId;
    return m;
}

QString Room::memberDisplayName(const QString& userId) const {
    return memberOrFallback(userId).calcDisplayName();
}

// Covers only member events in memory. Callers that need the whole list await requestParticipants
// first.
std::vector<Member> Room::members(const std::set<Membership>& memberships) const {
    std::vector<Member> out;
    if (auto t = state_.find(kMemberType); t != state_.end())
        for (const auto& [key, e] : t->second)
            if (auto m = member(key); m && memberships.count(m->membership)) out.push_back(*m);
    return out;
}

// Counts member events of every membership, those of people who left included, so it is not a
// count of participants.
int Room::memberStateCount() const {
    auto t = state_.find(kMemberType);
    return t == state_.end() ? 0 : int(t->second.size());
}

// Looks in memory, then in the store, then asks the server. Each step runs only if the one before
// found nothing.
QCoro::Task<std::optional<Member>> Room::requestMember(QString userId) {
    if (auto m = member(userId)) co_return m;
    auto self = shared_from_this();
    const QString id = id_;
    auto job2 = [id, userId](Store& s) {
        return s.stateEvent(id, mx::event_text::roomMember, userId);
    };
    EventPtr e = co_await client_.tasks().run(client_.store().run(std::move(job2)));
    if (!e) {
        nlohmann::json content;
        try {
            content = co_await client_.tasks().run(client_.api().request(
                "GET", ApiPath::v3() / "rooms" / id / "state" / mx::event_type::roomMember / userId));
        } catch (const MatrixException& error) {
            // The server knows no such member: that is an answer and gives none. Other errors
            // reach the caller.
            if (error.errcode() == QLatin1String("M_NOT_FOUND")) co_return std::nullopt;
            throw;
        }
        e = memberStateEvent(id, userId, std::move(content));
        // Stored before it is applied, so a later lookup finds it without a request even after
        // releaseState dropped it from memory.
        auto job3 = [id, e](Store& s) { s.putState(id, {e}); };
        co_await client_.tasks().run(client_.store().run(std::move(job3)));
    }
    // Sync may have delivered this member during the waits. That event is at least as good as the
    // one fetched, so it stays and no change is announced.
    if (!getState(mx::event_text::roomMember, userId)) {
        applyStateEvent(e);
        client_.roomStates().emit({id_, e});
    }
    co_return member(userId);
}

QCoro::Task<std::vector<Member>> Room::requestParticipants(std::set<Membership> memberships, bool refresh) {
    if (participantsLoaded_ && !refresh) co_return members(memberships);
    auto self = shared_from_this();
    const QString id = id_;
    Query query;
    // Asks for no more than needed: one membership by its name, several without leave as "not
    // leave", so join and invite together leave out the departed. If leave is among several, no
    // filter is sent. The call to members at the end makes the exact choice.
    if (memberships.size() == 1) query.push_back({QString::fromLatin1("membership"), membershipName(*memberships.begin())});
    else if (!memberships.count(Membership::leave)) query.push_back({QString::fromLatin1("not_membership"), QStringLiteral("leave")});
    const auto answer =
        co_await client_.tasks().run(client_.api().request("GET", ApiPath::v3() / "rooms" / id / "members", query));
    std::vector<EventPtr> events;
    if (auto chunk = answer.find("chunk"); chunk != answer.end() && chunk->is_array())
        for (const auto& j : *chunk)
            if (j.is_object()) {
                auto e = fromServer(Event::fromJson(j, id));
                // Other entries are left out because each one stored and applied below must be a
                // state event with a state key.
                if (e->type() == QLatin1String(mx::event_type::roomMember) && e->isState()) events.push_back(e);
            }
    auto job4 = [id, events](Store& s) { s.putState(id, events); };
    co_await client_.tasks().run(client_.store().run(std::move(job4)));
    for (const auto& e : events) {
        applyStateEvent(e);
        client_.roomStates().emit({id_, e});
    }
    // Set only after the events are stored and applied. A request that throws leaves it unset, and
    // the next call asks again.
    participantsLoaded_ = true;
    co_return members(memberships);
}

// ---------------------------------------------------------------- power levels

namespace {

// Sorted by key because entryOf searches by halving. Entries that are not numbers are dropped, so
// such a user or event type falls back to the default level.
std::vector<std::pair<std::string, int>> numericEntries(const nlohmann::json& object) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, value] : object.items())
        if (value.is_number()) out.emplace_back(key, *fields::clamped<int>(value));
    std::sort(out.begin(), out.end());
    return out;
}

// Returns a pointer so that "not listed" (null) differs from a listed level of 0. It points into
// entries and is valid only as long as they are.
const int* entryOf(const std::vector<std::pair<std::string, int>>& entries, const std::string& key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    return it != entries.end() && it->first == key ? &it->second : nullptr;
}

} // namespace

// What Room::readAhead read out of a patch's state; each part names the
// event it was read from, so a room that holds another event reads anew.
struct RoomReadAhead {
    std::shared_ptr<const Room::CreateFacts> create;
    std::shared_ptr<const Room::PowerFacts> power;
    // Kept beside the name because the name may be empty: the source tells a name event without
    // text from a patch without a name event.
    EventPtr nameSource;
    QString name;
    std::vector<Member> members;
};

// Does the parsing for a patch ahead of time, using no field of a room. The result travels in the
// patch and takeReadAhead moves it into the caches, so applyPatch need not parse these events.
std::shared_ptr<const RoomReadAhead> Room::readAhead(const RoomPatch& patch) {
    auto ahead = std::make_shared<RoomReadAhead>();
    // The last event of each kind in the patch is the one the room keeps.
    EventPtr create, power;
    std::map<QString, EventPtr> members;
    for (const auto& e : patch.state) {
        if (!e || !e->isState()) continue;
        const QString& type = e->type();
        const bool keyless = e->stateKey()->isEmpty();
        if (type == mx::event_text::roomCreate && keyless) create = e;
        else if (type == mx::event_text::roomPowerLevels && keyless) power = e;
        else if (type == kNameType && keyless) ahead->nameSource = e;
        else if (type == kMemberType) members[*e->stateKey()] = e;
    }
    if (create) ahead->create = readCreateFacts(create);
    if (power) ahead->power = readPowerFacts(power);
    if (ahead->nameSource) ahead->name = jsonText(ahead->nameSource->readContent(), "name").trimmed();
    for (const auto& [userId, e] : members) ahead->members.push_back(readMember(userId, e));
    // The list reads the last event's tree for its preview; made once, here.
    if (patch.lastEvent) patch.lastEvent->content();
    return ahead;
}

void Room::takeReadAhead(const RoomReadAhead& ahead) {
    // Only what still matches the events the room holds.
    if (ahead.create && create_ == ahead.create->source) createFacts_ = ahead.create;
    if (ahead.power && powerLevels_ == ahead.power->source) powerFacts_ = ahead.power;
    if (ahead.nameSource && getState(kNameType) == ahead.nameSource) name_ = ahead.name;
    for (const auto& m : ahead.members)
        if (getState(kMemberType, m.userId) == m.event) members_[m.userId] = m;
}

std::shared_ptr<const Room::CreateFacts> Room::readCreateFacts(const EventPtr& create) {
    auto facts = std::make_shared<CreateFacts>();
    facts->source = create;
    const nlohmann::json content = create->readContent();
    if (auto type = content.find("type"); type != content.end() && type->is_string())
        facts->space = type->get_ref<const std::string&>() == "m.space";
    if (auto version = content.find("room_version"); version != content.end() && version->is_string()) {
        bool ok = false;
        // Only whole numbers count: "12" gives true and "11" false, while a version such as
        // "custom.v1" fails to parse and gives false.
        const int number = QString::fromStdString(version->get<std::string>()).toInt(&ok);
        facts->creatorsAbove = ok && number >= 12;
    }
    for (const auto& [key, value] : content.items())
        if (value.is_boolean() && value.get<bool>()) facts->flags.push_back(key);
    // Read only when creators stand above the levels. In older room versions the key grants
    // nothing, so it is ignored.
    if (auto extra = content.find("additional_creators"); facts->creatorsAbove && extra != content.end() && extra->is_array())
        for (const auto& id : *extra)
            if (id.is_string()) facts->additionalCreators.push_back(id.get<std::string>());
    return facts;
}

// Parses on first use and again when the room holds another create event. The pointer belongs to
// the cache: use it at once and do not keep it across calls that may change state. powerFacts
// works the same way.
const Room::CreateFacts* Room::createFacts() const {
    const EventPtr& create = create_;
    if (!create) return nullptr;
    if (!createFacts_ || createFacts_->source != create) createFacts_ = readCreateFacts(create);
    return createFacts_.get();
}

std::shared_ptr<const Room::PowerFacts> Room::readPowerFacts(const EventPtr& pl) {
    auto facts = std::make_shared<PowerFacts>();
    facts->source = pl;
    const nlohmann::json content = pl->readContent();
    // The fallbacks below repeat the defaults in PowerFacts; change both together.
    facts->users = numericEntries(jsonObject(content, "users"));
    facts->events = numericEntries(jsonObject(content, "events"));
    facts->usersDefault = intOf(content, "users_default", 0);
    facts->eventsDefault = intOf(content, "events_default", 0);
    facts->stateDefault = intOf(content, "state_default", 50);
    facts->redact = intOf(content, "redact", 50);
    facts->invite = intOf(content, "invite", 0);
    facts->kick = intOf(content, "kick", 50);
    facts->ban = intOf(content, "ban", 50);
    return facts;
}

const Room::PowerFacts* Room::powerFacts() const {
    const EventPtr& pl = powerLevels_;
    if (!pl) return nullptr;
    if (!powerFacts_ || powerFacts_->source != pl) powerFacts_ = readPowerFacts(pl);
    return powerFacts_.get();
}

// In rooms where creators stand above the levels they get the largest int, so no required level
// can exceed theirs, whatever the power-level event lists.
int Room::powerLevelOf(const QString& userId) const {
    const EventPtr& create = create_;
    if (const CreateFacts* facts = createFacts(); facts && facts->creatorsAbove) {
        if (create->senderId() == userId) return std::numeric_limits<int>::max();
        const std::string key = userId.toStdString();
        if (std::find(facts->additionalCreators.begin(), facts->additionalCreators.end(), key) !=
            facts->additionalCreators.end())
            return std::numeric_limits<int>::max();
    }
    const PowerFacts* pl = powerFacts();
    // Without a power-level event the creator has 100 and everyone else 0. Once there is one, an
    // older room's creator gets no special treatment and needs an entry like anyone else.
    if (!pl) return create && create->senderId() == userId ? 100 : 0;
    if (const int* level = entryOf(pl->users, userId.toStdString())) return *level;
    return pl->usersDefault;
}

int Room::ownPowerLevel() const { return powerLevelOf(client_.userId()); }

bool Room::canSendEvent(const QString& type, bool isState) const {
    return canSendEventAt(ownPowerLevel(), type, isState);
}

bool Room::canSendEventAt(int level, const QString& type, bool isState) const {
    const PowerFacts* pl = powerFacts();
    // With no power-level event anyone may send messages, and state needs only level 0.
    if (!pl) return isState ? level >= 0 : true;
    int needed = isState ? pl->stateDefault : pl->eventsDefault;
    // An entry for the type replaces the default, even with a lower level. With state_default 50
    // and a topic entry of 0, a user at level 0 may set the topic but no unlisted state.
    if (const int* event = entryOf(pl->events, type.toStdString())) needed = *event;
    return level >= needed;
}

bool Room::canRedact() const { return canRedactAt(ownPowerLevel()); }

// Compares the level only. Who sent the event is not looked at, so a caller that lets users remove
// their own messages has to check that itself.
bool Room::canRedactAt(int level) const {
    const PowerFacts* pl = powerFacts();
    return level >= (pl ? pl->redact : 50);
}

bool Room::canInvite() const {
    const PowerFacts* pl = powerFacts();
    return ownPowerLevel() >= (pl ? pl->invite : 0);
}

// Tells whether the own level reaches the one set for kicking. The level of the person to be
// kicked is not compared; canBan leaves it out in the same way.
bool Room::canKick() const {
    const PowerFacts* pl = powerFacts();
    return ownPowerLevel() >= (pl ? pl->kick : 50);
}

bool Room::canBan() const {
    const PowerFacts* pl = powerFacts();
    return ownPowerLevel() >= (pl ? pl->ban : 50);
}

// ---------------------------------------------------------------- account data

EventPtr Room::accountData(const QString& type) const {
    auto it = accountData_.find(type);
    return it == accountData_.end() ? nullptr : it->second;
}

// Only tells the server. accountData keeps its old value until the change comes back in a patch;
// setAccountDataLocally is the call that changes the local copy.
QCoro::Task<> Room::setAccountData(QString type, nlohmann::json content) {
    co_await client_.api().request("PUT", ApiPath::v3() / "user" / client_.userId() / "rooms" / id_
                                              / "account_data" / type,
                                   {}, std::move(content));
}

// Memory is changed first and the store write is started without waiting, so listeners of the
// change signal already read the new content.
void Room::setAccountDataLocally(const QString& type, nlohmann::json content) {
    auto e = Event::basic(type, std::move(content));
    accountData_[type] = e;
    const QString id = id_;
    client_.tasks_.spawn(client_.store().run([id, e](Store& s) { s.putRoomAccountData(id, e); }));
    client_.localRoomChanges_.emit(id);
}

std::map<QString, RoomTag> Room::tags() const {
    std::map<QString, RoomTag> out;
    auto e = accountData(mx::event_text::tag);
    if (!e) return out;
    const auto& tags = jsonObject(e->content(), "tags");
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // A tag without a numeric order is still listed, with its order left as RoomTag sets it.
        RoomTag t;
        if (it->is_object())
            if (auto o = it->find("order"); o != it->end() && o->is_number()) t.order = o->get<double>();
        out.emplace(QString::fromStdString(it.key()), t);
    }
    return out;
}

bool Room::markedUnread() const {
    for (const QString& type : {QStringLiteral("m.marked_unread"), QStringLiteral("com.famedly.marked_unread")}) {
        // The first type that exists decides, even when its content says nothing usable. If
        // m.marked_unread is false, the other type is never asked.
        if (auto e = accountData(type)) {
            auto it = e->content().find("unread");
            return it != e->content().end() && it->is_boolean() && it->get<bool>();
        }
    }
    return false;
}

// ---------------------------------------------------------------- ephemeral

EventPtr Room::ephemeral(const QString& type) const {
    auto it = ephemeral_.find(type);
    return it == ephemeral_.end() ? nullptr : it->second;
}

// Gives the ids as the server listed them; the own user is not filtered out.
std::vector<QString> Room::typingUsers() const {
    std::vector<QString> out;
    auto e = ephemeral(mx::event_text::typing);
    if (!e) return out;
    if (auto it = e->content().find("user_ids"); it != e->content().end() && it->is_array())
        for (const auto& u : *it)
            if (u.is_string()) out.push_back(toQString(u));
    return out;
}

std::optional<Receipt> Room::ownReceipt() const {
    // A global receipt wins over one for the main thread without comparing their times.
    if (auto it = receipts_.global.find(client_.userId()); it != receipts_.global.end()) return it->second;
    if (auto it = receipts_.mainThread.find(client_.userId()); it != receipts_.mainThread.end())
        return it->second;
    return std::nullopt;
}

// ---------------------------------------------------------------- patches

void Room::applyPatch(const RoomPatch& patch, bool fromStart) {
    membership_ = patch.membership;
    // A position of 0 means the patch has none, so the old one stays.
    position_ = patch.position ? patch.position : position_;
    summary_ = patch.summary;
    notificationCount_ = patch.notificationCount;
    highlightCount_ = patch.highlightCount;
    // The flag separates "the patch says nothing about history" from a real value. Without it, a
    // patch lacking a token would overwrite the place where requestHistory has to go on.
    if (patch.historyTokenKnown) historyToken_ = patch.prevBatch;
    // A patch from the start is taken whole; later ones pass the memory limits of a partial room.
    for (const auto& e : patch.state)
        if (fromStart || keepsInMemory(e)) applyStateEvent(e);
    // Has to follow the state loop: the parts are accepted only if the room already holds their
    // events.
    if (patch.readAhead) takeReadAhead(*patch.readAhead);

    // A local echo that is not synced yet stays as the preview, so a patch of receipts alone does
    // not hide a message being sent. It gives way when the patch has the same event, a new event
    // of a preview type, or the synced form of the echo.
    bool takeLast = fromStart || !lastEvent_ || lastEvent_->status() == SendState::synced;
    if (!takeLast && patch.lastEvent && patch.lastEvent->eventId() == lastEvent_->eventId()) takeLast = true;
    if (!takeLast) {
        const auto& preview = client_.previewTypes();
        for (const auto& e : patch.timeline)
            if (std::find(preview.begin(), preview.end(), e->type()) != preview.end()) takeLast = true;
        // The echo may still carry its transaction id as event id or already have the server's, so
        // both ids are compared.
        for (const auto& txid : patch.replacedEchoes)
            if (txid == lastEvent_->localId() || txid == lastEvent_->eventId()) takeLast = true;
    }
    if (takeLast) lastEvent_ = patch.lastEvent;

    for (const auto& r : patch.receipts) receipts_.apply(r);
    for (const auto& e : patch.accountData) accountData_[e->type()] = e;
    for (const auto& e : patch.ephemeral)
        if (!e->type().isEmpty()) ephemeral_[e->type()] = e;
    // Runs last, so a timeline that asks the room for names or levels while it applies the patch
    // sees the new state.
    if (!fromStart) notifyTimelines(&patch);
}

// The list holds weak pointers, and entries whose timeline is gone are removed on the way. A null
// patch does just this clearing.
void Room::notifyTimelines(const RoomPatch* patch) {
    for (auto it = timelines_.begin(); it != timelines_.end();) {
        if (auto t = it->lock()) {
            if (patch) t->applyPatch(*patch);
            ++it;
        } else {
            it = timelines_.erase(it);
        }
    }
}

// Gives owning pointers in a list of its own, so a caller can loop over them even if timelines_
// changes meanwhile.
std::vector<std::shared_ptr<Timeline>> Room::openTimelines() const {
    std::vector<std::shared_ptr<Timeline>> out;
    for (const auto& w : timelines_)
        if (auto t = w.lock(); t && t->isOpen()) out.push_back(t);
    return out;
}

void Room::setLastEventLocal(const EventPtr& e) {
    const auto& preview = client_.previewTypes();
    // Only preview types may become the last event: a reaction sent from here leaves the chat-list
    // row as it was.
    if (std::find(preview.begin(), preview.end(), e->type()) == preview.end()) return;
    lastEvent_ = e;
    client_.localRoomChanges_.emit(id_);
}

void Room::replaceEvent(const EventPtr& e, const QString& oldId) {
    // Compares with the old id because the new event may have another: a sent echo goes from its
    // transaction id to the server's event id. The room change is announced after the timelines
    // hold the new event.
    const bool wasLast = lastEvent_ && lastEvent_->eventId() == oldId;
    if (wasLast) lastEvent_ = e;
    for (const auto& t : openTimelines()) t->putLocal(e, oldId);
    if (wasLast) client_.localRoomChanges_.emit(id_);
}

QCoro::Task<> Room::removeLocalEvent(QString id) {
    auto self = shared_from_this();
    // The event leaves the screen and the preview at once; the store follows. Until it has found
    // the previous message, the room has no last event.
    for (const auto& t : openTimelines()) t->removeLocal(id);
    const bool wasLast = lastEvent_ && lastEvent_->eventId() == id;
    if (wasLast) lastEvent_ = nullptr;
    const QString roomId = id_;
    if (wasLast) client_.localRoomChanges_.emit(roomId);
    auto preview = client_.previewTypes();
    // Removal and the search for the new last event share one job, so the search cannot find the
    // removed event. preview is copied because the job runs on the store's worker.
    auto job = [roomId, id, wasLast, preview](Store& s) {
        s.removeLocal(roomId, id);
        return wasLast ? s.recomputeLastEvent(roomId, preview) : EventPtr();
    };
    EventPtr last = co_await client_.tasks().run(client_.store().run(std::move(job)));
    // A patch or a new send may have set a last event during the wait. That one is newer than what
    // the store found, so it stays.
    if (wasLast && !lastEvent_ && last) {
        lastEvent_ = last;
        client_.localRoomChanges_.emit(roomId);
    }
}

// ---------------------------------------------------------------- timeline and history

QCoro::Task<std::shared_ptr<Timeline>> Room::getTimeline(std::function<void()> onUpdate, int initialLimit) {
    auto timeline = std::make_shared<Timeline>(shared_from_this(), std::move(onUpdate));
    // Registered before the first load, so patches that arrive during it reach the timeline. The
    // room keeps only a weak pointer; the caller has to hold the result.
    timelines_.push_back(timeline);
    client_.noteTimelineOpened(id_);
    co_await timeline->loadInitial(initialLimit);
    co_return timeline;
}

// The stored copy comes first and the server is asked only without one. An event fetched this way
// is not written to the store, and one the server does not know gives null.
QCoro::Task<EventPtr> Room::getEventById(QString eventId) {
    auto self = shared_from_this();
    const QString id = id_;
    auto job5 = [id, eventId](Store& s) { return s.event(id, eventId); };
    EventPtr e = co_await client_.tasks().run(client_.store().run(std::move(job5)));
    if (e) co_return e;
    try {
        auto json = co_await client_.api().request("GET", ApiPath::v3() / "rooms" / id / "event" / eventId);
        co_return fromServer(Event::fromJson(std::move(json), id));
    } catch (const MatrixException& error) {
        if (error.errcode() == QLatin1String("M_NOT_FOUND")) co_return {};
        throw;
    }
}

QCoro::Task<std::vector<EventPtr>> Room::storedEvents(std::optional<int> limit) {
    auto self = shared_from_this();
    const QString id = id_;
    // No limit becomes about a billion. Unsynced events come first and count towards it: with a
    // limit of 50 and 3 of them, the page holds up to 47 stored events.
    const int n = limit.value_or(1 << 30);
    auto job6 = [id, n](Store& s) {
        auto out = s.unsynced(id);
        if (int(out.size()) >= n) {
            out.resize(size_t(n));
            return out;
        }
        auto page = s.page(id, 0, n - int(out.size()));
        out.insert(out.end(), page.events.begin(), page.events.end());
        return out;
    };
    co_return co_await client_.store().run(std::move(job6));
}

QCoro::Task<std::vector<EventPtr>> Room::requestHistory(int count) {
    // No token means there is nothing older to ask for, or none is known. The result is then the
    // same as for an empty page.
    if (!historyToken_) co_return {};
    auto self = shared_from_this();
    const QString id = id_;
    const QString from = *historyToken_;
    const auto answer = co_await client_.tasks().run(
        client_.api().request("GET", ApiPath::v3() / "rooms" / id / "messages", historyQuery(from, count)));
    std::vector<EventPtr> events;
    std::vector<EventPtr> state;
    if (auto chunk = answer.find("chunk"); chunk != answer.end() && chunk->is_array())
        for (const auto& j : *chunk)
            if (j.is_object()) events.push_back(fromServer(Event::fromJson(j, id)));
    if (auto st = answer.find("state"); st != answer.end() && st->is_array())
        for (const auto& j : *st)
            if (j.is_object()) state.push_back(fromServer(Event::fromJson(j, id)));
    std::optional<QString> next;
    // History ends when the server gives no end token, or gives an empty page with the token that
    // was sent. Without the second check a caller that loads until the end would ask for the same
    // page forever.
    if (QString end = jsonText(answer, "end"); !end.isEmpty() && !(events.empty() && end == from)) next = end;
    auto job7 = [id, events, state, next, preview = client_.previewTypes()](Store& s) {
        std::vector<EventPtr> members;
        // State that comes with old messages may be older than the current one. It therefore only
        // fills gaps and never replaces an event the store has.
        for (const auto& e : state)
            if (e->isState() && !s.stateEvent(id, e->type(), *e->stateKey())) members.push_back(e);
        s.putState(id, members);
        auto put = s.storeHistory(id, events, next);
        // A room synced with no message held (only a reaction, say) finds its last one here.
        EventPtr last = put.empty() ? EventPtr() : s.fillMissingLastEvent(id, preview);
        return std::make_pair(std::move(put), std::move(last));
    };
    auto [stored, last] = co_await client_.tasks().run(client_.store().run(std::move(job7)));
    if (last && !lastEvent_) lastEvent_ = last;
    // Moves on only after the page is stored. If the request or the store fails, the same page is
    // asked for again next time.
    historyToken_ = next;
    // The same rule for memory: only what is missing, and only what a partial room may keep.
    for (const auto& e : state)
        if (e->isState() && !getState(e->type(), *e->stateKey()) && keepsInMemory(e)) applyStateEvent(e);
    co_return stored;
}

// ---------------------------------------------------------------- sending

EventPtr Room::makeEcho(const QString& txid, const QString& type, const nlohmann::json& content) const {
    // The transaction id doubles as event id until the server gives a real one. It is also placed
    // in unsigned, where the server puts it on the sender's own events, so the synced event can be
    // matched with this echo.
    nlohmann::json j = {{"type", toJson(type)},
                        {"content", content},
                        {"event_id", toJson(txid)},
                        {"sender", toJson(client_.userId())},
                        {"room_id", toJson(id_)},
                        {"origin_server_ts", client_.clock().now().toMSecsSinceEpoch()},
                        {"unsigned", {{"transaction_id", toJson(txid)}}}};
    return Event::fromJson(std::move(j), id_, SendState::sending);
}

QCoro::Task<std::optional<QString>> Room::sendTextEvent(QString body, QString txid, EventPtr inReplyTo,
                                                        QString editEventId) {
    nlohmann::json content = textContent(body);
    co_return co_await sendEvent(std::move(content), mx::event_text::roomMessage, std::move(txid),
                                 std::move(inReplyTo), std::move(editEventId));
}

QCoro::Task<std::optional<QString>> Room::sendEvent(nlohmann::json content, QString type, QString txid,
                                                    EventPtr inReplyTo, QString editEventId) {
    if (!content.is_object()) content = nlohmann::json::object();
    if (txid.isEmpty()) txid = client_.newTransactionId();
    // A reply to an event without an id is sent as an ordinary message.
    if (inReplyTo && !inReplyTo->eventId().isEmpty()) putReplyRelation(content["m.relates_to"], *inReplyTo);
    if (!editEventId.isEmpty()) {
        // An edit carries the text twice. For the body "new", m.new_content keeps "new" for
        // clients that know edits, and the outer body becomes "* new" for the rest. The copy must
        // be made before the star is added, and a reply relation is dropped because the edit
        // relation takes its place.
        nlohmann::json newContent = content;
        newContent.erase("m.relates_to");
        nlohmann::json wrapped = content;
        wrapped.erase("m.relates_to");
        if (auto b = wrapped.find("body"); b != wrapped.end() && b->is_string())
            *b = "* " + b->get<std::string>();
        if (auto f = wrapped.find("formatted_body"); f != wrapped.end() && f->is_string())
            *f = "* " + f->get<std::string>();
        wrapped["m.new_content"] = std::move(newContent);
        wrapped["m.relates_to"] = editRelation(editEventId);
        content = std::move(wrapped);
    }
    auto send = std::make_shared<QueuedSend>();
    send->txid = txid;
    send->type = type;
    send->content = content;
    // Built from the finished content, so the screen shows what is sent, edit and reply relations
    // included.
    send->echo = makeEcho(txid, type, content);
    co_return co_await enqueue(std::move(send));
}

QCoro::Task<std::optional<QString>> Room::sendReaction(QString eventId, QString key, QString txid) {
    nlohmann::json content = reactionContent(eventId, key);
    co_return co_await sendEvent(std::move(content), mx::event_text::reaction, std::move(txid));
}

QString Room::outboxPath(const QString& txid) const {
    // The name can be worked out again from the room and transaction id, so requeue and sendAgain
    // find the file with no path stored. The newline keeps the pairs "ab", "c" and "a", "bc"
    // apart. Forty hex digits fit any file system, whatever characters the ids hold.
    const QByteArray hash = QCryptographicHash::hash((id_ + QLatin1Char('\n') + txid).toUtf8(),
                                                     QCryptographicHash::Sha256).toHex();
    return client_.outboxDir() + QLatin1Char('/') + QString::fromLatin1(hash.left(40));
}

void Room::dropOutboxFile(const QString& txid) const {
    // An empty folder setting means that no files are kept. Removing a file that does not exist
    // does nothing, so this may be called for text messages too.
    if (client_.outboxDir().isEmpty()) return;
    const QString path = outboxPath(txid);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".thumb"));
}

namespace {

nlohmann::json fileInfo(const MatrixFile& file) {
    nlohmann::json info = file.info.is_object() ? file.info : nlohmann::json::object();
    // The size is taken from the bytes and replaces one given by the caller.
    info["size"] = qint64(file.bytes.size());
    if (!file.mimeType.isEmpty()) info["mimetype"] = toJson(file.mimeType);
    return info;
}

nlohmann::json fileContent(const MatrixFile& file) {
    return {{"msgtype", toJson(file.msgtype.isEmpty() ? QStringLiteral("m.file") : file.msgtype)},
            {"body", toJson(file.name)},
            {"filename", toJson(file.name)},
            {"info", fileInfo(file)}};
}

// Describes a file whose bytes lie in the outbox. fileFromOutbox reads these same keys, so a
// change here needs one there.
nlohmann::json fileMeta(const MatrixFile& file) {
    return {{"name", toJson(file.name)}, {"mimetype", toJson(file.mimeType)},
            {"msgtype", toJson(file.msgtype)}, {"info", file.info.is_object() ? file.info : nlohmann::json::object()}};
}

std::optional<MatrixFile> fileFromOutbox(const QString& path, const nlohmann::json& meta) {
    auto bytes = readWholeFile(path);
    // None when the file cannot be read or its description is not an object; the caller decides
    // whether that ends the send.
    if (!bytes || !meta.is_object()) return std::nullopt;
    MatrixFile f;
    f.bytes = *bytes;
    f.name = jsonText(meta, "name");
    f.mimeType = jsonText(meta, "mimetype");
    f.msgtype = jsonText(meta, "msgtype");
    f.info = jsonObject(meta, "info");
    return f;
}

} // namespace

QCoro::Task<std::optional<QString>> Room::sendFileEvent(MatrixFile file, nlohmann::json extraContent,
                                                        EventPtr inReplyTo, std::optional<MatrixFile> thumbnail,
                                                        QString txid) {
    // Checked before an echo or a file exists, so a refused file leaves no trace. A file of
    // exactly the limit passes, and with no known limit the server decides. The error has the code
    // a server would give.
    if (const auto limit = client_.maxUploadSize(); limit && file.bytes.size() > *limit)
        throw MatrixException(MatrixException::Kind::local,
                              QStringLiteral("The file is larger than the server accepts (%1 bytes)").arg(*limit),
                              413, QStringLiteral("M_TOO_LARGE"));
    if (txid.isEmpty()) txid = client_.newTransactionId();
    nlohmann::json content = fileContent(file);
    if (extraContent.is_object())
        for (auto it = extraContent.begin(); it != extraContent.end(); ++it) content[it.key()] = it.value();
    if (inReplyTo && !inReplyTo->eventId().isEmpty()) putReplyRelation(content["m.relates_to"], *inReplyTo);
    auto send = std::make_shared<QueuedSend>();
    send->txid = txid;
    send->type = mx::event_text::roomMessage;
    send->content = content;
    nlohmann::json echoJson = makeEcho(txid, send->type, content)->json();
    if (!client_.outboxDir().isEmpty()) {
        const QString path = outboxPath(txid);
        // The file is written before the echo is queued, so a stored echo that names an outbox
        // file has one. If it cannot be written, the send ends here.
        if (!makeFolder(client_.outboxDir(), FileAccess::owner) || !writeFileAtomically(path, file.bytes))
            throw MatrixException::local(QStringLiteral("Cannot keep the file for sending"));
        // Put into unsigned and not into the content, because the content is what goes to the
        // server.
        echoJson["unsigned"][kOutboxKey] = fileMeta(file);
        // A thumbnail that cannot be written is just not noted. This send still has it in memory;
        // a later one made from the store goes without it.
        if (thumbnail && writeFileAtomically(path + QStringLiteral(".thumb"), thumbnail->bytes))
            echoJson["unsigned"]["tolm.outbox_thumbnail"] = fileMeta(*thumbnail);
    }
    send->echo = Event::fromJson(std::move(echoJson), id_, SendState::sending);
    send->file = std::move(file);
    send->thumbnail = std::move(thumbnail);
    co_return co_await enqueue(std::move(send));
}

QCoro::Task<std::optional<QString>> Room::enqueue(std::shared_ptr<QueuedSend> send) {
    auto self = shared_from_this();
    auto done = std::make_shared<SendDone>();
    send->done = done;
    // Shows the message before anything is sent: first in the chat list, then in the open
    // timelines, then in the store. The store write is not awaited, so a slow disk does not hold
    // back the queue.
    setLastEventLocal(send->echo);
    for (const auto& t : openTimelines()) t->putLocal(send->echo, QString());
    const QString id = id_;
    // False when the type is not one for previews. The store then keeps its last event, in line
    // with what setLastEventLocal did in memory.
    const bool asLast = lastEvent_ == send->echo;
    auto echo = send->echo;
    client_.tasks_.spawn(client_.store().run([id, echo, asLast](Store& s) { s.putLocal(id, echo, QString(), asLast); }));
    queue_.push_back(send);
    pump();
    // The caller waits for the outcome: the event id, none when the send was cancelled or
    // released, or the error that ended it.
    co_return co_await done->wait();
}

// Puts stored echoes that are still marked as sending back into the queue, in the order given.
// Echoes already queued are skipped, so calling it twice does not send twice.
void Room::requeue(const std::vector<EventPtr>& events) {
    for (const auto& e : events) {
        if (!e || e->status() != SendState::sending) continue;
        const QString txid = e->localId();
        bool queued = false;
        for (const auto& q : queue_) queued = queued || q->txid == txid;
        if (queued) continue;
        auto send = std::make_shared<QueuedSend>();
        send->txid = txid;
        send->type = e->type();
        send->content = e->content();
        send->echo = e;
        // No one waits on this one, but runHead completes it at the end and needs it to exist.
        send->done = std::make_shared<SendDone>();
        // A "url" in the content means the upload was already done, so the bytes are not needed
        // again.
        if (!send->content.contains("url") && e->unsignedData().contains(kOutboxKey)) {
            send->file = fileFromOutbox(outboxPath(txid), e->unsignedData()[kOutboxKey]);
            if (e->unsignedData().contains("tolm.outbox_thumbnail"))
                send->thumbnail = fileFromOutbox(outboxPath(txid) + QStringLiteral(".thumb"),
                                                 e->unsignedData()["tolm.outbox_thumbnail"]);
        }
        queue_.push_back(send);
    }
    pump();
}

QCoro::Task<std::optional<QString>> Room::sendAgain(QString txid) {
    for (const auto& q : queue_)
        if (q->txid == txid) co_return std::nullopt;
    auto self = shared_from_this();
    const QString id = id_;
    auto job8 = [id, txid](Store& s) { return s.event(id, txid); };
    EventPtr e = co_await client_.tasks().run(client_.store().run(std::move(job8)));
    // Accepts a failed send, or one marked as sending that no queue entry stands for. Sent and
    // synced events are refused, since sending them again is not what this is for.
    if (!e || e->status() == SendState::synced || e->status() == SendState::sent)
        throw MatrixException::local(QStringLiteral("There is no failed send with this id"));
    // Asked a second time because another call may have queued the same id while the store was
    // read.
    for (const auto& q : queue_)
        if (q->txid == txid) co_return std::nullopt;
    auto send = std::make_shared<QueuedSend>();
    send->txid = txid;
    send->type = e->type();
    send->content = e->content();
    send->echo = e->withStatus(SendState::sending);
    if (!send->content.contains("url") && e->unsignedData().contains(kOutboxKey)) {
        send->file = fileFromOutbox(outboxPath(txid), e->unsignedData()[kOutboxKey]);
        // Thrown before the echo is changed, so the message stays marked as failed.
        if (!send->file) throw MatrixException::local(QStringLiteral("The file to send is gone"));
        if (e->unsignedData().contains("tolm.outbox_thumbnail"))
            send->thumbnail = fileFromOutbox(outboxPath(txid) + QStringLiteral(".thumb"),
                                             e->unsignedData()["tolm.outbox_thumbnail"]);
    }
    auto done = std::make_shared<SendDone>();
    send->done = done;
    // The id stays the same; only the status changes, so open timelines show the message as
    // sending again in its place.
    replaceEvent(send->echo, txid);
    auto echo = send->echo;
    client_.tasks_.spawn(client_.store().run([id, echo, txid](Store& s) { s.putLocal(id, echo, txid, false); }));
    queue_.push_back(send);
    pump();
    co_return co_await done->wait();
}

QCoro::Task<> Room::markSendFailed(QString txid) {
    for (const auto& q : queue_)
        if (q->txid == txid) co_return;
    auto self = shared_from_this();
    const QString id = id_;
    auto find = [id, txid](Store& s) { return s.event(id, txid); };
    EventPtr e = co_await client_.tasks().run(client_.store().run(std::move(find)));
    // Only an echo marked as sending with no queue entry is turned into a failed one. The queue is
    // checked before and after the store read, so a send that is really under way is never marked.
    if (!e || e->status() != SendState::sending) co_return;
    for (const auto& q : queue_)
        if (q->txid == txid) co_return;
    EventPtr failed = e->withStatus(SendState::error);
    const QString oldId = e->eventId();
    replaceEvent(failed, oldId);
    auto put = [id, failed, oldId](Store& s) { s.putLocal(id, failed, oldId, false); };
    // Awaited, unlike the other echo writes: when this returns without an error, the store holds
    // the failed status.
    co_await client_.store().run(std::move(put));
}

QCoro::Task<> Room::cancelSend(QString txid) {
    auto self = shared_from_this();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        auto send = *it;
        if (send->txid != txid) continue;
        // Read in two places: transmit stops trying again, and runHead leaves the echo alone.
        send->cancelled = true;
        // A send already on the wire completes when its request ends, so the
        // waiter learns the event id of a message that reached the server.
        if (!send->started) {
            // erase makes the iterator invalid, so the loop ends right after. The local copy of
            // the pointer keeps the entry alive for the completion.
            queue_.erase(it);
            doneOf(send->done).complete(std::nullopt);
        }
        break;
    }
    // Done even if the queue had no such entry, so this also removes a message whose sending
    // failed earlier.
    dropOutboxFile(txid);
    co_await removeLocalEvent(txid);
}

std::vector<QString> Room::sendQueueIds() const {
    std::vector<QString> out;
    for (const auto& q : queue_) out.push_back(q->txid);
    return out;
}

std::shared_ptr<const void> Room::sendQueueHead() const {
    return queue_.empty() ? nullptr : std::shared_ptr<const void>(queue_.front()->identity);
}

// Gives up waiting for the head and lets the next send start. The request of the released one is
// not stopped and still updates its echo when it ends, so two sends may be on the wire for a
// while.
bool Room::releaseSendQueueHead() {
    if (queue_.empty()) return false;
    auto head = queue_.front();
    head->released = true;
    queue_.pop_front();
    doneOf(head->done).complete(std::nullopt);
    pump();
    return true;
}

// Starts the first entry only, and only once. An entry stays at the head until its runHead is
// done, so messages reach the server in the order they were queued, even across retries. Call it
// after each change of the queue.
void Room::pump() {
    if (queue_.empty()) return;
    auto head = queue_.front();
    if (head->started) return;
    head->started = true;
    client_.tasks_.spawn(runHead(head));
}

QCoro::Task<> Room::runHead(std::shared_ptr<QueuedSend> send) {
    auto self = shared_from_this();
    std::optional<QString> eventId;
    std::exception_ptr error;
    try {
        eventId = co_await client_.tasks().run(transmit(send));
    } catch (const TaskCancelled&) {
        // The client is stopping: the echo is left marked as sending, which is the state requeue
        // looks for.
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    const QString id = id_;
    // cancelSend has already removed the echo; updating it here would bring the message back.
    if (!send->cancelled) {
        // Taken after the wait because transmit may have replaced the echo with one that holds the
        // upload address.
        EventPtr before = send->echo;
        // If the server gave no event id, the echo keeps its transaction id and still counts as
        // sent.
        EventPtr after = error ? before->withStatus(SendState::error)
                               : before->withEventId(eventId.value_or(send->txid), SendState::sent);
        send->echo = after;
        replaceEvent(after, before->eventId());
        const QString oldId = before->eventId();
        client_.tasks_.spawn(client_.store().run([id, after, oldId](Store& s) { s.putLocal(id, after, oldId, false); }));
        // After a failure the file stays, because sendAgain needs it.
        if (!error) dropOutboxFile(send->txid);
    }
    // A released send has already left the queue. Others are found by pointer, as the queue may
    // have changed during the request.
    if (!send->released) {
        auto it = std::find(queue_.begin(), queue_.end(), send);
        if (it != queue_.end()) queue_.erase(it);
    }
    // The entry is out of the queue by now, so a waiter that reacts by calling sendAgain does not
    // find the old one there.
    if (error) doneOf(send->done).fail(error);
    else doneOf(send->done).complete(eventId);
    pump();
}

QCoro::Task<QString> Room::upload(MatrixFile file) {
    RequestOptions options;
    // These limits are made anew for each upload, so a retry in transmit starts with the full
    // time.
    options.timeout = std::chrono::minutes(2);
    options.deadline = std::chrono::hours(1);
    const QByteArray type = file.mimeType.isEmpty() ? QByteArray("application/octet-stream") : file.mimeType.toUtf8();
    Query query{{QString::fromLatin1("filename"), file.name}};
    const ApiPath path = ApiPath("/_matrix/media/v3") / "upload";
    const auto response = co_await client_.api().requestRaw("POST", path, query, file.bytes, type, options);
    // An answer that is not JSON becomes null and has no content_uri, so it ends in the error
    // below and not in a parse failure.
    const auto answer = json::parse(response.body).value_or(nullptr);
    const QString uri = jsonText(answer, "content_uri");
    if (!uri.startsWith(QLatin1String("mxc://")))
        throw MatrixException::malformed(QStringLiteral("The upload answer has no content address"), response.status);
    co_return uri;
}

// Uploads the file if needed, then sends the event, trying again after transient errors. Both
// steps share one count of attempts, and what the upload gave is kept between them.
QCoro::Task<std::optional<QString>> Room::transmit(std::shared_ptr<QueuedSend> send) {
    auto self = shared_from_this();
    int attempt = 0;
    std::chrono::milliseconds delay{0};
    for (;;) {
        try {
            // The "url" set below marks the upload as done. If the event request then fails, the
            // next try skips straight to it.
            if (send->file && !send->content.contains("url")) {
                const QString url = co_await client_.tasks().run(upload(*send->file));
                send->content["url"] = toJson(url);
                if (send->thumbnail) {
                    try {
                        const QString thumbUrl = co_await client_.tasks().run(upload(*send->thumbnail));
                        auto& info = send->content["info"];
                        if (!info.is_object()) info = nlohmann::json::object();
                        info["thumbnail_url"] = toJson(thumbUrl);
                        info["thumbnail_info"] = fileInfo(*send->thumbnail);
                    } catch (const MatrixException&) {
                        // A thumbnail is a nicety: the file goes without one.
                    }
                }
                // Keep the address, so a restart does not upload the file again.
                auto withUrl = send->echo->withContent(send->content);
                const QString oldId = send->echo->eventId();
                send->echo = withUrl;
                replaceEvent(withUrl, oldId);
                const QString id = id_;
                client_.tasks_.spawn(client_.store().run([id, withUrl, oldId](Store& s) { s.putLocal(id, withUrl, oldId, false); }));
            }
            // Each try uses the same transaction id, so if an earlier one arrived but its answer
            // was lost, the server returns that event and makes no second one.
            const auto answer = co_await client_.api().request(
                "PUT", ApiPath::v3() / "rooms" / id_ / "send" / send->type / send->txid, {}, send->content);
            const QString eventId = jsonText(answer, "event_id");
            co_return eventId.isEmpty() ? std::nullopt : std::optional<QString>(eventId);
        } catch (const MatrixException& e) {
            // Thrown on for errors that will not pass, on the fourth failure, or once cancelled.
            // runHead then marks the echo as failed unless it was cancelled.
            if (!e.isTransient() || ++attempt >= kSendAttempts || send->cancelled) throw;
            // attempt is already raised, so the waits are 1000, 2000 and 4000 ms. A longer time
            // asked for by the server replaces them.
            delay = std::chrono::milliseconds(500 << attempt);
            if (e.retryAfter()) delay = std::max(delay, *e.retryAfter());
        }
        // Stands outside the handler because co_await is not allowed inside a catch block.
        co_await client_.tasks().run(sleepOn(client_.clock(), delay));
        // Cancelled while waiting to try again: nothing is on the wire, so
        // nothing more is sent.
        if (send->cancelled) co_return std::nullopt;
    }
}

// Goes straight to the server, past the send queue and without an echo. A caller that may repeat
// the call should pass its own txid, because an empty one gets a new id each time.
QCoro::Task<QString> Room::redactEvent(QString eventId, QString reason, QString txid) {
    if (txid.isEmpty()) txid = client_.newTransactionId();
    nlohmann::json body = nlohmann::json::object();
    if (!reason.isEmpty()) body["reason"] = toJson(reason);
    const auto answer = co_await client_.api().request(
        "PUT", ApiPath::v3() / "rooms" / id_ / "redact" / eventId / txid, {}, body);
    co_return jsonText(answer, "event_id");
}

// ---------------------------------------------------------------- read markers, typing

QCoro::Task<> Room::setReadMarker(QString fullyRead, std::optional<QString> publicReceipt,
                                  std::optional<QString> privateReceipt) {
    auto self = shared_from_this();
    nlohmann::json body = oneKey(mx::event_type::fullyRead, toJson(fullyRead));
    if (publicReceipt) body["m.read"] = toJson(*publicReceipt);
    if (privateReceipt) body["m.read.private"] = toJson(*privateReceipt);
    // The server comes first: if this throws, neither the marker nor the receipts change here.
    co_await client_.tasks().run(
        client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "read_markers", {}, body));
    setAccountDataLocally(mx::event_text::fullyRead, replyTarget(fullyRead));
    const qint64 now = client_.clock().now().toMSecsSinceEpoch();
    std::vector<ReceiptUpdate> mine;
    // The same receipts that sync would bring, with the client's clock as their time. Applied at
    // once, they let hasNewMessages turn false without waiting for the next patch.
    if (publicReceipt) mine.push_back({client_.userId(), QStringLiteral("m.read"), {}, {*publicReceipt, now}});
    if (privateReceipt) mine.push_back({client_.userId(), QStringLiteral("m.read.private"), {}, {*privateReceipt, now}});
    const QString id = id_;
    for (const auto& r : mine) receipts_.apply(r);
    client_.tasks_.spawn(client_.store().run([id, mine](Store& s) {
        for (const auto& r : mine) s.putReceipt(id, r);
    }));
}

QCoro::Task<> Room::postReceipt(QString eventId, QString receiptType, QString thread) {
    auto self = shared_from_this();
    nlohmann::json body = nlohmann::json::object();
    // Left out when empty, which makes the receipt one for the whole room and not for a thread.
    if (!thread.isEmpty()) body["thread_id"] = toJson(thread);
    co_await client_.tasks().run(client_.api().request(
        "POST", ApiPath::v3() / "rooms" / id_ / "receipt" / receiptType / eventId, {}, body));
    ReceiptUpdate r{client_.userId(), receiptType, thread, {eventId, client_.clock().now().toMSecsSinceEpoch()}};
    receipts_.apply(r);
    const QString id = id_;
    client_.tasks_.spawn(client_.store().run([id, r](Store& s) { s.putReceipt(id, r); }));
}

QCoro::Task<> Room::setTyping(bool typing, std::optional<int> timeoutMs) {
    nlohmann::json body = oneKey("typing", typing);
    // A timeout has meaning only while typing, so it is not sent with a stop.
    if (typing && timeoutMs) body["timeout"] = *timeoutMs;
    co_await client_.api().request("PUT", ApiPath::v3() / "rooms" / id_ / "typing" / client_.userId(), {}, body);
}

// ---------------------------------------------------------------- state and membership

QCoro::Task<QString> Room::sendStateEvent(QString type, QString stateKey, nlohmann::json content) {
    // The new state is not applied here: getState keeps giving the old event until sync delivers
    // this one.
    const auto answer = co_await client_.api().request(
        "PUT", ApiPath::v3() / "rooms" / id_ / "state" / type / stateKey, {}, std::move(content));
    co_return jsonText(answer, "event_id");
}

QCoro::Task<> Room::join() {
    // membership_ does not change here. The room counts as joined once a patch says so.
    co_await client_.api().request("POST", ApiPath::v3() / "join" / id_, {}, nlohmann::json::object());
}

QCoro::Task<> Room::leave() {
    auto self = shared_from_this();
    // Kept for later because the clean-up below has to co_await, which a catch block does not
    // allow.
    std::exception_ptr error;
    bool gone = false;
    try {
        co_await client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "leave", {},
                                       nlohmann::json::object());
    } catch (const MatrixException& e) {
        error = std::current_exception();
        gone = e.errcode() == QLatin1String("M_NOT_FOUND") || e.errcode() == QLatin1String("M_UNKNOWN");
    }
    if (gone) {
        // The server no longer knows us in this room: mark it left here too.
        nlohmann::json answer = leaveAnswer(id_);
        try {
            co_await client_.applySync(std::move(answer));
        } catch (...) {
        }
    }
    // The error reaches the caller even when the room was marked as left. A failure of that
    // clean-up is dropped, so the first error is the one reported.
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> Room::forget() {
    co_await client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "forget", {}, nlohmann::json::object());
}

QCoro::Task<> Room::invite(QString userId) {
    co_await client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "invite", {},
                                   oneKey("user_id", toJson(userId)));
}

QCoro::Task<> Room::kick(QString userId, QString reason) {
    nlohmann::json body = oneKey("user_id", toJson(userId));
    // An empty reason is left out of the request and not sent as empty text; ban does the same.
    if (!reason.isEmpty()) body["reason"] = toJson(reason);
    co_await client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "kick", {}, body);
}

QCoro::Task<> Room::ban(QString userId, QString reason) {
    nlohmann::json body = oneKey("user_id", toJson(userId));
    if (!reason.isEmpty()) body["reason"] = toJson(reason);
    co_await client_.api().request("POST", ApiPath::v3() / "rooms" / id_ / "ban", {}, body);
}

} // namespace tolm::mx
