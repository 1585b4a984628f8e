#include "matrix_client/client.h"

#include "base/clock.h"
#include "base/completion.h"
#include "matrix_client/async.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/push_evaluator.h"
#include "matrix_client/push_rules.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/store_worker.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace tolm::mx {

namespace {

using LoadedSignal = Completion<void>;

struct ApplySlot {
    std::shared_ptr<Completion<void>> before;
    std::shared_ptr<Completion<void>> mine = std::make_shared<Completion<void>>();
};

// Work on the UI thread is cut into slices no longer than this, with a turn
// of the event loop between them. A turn does not always reach the timers,
// so two slices may run back to back: together they stay under a frame.
constexpr qint64 kSliceMs = 2;

const std::vector<QString> kDefaultImportant = {
    event_text::roomCreate,     event_text::roomName,      event_text::roomAvatar,
    event_text::roomCanonicalAlias, event_text::roomEncryption, event_text::roomTombstone,
    event_text::roomJoinRules,  event_text::roomPowerLevels,
};

const std::vector<QString> kDefaultPreview = {
    event_text::roomMessage, event_text::roomEncrypted, event_text::sticker,
};

std::shared_ptr<SecretStore> defaultSecrets(const ClientOptions& o) {
    const QString folder = QFileInfo(o.databasePath).absolutePath() + QStringLiteral("/secrets");
    return std::make_shared<FallbackSecretStore>(std::make_shared<KeychainSecretStore>(o.secretService),
                                                 std::make_shared<FileSecretStore>(folder));
}

// JSON bodies are built outside the coroutines: GCC 12 rejects braced
// initialisers holding string literals inside a coroutine body.
nlohmann::json serverFacts(const nlohmann::json& versions, const nlohmann::json& flows) {
    return {{"versions", versions.value("versions", nlohmann::json::array())},
            {"flows", flows.value("flows", nlohmann::json::array())}};
}

nlohmann::json jwtLoginBody(const QString& token, const QString& deviceName) {
    return {{"type", "org.matrix.login.jwt"},
            {"token", toJson(token)},
            {"initial_device_display_name", toJson(deviceName)},
            {"refresh_token", false}};
}

QString syncFilter(int timelineLimit) {
    const nlohmann::json filter = {
        {"room", {{"state", {{"lazy_load_members", true}}}, {"timeline", {{"limit", timelineLimit}}}}}};
    return QString::fromStdString(filter.dump());
}

} // namespace

Client::Client(ClientOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : SystemClock::shared()),
      secrets_(options_.secrets ? options_.secrets : defaultSecrets(options_)),
      api_(options_.http ? options_.http : std::make_shared<QtHttpClient>()),
      worker_(std::make_unique<StoreWorker>(options_.databasePath)),
      importantTypes_(kDefaultImportant),
      previewTypes_(kDefaultPreview),
      roomsLoadedSignal_(std::make_shared<LoadedSignal>()) {
    // The API lives as long as the client, but a disposed client ignores it.
    api_.setUnknownTokenHandler([this, token = tasks_.token()](const MatrixException& e) {
        if (!token.cancelled()) onUnknownToken(e.softLogout());
    });
}

Client::~Client() {
    tasks_.cancel();
    ++syncGeneration_;
    for (auto& room : rooms_)
        for (auto& t : room->openTimelines()) t->cancelSubscriptions();
}

void Client::dispose() {
    stopSync();
    tasks_.cancel();
    for (auto& room : rooms_)
        for (auto& t : room->openTimelines()) t->cancelSubscriptions();
}

QString Client::tokenKey() const { return QStringLiteral("access-token/") + session_.userId; }

// ---------------------------------------------------------------- start

