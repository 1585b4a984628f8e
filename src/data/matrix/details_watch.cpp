/*
 * Builds the details record of one chat and emits it again when something it rests on changes. The
 * listeners set up by start only note what became stale, a single member in pending_ or the whole
 * list through dirty_, and then call look. That queues one rebuild on the event loop; rebuild
 * awaits build, compares the result with last_ and emits it. Within build, remember brings the
 * shared member list up to date before the record takes it. The watcher must be owned by a
 * shared_ptr, since start, look and rebuild take pointers to themselves.
 */
#include "data/matrix/details_watch.h"

#include "base/spans.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <QTimer>

#include <algorithm>

namespace tolm {

namespace {

const QString kPowerLevels = mx::event_text::roomPowerLevels;
const QString kMember = mx::event_text::roomMember;

// Unsigned is tested first because the library also counts unsigned numbers as integers, and
// reading a large one as signed would wrap. Values over INT64_MAX are clamped to it; fractions,
// strings and a missing key give nothing.
std::optional<std::int64_t> integerAt(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

int roleRank(const ChatMember& m) {
    switch (m.role()) {
    case MemberRole::owner: return 0;
    case MemberRole::admin: return 1;
    case MemberRole::member: break;
    }
    return 2;
}

} // namespace

// A level written as a string is passed over: with "70" under the type and a state_default of 30
// the answer is 30, and without state_default it is 50.
std::int64_t stateLevelNeeded(const nlohmann::json* powerLevels, const QString& type) {
    if (!powerLevels) return 0;
    if (auto events = powerLevels->find("events"); events != powerLevels->end())
        if (auto level = integerAt(*events, type.toStdString())) return *level;
    return integerAt(*powerLevels, "state_default").value_or(50);
}

std::int64_t powerLevelField(const nlohmann::json* powerLevels, const char* key, std::int64_t fallback) {
    if (!powerLevels) return fallback;
    return integerAt(*powerLevels, key).value_or(fallback);
}

bool memberBefore(const ChatMember& a, const ChatMember& b) {
    const int ra = roleRank(a), rb = roleRank(b);
    if (ra != rb) return ra < rb;
    return a.name.toLower() < b.name.toLower();
}

// Finds the place by binary search, so the list must already be in memberBefore order. A member
// equal in role and lower-cased name to others goes ahead of them.
void placeMember(std::vector<ChatMember>& list, ChatMember member) {
    auto at = std::partition_point(list.begin(), list.end(),
                                   [&](const ChatMember& m) { return memberBefore(m, member); });
    list.insert(at, std::move(member));
}

} // namespace tolm

namespace tolm::matrix_service {

// Listening is left to start, because weak_from_this gives an empty pointer while the object is
// still under construction.
DetailsWatch::DetailsWatch(Core& core, mx::Client& client, Push& push, QString chatId, Emit emit)
    : core_(core), client_(&client), push_(push), chatId_(std::move(chatId)), emit_(std::move(emit)),
      service_(core.tasks().token()) {}

DetailsWatch::~DetailsWatch() {
    stop();
}

void DetailsWatch::start() {
    if (serviceGone()) return;
    core_.holdRoom(chatId_);
    holding_ = true;
    // The subscriptions are kept in watches_, so a strong pointer in their callbacks would make
    // the watcher keep itself alive.
    std::weak_ptr<DetailsWatch> weak = weak_from_this();
    auto& client = *client_;
    watches_.push_back(client.roomStates().listen([weak](const mx::RoomStateUpdate& u) {
        if (auto w = weak.lock()) w->stateSet(u);
    }));
    watches_.push_back(client.syncs().listen([weak](const mx::SyncUpdatePtr& u) {
        if (auto w = weak.lock()) w->synced(u);
    }));
    watches_.push_back(core_.names().changes().listen([weak](const std::monostate&) {
        if (auto w = weak.lock()) w->namesChanged();
    }));
    watches_.push_back(core_.chatsChanged().stream().listen([weak](const std::optional<QString>& id) {
        if (auto w = weak.lock()) w->chatChanged(id);
    }));
    look();
}

// closed_ is set first, so that look refuses and a rebuild resuming from an await ends without
// emitting. A second call, such as the destructor's after an explicit stop, finds holding_ false
// and doesn't let the room go twice.
void DetailsWatch::stop() {
    closed_ = true;
    tasks_.cancel();
    if (holding_ && !serviceGone()) core_.letRoomGo(chatId_);
    holding_ = false;
    for (auto& w : watches_) w.cancel();
    watches_.clear();
}

void DetailsWatch::look() {
    if (closed_ || scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<DetailsWatch> weak = weak_from_this();
    QTimer::singleShot(0, [weak] {
        auto w = weak.lock();
        if (!w) return;
        // Cleared before the rebuild starts, so an ask made while it runs can schedule another
        // turn. That turn finds busy_ set and leaves again_ behind.
        w->scheduled_ = false;
        w->tasks_.spawn(w->rebuild());
    });
}

void DetailsWatch::chatChanged(const std::optional<QString>& chatId) {
    // A change without an id may concern any chat, so it counts for this one too. The forum's id
    // is known only once a build has found it.
    if (!chatId || *chatId == chatId_ || (forumId_ && *chatId == *forumId_)) look();
}

void DetailsWatch::namesChanged() {
    dirty_ = true;
    look();
}

// State changes arrive through stateSet, so a joined room asks for a rebuild here only for its
// summary or its account data. Global account data asks as well, since Matrix keeps push rules and
// the list of direct chats there.
void DetailsWatch::synced(const mx::SyncUpdatePtr& update) {
    if (!update) return;
    bool ask = !update->accountData.empty();
    for (const auto& left : update->leave)
        if (left.roomId == chatId_) ask = true;
    // While there is no record to show, any sync that names the room may be the one that makes it
    // available.
    const bool nothingShown = !emitted_ || !last_;
    for (const auto& joined : update->join) {
        if (joined.roomId != chatId_ && !(forumId_ && joined.roomId == *forumId_)) continue;
        if (nothingShown || joined.summary || !joined.accountData.empty()) ask = true;
    }
    if (ask) look();
}

// A membership event touches one user, so only that id is queued. The types that set dirty_ can
// change the role or the presence of many members at once. Any other state still asks for a
// rebuild, as it may be the title or the avatar.
void DetailsWatch::stateSet(const mx::RoomStateUpdate& update) {
    if (update.roomId != chatId_ || !update.event) return;
    const QString type = update.event->type();
    if (type == kMember) {
        if (auto key = update.event->stateKey(); key && !key->isEmpty()) pending_.insert(*key);
    } else if (type == kPowerLevels || type == QLatin1String(mx::event_type::functionalMembers)
               || type == QLatin1String(mx::event_type::bridge) || type == QLatin1String(mx::event_type::roomCreate)) {
        dirty_ = true;
    }
    look();
}

QCoro::Task<void> DetailsWatch::rebuild() {
    if (closed_) co_return;
    // Only one rebuild runs at a time. A later one leaves its request in again_, and the running
    // loop goes round once more.
    if (busy_) {
        again_ = true;
        co_return;
    }
    // The watcher lives until its rebuild ends, whoever lets go of it.
    auto self = shared_from_this();
    busy_ = true;
    while (true) {
        // Reset before the build, not after it, so that a request arriving during the awaits isn't
        // lost.
        again_ = false;
        std::optional<Built> value;
        try {
            value = co_await build();
        } catch (...) {
            // Left set, busy_ would turn each later rebuild into a mere request that nobody picks
            // up.
            busy_ = false;
            throw;
        }
        if (closed_) {
            busy_ = false;
            co_return;
        }
        // last_ is empty both before the first emission and after an empty record. If the first
        // build finds no room, same is true, and only emitted_ lets that empty record out.
        if (!emitted_ || !same(value)) {
            last_ = value;
            emitted_ = true;
            if (!value) {
                emit_(std::nullopt);
            } else {
                ChatDetails out = value->details;
                out.members = *value->members;
                emit_(out);
            }
        }
        if (!again_) break;
    }
    busy_ = false;
}

QCoro::Task<std::optional<DetailsWatch::Built>> DetailsWatch::build() {
    ++builds_;
    if (serviceGone()) co_return std::nullopt;
    auto room = client_->room(chatId_);
    if (!room || !client_->isLogged() || room->membership() != mx::Membership::join) {
        // Forgets the load, so that joining again or logging in again fetches the full state anew.
        loaded_ = false;
        co_return std::nullopt;
    }
    if (!loaded_ || room->isPartial()) {
        bool ok = true;
        try {
            co_await tasks_.run(room->loadFullState());
            auto participants = room->requestParticipants({mx::Membership::join, mx::Membership::invite});
            co_await tasks_.run(std::move(participants));
        } catch (const TaskCancelled&) {
            // Cancellation ends the build. Any other failure is only remembered in loaded_: the
            // record is built from what the room holds now, and the next build tries to load
            // again.
            throw;
        } catch (...) {
            ok = false;
        }
        loaded_ = ok;
        dirty_ = true;
        // The watcher may have been stopped and the room left during the awaits, so both are
        // checked again and the room is looked up anew.
        if (closed_ || serviceGone()) co_return std::nullopt;
        room = client_->room(chatId_);
        if (!room || room->membership() != mx::Membership::join) {
            loaded_ = false;
            co_return std::nullopt;
        }
    }

    auto plEvent = room->getState(kPowerLevels);
    // pl points into the content of plEvent, which has to stay in scope as long as pl is used.
    // Content that isn't an object counts as having no power levels.
    const nlohmann::json* pl = plEvent && plEvent->content().is_object() ? &plEvent->content() : nullptr;
    const auto bridge = core_.bridgeRoom(*room);
    auto forum = core_.forumSpaceOf(*room);
    forumId_ = forum ? std::optional<QString>(forum->id()) : std::nullopt;

    auto functional = functionalMembersOf(*room, bridge);
    // memberOf leaves functional members out, so another set of them calls for reading all members
    // again, and functional_ must be current before remember runs.
    if (functional != functional_) {
        functional_ = std::move(functional);
        dirty_ = true;
    }
    std::shared_ptr<const void> names = core_.names().contactNamesShared();
    // Compares the snapshot by identity. Holding the old one in namesSeen_ keeps its address from
    // being reused by a new one, which would look unchanged.
    if (names != namesSeen_) {
        namesSeen_ = std::move(names);
        dirty_ = true;
    }
    remember(*room);

    Built out;
    out.members = list_;
    ChatDetails& d = out.details;
    d.chatId = chatId_;
    // Named as the chat's row names it, so that a bridge naming nobody in
    // its portal still gives the person's page its partner.
    const std::optional<QString> partner = directPartnerOf(*room, bridge, functional_, client_->userId());
    d.partnerId = partner;
    d.isDirect = directOf(*room).has_value() || (bridge && bridge->direct);
    d.title = core_.names().titleOf(*room, partner, bridge);
    d.ownUserId = client_->userId();
    d.network = bridge ? bridge->network : ChatNetwork::vantor;
    d.avatar = avatarRef(avatarOf(*room));
    d.ownLevel = room->ownPowerLevel();
    // The defaults differ by action. With an empty power levels object a user at level 0 may
    // invite (0) but not rename (50); with no power levels at all, stateLevelNeeded gives 0 and
    // renaming is open too.
    d.kickLevel = powerLevelField(pl, "kick", 50);
    d.canRename = d.ownLevel >= stateLevelNeeded(pl, mx::event_text::roomName);
    d.canChangeAvatar = d.ownLevel >= stateLevelNeeded(pl, mx::event_text::roomAvatar);
    d.canInvite = d.ownLevel >= powerLevelField(pl, "invite", 0);
    d.mutedUntil = push_.mutedUntil(*room, forum.get());
    d.muted = push_.ruleMuted(*room) || d.mutedUntil.has_value();
    co_return out;
}

// An empty result means the user doesn't belong in the list: neither joined nor invited, or
// functional. remember relies on this to take out someone who left.
std::optional<ChatMember> DetailsWatch::memberOf(const mx::Room& room, const mx::Member& member) {
    if (member.membership != mx::Membership::join && member.membership != mx::Membership::invite)
        return std::nullopt;
    if (functional_.count(member.userId)) return std::nullopt;
    ChatMember m;
    m.userId = member.userId.isEmpty() ? QString::fromLatin1(kUnknownUserId) : member.userId;
    m.name = core_.names().nameOf(member, room);
    if (!member.avatarUrl.isEmpty()) m.avatar = avatarRef(QUrl(member.avatarUrl, QUrl::StrictMode));
    m.powerLevel = room.powerLevelOf(member.userId);
    m.invited = member.membership == mx::Membership::invite;
    Spans::shared().count(QStringLiteral("details.members"));
    return m;
}

void DetailsWatch::remember(const mx::Room& room) {
    // Reading all members covers the queued ids too, so pending_ is emptied with them. The list is
    // put in a new vector and not edited in place, because records built earlier share the old
    // one.
    if (dirty_) {
        dirty_ = false;
        pending_.clear();
        members_.clear();
        for (const auto& member : room.members({mx::Membership::join, mx::Membership::invite}))
            if (auto m = memberOf(room, member)) members_[m->userId] = std::move(*m);
        std::vector<ChatMember> all;
        all.reserve(members_.size());
        for (const auto& [id, m] : members_) all.push_back(m);
        list_ = std::make_shared<const std::vector<ChatMember>>(sortedMembers(std::move(all)));
        return;
    }
    if (pending_.empty()) return;
    // Up to placedLimit ids are moved one by one in a copy of the list; from 33 on, only members_
    // is updated and the whole list is sorted at the end.
    const bool placing = pending_.size() <= placedLimit;
    std::vector<ChatMember> copy;
    if (placing) copy = *list_;
    bool changed = false;
    for (const auto& id : pending_) {
        std::optional<ChatMember> now;
        if (auto member = room.member(id)) now = memberOf(room, *member);
        auto old = members_.find(id);
        const bool had = old != members_.end();
        if (!had && !now) continue;
        // An event that leaves the member as it was doesn't count as a change, and if no id
        // counts, list_ keeps its pointer.
        if (had && now && old->second == *now) continue;
        changed = true;
        if (placing && had) {
            // Searched by id and not by order, since the name or role that placed the old entry
            // may be what changed. It must be out before the new entry goes in, or the user would
            // stand in the list twice.
            auto it = std::find_if(copy.begin(), copy.end(), [&](const ChatMember& m) { return m.userId == id; });
            if (it != copy.end()) copy.erase(it);
        }
        if (now) {
            // placeMember takes a copy, so it has to come before the move into members_.
            if (placing) placeMember(copy, *now);
            members_[id] = std::move(*now);
        } else {
            // old is a real entry here: the case with neither an old nor a new member was skipped
            // above.
            members_.erase(old);
        }
    }
    pending_.clear();
    if (!changed) return;
    if (placing) {
        list_ = std::make_shared<const std::vector<ChatMember>>(std::move(copy));
        return;
    }
    std::vector<ChatMember> all;
    all.reserve(members_.size());
    for (const auto& [key, m] : members_) all.push_back(m);
    list_ = std::make_shared<const std::vector<ChatMember>>(sortedMembers(std::move(all)));
}

// Two empty records are the same. Member lists are compared by pointer, which is cheap for large
// rooms but relies on remember leaving list_ alone when no queued member changed.
bool DetailsWatch::same(const std::optional<Built>& value) const {
    if (!value || !last_) return !value && !last_;
    return value->members == last_->members && value->details == last_->details;
}

} // namespace tolm::matrix_service
