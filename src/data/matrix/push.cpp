/*
 * Reads mutes from the account's push rules and from timed-mute data in the rooms, keeps some push
 * rules on the server, and registers or removes this device's pusher. The free functions work on
 * plain rule sets and JSON, and Push feeds them the client's current data. The ensure steps do
 * nothing until the push rules are known; then they set a done flag and start their writes without
 * waiting, and a failed write clears the flag. Registering posts the pusher before the session,
 * rooms and names go to the handoff, and removing it ends in endPush, which clears that handoff.
 */
#include "data/matrix/push.h"

#include "base/async_errors.h"
#include "base/json_read.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "data/identity.h"
#include "matrix_client/api.h"
#include "base/completion.h"
#include "matrix_client/http_client.h"
#include "matrix_client/client.h"
#include "matrix_client/pushers.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tolm {

PushRuleIndex pushRuleIndex(const mx::PushRuleSet& rules) {
    PushRuleIndex index;
    std::set<QString> seen;
    for (const auto& rule : rules.override_) {
        // The first rule of an id decides even when it is not silent: with a loud and then a
        // silent override for one room, the silent one is skipped.
        if (!seen.insert(rule.ruleId).second) continue;
        if (mx::PushActions::isSilent(rule.actions)) index[rule.ruleId] = PushRuleMode::dontNotify;
    }
    // Ids are counted per kind, so an override rule that was not silent does not hide the room
    // rule with the same id.
    seen.clear();
    for (const auto& rule : rules.room) {
        if (!seen.insert(rule.ruleId).second) continue;
        // try_emplace leaves an entry from the override pass alone, so a room silenced in both
        // kinds stays dontNotify.
        if (mx::PushActions::isSilent(rule.actions)) index.try_emplace(rule.ruleId, PushRuleMode::mentionsOnly);
    }
    return index;
}

PushRuleMode pushRuleModeIn(const PushRuleIndex& index, const QString& roomId) {
    const auto it = index.find(roomId);
    return it == index.end() ? PushRuleMode::notify : it->second;
}

std::vector<QString> overrideMutedChats(const mx::PushRuleSet& rules, const std::set<QString>& joined) {
    std::vector<QString> out;
    for (const auto& rule : rules.override_) {
        if (!joined.contains(rule.ruleId) || !rule.enabled) continue;
        if (mx::PushActions::fromJson(rule.actions).notify) continue;
        if (rule.conditions.size() != 1) continue;
        const auto& condition = rule.conditions.front();
        // The single condition must name the same room as the rule id; otherwise the rule silences
        // something else and must not be turned into a mode of this room.
        if (condition.key != QLatin1String("room_id") || condition.pattern != rule.ruleId) continue;
        out.push_back(rule.ruleId);
    }
    return out;
}

