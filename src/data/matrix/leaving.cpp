#include "data/matrix/leaving.h"

#include "data/connection_monitor.h"
#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

namespace {

mx::ApiPath roomPath(const QString& roomId, const char* action) {
    return mx::ApiPath::v3() / "rooms" / roomId / action;
}

// Runs without anyone waiting; its failure is ignored.
QCoro::Task<void> forgetOnServer(std::shared_ptr<mx::Client> client, QString chatId) {
    try {
        const auto path = roomPath(chatId, "forget");
        co_await client->api().request("POST", path, {}, nlohmann::json::object());
    } catch (...) {
    }
}

} // namespace

Leaving::Leaving(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

QCoro::Task<void> Leaving::deleteChat(QString chatId) {
    // Lambdas and arguments of co_await expressions are named: GCC 12 may
    // destroy temporaries of such an expression twice.
    auto leave = [this, chatId]() -> QCoro::Task<void> {
        if (!client_->room(chatId)) co_return;
        const auto path = roomPath(chatId, "leave");
        co_await core.tasks().run(client_->api().request("POST", path, {}, nlohmann::json::object()));
        co_await forgetLocally(chatId);
    };
    try {
        co_await core.tasks().run(core.guard<void>(std::move(leave), chatId));
    } catch (const ChatException& e) {
        if (e.error() != ChatError::chatGone) throw;
    }
    // The server-side forget is best effort.
    core.tasks().spawn(forgetOnServer(client_, chatId));
}

QCoro::Task<void> Leaving::forgetLocally(QString chatId) {
    nlohmann::json leave = nlohmann::json::object();
    leave[chatId.toStdString()] = nlohmann::json::object();
    nlohmann::json answer = nlohmann::json::object();
    answer["next_batch"] = std::string();
    answer["rooms"]["leave"] = std::move(leave);
    co_await client_->applySync(std::move(answer));
}

QCoro::Task<void> Leaving::dropGone(QString chatId) {
    auto room = client_->room(chatId);
    if (!room || room->membership() != mx::Membership::join || dropping_.count(chatId)) co_return;
    dropping_.insert(chatId);
    std::exception_ptr failure;
    try {
        co_await core.tasks().run(forgetLocally(chatId));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    dropping_.erase(chatId);
    if (failure) std::rethrow_exception(failure);
    if (!goneClosed_) goneChats_.emit(chatId);
}

QCoro::Task<std::set<QString>> Leaving::dropGoneChats() {
    auto client = client_;
    co_await core.tasks().run(client->roomsLoaded());
    std::vector<QString> local;
    for (const auto& room : client->rooms())
        if (room->membership() == mx::Membership::join) local.push_back(room->id());
    const auto joined = co_await core.tasks().run(client->joinedRooms());
    std::set<QString> server(joined.begin(), joined.end());
    for (const auto& id : local) {
        if (server.count(id)) continue;
        co_await core.tasks().run(dropGone(id));
    }
    co_return server;
}

QCoro::Task<bool> Leaving::isGone(QString chatId) {
    try {
        if (auto room = client_->room(chatId); room && room->membership() != mx::Membership::join)
            co_return false;
        const auto server = co_await core.tasks().run(dropGoneChats());
        if (server.count(chatId)) co_return false;
        co_await dropGone(chatId);
        co_return true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return false;
    }
}

void Leaving::lookAgainForGone() {
    ++goneGeneration_;
    goneLookDone_ = false;
}

QCoro::Task<void> Leaving::lookForGoneChats() {
    if (goneLookDone_ || goneLookRunning_) co_return;
    if (!client_->hasAccessToken()) co_return;
    if (core.connection().shown() == ConnectionStatus::waitingForNetwork) co_return;
    goneLookRunning_ = true;
    const int generation = goneGeneration_;
    bool ok = false;
    try {
        co_await core.tasks().run(dropGoneChats());
        ok = true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (ok && generation == goneGeneration_) goneLookDone_ = true;
    goneLookRunning_ = false;
}

void Leaving::watchGoneChats() {
    if (!goneWatches_.empty() || goneClosed_) return;
    auto& client = *client_;
    goneWatches_.push_back(client.syncStatus().listen([this](const mx::SyncStatusUpdate& s) {
        if (s.status != mx::SyncStatus::finished) return;
        if (extraGoneLooks_ > 0) {
            --extraGoneLooks_;
            lookAgainForGone();
        }
        core.tasks().spawn(lookForGoneChats());
    }));
    goneWatches_.push_back(client.syncs().listen([this](const mx::SyncUpdatePtr& u) {
        if (u && !u->isSynthetic() && !u->leave.empty()) extraGoneLooks_ = 2;
    }));
    goneWatches_.push_back(client.loginStates().listen([this](const mx::LoginState&) { lookAgainForGone(); }));
    auto& changes = core.connection().changes();
    goneWatches_.push_back(changes.listen([this](const ConnectionStatus& s) {
        if (s == ConnectionStatus::waitingForNetwork || s == ConnectionStatus::connecting)
            lookAgainForGone();
    }));
    goneWatches_.push_back(changes.listen([this](const ConnectionStatus& s) {
        if ((s == ConnectionStatus::connected || s == ConnectionStatus::updating)
            && !client_->prevBatch().isEmpty())
            core.tasks().spawn(lookForGoneChats());
    }));
}

void Leaving::closeGoneChats() {
    goneWatches_.clear();
    goneClosed_ = true;
}

} // namespace tolm::matrix_service
