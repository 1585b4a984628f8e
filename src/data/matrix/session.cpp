/*
 * Runs the login of an account and what follows each sync. Session::init opens the client, clears
 * leftover files and starts the watches; from then on the sync feed drives afterSync and the login
 * feed drives onLoginState. Jobs done once per login are guarded by flags that are set before the
 * request, taken back on failure and reset when the login changes, so a later sync repeats them.
 * Invites pass through a queue with a limit on simultaneous answers. Signing out has a server half
 * that may fail and a local half that follows it, and dispose takes the watches down before the
 * client.
 */
#include "data/matrix/session.h"

#include "base/async_errors.h"
#include "data/bridges/bridge.h"
#include "data/connection_monitor.h"
#include "data/identity.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/incoming.h"
#include "data/matrix/leaving.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/service_lines.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/devices.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QDir>

namespace tolm {

// The rules are tried in order and the first that applies decides. With the setting at nobody, a
// group invite from a contact is refused, but the same person's direct invite is accepted, as
// isDirect is asked before the setting.
bool mayJoinInvite(const InviteFacts& facts, const InviteJudges& judges) {
    if (!facts.ownUserId || facts.ownUserId->isEmpty()) return false;
    const auto isBot = [&](const std::optional<QString>& id) {
        // A judge that was not supplied counts as answering no.
        return id && judges.isBridgeBot && judges.isBridgeBot(*id);
    };
    // A portal is only ever offered by its own bridge.
    if (isBot(facts.creator)) return facts.inviter && *facts.inviter == *facts.creator;
    if (!facts.inviter) return true;
    if (isBot(facts.inviter)) return true;
    if (judges.isVerifiedAccount && judges.isVerifiedAccount(*facts.inviter)) return true;
    if (facts.isDirect) return true;
    // A user who never chose a setting is treated as having chosen everybody.
    switch (facts.groupInvites.value_or(GroupInvites::everybody)) {
    case GroupInvites::nobody: return false;
    case GroupInvites::contacts: return facts.inviterIsContact;
    case GroupInvites::everybody: return true;
    }
    return true;
}

// Equal sizes together with each wanted key found leave no room for extra keys in the stored one:
// {"a":1,"b":2} against {"a":1} already fails on size. Anything but two objects counts as
// different, so the caller writes.
bool sameDocument(const nlohmann::json& stored, const nlohmann::json& wanted) {
    if (!stored.is_object() || !wanted.is_object()) return false;
    if (stored.size() != wanted.size()) return false;
    for (const auto& [key, value] : wanted.items()) {
        const auto it = stored.find(key);
        if (it == stored.end() || *it != value) return false;
    }
    return true;
}

} // namespace tolm