QCoro::Task<> Client::init() {
    if (initialised_) co_return;
    initialised_ = true;
    auto stored = co_await tasks_.run(worker_->run([](Store& s) { return s.session(); }));
    if (stored) {
        session_ = stored->session;
        nextBatch_ = stored->nextBatch;
        slidingPos_ = stored->slidingPos;
        hadServerSync_ = !prevBatch().isEmpty();
        api_.setHomeServer(QUrl(session_.homeServer));
    }
    // The stored rooms are read on the store's thread while the token is read
    // (a keychain round trip); they go in place once the login is restored,
    // as what they set off may ask the server.
    auto restored = std::make_shared<LoadedSignal>();
    tasks_.spawn(loadStoredRooms(restored));
    // The rooms wait for this however the start ends.
    const std::shared_ptr<void> release(nullptr, [restored](void*) { restored->complete(); });
    std::optional<QString> token;
    if (stored) {
        try {
            token = co_await tasks_.run(secrets_->read(tokenKey()));
        } catch (const MatrixException&) {
        }
    }
    // A token kept for a login the store no longer names (the store was
    // lost or replaced) would outlive it otherwise.
    try {
        std::vector<QString> kept;
        if (stored) kept.push_back(tokenKey());
        co_await tasks_.run(secrets_->keepOnly(std::move(kept)));
    } catch (const MatrixException&) {
    }
    if (stored && token && !token->isEmpty()) {
        api_.setAccessToken(*token);
        setLoginState(LoginState::loggedIn);
        startSync();
        tasks_.spawn(resendLeftovers());
    }
}

QCoro::Task<> Client::roomsLoaded() const {
    auto signal = std::static_pointer_cast<LoadedSignal>(roomsLoadedSignal_);
    co_await signal->wait();
}

QCoro::Task<> Client::loadStoredRooms(std::shared_ptr<void> restored) {
    auto signal = std::static_pointer_cast<LoadedSignal>(roomsLoadedSignal_);
    const auto ready = std::static_pointer_cast<LoadedSignal>(restored);
    const QString uid = session_.userId;
    const auto important = importantTypes_;
    try {
        auto job = [uid, important](Store& s) {
            auto start = std::make_shared<StoredStart>(s.loadStart(uid, important));
            // What the first list asks of every room is read here too, while
            // the UI thread builds the window, not after it on that thread.
            for (auto& room : start->rooms) room.readAhead = Room::readAhead(room);
            return start;
        };
        // Started now (a task runs up to its first wait), awaited once the login is restored.
        auto reading = worker_->run(std::move(job));
        co_await tasks_.run(ready->wait());
        std::shared_ptr<StoredStart> start = co_await tasks_.run(std::move(reading));
        for (const auto& e : start->accountData) accountData_[e->type()] = e;
        auto held = std::make_shared<std::set<QString>>();
        for (const auto& patch : start->rooms) held->insert(patch.roomId);
        startRooms_ = std::move(held);
        QElapsedTimer slice;
        slice.start();
        for (const auto& patch : start->rooms) {
            installRoom(patch, true);
            if (slice.elapsed() >= kSliceMs) {
                co_await tasks_.run(YieldToLoop{});
                slice.restart();
            }
        }
        // The start was read on the store's thread, into memory only that
        // thread reuses: what the rooms did not take goes back to the system.
        worker_->release(std::move(start), true);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const MatrixException& e) {
        // A damaged store must not pass for an empty account, nor be synced into.
        if (e.isStoreDamaged()) noteStoreDamage(std::current_exception());
    } catch (...) {
        // An unreadable store leaves the client empty; the next sync fills it.
    }
    roomsLoaded_ = true;
    signal->complete();
}

void Client::noteStoreDamage(std::exception_ptr error) {
    if (storeDamage_) return;
    storeDamage_ = error;
    stopSync();
    syncStatus_.emit({SyncStatus::error, std::nullopt, error});
}

