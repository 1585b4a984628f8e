#pragma once
// The session of the chat service: start on the stored login, sign-in with a
// login token, the upkeep after every sync answer, invites, sign-out and the
// end of the service.

#include "base/feed.h"
#include "content/model_enums.h"
#include "data/chat_service_types.h"
#include "data/client_info.h"
#include "data/matrix/part.h"
#include "data/ops/session_ops.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

// What the invite rules know about one invite.
struct InviteFacts {
    std::optional<QString> ownUserId;
    std::optional<QString> inviter;  // sender of the own m.room.member event
    std::optional<QString> creator;  // sender of m.room.create
    bool isDirect = false;           // the own member event says "is_direct": true
    std::optional<GroupInvites> groupInvites;  // none when no readable setting
    bool inviterIsContact = false;   // the inviter has a direct chat with the user
};

struct InviteJudges {
    std::function<bool(const QString&)> isBridgeBot;
    std::function<bool(const QString&)> isVerifiedAccount;
};

// Whether an invite is joined (true) or declined (false); the first
// matching rule decides: no own id declines; a room made by a bridge bot
// only from that bot; no known inviter, a bridge bot, a service account or a
// direct chat accept; else the user's group-invite privacy decides.
bool mayJoinInvite(const InviteFacts& facts, const InviteJudges& judges);

// Whether the stored document already says what we would write: the same
// number of keys, every key with an equal value.
bool sameDocument(const nlohmann::json& stored, const nlohmann::json& wanted);

} // namespace tolm

namespace tolm::mx {
class Room;
struct SyncUpdate;
struct SyncStatusUpdate;
enum class LoginState;
}

namespace tolm::matrix_service {

enum class TelegramDelivery;
class ChatList;
class Incoming;
class Leaving;
class Names;
class Push;

// The session part of the chat service. The library's sync loop is the main
// loop: after every sync answer a fixed list of upkeep steps runs; nothing
// here polls.
class Session final : public Part, public SessionOps {
public:

    // clientInfo: what this app tells the agent about itself.
    Session(Core& core, std::shared_ptr<mx::Client> client, Leaving& leaving, ChatList& chatList, Push& push,
            Names& names, Incoming& incoming, ClientInfo clientInfo);
    ~Session() override;

    // Opens the store and starts the library client without waiting for the
    // network or the stored rooms; fails only when the store cannot be read.
    QCoro::Task<void> init() override;
    QCoro::Task<void> dispose() override;
    // Signs in with a login token of the browser sign-in. A refused token
    // gives signInRejected. The token never reaches an error text.
    QCoro::Task<void> loginWithToken(QString token) override;
    // Never fail: whatever the server says, the local session and files go.
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutEverywhere() override;
    // Whether the client holds a login: once the client has started, then at
    // every change of its login state.
    Feed<bool>& loggedIn() override { return loggedIn_; }
    // The connection monitor's status: its current one, then each change.
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }
    void setNetworkAvailable(bool available) override;
    // The client's store damage: what it found before this part was made,
    // then what a later sync or load finds.
    Feed<std::exception_ptr>& storeDamage() override { return damage_; }

    // The once-per-login flags (the push-rule steps keep theirs in Push).
    bool uploadLimitAsked = false;
    bool clientInfoTold = false;
    bool deviceNameDone = false;

    // The after-sync upkeep of one answer (also fed by synthetic answers).
    void afterSync(const mx::SyncUpdate& sync);
    void noteDeliveries(const mx::SyncUpdate& sync);
    // Own-network call events for the call lines.
    void noteCalls(const mx::SyncUpdate& sync);
    void chatsAreKnown();
    // Answers the invites waiting for an answer, a few at a time, so that a
    // flood of them never crowds out the sync; one whose answer failed waits
    // (longer after each failure) before it is tried again.
    void autoJoinInvites();
    bool mayJoin(const mx::Room& room) const;
    // Whether an invite is being joined or declined.
    bool answersInvites() const { return !answering_.empty(); }
    // An invite's answer ended; answered is false when it failed.
    void inviteAnswered(const QString& roomId, bool answered);
    static constexpr int inviteAnswersAtOnce = 3;
    static constexpr std::chrono::milliseconds inviteRetryStep{std::chrono::seconds(30)};

private:
    void onSyncStatus(const mx::SyncStatusUpdate& update);
    void onLoginState(mx::LoginState state);
    void tellClientInfo();
    void ensureDeviceName();
    void learnUploadLimit();
    QCoro::Task<void> forgetLogin();
    QCoro::Task<void> wipeLocalFiles();
    QCoro::Task<void> clearLocalFiles(bool everything);
    void setDelivery(const QString& eventId, TelegramDelivery delivery);
    void answerNextInvites();

    struct InviteRetry {
        QDateTime notBefore;
        std::chrono::milliseconds step{0};
    };

    Leaving& leaving_;
    ChatList& chatList_;
    Push& push_;
    Names& names_;
    Incoming& incoming_;
    const ClientInfo clientInfo_;
    Feed<bool> loggedIn_;
    Feed<ConnectionStatus> status_;
    Feed<std::exception_ptr> damage_;
    Subscription statusForward_;
    Subscription damageWatch_;
    Subscription syncStatusWatch_;
    Subscription afterSyncWatch_;
    Subscription loginWatch_;
    // invites being joined or declined
    std::set<QString> answering_;
    std::optional<mx::LoginState> loginState_;
    std::deque<QString> inviteQueue_;  // invites waiting for an answer, in order
    int invitesAnswering_ = 0;
    std::map<QString, InviteRetry> inviteRetry_;
};

} // namespace tolm::matrix_service
