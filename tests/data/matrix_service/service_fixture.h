#pragma once
// A MatrixChatService over a library client on a scripted HTTP client, a
// fake clock and a private store folder. Sync requests are held; sync()
// answers the next one and waits until the client processed it.

#include "fake_http_client.h"
#include "wait.h"

#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "data/matrix/send_queue.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "support/assembled_service.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tolm::test {

using mx::test::FakeHttpClient;
using mx::test::spinUntil;
using mx::test::wait;

inline const QString kSyncPath = QStringLiteral("/_matrix/client/v3/sync");
inline const QString kServer = QStringLiteral("hs.test");
inline const QString kMe = QStringLiteral("@me:hs.test");

class ServiceFixture : public ::testing::Test {
protected:
    ServiceFixture();
    ~ServiceFixture() override;

    // Makes the client (init, stored rooms loaded) and the service.
    void start();
    // Ends the service and the client as a quit would, and starts both
    // again on the same store and secrets; whileStopped runs in between.
    void restart(const std::function<void()>& whileStopped = {});
    // Signs the client in as kMe (the sync loop then starts and is held).
    void login();
    // Answers the next sync request with answer and waits until it is applied.
    void sync(const nlohmann::json& answer);
    // Feeds the client a synthetic sync answer (empty next_batch).
    void apply(nlohmann::json answer);
    // apply() of an answer with only these rooms ({"join": ...}).
    void applyRooms(nlohmann::json rooms) { apply({{"rooms", std::move(rooms)}}); }

    // Runs the event loop and the store's thread until neither has anything
    // left: with a scripted server and a fake clock nothing more happens
    // until the test acts. False when the loop keeps itself busy.
    bool settle();
    // Runs a task to its end while fake time passes step by step (its
    // pauses run on the fake clock); answers its failure kind, if any.
    std::optional<ChatError> finishOnFakeTime(QCoro::Task<void> task,
                                              std::chrono::milliseconds step = std::chrono::milliseconds(50));

    // Marks the chats known and every chat changed, as after the first sync.
    void chatsAreKnown() { parts().session.chatsAreKnown(); }

    // The core and the parts behind the contract.
    matrix_service::Core& core() { return *insides_->core; }
    matrix_service::Parts& parts() { return *insides_->parts; }
    matrix_service::SendQueue& queue() { return core().sendQueue(); }
    mx::RoomPtr room(const QString& id) { return client->room(id); }

    TempDir dir;
    // The chat host of the service's own APIs and bridges; none unless a test sets it before start().
    QUrl chatHost;
    // The service's stall hook; none unless a test sets it before start().
    SendQueueStallHook sendQueueStalled;
    // The push gateway of the deployment; none unless a test sets it before start().
    QUrl pushGateway;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<mx::MemorySecretStore> secrets = std::make_shared<mx::MemorySecretStore>();
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;

private:
    matrix_service::Assembly* insides_ = nullptr;
    // Shared with the service, so settling waits for its file writes too.
    std::shared_ptr<FilePushHandoff> handoff_;
    std::vector<Subscription> subs_;
    std::size_t settled_ = 0;
};

// Sync answer pieces.
nlohmann::json syncAnswer(nlohmann::json rooms = nlohmann::json::object(),
                          nlohmann::json extra = nlohmann::json::object());
// {"join": {roomId: {"state": {"events": state}, "timeline": {"events": timeline}}}}
nlohmann::json joinedRoom(const QString& roomId, nlohmann::json state,
                          nlohmann::json timeline = nlohmann::json::array());
nlohmann::json stateEvent(const QString& type, const QString& key, nlohmann::json content,
                          const QString& sender = kMe);
nlohmann::json memberEvent(const QString& userId, const QString& membership = QStringLiteral("join"),
                           nlohmann::json extra = nlohmann::json::object());
nlohmann::json message(const QString& id, const QString& sender, const QString& body, qint64 ts = 1000);
// A Telegram portal as the bridge's bot makes it: chat:7 received by login
// 42, the user joined.
nlohmann::json telegramPortalState(const QString& bridgeBot = QStringLiteral("@telegrambot:hs.test"));
// Merges the join maps of several joinedRoom() values.
nlohmann::json rooms(std::initializer_list<nlohmann::json> joined);

} // namespace tolm::test