std::optional<QDateTime> timedMuteEnd(const nlohmann::json& content) {
    if (!content.is_object()) return std::nullopt;
    const auto it = content.find("until");
    if (it == content.end() || !it->is_number_integer()) return std::nullopt;
    // A number that cannot be read becomes 0 and is dropped by the next check, like a zero or
    // negative time.
    const qint64 ms = json::clamped<qint64>(*it).value_or(0);
    if (ms <= 0) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// An end exactly at now counts as over, the same boundary watchMuteEnds uses when it clears mutes.
std::optional<QDateTime> mutedUntilOf(const nlohmann::json& content, const QDateTime& now) {
    auto end = timedMuteEnd(content);
    if (end && *end > now) return end;
    return std::nullopt;
}

nlohmann::json timedMuteContent(const QDateTime& until) {
    return nlohmann::json{{"until", until.toMSecsSinceEpoch()}};
}

// A mention of the whole room counts before the user list is looked at. Missing or wrongly typed
// parts read as no mention, and list entries that are not strings are skipped.
bool mentionsUser(const nlohmann::json& content, const QString& userId) {
    if (!content.is_object()) return false;
    const auto m = content.find("m.mentions");
    if (m == content.end() || !m->is_object()) return false;
    if (json::isTrue(*m, "room")) return true;
    const auto ids = m->find("user_ids");
    if (ids == m->end() || !ids->is_array()) return false;
    const std::string id = userId.toStdString();
    for (const auto& entry : *ids)
        if (entry.is_string() && entry.get_ref<const std::string&>() == id) return true;
    return false;
}

// The end is compared with now again, so one that was read earlier and has passed since silences
// nothing.
bool timedMuteSilences(const nlohmann::json& content, const QDateTime& now,
                       const std::optional<QDateTime>& mutedUntil, const QString& userId) {
    return mutedUntil && *mutedUntil > now && !mentionsUser(content, userId);
}

// With ends at 10:00 and 12:00 the answer is 12:00; with one end missing it is the other, and with
// both missing none.
std::optional<QDateTime> laterEnd(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (a && b) return *a < *b ? b : a;
    return a ? a : b;
}

// The empty object has no "until", so timedMuteEnd reads it back as no mute.
nlohmann::json muteContent(const std::optional<QDateTime>& end) {
    if (!end) return nlohmann::json::object();
    return nlohmann::json{{"until", end->toMSecsSinceEpoch()}};
}

namespace {

nlohmann::json tweak(const char* name, nlohmann::json value) {
    return nlohmann::json{{"set_tweak", name}, {"value", std::move(value)}};
}

// The highlight tweak carries an explicit false because in Matrix a highlight tweak without a
// value means true.
nlohmann::json ringActions() {
    return nlohmann::json::array({"notify", tweak("sound", "ring"), tweak("highlight", false)});
}

} // namespace

nlohmann::json loudActions() {
    return nlohmann::json::array({"notify", tweak("sound", "default")});
}

KeptRule callRule() {
    return {mx::PushRuleKind::override_, QString::fromLatin1(kCallRuleId), ringActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), mx::event_text::callInvite)}};
}

// All conditions of a push rule must hold, so an event of this type rings only while its state is
// "ringing"; its other states do not match.
KeptRule telegramCallRule() {
    return {mx::PushRuleKind::override_, QString::fromLatin1(kTelegramCallRuleId), ringActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("com.vantor.tg_call")),
             mx::PushCondition::eventMatch(QStringLiteral("content.state"), QStringLiteral("ringing"))}};
}

// Underride rules are evaluated last, so a rule that mutes the room still wins over the sticker
// sound.
KeptRule stickerRule() {
    return {mx::PushRuleKind::underride, QString::fromLatin1(kStickerRuleId), loudActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), mx::event_text::sticker)}};
}

// The rule is taken by value and stays in the coroutine's frame while the request runs. The api is
// only a reference, so the caller must keep its owner alive, as putRule does with the client.
QCoro::Task<void> putKeptRule(mx::MatrixApi& api, KeptRule rule) {
    auto put = mx::putPushRule(api, rule.kind, rule.ruleId, rule.actions, rule.conditions);
    co_await std::move(put);
}

bool isSoundAction(const nlohmann::json& action) {
    if (!action.is_object()) return false;
    const auto it = action.find("set_tweak");
    return it != action.end() && it->is_string() && it->get<std::string>() == "sound";
}

bool overrideRuleMissing(const mx::PushRuleSet& rules, const QString& ruleId) {
    const mx::PushRule* rule = rules.find(mx::PushRuleKind::override_, ruleId);
    return !rule || !rule->enabled;
}

// Both flags are settled only after the whole action list is read, because the sound may stand
// before or after "notify". A rule with just "notify" is listed; one without "notify" is left
// alone, since giving it loud actions would make it start notifying.
std::vector<QString> quietUnderrideRules(const mx::PushRuleSet& rules) {
    std::vector<QString> out;
    for (const auto& rule : rules.underride) {
        if (rule.ruleId != QLatin1String(kMessageRuleId) && rule.ruleId != QLatin1String(kStickerRuleId)) continue;
        if (!rule.enabled || !rule.actions.is_array()) continue;
        bool notifies = false;
        bool sound = false;
        for (const auto& action : rule.actions) {
            if (action.is_string() && action.get<std::string>() == "notify") notifies = true;
            if (isSoundAction(action)) sound = true;
        }
        if (notifies && !sound) out.push_back(rule.ruleId);
    }
    return out;
}

} // namespace tolm

