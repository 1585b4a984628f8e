#pragma once
// How the chat service reads mutes: the push-rule state of a room (indexed
// once per version of the account's rules), timed mutes kept in the room
// account data "com.vantor.mute", and the rules the client keeps on the
// server (ringing calls, sticker sound, loud messages).

#include "base/clock.h"
#include "data/matrix/part.h"
#include "data/ops/pusher_ops.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/event.h"
#include "matrix_client/push_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolm::mx {
class MatrixApi;
struct SyncUpdate;
class Room;
using RoomPtr = std::shared_ptr<Room>;
}

namespace tolm {

// notify, mentionsOnly, dontNotify.
using PushRuleMode = mx::RoomNotificationMode;

inline constexpr const char* kMuteType = "com.vantor.mute";
// The same as Qt text, made once: every chat-list row asks for it.
inline const QString kMuteTypeText = QString::fromLatin1(kMuteType);
inline constexpr const char* kCallRuleId = "com.vantor.call";
inline constexpr const char* kTelegramCallRuleId = "com.vantor.tg_call";
inline constexpr const char* kStickerRuleId = "com.vantor.sticker";
inline constexpr const char* kMessageRuleId = ".m.rule.message";

// Room id -> state, holding only rooms whose state is not notify.
using PushRuleIndex = std::unordered_map<QString, PushRuleMode>;

// One pass over the rules: the first override rule of an id with silent
// actions gives dontNotify; else the first room rule of an id with silent
// actions gives mentionsOnly. Enabled flags and conditions do not matter.
PushRuleIndex pushRuleIndex(const mx::PushRuleSet& rules);
PushRuleMode pushRuleModeIn(const PushRuleIndex& index, const QString& roomId);

// Enabled override rules for joined rooms that silence the room completely
// (no "notify", a single room_id condition naming the rule id), in rule order.
std::vector<QString> overrideMutedChats(const mx::PushRuleSet& rules, const std::set<QString>& joined);

// The end of a timed mute: "until" when it is an integer above 0.
std::optional<QDateTime> timedMuteEnd(const nlohmann::json& content);
// timedMuteEnd when it lies after now.
std::optional<QDateTime> mutedUntilOf(const nlohmann::json& content, const QDateTime& now);
// The later of two running ends, or whichever there is.
std::optional<QDateTime> laterEnd(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
// The content of a timed mute until end, or {} for none.
nlohmann::json muteContent(const std::optional<QDateTime>& end);
// {"until": end in milliseconds}.
nlohmann::json timedMuteContent(const QDateTime& until);
// The message's "m.mentions" names the room or the user.
bool mentionsUser(const nlohmann::json& content, const QString& userId);
// A running mute (mutedUntil after now) silences a message that does not mention the user.
bool timedMuteSilences(const nlohmann::json& content, const QDateTime& now,
                       const std::optional<QDateTime>& mutedUntil, const QString& userId);

// A rule the client keeps on the server.
struct KeptRule {
    mx::PushRuleKind kind;
    QString ruleId;
    nlohmann::json actions;
    std::vector<mx::PushCondition> conditions;
};
// com.vantor.call and com.vantor.tg_call ring; com.vantor.sticker sounds.
KeptRule callRule();
KeptRule telegramCallRule();
KeptRule stickerRule();
// ["notify", {"set_tweak": "sound", "value": "default"}]
nlohmann::json loudActions();
// Puts the rule (PUT /pushrules/global/{kind}/{ruleId}).
QCoro::Task<void> putKeptRule(mx::MatrixApi& api, KeptRule rule);

// True when the action is an object whose "set_tweak" is "sound".
bool isSoundAction(const nlohmann::json& action);
// Whether an override rule with that id is missing or disabled (so it must be put).
bool overrideRuleMissing(const mx::PushRuleSet& rules, const QString& ruleId);
// Enabled underride rules ".m.rule.message" or "com.vantor.sticker" that
// notify without a sound, in rule order.
std::vector<QString> quietUnderrideRules(const mx::PushRuleSet& rules);

} // namespace tolm

namespace tolm::matrix_service {

class ChatList;
class Names;

// Push rules, mutes and the pusher of the chat service: the push-rule state
// and timed mute of each room (muting is the mutes part's), the single timer that clears
// timed mutes as they end, the rules the client keeps on the server and the
// http pusher of this device. Each keeping step carries a
// flag set when it starts and cleared when it fails, so a failed step runs
// again after a later sync; the session clears them on a login change.
class Push final : public Part, public PusherOps {
public:
    static constexpr std::chrono::milliseconds longestMuteWait{86400000};

    // The chat list is made after the push part (it reads the mutes from
    // here); it is only called once the service runs.
    // handoff: where the push service process finds the session and names; none in tests.
    Push(Core& core, std::shared_ptr<mx::Client> client, Names& names, ChatList& chatList,
         std::shared_ptr<FilePushHandoff> handoff);

