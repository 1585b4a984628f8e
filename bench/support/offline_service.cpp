/*
 * Builds a real Matrix client and chat service on a temporary folder and feeds them hand-made sync
 * answers in place of a server. The constructor brings the client up first, then wraps it in the
 * service. A room is then opened with a first answer, and later messages go the same way through
 * applySync. Asynchronous steps are waited for on the spot, so each call returns with its work
 * done.
 */
#include "offline_service.h"

#include "data/client_info.h"
#include "data/matrix/core.h"
#include "data/matrix/parts.h"
#include "data/matrix/timeline.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/http_client.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/store.h"

#include <QCoroTask>

#include <algorithm>
#include <stdexcept>

namespace tolm::bench {

namespace {

// The co_return is never reached, but it makes send a coroutine: the exception is kept in the task
// and thrown where the task is awaited, not at the call itself.
class NoHttp final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest) override {
        throw std::runtime_error("no network in the benchmark");
        co_return mx::HttpResponse{};
    }
};

} // namespace

OfflineService::OfflineService(ServiceSettings settings, const QString& ownUserId) {
    mx::ClientOptions o;
    o.databasePath = dir.filePath(QStringLiteral("matrix.sqlite"));
    if (!ownUserId.isEmpty()) {
        // The store lives only in this block, so it is closed again before the client opens the
        // same database and finds the session there.
        mx::Store store(o.databasePath);
        store.saveSession(mx::Session{ownUserId, QStringLiteral("BENCH"), QStringLiteral("https://hs.test")});
    }
    o.outboxDir = dir.filePath(QStringLiteral("cache/outbox"));
    o.http = std::make_shared<NoHttp>();
    o.secrets = std::make_shared<mx::MemorySecretStore>();
    client = std::make_shared<mx::Client>(o);
    QCoro::waitFor(client->init());
    QCoro::waitFor(client->roomsLoaded());
    auto assembly = std::make_unique<matrix_service::Assembly>(
        client, dir.filePath(QStringLiteral("cache")), ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
        dir.filePath(QStringLiteral("cache/media")),
        std::make_shared<FilePushHandoff>(dir.filePath(QStringLiteral("push"))), [] { return true; },
        std::make_shared<FileTelegramContactsStore>(dir.filePath(QStringLiteral("contacts.json"))), std::move(settings));
    // Taken before the assembly is moved into the service. The move passes on ownership but not
    // the object's address, so the pointer holds while the service keeps the assembly.
    insides = assembly.get();
    service = std::make_unique<MatrixChatService>(client, std::move(assembly));
}

// Members go in reverse order: the service, then this reference to the client, and last the folder
// with their files.
OfflineService::~OfflineService() = default;

nlohmann::json OfflineRoom::event(const std::string& id, const std::string& sender, qint64 ts, nlohmann::json content,
                                  const std::string& type) const {
    return {{"type", type}, {"event_id", id}, {"sender", sender}, {"origin_server_ts", ts},
            {"room_id", roomId}, {"content", std::move(content)}};
}

// The events land under rooms.join, keyed by the room id, as in the answer of a Matrix /sync
// request.
nlohmann::json OfflineRoom::joinedAnswer(nlohmann::json events, nlohmann::json state) const {
    nlohmann::json room = {{"timeline", {{"events", std::move(events)}}}, {"state", {{"events", std::move(state)}}}};
    return {{"rooms", {{"join", {{roomId, std::move(room)}}}}}};
}

// The size is read before the events are moved away: 3,400 events still give a window of 10,000,
// and 12,000 give 12,000. Throws if the answer did not create the room.
void OfflineRoom::open(nlohmann::json timelineEvents, nlohmann::json state) {
    // The window holds every event given.
    const int window = std::max(10000, int(timelineEvents.size()));
    QCoro::waitFor(client->applySync(joinedAnswer(std::move(timelineEvents), std::move(state))));
    auto room = client->room(QString::fromStdString(roomId));
    if (!room) throw std::runtime_error("room missing");
    timeline = QCoro::waitFor(room->getTimeline({}, window));
}

void OfflineRoom::addMessage() { applyAnswer(nextMessage()); }

// Only builds the answer and advances the counters. From nextId 0 the event is $new0 sent by user
// 1, since the sender is taken after the increment.
nlohmann::json OfflineRoom::nextMessage() {
    const std::string id = "$new" + std::to_string(nextId++);
    return joinedAnswer(
        nlohmann::json::array({event(id, userOf(nextId), nextTs++, {{"msgtype", "m.text"}, {"body", "new"}})}));
}

void OfflineRoom::applyAnswer(nlohmann::json answer) { QCoro::waitFor(client->applySync(std::move(answer))); }

matrix_service::Timeline& OfflineRoom::part() const { return insides->parts->timeline; }

} // namespace tolm::bench