namespace tolm::matrix_service {

Push::Push(Core& shared, std::shared_ptr<mx::Client> client, Names& names, ChatList& chatList,
           std::shared_ptr<FilePushHandoff> handoff)
    : Part(shared, std::move(client)), names_(names), chatList_(chatList), handoff_(std::move(handoff)) {
    // The listener captures this, so the subscription is a member; being declared last, it is
    // destroyed before the other fields.
    bookWatch_ = names_.bookChanges().listen([this](const std::monostate&) { pushNamesChanged(); });
}

namespace {

// The client is held by value, so it outlives the write even if its other owners let go. The rules
// are copied for the same span.
QCoro::Task<> putMode(std::shared_ptr<mx::Client> client, QString roomId, PushRuleMode mode) {
    mx::PushRuleSet current = client->pushRules();
    auto set = mx::setRoomNotificationMode(client->api(), std::move(current), std::move(roomId), mode);
    co_await std::move(set);
}

// The room needs its client for as long as the write runs.
QCoro::Task<> clearMute(std::shared_ptr<mx::Client> client, mx::RoomPtr room) {
    auto clear = room->setAccountData(kMuteTypeText, nlohmann::json::object());
    co_await std::move(clear);
    client.reset();
}

QCoro::Task<> putLoud(std::shared_ptr<mx::Client> client, QString ruleId) {
    auto put = mx::setPushRuleActions(client->api(), mx::PushRuleKind::underride, std::move(ruleId), loudActions());
    co_await std::move(put);
}

QCoro::Task<> putRule(std::shared_ptr<mx::Client> client, KeptRule rule) {
    auto put = putKeptRule(client->api(), std::move(rule));
    co_await std::move(put);
}

} // namespace

// Without this check, rules that have not arrived yet would look like missing rules, and the
// ensure steps would write on that basis.
bool Push::knowsRules() const {
    return client_->accountData(mx::event_text::pushRules) != nullptr;
}

// Answers a reference to the member, whose content changes when a later call finds another rules
// event; do not hold it across syncs. Without a rules event the index is empty, so every room
// reads as notify.
const PushRuleIndex& Push::ruleIndex() {
    auto event = client_->accountData(mx::event_text::pushRules);
    if (!event) {
        index_.clear();
        indexedRules_.reset();
        return index_;
    }
    // The library replaces the event object when the rules change.
    if (indexedRules_.lock() != event) {
        index_ = pushRuleIndex(client_->pushRules());
        // An expired weak pointer locks to null and never equals a live event, so a new event
        // placed at the old one's address still causes a rebuild.
        indexedRules_ = event;
    }
    return index_;
}

PushRuleMode Push::pushRuleStateOf(const mx::Room& room) {
    return pushRuleModeIn(ruleIndex(), room.id());
}

std::optional<QDateTime> Push::mutedUntil(const mx::Room& room, const mx::Room* forum) const {
    return mutedUntil(room, forum, core.clock().now());
}

std::optional<QDateTime> Push::mutedUntil(const mx::Room& room, const mx::Room* forum, const QDateTime& now) const {
    const auto endOf = [&](const mx::Room& r) -> std::optional<QDateTime> {
        auto data = r.accountData(kMuteTypeText);
        return data ? mutedUntilOf(data->content(), now) : std::nullopt;
    };
    // Ends that have passed are already dropped by endOf, so a finished mute of the room cannot
    // hide a running one of its forum.
    return laterEnd(endOf(room), forum ? endOf(*forum) : std::nullopt);
}

// The forum counts for the timed mute alone; the rule state is looked up under the room's own id.
bool Push::isMuted(const mx::Room& room, const mx::Room* forum) {
    return ruleMuted(room) || mutedUntil(room, forum).has_value();
}

void Push::forgetLogin() {
    muteEndTimer_.reset();
    stickerRuleDone = false;
    mentionMutesDone = false;
}

// One pass over the rooms both clears ended mutes and finds the nearest coming end. The old timer
// is dropped first, so repeated calls never leave two running.
std::vector<mx::RoomPtr> Push::watchMuteEnds() {
    muteEndTimer_.reset();
    std::vector<mx::RoomPtr> ended;
    if (client_->userId().isEmpty()) return ended;
    const QDateTime now = core.clock().now();
    std::optional<QDateTime> next;
    for (const auto& room : client_->rooms()) {
        auto data = room->accountData(kMuteTypeText);
        if (!data) continue;
        const auto end = timedMuteEnd(data->content());
        if (!end) continue;
        if (*end <= now) {
            // The local content is emptied before the server write starts, so the next pass finds
            // no end here and does not clear the same mute again.
            room->setAccountDataLocally(kMuteTypeText, nlohmann::json::object());
            startStep(core, clearMute(client_, room));
            ended.push_back(room);
        } else if (!next || *end < *next) {
            next = end;
        }
    }
    if (!next) return ended;
    // For an end three days away the timer fires after 86400000 ms, one day; that pass finds
    // nothing ended and arms the timer again for the rest. The wait is above zero because next is
    // later than now.
    const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(now.msecsTo(*next)),
                                                          longestMuteWait);
    muteEndTimer_ = core.clock().startTimer(wait, [this] { tellMuteEnds(watchMuteEnds()); });
    return ended;
}

