#pragma once
// The Matrix client: stored login, the sync loop and the rooms. One Client
// per account store; it lives on the UI thread, parses and stores sync
// answers on its store worker thread, and hands finished values back.
//
//   Client client(options);
//   co_await client.init();                 // returns at once, rooms load behind
//   co_await client.loginWithJwt(token);    // or a stored session is restored
//   auto sub = client.syncs().listen(...);  // every processed sync answer
//   co_await client.roomsLoaded();
//   for (auto& room : client.rooms()) ...

#include "base/feed.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "matrix_client/api.h"
#include "matrix_client/event.h"
#include "matrix_client/room.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/text_keys.h"
#include "matrix_client/types.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolm {
class Clock;
}

namespace tolm::mx {

class HttpAbort;
class HttpClient;
class SecretStore;
class StoreWorker;
struct PushRuleSet;
class PushRuleEvaluator;
struct SyncApplied;
struct StoredStart;

struct ClientOptions {
    QString databasePath;                   // e.g. <data>/matrix.sqlite
    QString outboxDir;                      // file storage for the file of each unsent event
    std::shared_ptr<HttpClient> http;       // default: QtHttpClient
    std::shared_ptr<Clock> clock;           // default: SystemClock
    std::shared_ptr<SecretStore> secrets;   // default: keychain, else files beside the database
    QString secretService = QStringLiteral("Tolm by Vantor");
    std::chrono::milliseconds syncSpacing{1000};   // between the starts of two sync requests
    std::chrono::milliseconds syncTimeout{30000};  // long-poll time-out
    std::chrono::milliseconds maxBackoff{60000};
    int timelineLimit = 30;                        // events per room in a sync answer
    // The sliding sync where the server offers it (else /sync): rooms by
    // activity, a first screenful, then wider until every room is known.
    bool slidingSync = false;
    int slidingFirstPage = 20;
    int slidingStep = 100;
    // Between the starts of two requests while the sliding window widens.
    std::chrono::milliseconds slidingWidenSpacing{100};
    // The last events kept of each room of the first screenful (followed
    // once the list is known), so that opening one needs no request.
    int slidingViewTimeline = 20;
};

enum class SyncStatus { waitingForResponse, processing, cleaningUp, finished, error };

struct SyncStatusUpdate {
    SyncStatus status = SyncStatus::waitingForResponse;
    std::optional<double> progress; // set while a large answer is applied
    std::exception_ptr error;       // with status error
};

struct RoomStateUpdate {
    QString roomId;
    EventPtr event;
};

class Client {
public:
    explicit Client(ClientOptions options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the store and restores a stored session (token from the secret
    // store). Returns without waiting for the network or for the stored rooms;
    // when signed in the sync loop starts. Throws when the store cannot be read.
    QCoro::Task<> init();
    // Completes once the stored rooms and account data are in memory.
    QCoro::Task<> roomsLoaded() const;
    bool areRoomsLoaded() const { return roomsLoaded_; }
    // Stops the sync loop and every send; the client is unusable afterwards.
    void dispose();

    // ---- login ----
    // GET /versions and the login flows of the server at base; sets it as the
    // home server. Answers {"versions": ..., "flows": ...}.
    QCoro::Task<nlohmann::json> checkHomeserver(QUrl base);
    // POST /login with type org.matrix.login.jwt and no refresh token.
    QCoro::Task<> loginWithJwt(QString token, QString initialDeviceDisplayName,
                               std::optional<QString> deviceId = std::nullopt);
    // POST /logout (or /logout/all), then clears the local session; a server
    // failure still clears it and is passed on.
    QCoro::Task<> logout();
    QCoro::Task<> logoutAll();
    // Forgets the session, the store and the outbox here only.
    QCoro::Task<> clearSession();

    LoginState loginState() const { return *loginState_.value(); }
    bool isLogged() const { return loginState() == LoginState::loggedIn; }
    Feed<LoginState>& loginStates() { return loginState_; }
    const QString& userId() const { return session_.userId; }
    const QString& deviceId() const { return session_.deviceId; }
    QUrl homeServer() const { return api_.homeServer(); }
    bool hasAccessToken() const { return api_.hasAccessToken(); }
    // The sync position ("since", or the sliding sync's); empty before the first sync.
    const QString& prevBatch() const { return nextBatch_.isEmpty() ? slidingPos_ : nextBatch_; }
    // The loop syncs by the sliding sync (false: by /sync, also after the
    // server turned out not to offer it).
    bool isSlidingSync() const { return options_.slidingSync && !slidingMissing_; }
    // The rooms the sliding sync's list counts, and whether all are known;
    // none before its first answer.
    std::optional<int> slidingRoomCount() const { return slidingCount_; }
    bool allRoomsKnown() const { return slidingComplete_; }
    // The rooms whose rows the user sees now, in order (each report replaces
    // the last): the sliding sync follows them with their last events
    // (slidingViewTimeline), so they open from the store, unless the store
    // holds those already; rooms no longer in view are followed no more.
    void setRowsInView(std::vector<QString> roomIds);
    // At most this many rows in view are followed at once.
    static constexpr std::size_t kMaxRowsInView = 40;
    // The store turned out damaged (at loading or at a sync): its rooms are
    // not shown as if they were all, and nothing syncs into it any more.
    // The error is the store's; null while it reads fine.
    std::exception_ptr storeDamage() const { return storeDamage_; }

    // ---- streams (UI thread) ----
    EventStream<SyncStatusUpdate>& syncStatus() { return syncStatus_; }
    // Every processed sync answer, synthetic ones included (empty next_batch).
    EventStream<SyncUpdatePtr>& syncs() { return syncs_; }
    // Every room state event applied.
    EventStream<RoomStateUpdate>& roomStates() { return roomStates_; }
    // Timeline events after the first sync, by others, in rooms with a
    // notification count above 0, that a push rule wants notified.
    EventStream<EventPtr>& notifications() { return notifications_; }
    // Rooms removed (left and forgotten).
    EventStream<QString>& roomsRemoved() { return roomsRemoved_; }
    // The id of a room changed here and not by a sync: an echo placed,
    // replaced or removed, account data written locally.
    EventStream<QString>& localRoomChanges() { return localRoomChanges_; }

    // ---- rooms ----
    // In the client's stable order (the order the rooms became known).
    const std::vector<RoomPtr>& rooms() const { return rooms_; }
    RoomPtr room(const QString& roomId) const;
    // Waits for a sync that holds the room (with that membership when given).
    QCoro::Task<RoomPtr> waitForRoomInSync(QString roomId,
                                           std::optional<Membership> membership = std::nullopt);
    QCoro::Task<SyncUpdatePtr> waitForNextSync();
    // POST /createRoom; answers the new room's id (an answer without one fails as malformed).
    QCoro::Task<QString> createRoom(nlohmann::json body);
    QCoro::Task<QString> joinRoom(QString roomIdOrAlias);
    // GET /joined_rooms.
    QCoro::Task<std::vector<QString>> joinedRooms();

    // ---- account data ----
    EventPtr accountData(const QString& type) const;
    const std::map<QString, EventPtr>& allAccountData() const { return accountData_; }
    // PUT /user/{userId}/account_data/{type}; no local change.
    QCoro::Task<> setAccountData(QString type, nlohmann::json content);
    // What the server holds after a write it took, kept here and in the
    // store at once; the next sync replaces it as usual.
    void setAccountDataLocally(const QString& type, nlohmann::json content);
    // GET from the server; throws M_NOT_FOUND when unset.
    QCoro::Task<nlohmann::json> fetchAccountData(QString type);
    // The partner of a room in m.direct, or none; the direct room with a user.
    std::optional<QString> directChatPartner(const QString& roomId) const;
    std::optional<QString> directChatWith(const QString& userId) const;
    // The account's push rules (m.push_rules), parsed once per account-data object.
    const PushRuleSet& pushRules() const;
    // The evaluator of those rules, made again only when they change.
    const PushRuleEvaluator& pushEvaluator() const;

    // Applies a sync answer made by the app (next_batch usually empty)
    // inside one store transaction, then as any answer: listeners see it.
    QCoro::Task<> applySync(nlohmann::json answer);

    // ---- settings the app registers ----
    void addImportantStateTypes(const std::vector<QString>& types);
    const std::vector<QString>& importantStateTypes() const { return importantTypes_; }
    bool isImportant(const QString& type) const;
    void addPreviewTypes(const std::vector<QString>& types);
    const std::vector<QString>& previewTypes() const { return previewTypes_; }
    void setSyncSpacing(std::chrono::milliseconds spacing) { options_.syncSpacing = spacing; }
    // The presence each sync request sets ("offline", "unavailable"); none
    // leaves the server's default (online).
    void setSyncPresence(std::optional<QString> presence) { syncPresence_ = std::move(presence); }
    const std::optional<QString>& syncPresence() const { return syncPresence_; }
    // Decrypt hook for m.room.encrypted events (none: they stay encrypted).
    void setDecryptor(std::function<EventPtr(const EventPtr&)> decrypt) { decrypt_ = std::move(decrypt); }
    EventPtr decrypted(const EventPtr& event) const;
    // The server's upload limit when known; file sends above it are refused
    // before any byte is sent.
    void setMaxUploadSize(std::optional<qint64> bytes) { maxUploadSize_ = bytes; }
    std::optional<qint64> maxUploadSize() const { return maxUploadSize_; }

    QString newTransactionId();
    MatrixApi& api() { return api_; }
    // Replaces the HTTP client every request goes through (e.g. a wrapper).
    void setHttpClient(std::shared_ptr<HttpClient> http);
    std::shared_ptr<HttpClient> httpClient() const;
    Clock& clock() const { return *clock_; }
    StoreWorker& store() const { return *worker_; }
    const QString& outboxDir() const { return options_.outboxDir; }
    // The coroutines of the client and its rooms; cancelled by dispose() and on destruction.
    TaskScope& tasks() { return tasks_; }
    const TaskScope& tasks() const { return tasks_; }

    // The sync loop (started by init and login; exposed for tests and tools).
    void startSync();
    void stopSync();
    bool isSyncing() const { return syncing_; }

private:
    friend class Room;
    // restored: a completion the rooms are put in place after.
    QCoro::Task<> loadStoredRooms(std::shared_ptr<void> restored);
    QCoro::Task<> syncLoop(int generation);
    // How long the next request waits: the spacing since the last start
    // (none without one), or the back-off when that is longer.
    std::chrono::milliseconds turnWait(const std::optional<QDateTime>& lastStart, std::chrono::milliseconds backoff,
                                       std::chrono::milliseconds spacing) const;
    QCoro::Task<> slidingLoop(int generation);
    // Drops what only the extensions tell of rooms the client does not know:
    // they are no rooms of the list.
    void dropUnknownRooms(SlidingAnswer& answer) const;
    // Sets the unread counts of the answer's joined rooms: a new event is
    // counted here by the push rules where the room's count is known; the
    // server is asked (the answer not held for it) where it is not: at the
    // start, after an own receipt, after a gap, while an asking is out or
    // failed. An own event reads its room up to it. Answers the rooms with
    // news whose counts are asked.
    std::set<QString> countUnread(SlidingAnswer& answer);
    // Asks the notification list for the wanted rooms (every room when
    // empty) and applies the counts found, unless a later answer changed a
    // room meanwhile (a newer asking then holds its count).
    QCoro::Task<> refreshUnread(std::set<QString> wanted, int turn, int epoch);
    // Reads the server's notification list: for every room (wanted empty)
    // or until the wanted rooms are settled. A notification no newer than
    // the room's newest own event (readUpTo, origin_server_ts) is read.
    QCoro::Task<std::map<QString, UnreadCounts>> fetchUnread(std::set<QString> wanted,
                                                             std::map<QString, qint64> readUpTo);
    // The time of each room's newest own event known (of wanted, or all when empty).
    std::map<QString, qint64> ownReadTimes(const std::set<QString>& wanted) const;
    // Notes the time of the newest own event among events; true when it is
    // newer than the one known before.
    bool noteOwnEvents(const QString& roomId, const std::vector<EventPtr>& events);
    // Puts counts into the store and memory as an update of the app's own.
    QCoro::Task<> applyUnread(std::map<QString, UnreadCounts> counts);
    // Memory takes the stored answers in the order the store took them: a
    // slot is taken as soon as the store answered, and each application waits
    // for the one before (an answer is applied in slices).
    std::shared_ptr<void> reserveApply();
    // Gives a reserved slot up unused.
    static void releaseApply(const std::shared_ptr<void>& slot);
    // quiet: rooms whose events are told for the first time, not news.
    // countsPending: rooms whose counts are still being asked; their news is
    // told by the push rules alone.
    QCoro::Task<> applyToMemory(std::shared_ptr<SyncApplied> applied, bool fromServer,
                                std::shared_ptr<void> slot, std::set<QString> quiet = {},
                                std::set<QString> countsPending = {});
    void installRoom(const RoomPatch& patch, bool fromStart);
    // A timeline opened on the room: a long poll that does not follow it
    // yet ends, so the next request asks for its timeline and state.
    void noteTimelineOpened(const QString& roomId);
    // The rooms of the first screenful: the joined rooms with the newest
    // last events.
    std::vector<QString> newestRooms(std::size_t count) const;
    // The rows in view to follow next: those followed already stay, others
    // only where the store lacks their last events.
    std::vector<QString> viewRooms() const;
    // Notes which rooms of an answer now have their last events stored.
    void noteTimelinesHeld(const SlidingAnswer& answer);
    void noteStoreDamage(std::exception_ptr error);
    // After a failed sync request: the wait before the next one, or none when
    // the loop must stop (a damaged store, a token the server no longer knows).
    std::optional<std::chrono::milliseconds> afterSyncFailure(std::exception_ptr error, int& failures);
    void removeRoom(const QString& roomId);
    void setLoginState(LoginState state);
    void onUnknownToken(bool soft);
    QCoro::Task<> forgetAccount();
    QCoro::Task<> wipeLocal();
    QCoro::Task<> resendLeftovers();
    QCoro::Task<> completeLogin(nlohmann::json answer);
    void emitNotifications(const SyncUpdate& update, const std::set<QString>& quiet,
                           const std::set<QString>& countsPending);
    QString tokenKey() const;

    ClientOptions options_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SecretStore> secrets_;
    MatrixApi api_;
    std::unique_ptr<StoreWorker> worker_;
    Session session_;
    QString nextBatch_;
    QString slidingPos_;
    bool slidingMissing_ = false;
    std::optional<int> slidingCount_;
    bool slidingComplete_ = false;
    std::map<QString, UnreadCounts> slidingUnread_;
    bool slidingCountsKnown_ = false;
    // The rows in view followed with their last events: the first
    // screenful until the list reports its rows (slidingViewKnown_).
    std::vector<QString> slidingView_;
    bool slidingViewKnown_ = false;
    std::optional<std::vector<QString>> rowsInView_;
    // Rooms whose last events (a screenful, or all there are) the store
    // holds unbroken, as this run's answers brought them.
    std::set<QString> timelineHeld_;
    // The long poll in flight and the open rooms it follows; set while one
    // is out.
    std::shared_ptr<HttpAbort> pollAbort_;
    std::set<QString> pollFollows_;
    // Each asking of the notification list takes a turn; a room changed by
    // an answer takes only counts of a turn from then on (changed), and never
    // those of a turn older than the ones it holds (applied).
    int unreadTurn_ = 0;
    std::map<QString, int> unreadChangedAt_;
    std::map<QString, int> unreadAppliedAt_;
    bool unreadFullRunning_ = false;
    // Rooms whose count is asked and not answered yet, with the newest
    // asking's turn: news there is asked again, not counted here.
    std::map<QString, int> unreadAskedAt_;
    // Rooms whose asking failed: asked again with the next answer.
    std::set<QString> unreadRetry_;
    // The time of each room's newest own event seen: read up to it.
    std::map<QString, qint64> ownReadAt_;
    // The rooms the store held at the start: their own events of earlier
    // runs are in the store only.
    std::shared_ptr<const std::set<QString>> startRooms_ = std::make_shared<const std::set<QString>>();
    // Counted anew with every account: an asking of the old one applies nothing.
    int unreadEpoch_ = 0;
    Feed<LoginState> loginState_{LoginState::loggedOut};
    EventStream<SyncStatusUpdate> syncStatus_;
    EventStream<SyncUpdatePtr> syncs_;
    EventStream<RoomStateUpdate> roomStates_;
    EventStream<EventPtr> notifications_;
    EventStream<QString> roomsRemoved_;
    EventStream<QString> localRoomChanges_;
    std::vector<RoomPtr> rooms_;
    TextMap<RoomPtr> roomIndex_;
    std::map<QString, EventPtr> accountData_;
    std::vector<QString> importantTypes_;
    std::vector<QString> previewTypes_;
    std::function<EventPtr(const EventPtr&)> decrypt_;
    std::optional<QString> syncPresence_;
    std::optional<qint64> maxUploadSize_;
    bool roomsLoaded_ = false;
    std::exception_ptr storeDamage_;
    std::shared_ptr<void> roomsLoadedSignal_;
    std::shared_ptr<void> lastApply_;
    bool initialised_ = false;
    bool syncing_ = false;
    int syncGeneration_ = 0;
    bool hadServerSync_ = false;
    qint64 txnCounter_ = 0;
    mutable EventPtr pushRulesSource_;
    mutable std::shared_ptr<PushRuleSet> pushRules_;
    mutable std::shared_ptr<const PushRuleSet> evaluatorRules_;
    mutable std::shared_ptr<PushRuleEvaluator> pushEvaluator_;
    mutable EventPtr directSource_;
    mutable std::unordered_map<QString, QString> directIndex_;
    TaskScope tasks_;
};

} // namespace tolm::mx
