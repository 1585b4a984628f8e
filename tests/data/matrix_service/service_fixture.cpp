/*
 * Builds a chat service over a Matrix client with scripted HTTP, a fake clock and in-memory
 * secrets, and moves it forward in steps the test controls. start() comes first, then login(),
 * since sync() needs the running sync loop. sync() goes through that loop and its HTTP request,
 * while apply() hands JSON straight to the client. sync() and finishOnFakeTime() alternate between
 * moving the clock and settle(), which drains the worker queues. The free functions at the end
 * build the JSON to feed in.
 */
#include "service_fixture.h"

#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/store_worker.h"

namespace tolm::test {

ServiceFixture::ServiceFixture() {
    http->hold("GET", kSyncPath);
}

ServiceFixture::~ServiceFixture() {
    // The status listener captures this, so it goes first. The service goes before the client it
    // was built on, and the client is disposed before its open requests are abandoned. The client
    // is null here if start() never ran.
    subs_.clear();
    service.reset();
    handoff_.reset();
    if (client) client->dispose();
    http->abandon();
    client.reset();
}

void ServiceFixture::start() {
    mx::ClientOptions o;
    o.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
    o.outboxDir = dir.file(QStringLiteral("cache/outbox"));
    o.http = http;
    o.clock = clock;
    o.secrets = secrets;
    client = std::make_shared<mx::Client>(o);
    // Listening starts before init(), so no later status is missed. Finished and error both count,
    // since either one ends a sync round; sync() compares the counter before and after.
    subs_.push_back(client->syncStatus().listen([this](const mx::SyncStatusUpdate& s) {
        if (s.status == mx::SyncStatus::finished || s.status == mx::SyncStatus::error) ++settled_;
    }));
    wait(client->init());
    wait(client->roomsLoaded());
    ServiceSettings settings;
    settings.homeserverUri = QUrl(QStringLiteral("https://hs.test"));
    settings.serverName = kServer;
    settings.chatHost = chatHost;
    settings.pushGatewayUrl = pushGateway;
    handoff_ = std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push")));
    auto assembly = std::make_unique<matrix_service::Assembly>(
        client, dir.file(QStringLiteral("cache")),
        ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
        dir.file(QStringLiteral("cache/media")),
        handoff_, [] { return true; },
        std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("telegram_contacts.json"))), settings);
    // The assembly moves into the service; insides_ is a plain pointer to it that owns nothing, so
    // core() and parts() depend on this service being alive.
    service = test::assembled(insides_, client, std::move(assembly), sendQueueStalled);
}

void ServiceFixture::restart(const std::function<void()>& whileStopped) {
    subs_.clear();
    service.reset();
    client->dispose();
    http->abandon();
    client.reset();
    // Service and client are both gone by now, so the callback sees the store as it stands between
    // two runs.
    if (whileStopped) whileStopped();
    start();
}

void ServiceFixture::login() {
    http->onceJson("POST", QStringLiteral("/_matrix/client/v3/login"),
                   {{"user_id", kMe.toStdString()}, {"access_token", "tok-SECRET"}, {"device_id", "DEV1"}});
    client->api().setHomeServer(QUrl(QStringLiteral("https://hs.test")));
    wait(client->loginWithJwt(QStringLiteral("jwt-token"), QStringLiteral("Tolm by Vantor Mac")));
}

void ServiceFixture::sync(const nlohmann::json& answer) {
    // The loop is either asking (held) or asleep on the fake clock.
    auto held = [this] { return http->heldCount("GET", kSyncPath) > 0; };
    ASSERT_TRUE(settle());
    // Up to 600 steps of 100 ms, or 60 seconds of fake time, to wake a sleeping loop. Settling
    // after each small step lets the clock stop soon after the request appears. A failed ASSERT
    // returns from sync() alone; the calling test goes on.
    for (int i = 0; i < 600 && !held(); ++i) {
        clock->advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(settle());
    }
    ASSERT_TRUE(held()) << "no sync request";
    const auto before = settled_;
    // The answer must be in place before the held request is released.
    http->once("GET", kSyncPath, [answer](const mx::HttpRequest&) { return FakeHttpClient::json(answer); });
    http->release("GET", kSyncPath);
    ASSERT_TRUE(settle());
    ASSERT_GT(settled_, before) << "the answer was not applied";
}