void Push::tellMuteEnds(const std::vector<mx::RoomPtr>& rooms) {
    if (rooms.empty() || !core.hasChatsChanged() || core.chatsChanged().isClosed()) return;
    // One list for all of them; a topic of a forum whose mute ended is found by the list itself.
    for (std::size_t i = 1; i < rooms.size(); ++i) chatList_.noteChanged(rooms[i]->id());
    core.chatsChanged().add(rooms.front()->id());
}

// Turns complete override mutes of joined rooms into mentionsOnly, so that mentions can come
// through.
void Push::ensureMentionMutes() {
    if (mentionMutesDone || !knowsRules()) return;
    // Set before the writes start, so a sync that arrives while they run does not start them a
    // second time.
    mentionMutesDone = true;
    std::set<QString> joined;
    for (const auto& room : client_->rooms())
        if (room->membership() == mx::Membership::join) joined.insert(room->id());
    for (const QString& roomId : overrideMutedChats(client_->pushRules(), joined))
        startStep(core, putMode(client_, roomId, PushRuleMode::mentionsOnly), [this] { mentionMutesDone = false; });
}

// If one of the two writes fails, the cleared flag lets a later call check both rules again, and
// only those still missing or disabled are put.
void Push::ensureCallRule() {
    if (callRuleDone || !knowsRules()) return;
    callRuleDone = true;
    for (KeptRule rule : {callRule(), telegramCallRule()})
        if (overrideRuleMissing(client_->pushRules(), rule.ruleId))
            startStep(core, putRule(client_, std::move(rule)), [this] { callRuleDone = false; });
}

void Push::ensureStickerRule() {
    if (stickerRuleDone || !knowsRules()) return;
    const auto& rooms = client_->rooms();
    const bool bridged = std::any_of(rooms.begin(), rooms.end(), [this](const mx::RoomPtr& room) {
        return room->membership() == mx::Membership::join && core.bridgeRoom(*room).has_value();
    });
    // Returns with the flag still unset, so the search is repeated on later calls until a bridged
    // room has been joined.
    if (!bridged) return;
    stickerRuleDone = true;
    // A sticker rule that exists is left as it is, even when disabled, unlike the call rules,
    // which are put again in that case.
    if (client_->pushRules().find(mx::PushRuleKind::underride, QString::fromLatin1(kStickerRuleId))) return;
    startStep(core, putRule(client_, stickerRule()), [this] { stickerRuleDone = false; });
}

void Push::ensureLoudRules() {
    // An empty underride list leaves the flag unset, so a later call can still do the work.
    if (loudRulesDone || !knowsRules() || client_->pushRules().underride.empty()) return;
    loudRulesDone = true;
    for (const QString& ruleId : quietUnderrideRules(client_->pushRules()))
        startStep(core, putLoud(client_, ruleId), [this] { loudRulesDone = false; });
}

// ---- the pusher