void Client::installRoom(const RoomPatch& patch, bool fromStart) {
    if (patch.removed) {
        removeRoom(patch.roomId);
        return;
    }
    RoomPtr room;
    if (auto it = roomIndex_.find(patch.roomId); it != roomIndex_.end()) {
        room = it->second;
    } else {
        room = std::make_shared<Room>(*this, patch.roomId, patch.position);
        roomIndex_.emplace(patch.roomId, room);
        if (rooms_.empty() || rooms_.back()->position() <= patch.position) {
            rooms_.push_back(room);
        } else {
            auto pos = std::upper_bound(rooms_.begin(), rooms_.end(), patch.position,
                                        [](qint64 p, const RoomPtr& r) { return p < r->position(); });
            rooms_.insert(pos, room);
        }
    }
    room->applyPatch(patch, fromStart);
    if (!fromStart)
        for (const auto& e : patch.state) roomStates_.emit({patch.roomId, e});
}

void Client::removeRoom(const QString& roomId) {
    auto it = roomIndex_.find(roomId);
    if (it == roomIndex_.end()) return;
    auto room = it->second;
    roomIndex_.erase(it);
    std::erase(rooms_, room);
    room->membership_ = Membership::leave;
    for (auto& t : room->openTimelines()) t->cancelSubscriptions();
    roomsRemoved_.emit(roomId);
}