namespace tolm::matrix_service {

namespace {

constexpr const char* kClientInfoType = "com.vantor.client_info";
constexpr const char* kPrivacyType = "com.vantor.privacy";
constexpr const char* kSendStatusType = mx::event_type::messageSendStatus;

// Work that touches the disk, on the service's file worker; a failure is dropped.
QCoro::Task<> offThread(Worker& worker, std::function<void()> work) {
    // The catch sits inside the job, so a failure ends on the worker and never reaches the
    // coroutine that waits.
    auto job = [work = std::move(work)] {
        try {
            work();
        } catch (...) {
        }
    };
    co_await worker.run(std::move(job));
}

// A missing document, a missing value and an unknown word all give none, which mayJoinInvite reads
// as everybody.
std::optional<GroupInvites> groupInvitesOf(const mx::EventPtr& privacy) {
    if (!privacy) return std::nullopt;
    const QString value = mx::jsonText(privacy->content(), "group_invites");
    if (value == QLatin1String("everybody")) return GroupInvites::everybody;
    if (value == QLatin1String("contacts")) return GroupInvites::contacts;
    if (value == QLatin1String("nobody")) return GroupInvites::nobody;
    return std::nullopt;
}

QCoro::Task<> answerInvite(mx::RoomPtr room, bool join) {
    if (join) co_await room->join();
    else co_await room->leave();
}

// The room needs its client for as long as the answer runs.
QCoro::Task<> answerThenForget(Core* core, Session* session, std::shared_ptr<mx::Client> client, mx::RoomPtr room,
                               bool join) {
    bool answered = true;
    try {
        co_await core->tasks().run(answerInvite(room, join));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Still invited after a later sync: answered again then.
        answered = false;
    }
    // Reached after success and failure alike, because it frees the slot and starts the next
    // waiting invite.
    session->inviteAnswered(room->id(), answered);
    // This reference has kept the client alive through the answer and is given up after the last
    // use of the room.
    client.reset();
}

QCoro::Task<> writeClientInfo(std::shared_ptr<mx::Client> client, nlohmann::json info) {
    auto write = client->setAccountData(QString::fromLatin1(kClientInfoType), std::move(info));
    co_await std::move(write);
}

QCoro::Task<> nameDevice(std::shared_ptr<mx::Client> client, QString deviceId) {
    auto read = mx::getDevice(client->api(), deviceId);
    const mx::Device device = co_await std::move(read);
    // Without a name to set, the device keeps the one it has and no request is made.
    if (auto name = deviceNameToSet(device.displayName)) {
        auto rename = mx::renameDevice(client->api(), deviceId, *name);
        co_await std::move(rename);
    }
}

QCoro::Task<> askUploadLimit(std::shared_ptr<mx::Client> client, CancelToken token) {
    const mx::MediaConfig config = co_await token.run(mx::getMediaConfig(client->api()));
    client->setMaxUploadSize(config.uploadSize);
}

QCoro::Task<> knowChatsOnceLoaded(Core* core, std::shared_ptr<mx::Client> client, ChatList* list, Session* session) {
    co_await core->tasks().run(client->roomsLoaded());
    // The first list from the store shows what the stored events tell.
    co_await core->tasks().run(list->readStoredStandIns());
    session->chatsAreKnown();
}

// The login token must not travel on inside an error text.
ChatException withoutToken(const ChatException& e, const QString& token) {
    // An error that does not contain the token goes on unchanged; otherwise a new one is built
    // with the same code and retry delay.
    if (token.isEmpty() || !e.message() || !e.message()->contains(token)) return e;
    QString message = *e.message();
    message.replace(token, QStringLiteral("<token>"));
    return ChatException(e.error(), message, e.retryAfter());
}

QCoro::Task<void> signIn(std::shared_ptr<mx::Client> client, QUrl homeserver, QString token) {
    auto check = client->checkHomeserver(std::move(homeserver));
    co_await std::move(check);
    std::optional<QString> deviceId;
    // The login names the device id of the earlier session if there is one, so that the server
    // continues that device instead of adding a new one to the account.
    if (!client->deviceId().isEmpty()) deviceId = client->deviceId();
    QString deviceName = QString::fromUtf16(kDeviceName);
    auto login = client->loginWithJwt(std::move(token), std::move(deviceName), std::move(deviceId));
    co_await std::move(login);
}

} // namespace

Session::Session(Core& shared, std::shared_ptr<mx::Client> client, Leaving& leaving, ChatList& chatList, Push& push,
                 Names& names, Incoming& incoming, ClientInfo clientInfo)
    : Part(shared, std::move(client)), leaving_(leaving), chatList_(chatList), push_(push), names_(names),
      incoming_(incoming),
      clientInfo_(std::move(clientInfo)) {
    auto& monitor = core.connection();
    // The current value is sent before listening, so status_ has one even if the connection never
    // changes.
    status_.emit(monitor.shown());
    statusForward_ = monitor.changes().listen([this](const ConnectionStatus& status) { status_.emit(status); });
    // The client tells damage as a sync error after noting it.
    damage_.emit(client_->storeDamage());
    damageWatch_ = client_->syncStatus().listen([this](const mx::SyncStatusUpdate& update) {
        if (update.status == mx::SyncStatus::error) damage_.emitIfChanged(client_->storeDamage());
    });
}

Session::~Session() = default;

// Order matters: the sync status is watched before the client starts, since its sync loop begins
// inside init, and leftovers are sent after the files were cleared.
QCoro::Task<void> Session::init() {
    auto client = client_;
    syncStatusWatch_ =
        client->syncStatus().listen([this](const mx::SyncStatusUpdate& update) { onSyncStatus(update); });
    // Opens the store and restores a stored login; the sync loop starts
    // behind it, the stored rooms load behind it.
    co_await core.tasks().run(client->init());
    // Read once after the client's init, so that one answer decides both which files go and
    // whether leftovers are sent, even if the login changes during the clearing.
    const bool signedIn = client->hasAccessToken();
    loggedIn_.emit(signedIn);
    // Watched from here on, so no answer of the running sync loop and no
    // change of the login slips by while the files are cleared.
    afterSyncWatch_ = client->syncs().listen([this](const mx::SyncUpdatePtr& sync) {
        if (sync) afterSync(*sync);
    });
    loginWatch_ = client->loginStates().listen([this](const mx::LoginState& state) { onLoginState(state); });
    incoming_.watch();
    try {
        // Without a login everything in the cache folder goes; with one, the media and the outbox
        // stay. A failure here does not stop the start.
        co_await core.tasks().run(clearLocalFiles(!signedIn));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (signedIn) core.tasks().spawn(core.sendQueue().sendLeftovers());
    // A stored sync position means the store holds chats from an earlier run, so they can be shown
    // before the server answers. On a first start afterSync declares the chats known instead.
    if (!client->prevBatch().isEmpty()) core.tasks().spawn(knowChatsOnceLoaded(&core, client_, &chatList_, this));
    leaving_.watchGoneChats();
}

void Session::onSyncStatus(const mx::SyncStatusUpdate& update) {
    auto& monitor = core.connection();
    switch (update.status) {
    // The monitor is told whether there was an earlier sync to continue from.
    case mx::SyncStatus::waitingForResponse: monitor.syncStarted(!client_->prevBatch().isEmpty()); break;
    case mx::SyncStatus::processing: monitor.syncAnswered(); break;
    // The answer has been processed by now, so cleaning up already counts as success.
    case mx::SyncStatus::cleaningUp:
    case mx::SyncStatus::finished: monitor.syncSucceeded(); break;
    case mx::SyncStatus::error: monitor.syncFailed(); break;
    }
}

void Session::setNetworkAvailable(bool available) {
    core.connection().networkChanged(available);
}

void Session::onLoginState(mx::LoginState state) {
    // The feed hands over its current state first: only changes count.
    const bool change = loginState_.has_value() && *loginState_ != state;
    loginState_ = state;
    if (!change) return;
    // What belonged to the old login is dropped before the switch, so the steps started below and
    // the listeners of loggedIn_ find none of it.
    push_.forgetLogin();
    push_.pushSessionEnded();
    chatList_.forgetLogin();
    core.beginLoginRun(core.clock().now());
    // Reset so that the next login asks for the limit, tells its client info and checks its device
    // name again.
    uploadLimitAsked = false;
    clientInfoTold = false;
    deviceNameDone = false;
    core.forgetDeliveries();
    chatList_.forgetSavedLook();
    switch (state) {
    case mx::LoginState::softLoggedOut:
        // A soft logout means the same device may sign in again, so the session is cleared but the
        // local files stay. A full logout wipes them.
        startStep(core, client_->clearSession());
        break;
    case mx::LoginState::loggedOut:
        core.tasks().spawn(wipeLocalFiles());
        break;
    case mx::LoginState::loggedIn:
        break;
    }
    loggedIn_.emit(state == mx::LoginState::loggedIn);
}

void Session::afterSync(const mx::SyncUpdate& sync) {
    noteDeliveries(sync);
    noteCalls(sync);
    // Done at the first sync of a login run unless the stored chats were declared known earlier.
    if (!core.loginRun().chatsKnown()) chatsAreKnown();
    autoJoinInvites();
    chatList_.recountMutedAfter(sync);
    // A look through the room account data saves setting up the mute watch again after syncs that
    // changed no timed mute.
    const bool touchesTimedMute = std::any_of(sync.join.begin(), sync.join.end(), [](const mx::SyncRoomUpdate& r) {
        return std::any_of(r.accountData.begin(), r.accountData.end(),
                           [](const mx::EventPtr& e) { return e && e->type() == QLatin1String(kMuteType); });
    });
    if (touchesTimedMute) push_.watchMuteEnds();
    learnUploadLimit();
    if (!sync.isSynthetic()) {
        // Called after each real sync, but their flags let the requests for client info and device
        // name go out once per login.
        tellClientInfo();
        chatList_.lookForSaved();
        push_.ensureStickerRule();
        push_.ensureCallRule();
        push_.ensureMentionMutes();
        ensureDeviceName();
        push_.pushAfterSync(sync);
    }
}

void Session::setDelivery(const QString& eventId, TelegramDelivery delivery) {
    core.noteDelivery(eventId, delivery);
}

void Session::noteDeliveries(const mx::SyncUpdate& sync) {
    for (const auto& update : sync.join) {
        // A cheap pass first: rooms without a status event skip the look-ups of room, portal and
        // bridge.
        const bool reports = std::any_of(update.timeline.begin(), update.timeline.end(), [](const mx::EventPtr& e) {
            return e && e->type() == QLatin1String(kSendStatusType);
        });
        if (!reports) continue;
        auto room = client_->room(update.roomId);
        if (!room) continue;
        auto portal = core.bridgeRoom(*room);
        if (!portal) continue;
        auto bridge = core.bridges().of(portal->network);
        if (!bridge) continue;
        for (const auto& event : update.timeline) {
            if (!event || event->type() != QLatin1String(kSendStatusType)) continue;
            // Only the portal's own bridge bot may report deliveries.
            if (event->senderId() != bridge->botUserId) continue;
            // Both the event meant and a status that can be read are needed; otherwise the report
            // is passed over.
            auto target = sendStatusTarget(event->content());
            auto delivery = telegramDeliveryOf(mx::jsonText(event->content(), "status"));
            if (target && delivery) setDelivery(*target, *delivery);
        }
    }
}

void Session::noteCalls(const mx::SyncUpdate& sync) {
    // Picks by the common prefix of call events, so invites pass too; the book of call facts
    // ignores the types it has no use for.
    for (const auto& update : sync.join)
        for (const auto& event : update.timeline)
            if (event && event->type().startsWith(QLatin1String(mx::event_type::callPrefix))) core.noteCall(*event);
}

// Reached from the first sync or once the stored rooms are loaded, whichever comes first. The last
// step tells of a change without naming a chat.
void Session::chatsAreKnown() {
    core.noteChatsKnown();
    push_.watchMuteEnds();
    core.chatsChanged().add(std::nullopt);
}

bool Session::mayJoin(const mx::Room& room) const {
    InviteFacts facts;
    const QString me = client_->userId();
    if (!me.isEmpty()) facts.ownUserId = me;
    nlohmann::json ownContent = nlohmann::json::object();
    if (!me.isEmpty())
        if (auto member = room.getState(mx::event_text::roomMember, me)) {
            // The user's own member event in an invited room was sent by whoever invited, so its
            // sender is the inviter.
            if (!member->senderId().isEmpty()) facts.inviter = member->senderId();
            ownContent = member->content();
        }
    if (auto create = room.getState(mx::event_text::roomCreate); create && !create->senderId().isEmpty())
        facts.creator = create->senderId();
    const auto direct = ownContent.find("is_direct");
    // The type is checked first, since get on a value that is no boolean would throw; such a value
    // counts as not direct.
    facts.isDirect = direct != ownContent.end() && direct->is_boolean() && direct->get<bool>();
    facts.groupInvites = groupInvitesOf(client_->accountData(QString::fromLatin1(kPrivacyType)));
    // A contact here is someone with an entry in the user's m.direct document, whose keys are user
    // ids.
    if (facts.inviter)
        if (auto mDirect = client_->accountData(mx::event_text::direct))
            facts.inviterIsContact = mDirect->content().is_object() && mDirect->content().contains(facts.inviter->toStdString());
    const QString serverName = core.settings().serverName;
    const QString official = serverName.isEmpty() ? QString() : QStringLiteral("@vantor=bot:") + serverName;
    const QString agent = core.settings().agentId();
    InviteJudges judges{[this](const QString& id) { return core.bridges().ofBot(id).has_value(); },
                        [official, agent](const QString& id) {
                            // An unset server name or agent leaves its id empty; the emptiness
                            // checks keep an empty id from matching.
                            return (!official.isEmpty() && id == official) || (!agent.isEmpty() && id == agent);
                        }};
    return mayJoinInvite(facts, judges);
}

void Session::autoJoinInvites() {
    const QDateTime now = core.clock().now();
    // A room that is gone or no longer an invite loses its retry note, so a later invite to it
    // starts without the old wait.
    std::erase_if(inviteRetry_, [this](const auto& entry) {
        auto room = client_->room(entry.first);
        return !room || room->membership() != mx::Membership::invite;
    });
    // Works on a copy of the room list, then skips rooms already queued or being answered and
    // those whose wait has not ended.
    for (const auto& room : std::vector<mx::RoomPtr>(client_->rooms())) {
        if (room->membership() != mx::Membership::invite || answering_.contains(room->id())) continue;
        if (auto retry = inviteRetry_.find(room->id()); retry != inviteRetry_.end() && now < retry->second.notBefore)
            continue;
        // Noted when queued, not when answered, because further syncs may come while the invite
        // still waits for a slot.
        answering_.insert(room->id());
        inviteQueue_.push_back(room->id());
    }
    answerNextInvites();
}

void Session::answerNextInvites() {
    while (invitesAnswering_ < inviteAnswersAtOnce && !inviteQueue_.empty()) {
        const QString id = inviteQueue_.front();
        inviteQueue_.pop_front();
        auto room = client_->room(id);
        // The invite may have been withdrawn or answered elsewhere while it waited; it then uses
        // no slot, and the next in line is tried.
        if (!room || room->membership() != mx::Membership::invite) {
            answering_.erase(id);
            continue;
        }
        // Counted before the task starts, because inviteAnswered takes the count down again when
        // it ends. mayJoin is asked now rather than when queued, so it sees the latest settings; a
        // no leaves the room.
        ++invitesAnswering_;
        core.tasks().spawn(answerThenForget(&core, this, client_, room, mayJoin(*room)));
    }
}

void Session::inviteAnswered(const QString& roomId, bool answered) {
    --invitesAnswering_;
    answering_.erase(roomId);
    if (answered) {
        inviteRetry_.erase(roomId);
    } else {
        // Each failure doubles the wait before the next try, up to an hour.
        auto& retry = inviteRetry_[roomId];
        // The first failure waits one inviteRetryStep, the next ones two, four and eight of them,
        // until std::min holds the wait at an hour.
        retry.step = std::min<std::chrono::milliseconds>(
            retry.step.count() > 0 ? retry.step * 2 : inviteRetryStep, std::chrono::hours(1));
        // No timer is set: the first sync after this moment queues the invite again.
        retry.notBefore = core.clock().now().addMSecs(retry.step.count());
    }
    // The freed slot goes straight to the next invite instead of waiting for another sync.
    answerNextInvites();
}

void Session::tellClientInfo() {
    if (!client_->hasAccessToken() || clientInfoTold) return;
    // Set before the request, so syncs arriving while it runs do not start a second one. The
    // failure callback takes it back, and the next sync tries again.
    clientInfoTold = true;
    const nlohmann::json info = nlohmann::json(clientInfo_.toJson());
    auto stored = client_->accountData(QString::fromLatin1(kClientInfoType));
    // The account already holds the same document, so nothing is written and the flag stays set.
    if (stored && sameDocument(stored->content(), info)) return;
    startStep(core, writeClientInfo(client_, info), [this] { clientInfoTold = false; });
}

void Session::ensureDeviceName() {
    const QString deviceId = client_->deviceId();
    // Without a device id the flag stays unset, so a later sync can still do this.
    if (deviceId.isEmpty() || deviceNameDone) return;
    deviceNameDone = true;
    startStep(core, nameDevice(client_, deviceId), [this] { deviceNameDone = false; });
}

// Asked once per login after the first sync with an access token; a failure clears the flag for
// another try.
void Session::learnUploadLimit() {
    if (uploadLimitAsked || !client_->hasAccessToken()) return;
    uploadLimitAsked = true;
    startStep(core, askUploadLimit(client_, core.tasks().token()), [this] { uploadLimitAsked = false; });
}

QCoro::Task<void> Session::loginWithToken(QString token) {
    // The saved chat list belongs to the previous login and must not show up under the new one.
    chatList_.forgetSaved();
    auto client = client_;
    const QUrl homeserver = core.settings().homeserverUri;
    try {
        // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
        auto action = [client, homeserver, token]() { return signIn(client, homeserver, token); };
        auto guarded = core.guard<void>(std::move(action), std::nullopt, true);
        co_await std::move(guarded);
    } catch (const ChatException& e) {
        const ChatException clean = withoutToken(e, token);
        throw clean;
    }
}

namespace {

// Swallows cancellation as well as errors, so the caller goes on to its next step.
QCoro::Task<> quietly(QCoro::Task<> step) {
    try {
        co_await std::move(step);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> Session::logout() {
    auto client = client_;
    // The pusher goes first, while the access token is still valid; after the logout the server
    // would refuse the request.
    auto unpush = push_.removePusherBeforeLogout();
    co_await std::move(unpush);
    // A server that cannot be reached must not keep the user signed in, so the failure is dropped
    // and the local half follows.
    co_await core.tasks().run(quietly(client->logout()));
    co_await forgetLogin();
}

QCoro::Task<void> Session::logoutEverywhere() {
    auto client = client_;
    auto unpush = push_.removePusherBeforeLogout();
    co_await std::move(unpush);
    // Remembers the outcome because the fallback has to wait, and a catch handler cannot contain
    // co_await.
    bool done = false;
    try {
        co_await core.tasks().run(client->logoutAll());
        done = true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    // If the other sessions could not be ended, at least this one is signed out.
    if (!done) co_await core.tasks().run(quietly(client->logout()));
    co_await forgetLogin();
}

// The local half of signing out, once the server was told (or could not be).
QCoro::Task<void> Session::forgetLogin() {
    auto client = client_;
    // A token still present means the logout did not clear the session, so it is cleared locally.
    if (client->hasAccessToken()) co_await core.tasks().run(quietly(client->clearSession()));
    co_await wipeLocalFiles();
}

// Reached from signing out as well as from the login feed when the server ends the session. The
// file step swallows its own failures, so it cannot turn a sign-out into an error.
QCoro::Task<void> Session::wipeLocalFiles() {
    chatList_.forgetSaved();
    names_.forgetTelegramBook();
    if (core.contactsStore) co_await core.tasks().run(quietly(core.contactsStore->clear()));
    co_await quietly(clearLocalFiles(true));
}

QCoro::Task<void> Session::clearLocalFiles(bool everything) {
    // The paths are copied into the job, which runs on the file worker and should not reach into
    // the session.
    const QString cache = core.cacheDir;
    const QString media = core.mediaDir;
    const QString outbox = client_->outboxDir();
    // QDir takes an empty path for the current directory, so without this check the job would
    // empty whatever folder the process runs in.
    if (cache.isEmpty()) co_return;
    auto work = offThread(core.files(), [cache, media, outbox, everything] {
        const QDir folder(cache);
        const auto same = [](const QString& a, const QString& b) {
            // Compares cleaned paths, so "/c/media/" matches "/c/media"; an unset folder matches
            // nothing.
            return !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
        };
        for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString path = entry.absoluteFilePath();
            if (same(path, outbox)) {
                // The outbox keeps the files of unsent events while signed in.
                if (!everything) continue;
                // The folder itself stays and its contents go, so it need not be created again for
                // the next unsent file.
                QDir box(path);
                for (const QFileInfo& file : box.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                    file.isDir() && !file.isSymLink() ? QDir(file.absoluteFilePath()).removeRecursively()
                                                      : QFile::remove(file.absoluteFilePath());
                continue;
            }
            // Downloaded media survive a normal start and go with everything else on signing out.
            if (same(path, media) && !everything) continue;
            // A link to a folder is removed as a link, because removing recursively through it
            // would delete files outside the cache.
            if (entry.isDir() && !entry.isSymLink()) QDir(path).removeRecursively();
            else QFile::remove(path);
        }
    });
    co_await std::move(work);
}

// Takes things down from the outside in: timers and watches first, so no callback starts new work,
// then the feeds and the connection, and the client last, since the steps before still refer to
// it. Nothing is awaited; the co_return just makes this a coroutine.
QCoro::Task<void> Session::dispose() {
    auto client = client_;
    push_.stopMuteEnds();
    core.stopIdleRelease();
    core.sendQueue().stopWatching();
    afterSyncWatch_.cancel();
    incoming_.close();
    core.stopWatchingChanges();
    chatList_.closeChatsFeed();
    syncStatusWatch_.cancel();
    loginWatch_.cancel();
    leaving_.closeGoneChats();
    core.chatsChanged().close();
    statusForward_.cancel();
    core.connection().dispose();
    core.closeClients();
    // Open timelines let go of their subscriptions while the client they listen to still runs.
    for (const auto& [chatId, timeline] : core.timelines())
        if (timeline) timeline->cancelSubscriptions();
    client->dispose();
    co_return;
}

} // namespace tolm::matrix_service
