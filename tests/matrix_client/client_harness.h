#pragma once
// A client on a fake HTTP client, a fake clock and a private store folder,
// with helpers that drive its sync loop one answer at a time.

#include "fake_http_client.h"
#include "wait.h"

#include "matrix_client/client.h"
#include "matrix_client/secret_store.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"
#include "support/told.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace tolm::mx::test {

inline const QString kSyncPath = QStringLiteral("/_matrix/client/v3/sync");
inline const QString kMe = QStringLiteral("@me:hs.test");

class ClientHarness {
public:
    ClientHarness();
    ~ClientHarness();

    ClientOptions options();
    // Makes the client and runs init.
    void start();
    // Ends the client (as a quit would) and starts a new one on the same store.
    void restart();
    void login(const QString& deviceId = QStringLiteral("DEV1"));

    // Answers the held sync request with answer (status 200) and waits until
    // the loop has processed it (or reported an error).
    void deliver(const nlohmann::json& answer);
    void deliverResponse(HttpResponse response);
    void deliverError(MatrixException error);
    // Moves fake time on until the loop has sent its next sync request.
    // Answers how far the clock moved.
    std::chrono::milliseconds awaitNextRequest(std::chrono::milliseconds step = std::chrono::milliseconds(100),
                                               std::chrono::milliseconds limit = std::chrono::minutes(5));
    // Runs the event loop and the store's thread until neither has anything
    // left: with a scripted server and a fake clock nothing more happens
    // until the test acts. False when the loop keeps itself busy.
    bool settle();
    // deliver() after awaitNextRequest() when no request is held yet.
    void sync(const nlohmann::json& answer);

    std::vector<HttpRequest> syncRequests() const { return http->requestsTo("GET", kSyncPath); }
    QString sinceOf(const HttpRequest& request) const;

    tolm::test::TempDir dir;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<tolm::test::FakeClock> clock = std::make_shared<tolm::test::FakeClock>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<Client> client;
    tolm::test::Told<SyncStatusUpdate> statuses;
    std::vector<SyncUpdatePtr> updates;
    std::vector<QDateTime> syncTimes;

private:
    void attach();
    std::vector<Subscription> subs_;
    std::size_t settled_ = 0;
};

// A sync answer builder for tests.
nlohmann::json syncAnswer(const QString& nextBatch, nlohmann::json join = nlohmann::json::object(),
                          nlohmann::json extra = nlohmann::json::object());
nlohmann::json message(const QString& id, const QString& sender, const QString& body, qint64 ts,
                       nlohmann::json extra = nlohmann::json::object());
nlohmann::json stateEvent(const QString& type, const QString& key, nlohmann::json content,
                          const QString& sender = kMe, const QString& id = {});

} // namespace tolm::mx::test