bool ServiceFixture::settle() {
    return runUntilIdleWith([this] {
        // A store or file job done posts its caller's resumption to this loop.
        if (client) client->store().drain();
        if (insides_) core().files().drain();
        if (handoff_) handoff_->drain();
    });
}

std::optional<ChatError> ServiceFixture::finishOnFakeTime(QCoro::Task<void> task, std::chrono::milliseconds step) {
    bool done = false;
    std::optional<ChatError> error;
    // Turns an exception into a value and sets the flag either way. State comes in as parameters
    // because those are copied into the coroutine frame, while captures would stay in the lambda
    // object.
    auto run = [](QCoro::Task<void> t, bool* d, std::optional<ChatError>* e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const ChatException& x) {
            *e = x.error();
        } catch (...) {
            *e = ChatError::unknown;
        }
        *d = true;
    };
    auto running = run(std::move(task), &done, &error);
    // With the default step the limit is 4000 times 50 ms, or 200 seconds of fake time. A task
    // that ends without pausing skips the loop and leaves the clock alone. EXPECT is used because
    // ASSERT needs a function that returns void.
    for (int i = 0; i < 4000 && !done; ++i) {
        clock->advance(step);
        EXPECT_TRUE(settle());
    }
    EXPECT_TRUE(done) << "the task did not end in " << (4000 * step).count() << " ms of fake time";
    return error;
}

void ServiceFixture::apply(nlohmann::json answer) {
    answer["next_batch"] = std::string();
    wait(client->applySync(std::move(answer)));
}

nlohmann::json syncAnswer(nlohmann::json rooms, nlohmann::json extra) {
    // Counts on through the whole test process (b1, b2, ...), so a token's number depends on which
    // tests ran before.
    static int batch = 0;
    nlohmann::json j = {{"next_batch", "b" + std::to_string(++batch)}, {"rooms", std::move(rooms)}};
    // Merges top-level keys only: a "rooms" key in extra replaces the first argument whole.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

nlohmann::json joinedRoom(const QString& roomId, nlohmann::json state, nlohmann::json timeline) {
    nlohmann::json room = {{"state", {{"events", std::move(state)}}},
                           {"timeline", {{"events", std::move(timeline)}}}};
    nlohmann::json join = nlohmann::json::object();
    join[roomId.toStdString()] = std::move(room);
    return {{"join", std::move(join)}};
}

nlohmann::json stateEvent(const QString& type, const QString& key, nlohmann::json content,
                          const QString& sender) {
    static int n = 0;
    return {{"type", type.toStdString()},
            {"state_key", key.toStdString()},
            {"sender", sender.toStdString()},
            {"event_id", "$s" + std::to_string(++n)},
            {"origin_server_ts", 1000},
            {"content", std::move(content)}};
}

nlohmann::json telegramPortalState(const QString& bridgeBot) {
    return nlohmann::json::array(
        {stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, bridgeBot),
         stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                    {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}, {"fi.mau.receiver", "42"}}}},
                    bridgeBot),
         memberEvent(kMe)});
}

nlohmann::json memberEvent(const QString& userId, const QString& membership, nlohmann::json extra) {
    nlohmann::json content = {{"membership", membership.toStdString()}};
    // Applied last, so extra can override membership as well.
    for (auto it = extra.begin(); it != extra.end(); ++it) content[it.key()] = it.value();
    return stateEvent(QStringLiteral("m.room.member"), userId, std::move(content), userId);
}

nlohmann::json message(const QString& id, const QString& sender, const QString& body, qint64 ts) {
    return {{"type", "m.room.message"},
            {"event_id", id.toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"content", {{"msgtype", "m.text"}, {"body", body.toStdString()}}}};
}

nlohmann::json rooms(std::initializer_list<nlohmann::json> joined) {
    nlohmann::json out = {{"join", nlohmann::json::object()}};
    // A room id that occurs twice is not merged; the later room replaces the earlier one. Each
    // element needs a "join" key, because reading a missing key from a const json is undefined.
    for (const auto& j : joined)
        for (auto it = j["join"].begin(); it != j["join"].end(); ++it) out["join"][it.key()] = it.value();
    return out;
}

} // namespace tolm::test