namespace {

const QString kPushAppId = QStringLiteral("com.vantor.chat");

// Swallows failures because the old pusher may not exist, and that must not stop the new one from
// being posted.
QCoro::Task<> deletePusherQuietly(std::shared_ptr<mx::Client> client, QString pushkey) {
    try {
        auto drop = mx::deletePusher(client->api(), kPushAppId, std::move(pushkey));
        co_await std::move(drop);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> Push::registerPusher(QString pushkey, bool replace, QString lang) {
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    auto action = [this, pushkey, replace, lang]() { return postPusher(pushkey, replace, lang); };
    auto guarded = core.guard<void>(std::move(action));
    co_await std::move(guarded);
}

QCoro::Task<void> Push::postPusher(QString pushkey, bool replace, QString lang) {
    core.me();
    const QUrl gateway = core.settings().pushGatewayUrl;
    // Checked before the old pusher is deleted, so a missing gateway address leaves the existing
    // registration untouched.
    if (!gateway.isValid() || gateway.isEmpty())
        throw ChatException(ChatError::unknown, QStringLiteral("push: no gateway address"));
    auto client = client_;
    if (replace) {
        auto drop = deletePusherQuietly(client, pushkey);
        // Awaited before the new pusher is posted: both have the same app id and key, so a late
        // delete would remove the new one.
        co_await core.tasks().run(std::move(drop));
    }
    mx::Pusher pusher;
    pusher.appId = kPushAppId;
    pusher.pushkey = pushkey;
    pusher.appDisplayName = QStringLiteral("Vantor Chat");
    pusher.deviceDisplayName = QString::fromUtf16(kDeviceName);
    pusher.kind = QStringLiteral("http");
    pusher.lang = std::move(lang);
    pusher.data = mx::Pusher::httpData(gateway.toString(QUrl::FullyEncoded));
    auto post = mx::setPusher(client->api(), std::move(pusher), false);
    co_await core.tasks().run(std::move(post));
    // Remembered only after the post succeeded; a failed post throws above and leaves the previous
    // value.
    pushkey_ = std::move(pushkey);
    // The background reader's session, then the rooms and names written anew.
    if (handoff_ && client->hasAccessToken() && client->homeServer().isValid()) {
        PushSession session{client->homeServer(), client->userId(), client->deviceId(), client->api().accessToken().value_or(QString())};
        auto write = handoff_->writeSession(std::move(session));
        co_await core.tasks().run(std::move(write));
    }
    // handOver writes a map only when it differs from the one last handed over, so forgetting both
    // makes it write them for the new session.
    handedRooms_.reset();
    handedNames_.reset();
    auto hand = handOver();
    co_await std::move(hand);
    ensureLoudRules();
}

QCoro::Task<void> Push::unregisterPusher(QString pushkey) {
    auto action = [this, pushkey]() { return dropPusher(pushkey); };
    auto guarded = core.guard<void>(std::move(action));
    co_await std::move(guarded);
}

QCoro::Task<void> Push::dropPusher(QString pushkey) {
    core.me();
    auto client = client_;
    auto drop = mx::deletePusher(client->api(), kPushAppId, pushkey);
    co_await core.tasks().run(std::move(drop));
    // Deleting some other key leaves the current registration and its handoff in place.
    if (pushkey_ == pushkey) {
        auto end = endPush();
        co_await std::move(end);
    }
}

// Lets the delete request race a timer, and done ends the wait for whichever comes first. An
// answer after 300 ms continues at once; with no answer, the timer completes done after 5000 ms
// and aborts the request. Without a registered key only the handoff is cleared.
QCoro::Task<void> Push::removePusherBeforeLogout() {
    if (pushkey_) {
        // Sign-out must not hang on a server that does not answer.
        auto abort = std::make_shared<mx::HttpAbort>();
        Completion<void> done;
        // Everything is passed as a parameter instead of captured, because the spawned task can
        // outlive this lambda, while parameters live in the task's own frame.
        auto drop = [](std::shared_ptr<mx::Client> client, QString pushkey, std::shared_ptr<mx::HttpAbort> stop,
                       Completion<void> ended) -> QCoro::Task<> {
            try {
                mx::RequestOptions options;
                options.abort = std::move(stop);
                auto request = mx::deletePusher(client->api(), kPushAppId, std::move(pushkey), std::move(options));
                co_await std::move(request);
            } catch (...) {
            }
            // Reached after success and failure alike, so a refused request ends the wait
            // immediately and not at the time limit.
            ended.complete();
        };
        core.tasks().spawn(drop(client_, *pushkey_, abort, done));
        // The handle stays in a local variable so the timer remains armed during the wait below.
        auto limit = core.clock().startTimer(pusherLogoutLimit, [abort, done]() mutable {
            done.complete();
            abort->abort();
        });
        auto waiting = done.wait();
        co_await core.tasks().run(std::move(waiting));
    }
    auto end = endPush();
    co_await std::move(end);
}

} // namespace tolm::matrix_service