RoomPtr Client::room(const QString& roomId) const {
    auto it = roomIndex_.find(roomId);
    return it == roomIndex_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- login

void Client::setLoginState(LoginState state) { loginState_.emitIfChanged(state); }

QCoro::Task<nlohmann::json> Client::checkHomeserver(QUrl base) {
    api_.setHomeServer(base);
    RequestOptions open;
    open.authenticated = false;
    open.timeout = std::chrono::seconds(30);
    auto versions = co_await api_.request("GET", ApiPath("/_matrix/client/versions"), {}, std::nullopt, open);
    auto flows = co_await api_.request("GET", ApiPath::v3() / "login", {}, std::nullopt, open);
    co_return serverFacts(versions, flows);
}

QCoro::Task<> Client::loginWithJwt(QString token, QString initialDeviceDisplayName,
                                   std::optional<QString> deviceId) {
    nlohmann::json body = jwtLoginBody(token, initialDeviceDisplayName);
    if (deviceId && !deviceId->isEmpty()) body["device_id"] = toJson(*deviceId);
    RequestOptions open;
    open.authenticated = false;
    open.timeout = std::chrono::seconds(30);
    auto answer = co_await api_.request("POST", ApiPath::v3() / "login", {}, std::move(body), open);
    co_await completeLogin(std::move(answer));
}

QCoro::Task<> Client::completeLogin(nlohmann::json answer) {
    const QString userId = jsonText(answer, "user_id");
    const QString token = jsonText(answer, "access_token");
    const QString deviceId = jsonText(answer, "device_id");
    if (userId.isEmpty() || token.isEmpty())
        throw MatrixException::malformed(QStringLiteral("The login answer has no user or token"));
    co_await tasks_.run(roomsLoaded());
    if (!session_.userId.isEmpty() && session_.userId != userId) {
        // Another account: nothing of the old one may show.
        stopSync();
        co_await tasks_.run(forgetAccount());
    }
    session_ = Session{userId, deviceId, api_.homeServer().toString()};
    const Session session = session_;
    auto job1 = [session](Store& s) { s.saveSession(session); };
    co_await tasks_.run(worker_->run(std::move(job1)));
    try {
        co_await tasks_.run(secrets_->write(tokenKey(), token));
    } catch (const MatrixException&) {
        // Kept for this run only; the next start asks for a login again.
    }
    api_.setAccessToken(token);
    setLoginState(LoginState::loggedIn);
    startSync();
}

QCoro::Task<> Client::logout() {
    std::exception_ptr error;
    try {
        co_await api_.request("POST", ApiPath::v3() / "logout", {}, nlohmann::json::object());
    } catch (const MatrixException& e) {
        if (!e.isUnknownToken()) error = std::current_exception();
    }
    co_await wipeLocal();
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> Client::logoutAll() {
    std::exception_ptr error;
    try {
        co_await api_.request("POST", ApiPath::v3() / "logout" / "all", {}, nlohmann::json::object());
    } catch (const MatrixException& e) {
        if (!e.isUnknownToken()) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error); // the caller falls back to a plain logout
    co_await wipeLocal();
}

QCoro::Task<> Client::clearSession() { co_await wipeLocal(); }

// Drops what the store and memory hold of the account (its session aside).
QCoro::Task<> Client::forgetAccount() {
    co_await tasks_.run(worker_->run([](Store& s) { s.clearAll(); }));
    for (auto& room : std::vector<RoomPtr>(rooms_)) removeRoom(room->id());
    accountData_.clear();
    nextBatch_.clear();
    slidingPos_.clear();
    slidingCount_.reset();
    slidingComplete_ = false;
    slidingUnread_.clear();
    slidingCountsKnown_ = false;
    unreadChangedAt_.clear();
    unreadAppliedAt_.clear();
    unreadFullRunning_ = false;
    unreadAskedAt_.clear();
    unreadRetry_.clear();
    ownReadAt_.clear();
    startRooms_ = std::make_shared<const std::set<QString>>();
    ++unreadEpoch_;
    timelineHeld_.clear();
    hadServerSync_ = false;
}

QCoro::Task<> Client::wipeLocal() {
    stopSync();
    api_.setAccessToken(std::nullopt);
    const QString key = tokenKey();
    try {
        co_await tasks_.run(secrets_->remove(key));
    } catch (const MatrixException&) {
    }
    co_await tasks_.run(forgetAccount());
    session_ = Session{};
    if (!options_.outboxDir.isEmpty()) {
        QDir outbox(options_.outboxDir);
        for (const auto& name : outbox.entryList(QDir::Files | QDir::Hidden)) outbox.remove(name);
    }
    setLoginState(LoginState::loggedOut);
}

void Client::onUnknownToken(bool soft) {
    if (loginState() != LoginState::loggedIn) return;
    stopSync();
    api_.setAccessToken(std::nullopt);
    if (soft) {
        // The token is dead: a restart must not believe it is signed in. The
        // cache stays for a new login of the same account.
        auto forget = [](std::shared_ptr<SecretStore> secrets, QString key) -> QCoro::Task<> {
            try {
                co_await secrets->remove(key);
            } catch (const MatrixException&) {
            }
        };
        tasks_.spawn(forget(secrets_, tokenKey()));
        setLoginState(LoginState::softLoggedOut);
    } else {
        tasks_.spawn(wipeLocal());
    }
}

// ---------------------------------------------------------------- sync loop

void Client::startSync() {
    if (syncing_ || !isLogged() || storeDamage_) return;
    syncing_ = true;
    ++syncGeneration_;
    tasks_.spawn(isSlidingSync() ? slidingLoop(syncGeneration_) : syncLoop(syncGeneration_));
}

void Client::stopSync() {
    ++syncGeneration_;
    syncing_ = false;
}

std::chrono::milliseconds Client::turnWait(const std::optional<QDateTime>& lastStart, std::chrono::milliseconds backoff,
                                           std::chrono::milliseconds spacing) const {
    std::chrono::milliseconds wait{0};
    if (lastStart) {
        const qint64 since = lastStart->msecsTo(clock_->now());
        wait = std::chrono::milliseconds(std::max<qint64>(0, spacing.count() - since));
    }
    return std::max(wait, backoff);
}

QCoro::Task<> Client::syncLoop(int generation) {
    auto still = [this, generation] { return syncGeneration_ == generation && isLogged(); };
    int failures = 0;
    std::optional<QDateTime> lastStart;
    std::chrono::milliseconds backoff{0};
    const QString filterText = syncFilter(options_.timelineLimit);

    while (still()) {
        const std::chrono::milliseconds wait = turnWait(lastStart, backoff, options_.syncSpacing);
        if (wait.count() > 0) {
            co_await tasks_.run(sleepOn(*clock_, wait));
            if (!still()) break;
        }
        lastStart = clock_->now();
        backoff = std::chrono::milliseconds(0);
        syncStatus_.emit({SyncStatus::waitingForResponse, std::nullopt, nullptr});
        try {
            Query query{{QString::fromLatin1("filter"), filterText}};
            const bool longPoll = !nextBatch_.isEmpty();
            if (longPoll) query.push_back({QString::fromLatin1("since"), nextBatch_});
            if (syncPresence_) query.push_back({QString::fromLatin1("set_presence"), *syncPresence_});
            query.push_back({QString::fromLatin1("timeout"),
                             QString::number(longPoll ? options_.syncTimeout.count() : 0)});
            RequestOptions request;
            request.timeout = options_.syncTimeout + std::chrono::seconds(30);
            // A long poll ends within its time-out; an answer dripping in
            // slower than that is given up.
            request.deadline = options_.syncTimeout + std::chrono::minutes(2);
            request.maxBodySize = kMaxSyncBody;
            HttpResponse response =
                co_await tasks_.run(api_.requestRaw("GET", ApiPath::v3() / "sync", query, {}, {}, request));
            if (!still()) break;
            syncStatus_.emit({SyncStatus::processing, std::nullopt, nullptr});
            const auto preview = previewTypes_;
            // The answer's text is let go of on the worker, once read.
            auto job2 = [body = std::move(response.body), preview](Store& s) mutable {
                auto update = SyncUpdate::fromText(std::string_view(body.constData(), std::size_t(body.size())));
                body = QByteArray();
                if (update->nextBatch.isEmpty())
                    throw MatrixException::malformed(QStringLiteral("The sync answer has no next_batch"));
                auto applied = std::make_shared<SyncApplied>(s.applySync(update, preview));
                // Read here as a start's rooms are, not on the UI thread.
                for (auto& patch : applied->rooms)
                    if (!patch.removed) patch.readAhead = Room::readAhead(patch);
                return applied;
            };
            auto applied = co_await tasks_.run(worker_->run(std::move(job2)));
            auto slot = reserveApply();
            if (!still()) {
                releaseApply(slot);
                break;
            }
            co_await tasks_.run(roomsLoaded());
            co_await tasks_.run(applyToMemory(std::move(applied), true, slot));
            syncStatus_.emit({SyncStatus::finished, std::nullopt, nullptr});
            failures = 0;
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            auto error = std::current_exception();
            const auto pause = afterSyncFailure(error, failures);
            if (!pause) break;
            backoff = *pause;
        }
    }
    if (syncGeneration_ == generation) syncing_ = false;
}

std::optional<std::chrono::milliseconds> Client::afterSyncFailure(std::exception_ptr error, int& failures) {
    syncStatus_.emit({SyncStatus::error, std::nullopt, error});
    std::optional<std::chrono::milliseconds> retryAfter;
    try {
        std::rethrow_exception(error);
    } catch (const MatrixException& e) {
        if (e.isStoreDamaged()) {
            noteStoreDamage(error);
            return std::nullopt;
        }
        if (e.isUnknownToken()) return std::nullopt;
        retryAfter = e.retryAfter();
    } catch (...) {
    }
    ++failures;
    const qint64 step = std::max<qint64>(1000, options_.syncSpacing.count());
    const qint64 grown = step << std::min(failures - 1, 16);
    auto backoff = std::chrono::milliseconds(std::min<qint64>(grown, options_.maxBackoff.count()));
    if (retryAfter) backoff = std::max(backoff, *retryAfter);
    return backoff;
}

std::shared_ptr<void> Client::reserveApply() {
    auto slot = std::make_shared<ApplySlot>();
    slot->before = std::static_pointer_cast<Completion<void>>(lastApply_);
    lastApply_ = slot->mine;
    return slot;
}

void Client::releaseApply(const std::shared_ptr<void>& slot) {
    std::static_pointer_cast<ApplySlot>(slot)->mine->complete();
}

namespace {

// Few enough events to free on the thread that applied them.
bool smallAnswer(const SyncApplied& applied) {
    constexpr std::size_t kFewEvents = 64;
    if (!applied.update) return true;
    const SyncUpdate& update = *applied.update;
    std::size_t events = update.accountData.size() + update.presence.size();
    for (const auto* rooms : {&update.join, &update.invite, &update.leave})
        for (const auto& room : *rooms) {
            events += 1 + room.state.size() + room.timeline.size() + room.ephemeral.size()
                      + room.accountData.size() + room.history.size();
            if (events > kFewEvents) return false;
        }
    return events <= kFewEvents;
}

} // namespace

QCoro::Task<> Client::applyToMemory(std::shared_ptr<SyncApplied> applied, bool fromServer,
                                    std::shared_ptr<void> slotHandle, std::set<QString> quiet,
                                    std::set<QString> countsPending) {
    auto slot = std::static_pointer_cast<ApplySlot>(slotHandle);
    // Whatever happens here, the next application may go on afterwards.
    struct Release {
        std::shared_ptr<ApplySlot> slot;
        ~Release() { slot->mine->complete(); }
    } release{slot};
    if (slot->before) co_await tasks_.run(slot->before->wait());
    const auto& update = *applied->update;
    for (const auto& e : update.accountData) accountData_[e->type()] = e;
    QElapsedTimer slice;
    slice.start();
    const std::size_t total = applied->rooms.size();
    for (std::size_t i = 0; i < total; ++i) {
        installRoom(applied->rooms[i], false);
        if (slice.elapsed() >= kSliceMs && i + 1 < total) {
            syncStatus_.emit({SyncStatus::processing, double(i + 1) / double(total), nullptr});
            co_await tasks_.run(YieldToLoop{});
            slice.restart();
        }
    }
    if (!update.nextBatch.isEmpty()) (update.sliding ? slidingPos_ : nextBatch_) = update.nextBatch;
    // The events worth a notification come first, so that a listener of the
    // answer finds those of this very answer already told.
    if (fromServer) {
        if (hadServerSync_) emitNotifications(update, quiet, countsPending);
        hadServerSync_ = true;
    }
    syncs_.emit(applied->update);
    // A large answer holds many events: free them on the worker thread. A
    // small one is freed here, as waking the worker costs more than that.
    const bool large = applied->rooms.size() >= 100;
    if (large || !smallAnswer(*applied)) worker_->release(std::move(applied), large);
}

QCoro::Task<> Client::applySync(nlohmann::json answer) {
    const auto preview = previewTypes_;
    auto job3 = [answer = std::move(answer), preview](Store& s) mutable {
        auto update = SyncUpdate::fromJson(std::move(answer));
        return std::make_shared<SyncApplied>(s.applySync(update, preview));
    };
    auto applied = co_await tasks_.run(worker_->run(std::move(job3)));
    auto slot = reserveApply();
    co_await tasks_.run(roomsLoaded());
    co_await applyToMemory(std::move(applied), false, slot);
}

void Client::emitNotifications(const SyncUpdate& update, const std::set<QString>& quiet,
                               const std::set<QString>& countsPending) {
    if (!notifications_.hasListeners()) return;
    if (pushRules().empty()) return;
    const PushRuleEvaluator& evaluator = pushEvaluator();
    for (const auto& r : update.join) {
        if (quiet.contains(r.roomId)) continue;
        auto room = this->room(r.roomId);
        if (!room || (room->notificationCount() <= 0 && !countsPending.contains(r.roomId))) continue;
        PushContext context;
        context.userId = session_.userId;
        if (auto me = room->member(session_.userId); me && !me->displayName.isEmpty())
            context.displayName = me->displayName;
        context.memberCount = room->joinedMemberCount();
        if (auto pl = room->getState(mx::event_text::roomPowerLevels)) context.powerLevels = pl->content();
        for (const auto& e : r.timeline) {
            if (e->senderId() == session_.userId) continue;
            auto match = evaluator.match(e->json(), context);
            if (match && match->notify()) notifications_.emit(e);
        }
    }
}

QCoro::Task<> Client::resendLeftovers() {
    co_await tasks_.run(roomsLoaded());
    try {
        auto unsent = co_await tasks_.run(worker_->run([](Store& s) { return s.unsent(); }));
        if (!isLogged()) co_return;
        std::map<QString, std::vector<EventPtr>> byRoom;
        std::vector<QString> order;
        for (const auto& u : unsent) {
            if (u.event->status() != SendState::sending) continue;
            if (!byRoom.count(u.roomId)) order.push_back(u.roomId);
            byRoom[u.roomId].push_back(u.event);
        }
        for (const auto& id : order) {
            auto room = this->room(id);
            if (room && room->membership() == Membership::join) room->requeue(byRoom[id]);
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

// ---------------------------------------------------------------- rooms

QCoro::Task<SyncUpdatePtr> Client::waitForNextSync() {
    auto done = std::make_shared<Completion<SyncUpdatePtr>>();
    auto sub = std::make_shared<Subscription>(syncs_.listen([done](const SyncUpdatePtr& u) { done->complete(u); }));
    auto update = co_await done->wait();
    sub->cancel();
    co_return update;
}

QCoro::Task<RoomPtr> Client::waitForRoomInSync(QString roomId, std::optional<Membership> membership) {
    for (;;) {
        auto update = co_await tasks_.run(waitForNextSync());
        auto in = [&](const std::vector<SyncRoomUpdate>& list) {
            return std::any_of(list.begin(), list.end(), [&](const SyncRoomUpdate& r) { return r.roomId == roomId; });
        };
        bool found = false;
        if (!membership || *membership == Membership::join) found = found || in(update->join);
        if (!membership || *membership == Membership::invite) found = found || in(update->invite);
        if (!membership || *membership == Membership::leave) found = found || in(update->leave);
        if (found) co_return room(roomId);
    }
}

QCoro::Task<QString> Client::createRoom(nlohmann::json body) {
    auto answer = co_await api_.request("POST", ApiPath::v3() / "createRoom", {}, std::move(body));
    // Callers keep the id (in account data, too): an answer without one is no room.
    QString id = jsonText(answer, "room_id");
    if (id.isEmpty()) throw MatrixException::malformed(QStringLiteral("The createRoom answer has no room_id"));
    co_return id;
}

QCoro::Task<QString> Client::joinRoom(QString roomIdOrAlias) {
    auto answer = co_await api_.request("POST", ApiPath::v3() / "join" / roomIdOrAlias, {},
                                        nlohmann::json::object());
    co_return jsonText(answer, "room_id");
}

QCoro::Task<std::vector<QString>> Client::joinedRooms() {
    auto answer = co_await api_.request("GET", ApiPath::v3() / "joined_rooms");
    std::vector<QString> out;
    if (auto it = answer.find("joined_rooms"); it != answer.end() && it->is_array())
        for (const auto& r : *it)
            if (r.is_string()) out.push_back(toQString(r));
    co_return out;
}

// ---------------------------------------------------------------- account data

EventPtr Client::accountData(const QString& type) const {
    auto it = accountData_.find(type);
    return it == accountData_.end() ? nullptr : it->second;
}

QCoro::Task<> Client::setAccountData(QString type, nlohmann::json content) {
    co_await api_.request("PUT", ApiPath::v3() / "user" / session_.userId / "account_data" / type, {},
                          std::move(content));
}

void Client::setAccountDataLocally(const QString& type, nlohmann::json content) {
    auto e = Event::basic(type, std::move(content));
    accountData_[type] = e;
    tasks_.spawn(store().run([e](Store& s) { s.putAccountData(e); }));
}

QCoro::Task<nlohmann::json> Client::fetchAccountData(QString type) {
    co_return co_await api_.request("GET", ApiPath::v3() / "user" / session_.userId / "account_data" / type);
}

std::optional<QString> Client::directChatPartner(const QString& roomId) const {
    auto direct = accountData(mx::event_text::direct);
    if (!direct) return std::nullopt;
    if (direct != directSource_) {
        directSource_ = direct;
        directIndex_.clear();
        const auto& c = direct->content();
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (!it->is_array()) continue;
            const QString user = QString::fromStdString(it.key());
            const bool valid = isValidUserId(user);
            for (const auto& r : *it) {
                if (!r.is_string()) continue;
                const QString room = toQString(r);
                if (!directIndex_.count(room)) directIndex_.emplace(room, valid ? user : QString());
            }
        }
    }
    auto it = directIndex_.find(roomId);
    if (it == directIndex_.end() || it->second.isEmpty()) return std::nullopt;
    return it->second;
}

std::optional<QString> Client::directChatWith(const QString& userId) const {
    auto direct = accountData(mx::event_text::direct);
    if (!direct) return std::nullopt;
    auto it = direct->content().find(userId.toStdString());
    if (it == direct->content().end() || !it->is_array()) return std::nullopt;
    for (const auto& r : *it) {
        if (!r.is_string()) continue;
        auto room = this->room(toQString(r));
        if (room && room->membership() == Membership::join) return room->id();
    }
    return std::nullopt;
}

const PushRuleSet& Client::pushRules() const {
    auto rules = accountData(mx::event_text::pushRules);
    if (!pushRules_ || rules != pushRulesSource_) {
        pushRulesSource_ = rules;
        pushRules_ = std::make_shared<PushRuleSet>(rules ? PushRuleSet::fromJson(rules->content()) : PushRuleSet{});
    }
    return *pushRules_;
}

const PushRuleEvaluator& Client::pushEvaluator() const {
    const auto& rules = pushRules();
    if (!pushEvaluator_ || evaluatorRules_ != pushRules_) {
        pushEvaluator_ = std::make_shared<PushRuleEvaluator>(rules);
        evaluatorRules_ = pushRules_;
    }
    return *pushEvaluator_;
}

// ---------------------------------------------------------------- settings

void Client::addImportantStateTypes(const std::vector<QString>& types) {
    for (const auto& t : types)
        if (std::find(importantTypes_.begin(), importantTypes_.end(), t) == importantTypes_.end())
            importantTypes_.push_back(t);
}

bool Client::isImportant(const QString& type) const {
    return std::find(importantTypes_.begin(), importantTypes_.end(), type) != importantTypes_.end();
}

void Client::addPreviewTypes(const std::vector<QString>& types) {
    for (const auto& t : types)
        if (std::find(previewTypes_.begin(), previewTypes_.end(), t) == previewTypes_.end())
            previewTypes_.push_back(t);
}

EventPtr Client::decrypted(const EventPtr& event) const {
    if (!decrypt_ || !event || event->type() != QLatin1String(mx::event_type::roomEncrypted)) return event;
    auto out = decrypt_(event);
    return out ? out : event;
}

QString Client::newTransactionId() {
    return QStringLiteral("tolm%1.%2.%3")
        .arg(clock_->now().toMSecsSinceEpoch())
        .arg(++txnCounter_)
        .arg(QRandomGenerator::global()->generate() & 0xffff);
}

void Client::setHttpClient(std::shared_ptr<HttpClient> http) { api_.setHttpClient(std::move(http)); }

std::shared_ptr<HttpClient> Client::httpClient() const { return api_.httpShared(); }

} // namespace tolm::mx
