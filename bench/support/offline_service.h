#pragma once
// A chat service over a fresh Matrix client in a temporary folder, with no
// network: benchmarks feed it sync answers through the client's applySync.

#include "data/matrix/matrix_chat_service.h"
#include "data/service_settings.h"
#include "matrix_client/client.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tolm::mx {
class Timeline;
}
namespace tolm::matrix_service {
struct Assembly;
class Timeline;
}

namespace tolm::bench {

struct OfflineService {
    // The client is made and started and the service built over it; with an
    // own user id, as that user's stored session (signed out, so it never
    // reaches for the network).
    explicit OfflineService(ServiceSettings settings = {}, const QString& ownUserId = {});
    ~OfflineService();

    QTemporaryDir dir;
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    // The core and parts behind the service, for the benchmarks that feed them.
    matrix_service::Assembly* insides = nullptr;
};

// One open chat of 25 users on an offline service, fed event by event.
struct OfflineRoom : OfflineService {
    explicit OfflineRoom(std::string id, ServiceSettings settings = {}, const QString& ownUserId = {})
        : OfflineService(std::move(settings), ownUserId), roomId(std::move(id)) {}

    static std::string userOf(int i) { return "@user" + std::to_string(i % 25) + ":hs.test"; }
    nlohmann::json event(const std::string& id, const std::string& sender, qint64 ts, nlohmann::json content,
                         const std::string& type = "m.room.message") const;
    // A sync answer with these timeline and state events of the room.
    nlohmann::json joinedAnswer(nlohmann::json events, nlohmann::json state = nlohmann::json::array()) const;
    // Applies the room's first answer and opens its timeline.
    void open(nlohmann::json timeline, nlohmann::json state);
    // One new text message.
    void addMessage();
    // The same in two steps: the sync answer that brings it (the server's
    // part, which the program reads on the store thread), then applying it.
    nlohmann::json nextMessage();
    void applyAnswer(nlohmann::json answer);
    matrix_service::Timeline& part() const;

    std::string roomId;
    std::shared_ptr<mx::Timeline> timeline;
    qint64 nextTs = 0;
    int nextId = 0;
};

} // namespace tolm::bench
