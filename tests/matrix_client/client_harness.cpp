/*
 * Drives a client's sync loop one scripted answer at a time. The constructor makes the fake server
 * hold sync requests, so the loop stands still until a deliver method sets one answer, releases
 * the request and waits for a finished or error status. settled_ counts those statuses and ties a
 * release to its outcome. awaitNextRequest moves the fake clock until a request is held again.
 * Tests usually call start, login, then deliver or sync; the free functions build the JSON for the
 * answers.
 */
#include "client_harness.h"

#include "matrix_client/store_worker.h"

#include <QUrlQuery>

namespace tolm::mx::test {

ClientHarness::ClientHarness() {
    http->hold("GET", kSyncPath);
    // Notes the fake time at which a sync request arrives, so the spacing between requests can be
    // measured without real waiting.
    http->onRequest = [this](const HttpRequest& r) {
        if (r.url.path() == kSyncPath) syncTimes.push_back(clock->now());
    };
}

ClientHarness::~ClientHarness() {
    // The listeners write into this object, so they are detached first and nothing told while the
    // client ends reaches them.
    subs_.clear();
    client.reset();
}

ClientOptions ClientHarness::options() {
    ClientOptions o;
    o.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
    o.outboxDir = dir.file(QStringLiteral("cache/outbox"));
    o.http = http;
    o.clock = clock;
    o.secrets = secrets;
    return o;
}

void ClientHarness::attach() {
    subs_.clear();
    subs_.push_back(client->syncStatus().listen([this](const SyncStatusUpdate& s) {
        if (s.status == SyncStatus::finished || s.status == SyncStatus::error) ++settled_;
        statuses.tell(s);
    }));
    subs_.push_back(client->syncs().listen([this](const SyncUpdatePtr& u) { updates.push_back(u); }));
}

void ClientHarness::start() {
    client = std::make_unique<Client>(options());
    // Attached before init, so that statuses told during init are recorded too.
    attach();
    wait(client->init());
    wait(client->roomsLoaded());
}

void ClientHarness::restart() {
    subs_.clear();
    client.reset();
    http->abandon();
    start();
}

void ClientHarness::login(const QString& deviceId) {
    http->onceJson("POST", QStringLiteral("/_matrix/client/v3/login"),
                   {{"user_id", kMe.toStdString()}, {"access_token", "tok-SECRET"}, {"device_id", deviceId.toStdString()}});
    client->api().setHomeServer(QUrl(QStringLiteral("https://hs.test")));
    wait(client->loginWithJwt(QStringLiteral("jwt-token"), QStringLiteral("Tolm by Vantor Mac")));
}

void ClientHarness::deliverResponse(HttpResponse response) {
    http->waitForRequests([this] { return http->heldCount("GET", kSyncPath) > 0; });
    // Read before the release, so the status told for this answer counts as new: with 3 noted
    // here, the wait below ends at 4.
    const auto before = settled_;
    http->once("GET", kSyncPath, [response](const HttpRequest&) { return response; });
    http->release("GET", kSyncPath);
    statuses.waitUntil([&] { return settled_ > before; });  // the loop told the answer handled
}

void ClientHarness::deliver(const nlohmann::json& answer) { deliverResponse(FakeHttpClient::json(answer)); }

void ClientHarness::deliverError(MatrixException error) {
    http->waitForRequests([this] { return http->heldCount("GET", kSyncPath) > 0; });
    const auto before = settled_;
    http->onceError("GET", kSyncPath, error);
    http->release("GET", kSyncPath);
    statuses.waitUntil([&] { return settled_ > before; });  // the loop told the answer handled
}

bool ClientHarness::settle() {
    // A store job done posts its caller's resumption to this loop.
    return runUntilIdleWith([this] {
        if (client) client->store().drain();
    });
}

std::chrono::milliseconds ClientHarness::awaitNextRequest(std::chrono::milliseconds step,
                                                          std::chrono::milliseconds limit) {
    std::chrono::milliseconds moved{0};
    auto held = [this] { return http->heldCount("GET", kSyncPath) > 0; };
    // The loop is either asking (held) or asleep on the fake clock.
    settle();
    while (!held() && moved < limit) {
        // A sleep of 1000 ms takes ten default steps and answers 1000; a request already held
        // answers 0. The loop also ends at limit, with no request held.
        clock->advance(step);
        moved += step;
        settle();
    }
    return moved;
}

void ClientHarness::sync(const nlohmann::json& answer) {
    awaitNextRequest();
    deliver(answer);
}

QString ClientHarness::sinceOf(const HttpRequest& request) const {
    const QUrlQuery q(request.url);
    return q.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
}

nlohmann::json syncAnswer(const QString& nextBatch, nlohmann::json join, nlohmann::json extra) {
    nlohmann::json j = {{"next_batch", nextBatch.toStdString()}, {"rooms", {{"join", std::move(join)}}}};
    // Keys in extra replace whole entries: a "rooms" key there would drop the join part set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

nlohmann::json message(const QString& id, const QString& sender, const QString& body, qint64 ts,
                       nlohmann::json extra) {
    nlohmann::json content = {{"msgtype", "m.text"}, {"body", body.toStdString()}};
    // extra lands inside content. Fields beside content, such as "unsigned", are set by the tests
    // on the returned object.
    for (auto it = extra.begin(); it != extra.end(); ++it) content[it.key()] = it.value();
    return {{"type", "m.room.message"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
            {"origin_server_ts", ts}, {"content", content}};
}

nlohmann::json stateEvent(const QString& type, const QString& key, nlohmann::json content,
                          const QString& sender, const QString& id) {
    // Without an id the event gets one from type and key: m.room.name with an empty key becomes
    // $m.room.name. Two events of the same type and key thus share an id unless one is given.
    return {{"type", type.toStdString()}, {"state_key", key.toStdString()}, {"sender", sender.toStdString()},
            {"event_id", (id.isEmpty() ? QStringLiteral("$") + type + key : id).toStdString()},
            {"origin_server_ts", 1000}, {"content", std::move(content)}};
}

} // namespace tolm::mx::test