    // ---- the pusher (guarded; signed out: signInRejected)
    // Posts the http pusher to the deployment's push gateway; replace first
    // deletes a pusher with the same key (a failure of that is ignored). Then
    // the message and sticker rules get their sound.
    QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) override;
    // Deletes the pusher; the key is forgotten when it is the registered one.
    QCoro::Task<void> unregisterPusher(QString pushkey) override;
    // Before signing out: the registered pusher is deleted (a failure, or no
    // answer within pusherLogoutLimit, is ignored) and the handoff cleared.
    static constexpr std::chrono::milliseconds pusherLogoutLimit{5000};
    QCoro::Task<void> removePusherBeforeLogout();
    // The key of the pusher registered in this run.
    const std::optional<QString>& pushkey() const { return pushkey_; }

    // ---- the push handoff (push_handing.cpp), kept while a pusher is registered
    static constexpr std::chrono::milliseconds handoffDelay{200};
    static constexpr int handoffMostWaits = 10;
    // A sync answer with a position: the rooms and names are handed over
    // again once the answers stop for handoffDelay (waiting up to ten more
    // periods while a sent text's echo is held).
    void pushAfterSync(const mx::SyncUpdate& sync);
    void pushNamesChanged();
    // Writes the room map and the name map, each only when it changed.
    QCoro::Task<void> handOver();
    // Forgets the pusher and the handed maps and clears the handoff; a
    // failure is ignored.
    QCoro::Task<void> endPush();
    // The login ended: the handoff goes without waiting.
    void pushSessionEnded();
    // The description of a room for the background reader.
    PushRoom pushRoom(const mx::Room& room, const std::optional<QString>& savedId, const mx::Room* forum);
    PushRooms roomMap();
    PushNames nameMap();
    bool handoffPending() const { return handoffTimer_ != nullptr; }

    // ---- reading mutes
    PushRuleMode pushRuleStateOf(const mx::Room& room);
    bool ruleMuted(const mx::Room& room) { return pushRuleStateOf(room) != PushRuleMode::notify; }
    // The index of the client's current rules (built once per rules event).
    const PushRuleIndex& ruleIndex();

    // The end of the running timed mute of the room or of its forum space,
    // whichever is later; none when neither runs.
    std::optional<QDateTime> mutedUntil(const mx::Room& room, const mx::Room* forum = nullptr) const;
    // The same at a given time: the chat list reads every row at one instant.
    std::optional<QDateTime> mutedUntil(const mx::Room& room, const mx::Room* forum, const QDateTime& now) const;
    bool isMuted(const mx::Room& room, const mx::Room* forum = nullptr);

    // Clears the timed mutes that have ended and arms the one timer for the
    // next end (no further ahead than a day). Answers the rooms whose mute ended.
    std::vector<mx::RoomPtr> watchMuteEnds();
    // Tells the chat list (one list) and the change listeners that these rooms' rows changed.
    void tellMuteEnds(const std::vector<mx::RoomPtr>& rooms);
    bool watchesMuteEnds() const { return muteEndTimer_ && muteEndTimer_->isActive(); }
    void stopMuteEnds() { muteEndTimer_.reset(); }
    // A login change: the timer stops and the per-login steps run again
    // (the call rules stay ensured for the whole run).
    void forgetLogin();

    // After-sync steps.
    void ensureCallRule();
    void ensureStickerRule();
    void ensureMentionMutes();
    // Gives the message and sticker rules a sound (run by the pusher).
    void ensureLoudRules();

    // The flags of the keeping steps.
    bool callRuleDone = false;     // kept for the whole run once set
    bool stickerRuleDone = false;
    bool mentionMutesDone = false;
    bool loudRulesDone = false;

private:
    bool knowsRules() const;
    QCoro::Task<void> postPusher(QString pushkey, bool replace, QString lang);
    QCoro::Task<void> dropPusher(QString pushkey);

    void handOverSoon();
    void handoffTimerFired();

    std::optional<QString> pushkey_;
    std::optional<PushRooms> handedRooms_;
    std::optional<PushNames> handedNames_;
    // What the last name map was built from: rebuilt only when either was replaced.
    std::shared_ptr<const std::map<QString, ContactName>> handedContacts_;
    std::optional<TelegramContactBook> handedBook_;
    std::unique_ptr<TimerHandle> handoffTimer_;
    int handoffWaits_ = 0;
    std::weak_ptr<const mx::Event> indexedRules_;
    PushRuleIndex index_;
    // the next end of a timed mute
    std::unique_ptr<TimerHandle> muteEndTimer_;
    Names& names_;
    ChatList& chatList_;
    const std::shared_ptr<FilePushHandoff> handoff_;
    Subscription bookWatch_;
};

} // namespace tolm::matrix_service
