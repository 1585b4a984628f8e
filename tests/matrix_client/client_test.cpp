/*
 * Checks the client end to end against a scripted server, a fake clock and a store on disk, from
 * login and sync through timelines, sending, uploads and history to push rules and read state.
 * Most tests use the SyncedClient fixture, which leaves the client signed in at position s1 with
 * the two rooms of firstAnswer. A test then scripts HTTP rules, acts on a room, lets the harness
 * run the loops and compares the outcome. A rule has to be set before the held request it answers
 * is released. Many tests restart the client to see what the store kept.
 */
#include "client_harness.h"

#include "base/async_errors.h"
#include "base/completion.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/store_worker.h"
#include "matrix_client/timeline.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include "qt_print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolm::mx;
using namespace tolm::mx::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kRoomA = QStringLiteral("!a:hs.test");
const QString kRoomB = QStringLiteral("!b:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");

// Builds one room's entry for the join part of a sync answer. It reports no gap and gives p0 as
// the token for older history; a test that needs a gap changes "limited" on the result. Keys in
// extra replace those set here, so an extra "state" would discard the state argument.
json roomBody(json timeline, json state = json::array(), json extra = json::object()) {
    json body = {{"timeline", {{"events", std::move(timeline)}, {"limited", false}, {"prev_batch", "p0"}}},
                 {"state", {{"events", std::move(state)}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    return body;
}

// The starting data the fixture tests rely on. In room A the newest event is $m2 at 2000, sent by
// the signed-in user, so the room starts with nothing new to read. Room B has one event at 500 and
// no state, so it is expected after A and its name has to come from its hero.
json firstAnswer() {
    json a = roomBody(
        {message("$m1", kBob, "hello", 1000), message("$m2", kMe, "hi bob", 2000)},
        {stateEvent("m.room.create", "", {{"creator", kBob.toStdString()}}, kBob),
         stateEvent("m.room.name", "", {{"name", "Team"}}),
         stateEvent("m.room.member", kBob, {{"membership", "join"}, {"displayname", "Bob"}}, kBob),
         stateEvent("m.room.member", kMe, {{"membership", "join"}})},
        {{"summary", {{"m.heroes", {kBob.toStdString()}}, {"m.joined_member_count", 2}}},
         {"unread_notifications", {{"notification_count", 3}, {"highlight_count", 1}}},
         {"ephemeral", {{"events", {{{"type", "m.typing"}, {"content", {{"user_ids", {kBob.toStdString()}}}}},
                                    {{"type", "m.receipt"},
                                     {"content", {{"$m1", {{"m.read", {{kBob.toStdString(), {{"ts", 1500}}}}}}}}}}}}}},
         {"account_data", {{"events", {{{"type", "m.tag"}, {"content", {{"tags", {{"m.favourite", {{"order", 0.5}}}}}}}}}}}}});
    // One event alone is wrapped with json::array, because braces around a single JSON value can
    // be taken as a copy of that value instead of an array with one element. The two-event lists
    // above don't have that ambiguity.
    json b = roomBody(json::array({message("$n1", kBob, "other room", 500)}), json::array(),
                      {{"summary", {{"m.heroes", {kBob.toStdString()}}}}});
    // m.direct maps a user to a list of rooms. Here Bob maps to room B, which is what makes him
    // that room's direct chat partner.
    return syncAnswer(QStringLiteral("s1"), {{kRoomA.toStdString(), a}, {kRoomB.toStdString(), b}},
                      {{"account_data", {{"events", {{{"type", "m.direct"}, {"content", {{kBob.toStdString(), {kRoomB.toStdString()}}}}}}}}}});
}

} // namespace

// Follows one login and one sync answer from the request bodies to the room getters. The room
// order, the counts, typing, receipts, tags and names are all compared with the values in
// firstAnswer.
TEST(ClientTest, FirstSyncIsParsedStoredAndShownInRoomOrder) {
    ClientHarness h;
    h.start();
    EXPECT_EQ(h.client->loginState(), LoginState::loggedOut);
    h.login();
    EXPECT_TRUE(h.client->isLogged());
    // The login request carries the JWT and asks for no refresh token.
    const auto login = h.http->requestsTo("POST", QStringLiteral("/_matrix/client/v3/login"));
    // A fatal check, because login[0] is read next and must exist.
    ASSERT_EQ(login.size(), 1u);
    const auto body = json::parse(login[0].body.toStdString());
    EXPECT_EQ(body["type"], "org.matrix.login.jwt");
    EXPECT_EQ(body["token"], "jwt-token");
    EXPECT_EQ(body["refresh_token"], false);
    EXPECT_EQ(body["initial_device_display_name"], "Tolm by Vantor Mac");
    EXPECT_FALSE(body.contains("device_id"));

    h.deliver(firstAnswer());
    ASSERT_EQ(h.client->rooms().size(), 2u);
    EXPECT_EQ(h.client->rooms()[0]->id(), kRoomA);
    EXPECT_EQ(h.client->rooms()[1]->id(), kRoomB);
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));

    auto a = h.client->room(kRoomA);
    EXPECT_EQ(a->displayName(), QStringLiteral("Team"));
    EXPECT_EQ(a->notificationCount(), 3);
    EXPECT_EQ(a->highlightCount(), 1);
    EXPECT_EQ(a->joinedMemberCount(), 2);
    ASSERT_TRUE(a->lastEvent());
    EXPECT_EQ(a->lastEvent()->eventId(), QStringLiteral("$m2"));
    EXPECT_EQ(a->typingUsers(), std::vector<QString>{kBob});
    EXPECT_EQ(a->receipts().global.at(kBob).eventId, QStringLiteral("$m1"));
    EXPECT_EQ(a->tags().count(QStringLiteral("m.favourite")), 1u);
    EXPECT_EQ(a->memberDisplayName(kBob), QStringLiteral("Bob"));
    // The history token is the prev_batch of the room's timeline, the point from which older
    // events would be asked for.
    EXPECT_EQ(a->historyToken(), std::optional<QString>(QStringLiteral("p0")));

    auto b = h.client->room(kRoomB);
    EXPECT_EQ(b->directChatPartner(), std::optional<QString>(kBob));
    // Heroes without member state fall back to the id's localpart.
    EXPECT_EQ(b->displayName(), QStringLiteral("Bob"));

    // The next request carries the position, and the token only in the header.
    h.awaitNextRequest();
    const auto requests = h.syncRequests();
    // requests[0] is the one deliver() answered; requests[1] is the follow-up that the server is
    // holding now.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(h.sinceOf(requests[1]), QStringLiteral("s1"));
    // The scripted token contains the word SECRET in plain letters, which URL encoding leaves as
    // they are, so a token put in the query would be found by this search.
    for (const auto& r : requests) {
        EXPECT_FALSE(r.url.toEncoded().contains("SECRET"));
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-SECRET"));
    }
}

namespace {

// A started, signed-in client that has applied firstAnswer().
struct SyncedClient : ::testing::Test {
    ClientHarness h;
    void SetUp() override {
        h.start();
        h.login();
        h.deliver(firstAnswer());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // rooms without checking for them.
        ASSERT_EQ(h.client->rooms().size(), 2u);
    }
    // Looks the room up in the current client on each call. After restart() a RoomPtr taken
    // earlier belongs to the client that has ended, so tests should ask again instead of keeping
    // one.
    RoomPtr roomA() { return h.client->room(kRoomA); }
    // Opens a timeline and, if updates is given, counts its callbacks there. The callback keeps
    // the bare pointer, so the counter must live as long as the timeline can still report.
    std::shared_ptr<Timeline> openTimeline(const QString& roomId, int* updates = nullptr) {
        return wait(h.client->room(roomId)->getTimeline([updates] {
            if (updates) ++*updates;
        }));
    }
    // Lists event ids in the timeline's own order, which is newest first: $m2 before $m1 after the
    // first answer.
    std::vector<QString> ids(const std::shared_ptr<Timeline>& t) {
        std::vector<QString> out;
        for (const auto& e : t->events()) out.push_back(e->eventId());
        return out;
    }
};

// Builds an answer from raw bytes, which lets a test send a body that is not valid JSON or pair an
// error status with a body of its choice.
HttpResponse rawAnswer(int status, QByteArray body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Covers every path below rooms/, so the HTTP method tells the uses apart: the tests pair it with
// PUT for sends and with GET for members and history.
const QString kSendPattern = QStringLiteral("/_matrix/client/v3/rooms/*");

} // namespace

// Leaves a send unanswered, restarts, and follows the same event through its states: sending as a
// local echo, sent once the server gives it an id, synced when it comes down the sync. The
// transaction id links the three, so it is noted before the restart.
TEST_F(SyncedClient, RestartRestoresSessionKeepsSinceAndSendsWhatWasQueued) {
    h.http->hold("PUT", kSendPattern);
    auto pending = roomA()->sendTextEvent(QStringLiteral("left behind"));
    // Waits until the request has reached the server. Restarting sooner would test an event that
    // was queued but not yet under way.
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("PUT", kSendPattern) == 1; }));
    auto echo = roomA()->lastEvent();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status(), SendState::sending);
    const QString txid = echo->transactionId();
    ASSERT_FALSE(txid.isEmpty());
    EXPECT_EQ(echo->localId(), txid);

    // Quit while the send is under way.
    h.http->unhold("PUT", kSendPattern);
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$sent1"}});
    h.restart();

    EXPECT_TRUE(h.client->isLogged());
    EXPECT_EQ(h.http->requestsTo("POST", QStringLiteral("/_matrix/client/v3/login")).size(), 1u);
    EXPECT_EQ(h.client->userId(), kMe);
    EXPECT_EQ(h.client->deviceId(), QStringLiteral("DEV1"));
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
    ASSERT_EQ(h.client->rooms().size(), 2u);
    EXPECT_EQ(roomA()->displayName(), QStringLiteral("Team"));
    EXPECT_EQ(roomA()->notificationCount(), 3);
    EXPECT_EQ(roomA()->tags().count(QStringLiteral("m.favourite")), 1u);

    // The queued event goes again under the same transaction id.
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(roomA()->lastEvent() && roomA()->lastEvent()->status() == SendState::sent);
    const auto puts = h.http->requestsTo("PUT", kSendPattern);
    // One PUT from the old client, which got no answer, and one from the new client. Ending on the
    // same transaction id is what lets a Matrix server recognise the second as a repeat.
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_TRUE(puts[1].url.path().endsWith(QStringLiteral("/send/m.room.message/") + txid));
    EXPECT_EQ(json::parse(puts[1].body.toStdString())["body"], "left behind");
    EXPECT_EQ(roomA()->lastEvent()->eventId(), QStringLiteral("$sent1"));

    // The first request after the restart goes on from the stored position.
    h.awaitNextRequest();
    EXPECT_EQ(h.sinceOf(h.syncRequests().back()), QStringLiteral("s1"));

    // The server's copy replaces the echo: one event, synced.
    json remote = message("$sent1", kMe, "left behind", 5000);
    // The transaction id in "unsigned" marks this event as the server's copy of the echo.
    // message() puts its extra fields into content, so it is added here.
    remote["unsigned"] = {{"transaction_id", txid.toStdString()}};
    h.deliver(syncAnswer(QStringLiteral("s2"), {{kRoomA.toStdString(), roomBody(json::array({remote}))}}));
    EXPECT_EQ(roomA()->lastEvent()->status(), SendState::synced);
    const auto stored = wait(roomA()->storedEvents(10));
    // Looks for the event under both keys a leftover could have, the local id and an event id
    // equal to the transaction id. A count of 2 would mean the echo was stored beside the server's
    // copy.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [&](const EventPtr& e) { return e->localId() == txid || e->eventId() == txid; }),
              1);
}

// Runs one table of broken answers against the same client. In each case one error status must be
// told, rooms, position and login must stay as they were, and the loop must ask again from s1
// after a wait.
TEST_F(SyncedClient, BadAnswersLoseNothingAndTheLoopGoesOn) {
    struct Case {
        const char* name;
        std::function<void(ClientHarness&)> deliver;
        std::chrono::milliseconds minWait;
    };
    // Several bodies carry next_batch s9. If part of such an answer were taken over before the
    // fault was noticed, the position would show s9 instead of s1.
    const std::vector<Case> cases = {
        {"not json", [](ClientHarness& c) { c.deliverResponse(rawAnswer(200, "<html>oops")); }, 1000ms},
        {"truncated", [](ClientHarness& c) {
             c.deliverResponse(rawAnswer(200, R"({"next_batch":"s9","rooms":{"join":{"!a:hs.test":{"timeline":{"events":[{"type":)"));
         }, 1000ms},
        {"no next_batch", [](ClientHarness& c) { c.deliverResponse(rawAnswer(200, R"({"rooms":{"join":{}}})")); }, 1000ms},
        {"wrong shape", [](ClientHarness& c) {
             c.deliverResponse(rawAnswer(200, R"({"next_batch":"s9","rooms":{"join":[1,2]}})"));
         }, 1000ms},
        {"rate limited", [](ClientHarness& c) {
             c.deliverResponse(rawAnswer(429, R"({"errcode":"M_LIMIT_EXCEEDED","error":"slow down","retry_after_ms":5000})"));
         }, 5000ms},
        {"server error", [](ClientHarness& c) { c.deliverResponse(rawAnswer(502, "bad gateway")); }, 1000ms},
        {"cut connection", [](ClientHarness& c) {
             c.deliverError(MatrixException::network(QStringLiteral("Connection closed")));
         }, 1000ms},
    };
    // Kept as the event object itself, so the check in the loop also notices a last event that was
    // rebuilt with the same content.
    const auto before = roomA()->lastEvent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.awaitNextRequest();
        // Counted per case, because the statuses list keeps growing. The difference of exactly one
        // shows that a fault is reported once and not repeated.
        const auto errorsBefore = std::count_if(h.statuses.begin(), h.statuses.end(),
                                                [](const SyncStatusUpdate& s) { return s.status == SyncStatus::error; });
        c.deliver(h);
        EXPECT_EQ(std::count_if(h.statuses.begin(), h.statuses.end(),
                                [](const SyncStatusUpdate& s) { return s.status == SyncStatus::error; }),
                  errorsBefore + 1);
        EXPECT_TRUE(h.statuses.back().error);
        // Nothing stored is lost and the position stays.
        EXPECT_EQ(h.client->rooms().size(), 2u);
        EXPECT_EQ(roomA()->lastEvent(), before);
        EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
        EXPECT_TRUE(h.client->isLogged());
        // The loop goes on after its back-off, from the same position.
        const auto waited = h.awaitNextRequest();
        // The wait is measured in steps of 100 ms, so the bounds leave a little room: 1000 to
        // under 1300 ms for most cases. A back-off left over from the case before would be 2000 ms
        // and fail. The rate-limited case must wait the 5000 ms its answer names.
        EXPECT_GE(waited, c.minWait);
        EXPECT_LT(waited, c.minWait + 300ms);
        EXPECT_EQ(h.sinceOf(h.syncRequests().back()), QStringLiteral("s1"));
        // A good answer clears the back-off again.
        h.deliver(syncAnswer(QStringLiteral("s1")));
    }
    // Nothing of the bad answers reached the store either.
    h.restart();
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
    EXPECT_EQ(h.client->rooms().size(), 2u);
    EXPECT_EQ(roomA()->lastEvent()->eventId(), QStringLiteral("$m2"));
}

// Shows that the wait doubles with errors in a row and falls back to the normal spacing after one
// good answer.
TEST_F(SyncedClient, RepeatedServerErrorsBackOffFurther) {
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 4; ++i) {
        // Moves the clock in the first round only, to get past the normal spacing. In later rounds
        // the last line of the round before has already brought the next request, so this returns
        // at once.
        h.awaitNextRequest();
        h.deliverResponse(rawAnswer(503, "unavailable"));
        waits.push_back(h.awaitNextRequest());
    }
    // Exact values are possible because time moves only in steps of 100 ms and the first wait,
    // 1000 ms, is doubled three times.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 8000ms}));
    h.deliver(syncAnswer(QStringLiteral("s2")));
    // Back to 1000 ms, the ordinary gap between requests, instead of the 16000 ms another doubling
    // would give.
    EXPECT_EQ(h.awaitNextRequest(), 1000ms);
}

// Uses the arrival times noted by the harness. Answers are handed over while the fake clock stands
// still, so without a spacing rule the requests would all carry the same time.
TEST_F(SyncedClient, SyncRequestsStartAtLeastTheSpacingApart) {
    // Answers s2, s3 and s4. With the request from the fixture and the one awaited below, five
    // arrival times are compared in four pairs.
    for (int i = 2; i < 5; ++i) h.sync(syncAnswer(QStringLiteral("s%1").arg(i)));
    h.awaitNextRequest();
    ASSERT_GE(h.syncTimes.size(), 4u);
    for (std::size_t i = 1; i < h.syncTimes.size(); ++i)
        EXPECT_GE(h.syncTimes[i - 1].msecsTo(h.syncTimes[i]), 1000) << i;
    // The first request after login asked without waiting; later ones long-poll.
    EXPECT_EQ(QUrlQuery(h.syncRequests()[0].url).queryItemValue(QStringLiteral("timeout")), QStringLiteral("0"));
    EXPECT_EQ(QUrlQuery(h.syncRequests()[1].url).queryItemValue(QStringLiteral("timeout")), QStringLiteral("30000"));
}

// With soft_logout set, the token is given up but the rooms stay, in memory and in the store.
// Compare the next test, where the same error without that flag empties both.
TEST_F(SyncedClient, SoftLogoutIsReportedAndKeepsTheCache) {
    std::vector<LoginState> states;
    auto sub = h.client->loginStates().listen([&](LoginState s) { states.push_back(s); });
    h.awaitNextRequest();
    h.deliverResponse(rawAnswer(401, R"({"errcode":"M_UNKNOWN_TOKEN","error":"gone","soft_logout":true})"));
    EXPECT_EQ(h.client->loginState(), LoginState::softLoggedOut);
    EXPECT_EQ(states.back(), LoginState::softLoggedOut);
    EXPECT_FALSE(h.client->hasAccessToken());
    EXPECT_EQ(h.client->rooms().size(), 2u);
    const auto count = h.syncRequests().size();
    // Far longer than the waits seen elsewhere in these tests, so a loop that was merely backing
    // off would have asked again. The number of requests must not change.
    h.clock->advance(std::chrono::minutes(5));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(h.syncRequests().size(), count);
    // A restart does not pretend to be signed in, but the rooms are still there.
    h.restart();
    // The soft state itself is not restored: with no token kept, the new client reports a plain
    // logged-out state and still loads both rooms.
    EXPECT_EQ(h.client->loginState(), LoginState::loggedOut);
    EXPECT_EQ(h.client->rooms().size(), 2u);
}

TEST_F(SyncedClient, UnknownTokenWithoutSoftLogoutSignsOutAndWipes) {
    h.awaitNextRequest();
    h.deliverResponse(rawAnswer(401, R"({"errcode":"M_UNKNOWN_TOKEN","error":"gone"})"));
    // deliverResponse() returns when the loop tells its status. Settling lets the work that
    // follows, including jobs on the store's thread, finish before the wiped state is checked.
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(h.client->loginState(), LoginState::loggedOut);
    EXPECT_TRUE(h.client->rooms().empty());
    // Shows that the store was emptied as well: no login, no rooms and no position come back.
    h.restart();
    EXPECT_FALSE(h.client->isLogged());
    EXPECT_TRUE(h.client->rooms().empty());
    EXPECT_TRUE(h.client->prevBatch().isEmpty());
}

// Walks one message through edits and a redaction. The timeline keeps every related event in its
// aggregation, but chooses which of them may change what is displayed.
TEST_F(SyncedClient, EditsReactionsAndRedactionsAggregateInTheTimeline) {
    int updates = 0;
    auto t = openTimeline(kRoomA, &updates);
    EXPECT_EQ(ids(t), (std::vector<QString>{QStringLiteral("$m2"), QStringLiteral("$m1")}));

    // An edit carries its text twice: a fallback body starting with "* " and the real text in
    // m.new_content. The checks expect the text without the star, so the display has to come from
    // m.new_content.
    auto edit = [](const QString& id, const QString& sender, const QString& target, const QString& body, qint64 ts) {
        return message(id, sender, QStringLiteral("* ") + body, ts,
                       {{"m.new_content", {{"msgtype", "m.text"}, {"body", body.toStdString()}}},
                        {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target.toStdString()}}}});
    };
    auto reaction = [](const QString& id, const QString& sender, const QString& target, const char* key, qint64 ts) {
        return json{{"type", "m.reaction"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
                    {"origin_server_ts", ts},
                    {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target.toStdString()}, {"key", key}}}}}};
    };
    h.sync(syncAnswer(QStringLiteral("s2"), {{kRoomA.toStdString(),
        roomBody({edit("$e1", kMe, "$m2", "first fix", 3000), edit("$e2", kBob, "$m2", "not yours", 3100),
                  reaction("$r1", kBob, "$m1", "👍", 3200), reaction("$r2", kMe, "$m1", "👍", 3300)})}}));
    EXPECT_GT(updates, 0);
    auto m2 = t->find(QStringLiteral("$m2"));
    ASSERT_TRUE(m2);
    // Both edits are gathered, although Bob's may not change somebody else's message. The display
    // below therefore stays at "first fix" from 3000, even though Bob's edit at 3100 is newer.
    EXPECT_EQ(t->aggregatedEvents(QStringLiteral("$m2"), QStringLiteral("m.replace")).size(), 2u);
    EXPECT_EQ(t->getDisplayEvent(m2)->body(), QStringLiteral("first fix"));
    // The displayed event has the edited body but keeps the id of the original message, not $e1.
    EXPECT_EQ(t->getDisplayEvent(m2)->eventId(), QStringLiteral("$m2"));
    EXPECT_EQ(t->aggregatedEvents(QStringLiteral("$m1"), QStringLiteral("m.annotation")).size(), 2u);
    EXPECT_EQ(t->events().front()->annotationKey(), QStringLiteral("👍"));

    // A newer edit that failed is not shown; the last good one is.
    json failed = edit("$e3", kMe, "$m2", "failed fix", 4000);
    failed["unsigned"] = {{"tolm.send_state", "error"}, {"transaction_id", "tx-failed"}};
    // The empty next_batch lets this run through applySync() without touching the position, which
    // is checked to be s2 still. The send state and transaction id in "unsigned" come back as the
    // event's status and local id.
    wait(h.client->applySync(syncAnswer(QString(), {{kRoomA.toStdString(), roomBody(json::array({failed}))}})));
    EXPECT_EQ(t->find(QStringLiteral("$e3"))->status(), SendState::error);
    EXPECT_EQ(t->find(QStringLiteral("$e3"))->localId(), QStringLiteral("tx-failed"));
    EXPECT_EQ(t->getDisplayEvent(t->find(QStringLiteral("$m2")))->body(), QStringLiteral("first fix"));
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s2"));

    // A redacted message ignores its edits; its content is stripped.
    json redaction = {{"type", "m.room.redaction"}, {"event_id", "$x1"}, {"sender", kMe.toStdString()},
                      {"origin_server_ts", 5000}, {"redacts", "$m2"}, {"content", json::object()}};
    h.sync(syncAnswer(QStringLiteral("s3"), {{kRoomA.toStdString(), roomBody(json::array({redaction}))}}));
    // Looked up again, because a redaction puts a new object in place of the old one and the
    // earlier pointer would still show the old content.
    m2 = t->find(QStringLiteral("$m2"));
    ASSERT_TRUE(m2);
    EXPECT_TRUE(m2->redacted());
    EXPECT_TRUE(m2->content().empty());
    EXPECT_EQ(t->getDisplayEvent(m2), m2);
    // Stored redacted too.
    auto stored = wait(roomA()->getEventById(QStringLiteral("$m2")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->redacted());
}

// takeChanges() hands over what came and went since the last call and then starts empty. The test
// takes the changes after each step, so a leftover from one step would show up in the next.
TEST_F(SyncedClient, TheTimelineTellsWhichEventsCameAndWent) {
    auto t = openTimeline(kRoomA);
    // A window just opened is read whole.
    EXPECT_TRUE(t->takeChanges().anew);
    // An echo has no event id until the server answers, so its transaction id is listed instead.
    const auto idsOf = [](const std::vector<EventPtr>& events) {
        std::vector<QString> out;
        for (const auto& e : events) out.push_back(e->eventId().isEmpty() ? e->transactionId() : e->eventId());
        return out;
    };
    const auto room = kRoomA.toStdString();

    // A synced message only came; nothing else is told again.
    h.sync(syncAnswer(QStringLiteral("s2"), {{room, roomBody(json::array({message("$m3", kBob, "new", 3000)}))}}));
    auto changes = t->takeChanges();
    EXPECT_FALSE(changes.anew);
    EXPECT_EQ(idsOf(changes.came), (std::vector<QString>{QStringLiteral("$m3")}));
    EXPECT_TRUE(changes.went.empty());
    // A second call right after the first finds nothing, which shows that reading the changes also
    // clears them.
    EXPECT_TRUE(t->takeChanges().came.empty());

    // An echo that comes and is replaced by the server's copy: both told.
    h.http->hold("PUT", kSendPattern);
    auto sent = roomA()->sendTextEvent(QStringLiteral("mine"));
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(t->localCount(), 1u);
    const EventPtr echo = t->events().front();
    const QString txid = echo->transactionId();
    changes = t->takeChanges();
    ASSERT_EQ(changes.came.size(), 1u);
    EXPECT_EQ(changes.came.front(), echo);
    EXPECT_EQ(t->find(txid), echo);
    json remote = message("$m4", kMe, "mine", 3100);
    remote["unsigned"] = {{"transaction_id", txid.toStdString()}};
    h.sync(syncAnswer(QStringLiteral("s3"), {{room, roomBody(json::array({remote}))}}));
    changes = t->takeChanges();
    // Compared as objects: a view holding the echo must be told to drop exactly that one and to
    // take in $m4.
    EXPECT_EQ(changes.went, std::vector<EventPtr>{echo});
    EXPECT_EQ(idsOf(changes.came), (std::vector<QString>{QStringLiteral("$m4")}));
    // The server's copy is found by its event id and by the transaction id.
    EXPECT_EQ(t->find(QStringLiteral("$m4")), changes.came.front());
    // Lookup by transaction id keeps working after the swap, so code that remembered the id of its
    // own send still finds the message. localCount() falls from 1 to 0 as no echo is left.
    EXPECT_EQ(t->find(txid), changes.came.front());
    EXPECT_EQ(t->localCount(), 0u);

    // A redaction replaces the event: the old object went, the new one came.
    const EventPtr before = t->find(QStringLiteral("$m1"));
    json redaction = {{"type", "m.room.redaction"}, {"event_id", "$x1"}, {"sender", kMe.toStdString()},
                      {"origin_server_ts", 3200}, {"redacts", "$m1"}, {"content", json::object()}};
    h.sync(syncAnswer(QStringLiteral("s4"), {{room, roomBody(json::array({redaction}))}}));
    changes = t->takeChanges();
    EXPECT_EQ(changes.went, std::vector<EventPtr>{before});
    ASSERT_FALSE(changes.came.empty());
    // Checks the last entry only, which leaves room for other events in the same batch, such as
    // the redaction itself.
    EXPECT_EQ(changes.came.back(), t->find(QStringLiteral("$m1")));
    EXPECT_TRUE(changes.came.back()->redacted());

    // A gap in the sync reads the window anew.
    json gap = roomBody(json::array({message("$m9", kBob, "after a gap", 9000)}));
    // "limited" says that events between the last answer and this one were left out. The window
    // can't be continued across that hole, so $m3 disappears from it and $m9 starts a new one.
    gap["timeline"]["limited"] = true;
    h.sync(syncAnswer(QStringLiteral("s5"), {{room, gap}}));
    EXPECT_TRUE(t->takeChanges().anew);
    EXPECT_FALSE(t->find(QStringLiteral("$m3")));
    EXPECT_TRUE(t->find(QStringLiteral("$m9")));
    h.http->release("PUT", kSendPattern);
}

// Follows the reactions to one message while an echo, newer synced reactions and a repeated event
// arrive. Order and count are checked after each step, since a wrong insert position or a double
// entry would show only there.
TEST_F(SyncedClient, ReactionEchoesAndRedeliveredEventsKeepOneEntryEach) {
    auto t = openTimeline(kRoomA);
    auto reaction = [](const QString& id, const QString& sender, const char* key, qint64 ts) {
        return json{{"type", "m.reaction"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
                    {"origin_server_ts", ts},
                    {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$m1"}, {"key", key}}}}}};
    };
    // Asks the timeline anew at each call, so every check sees the current list and not an earlier
    // copy.
    const auto reactions = [&] { return t->aggregatedEvents(QStringLiteral("$m1"), QStringLiteral("m.annotation")); };
    h.sync(syncAnswer(QStringLiteral("s2"), {{kRoomA.toStdString(), roomBody(json::array({reaction("$r1", kBob, "👍", 3000)}))}}));
    ASSERT_EQ(reactions().size(), 1u);

    // Our own reaction shows as an echo, ahead of the synced ones.
    h.http->hold("PUT", kSendPattern);
    auto sent = roomA()->sendReaction(QStringLiteral("$m1"), QStringLiteral("🎉"));
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(reactions().size(), 2u);
    EXPECT_EQ(reactions()[0]->annotationKey(), QStringLiteral("🎉"));
    EXPECT_EQ(reactions()[0]->status(), SendState::sending);
    const QString txid = reactions()[0]->transactionId();

    // A newer synced reaction goes after the echo, before the older one.
    h.sync(syncAnswer(QStringLiteral("s3"), {{kRoomA.toStdString(), roomBody(json::array({reaction("$r2", kBob, "❤", 3100)}))}}));
    // The order is now the echo, $r2 from 3100, then $r1 from 3000: the unsent echo stays in front
    // although $r2 arrived after it.
    ASSERT_EQ(reactions().size(), 3u);
    EXPECT_EQ(reactions()[0]->annotationKey(), QStringLiteral("🎉"));
    EXPECT_EQ(reactions()[1]->eventId(), QStringLiteral("$r2"));
    EXPECT_EQ(reactions()[2]->eventId(), QStringLiteral("$r1"));

    // The server's copy of the echo replaces it in place.
    json remote = reaction("$r3", kMe, "🎉", 3200);
    // Carries the echo's transaction id, so it takes over the echo's place instead of becoming a
    // fourth entry.
    remote["unsigned"] = {{"transaction_id", txid.toStdString()}};
    h.sync(syncAnswer(QStringLiteral("s4"), {{kRoomA.toStdString(), roomBody(json::array({remote}))}}));
    const auto ordered = [&](const std::vector<QString>& want) {
        std::vector<QString> got;
        for (const auto& e : reactions()) got.push_back(e->eventId());
        return got == want;
    };
    const std::vector<QString> want{QStringLiteral("$r3"), QStringLiteral("$r2"), QStringLiteral("$r1")};
    EXPECT_TRUE(ordered(want));
    EXPECT_EQ(reactions()[0]->status(), SendState::synced);
    EXPECT_EQ(t->events()[0]->eventId(), QStringLiteral("$r3"));

    // An answer seen twice adds nothing.
    h.sync(syncAnswer(QStringLiteral("s5"), {{kRoomA.toStdString(), roomBody(json::array({reaction("$r1", kBob, "👍", 3000)}))}}));
    EXPECT_TRUE(ordered(want));
    EXPECT_EQ(std::count_if(t->events().begin(), t->events().end(),
                            [](const EventPtr& e) { return e->eventId() == QStringLiteral("$r1"); }), 1);
    // The answer to the PUT comes last here, after the sync has already brought $r3. The send
    // still ends with that id, and the late answer must not add the reaction again. The rule is
    // set before the release, which is when the held request gets its answer.
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$r3"}});
    h.http->unhold("PUT", kSendPattern);
    h.http->release("PUT", kSendPattern);
    EXPECT_EQ(wait(std::move(sent)), std::optional<QString>(QStringLiteral("$r3")));
    EXPECT_EQ(reactions().size(), 3u);
}

// Covers the order of the room's queue, a refused send, a manual retry and the final sync. The
// timeline lists newest first while the queue lists oldest first, so queue[0] is events()[1], the
// text "one".
TEST_F(SyncedClient, SendStatesFollowTheQueueInOrder) {
    auto t = openTimeline(kRoomA);
    h.http->hold("PUT", kSendPattern);
    auto first = roomA()->sendTextEvent(QStringLiteral("one"));
    auto second = roomA()->sendTextEvent(QStringLiteral("two"));
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("PUT", kSendPattern) == 1; }));
    // Gives the second send every chance to go out while the first is held; the single request
    // counted below is the proof that it waits.
    EXPECT_TRUE(runUntilIdle());
    // One send at a time per room; both echoes show at once, newest first.
    EXPECT_EQ(h.http->requestsTo("PUT", kSendPattern).size(), 1u);
    ASSERT_GE(t->events().size(), 2u);
    EXPECT_EQ(t->events()[0]->body(), QStringLiteral("two"));
    EXPECT_EQ(t->events()[1]->body(), QStringLiteral("one"));
    EXPECT_EQ(t->events()[0]->status(), SendState::sending);
    const auto queue = roomA()->sendQueueIds();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], t->events()[1]->transactionId());

    // The first is refused, the second goes through.
    h.http->once("PUT", kSendPattern, [](const HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    });
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$two"}});
    h.http->unhold("PUT", kSendPattern);
    h.http->release("PUT", kSendPattern);
    // A refusal reaches the caller as an exception and does not block the queue: the next send
    // still completes. The futures are moved because waiting consumes them.
    EXPECT_THROW(wait(std::move(first)), MatrixException);
    EXPECT_EQ(wait(std::move(second)), std::optional<QString>(QStringLiteral("$two")));
    const auto puts = h.http->requestsTo("PUT", kSendPattern);
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_TRUE(puts[0].url.path().endsWith(queue[0]));
    EXPECT_TRUE(puts[1].url.path().endsWith(queue[1]));
    auto failed = t->find(queue[0]);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status(), SendState::error);
    EXPECT_EQ(t->find(QStringLiteral("$two"))->status(), SendState::sent);
    // The refused event has left the queue as well, but stays in the timeline with an error
    // status, where sendAgain() can pick it up by its transaction id.
    EXPECT_TRUE(roomA()->sendQueueEmpty());

    // Sending the failed one again keeps its transaction id.
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$one"}});
    EXPECT_EQ(wait(roomA()->sendAgain(queue[0])), std::optional<QString>(QStringLiteral("$one")));
    EXPECT_EQ(t->find(queue[0])->status(), SendState::sent);
    EXPECT_EQ(t->find(queue[0])->eventId(), QStringLiteral("$one"));

    // Synced once the server's copy comes down the sync.
    json remote = message("$one", kMe, "one", 9000);
    remote["unsigned"] = {{"transaction_id", queue[0].toStdString()}};
    h.sync(syncAnswer(QStringLiteral("s2"), {{kRoomA.toStdString(), roomBody(json::array({remote}))}}));
    EXPECT_EQ(t->find(QStringLiteral("$one"))->status(), SendState::synced);
    // The synced copy keeps the transaction id as its local id, so a leftover echo would make this
    // count 2.
    EXPECT_EQ(std::count_if(t->events().begin(), t->events().end(),
                            [&](const EventPtr& e) { return e->localId() == queue[0]; }), 1);
}

// Destroys the client while two requests are held, the sync and a member query, and only then lets
// the server answer. The work still waiting must end by cancellation, and no error may reach the
// global handler.
TEST_F(SyncedClient, AClientDestroyedWhileItsRequestsWaitEndsThemQuietly) {
    std::vector<QString> reported;
    // Collects errors that no caller took, and returns the handler set before, which is put back
    // in the last line because this one refers to the local list.
    auto previous = tolm::setUncaughtErrorHandler([&](std::exception_ptr e, const QString&) {
        reported.push_back(tolm::describeError(e));
        return true;
    });
    const QString roomsPattern = QStringLiteral("/_matrix/client/v3/rooms/*");
    h.http->onJson("GET", roomsPattern, {{"chunk", json::array()}});
    h.http->hold("GET", roomsPattern);
    auto room = roomA();  // the room outlives its client here
    auto members = room->requestParticipants({Membership::join}, true);
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("GET", roomsPattern) == 1; }));
    h.client.reset();
    // Without arguments the release covers the sync request as well as the member query, so both
    // are let go after the client is gone.
    h.http->release();
    // The waiting caller learns of the cancel; nothing touches the dead client.
    EXPECT_THROW(wait(std::move(members)), tolm::TaskCancelled);
    // The sync loop, waiting too, ends without a report.
    EXPECT_TRUE(runUntilIdle());
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
    tolm::setUncaughtErrorHandler(previous);
}

// Three sends are queued with the first one stuck at the server. The last is cancelled before its
// turn, the first is given up while under way, and the middle one must still go out.
TEST_F(SyncedClient, CancellingAndReleasingQueuedSends) {
    auto t = openTimeline(kRoomA);
    h.http->hold("PUT", kSendPattern);
    auto stuck = roomA()->sendTextEvent(QStringLiteral("stuck"));
    auto waiting = roomA()->sendTextEvent(QStringLiteral("waiting"));
    auto dropped = roomA()->sendTextEvent(QStringLiteral("dropped"));
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("PUT", kSendPattern) == 1; }));
    const auto queue = roomA()->sendQueueIds();
    ASSERT_EQ(queue.size(), 3u);

    // A waiting send is cancelled: its echo goes, it is never sent.
    wait(roomA()->cancelSend(queue[2]));
    // A cancelled send ends without an event id and without an exception, which sets it apart from
    // a refused one.
    EXPECT_EQ(wait(std::move(dropped)), std::nullopt);
    EXPECT_FALSE(t->find(queue[2]));
    // With the third echo gone, the room's last event falls back to the second, so a room list
    // would not go on showing a cancelled message.
    EXPECT_EQ(roomA()->lastEvent()->transactionId(), queue[1]);

    // The head stands still: letting it go moves the queue on.
    auto head = roomA()->sendQueueHead();
    ASSERT_TRUE(head);
    EXPECT_TRUE(roomA()->releaseSendQueueHead());
    EXPECT_NE(roomA()->sendQueueHead(), head);
    EXPECT_EQ(wait(std::move(stuck)), std::nullopt);
    // Two are held now: the abandoned first request, still waiting at the server, and the second
    // send, which went out when the head was released.
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("PUT", kSendPattern) == 2; }));
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$w"}});
    h.http->unhold("PUT", kSendPattern);
    // Both held requests get $w as their answer. The first send has already ended with no id, so
    // its late answer must not disturb the second.
    h.http->release("PUT", kSendPattern);
    EXPECT_EQ(wait(std::move(waiting)), std::optional<QString>(QStringLiteral("$w")));
    for (const auto& r : h.http->requestsTo("PUT", kSendPattern)) EXPECT_FALSE(r.url.path().endsWith(queue[2]));
    const auto stored = wait(roomA()->storedEvents());
    EXPECT_TRUE(std::none_of(stored.begin(), stored.end(), [&](const EventPtr& e) { return e->localId() == queue[2]; }));
}

// The first try gets a 503, after which the send sleeps on the fake clock before trying again. The
// cancel falls into that pause and has to stop the retry.
TEST_F(SyncedClient, ASendCancelledWhileWaitingToTryAgainIsNotSentAgain) {
    auto t = openTimeline(kRoomA);
    h.http->once("PUT", kSendPattern, [](const HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_UNKNOWN"}, {"error", "busy"}}, 503);
    });
    // Any retry would be answered with success by this rule, so a send that ignored the cancel
    // would end with $late instead of no id.
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$late"}});
    auto sending = roomA()->sendTextEvent(QStringLiteral("later"));
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->requestsTo("PUT", kSendPattern).size() == 1; }));
    // Lets the 503 be handled. The clock is not moved, so the send is left in its pause and is
    // still in the queue.
    EXPECT_TRUE(runUntilIdle());
    const auto queue = roomA()->sendQueueIds();
    ASSERT_EQ(queue.size(), 1u);

    wait(roomA()->cancelSend(queue[0]));
    // Moves past the pause, so a retry that was still planned would run now.
    h.clock->advance(std::chrono::seconds(10));
    EXPECT_EQ(wait(std::move(sending)), std::nullopt);
    EXPECT_EQ(h.http->requestsTo("PUT", kSendPattern).size(), 1u) << "nothing is sent after the cancel";
    EXPECT_FALSE(t->find(queue[0]));
    EXPECT_TRUE(roomA()->sendQueueEmpty());
}

// Follows an upload while it is held and after it succeeds: the file is copied to the outbox
// first, then uploaded, then the event is sent with the returned address, and at the end the copy
// is removed.
TEST_F(SyncedClient, FileSendsKeepTheFileInTheOutboxUntilSent) {
    const QString uploadPath = QStringLiteral("/_matrix/media/v3/upload");
    h.http->hold("POST", uploadPath);
    MatrixFile file;
    // The length is given as 21 bytes, which is the text without its closing zero. The same number
    // is expected as info.size in the event, although the test sets only w and h there.
    file.bytes = QByteArray("\x89PNG fake image bytes", 21);
    file.name = QStringLiteral("photo.png");
    file.mimeType = QStringLiteral("image/png");
    file.msgtype = QStringLiteral("m.image");
    file.info = {{"w", 10}, {"h", 20}};
    auto sending = roomA()->sendFileEvent(file, {{"com.vantor.album", {{"id", "x"}}}});
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("POST", uploadPath) == 1; }));
    const auto upload = h.http->requestsTo("POST", uploadPath).front();
    // The very buffer goes out, so a wrapping client can count its progress.
    EXPECT_EQ(upload.body.constData(), file.bytes.constData());
    EXPECT_EQ(upload.header("Content-Type"), QByteArray("image/png"));
    EXPECT_EQ(QUrlQuery(upload.url).queryItemValue(QStringLiteral("filename")), QStringLiteral("photo.png"));

    QDir outbox(h.dir.file(QStringLiteral("cache/outbox")));
    const auto files = outbox.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outbox.filePath(files[0])).constData(), &st), 0);
    // The file may be read and written by its owner only, and the folder entered by the owner
    // only, since the outbox holds the file's plain bytes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(outbox.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QFile(outbox.filePath(files[0])).size(), file.bytes.size());

    // Both answers are set before the upload is released, because the event's PUT follows by
    // itself once the upload has given its address.
    h.http->onJson("POST", uploadPath, {{"content_uri", "mxc://hs.test/abc"}});
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$img"}});
    h.http->unhold("POST", uploadPath);
    h.http->release("POST", uploadPath);
    EXPECT_EQ(wait(std::move(sending)), std::optional<QString>(QStringLiteral("$img")));
    const auto sent = json::parse(h.http->requestsTo("PUT", kSendPattern).back().body.toStdString());
    EXPECT_EQ(sent["url"], "mxc://hs.test/abc");
    EXPECT_EQ(sent["msgtype"], "m.image");
    EXPECT_EQ(sent["info"]["size"], 21);
    EXPECT_EQ(sent["info"]["w"], 10);
    EXPECT_EQ(sent["com.vantor.album"]["id"], "x");
    // An empty folder shows that the copy is dropped after the send; kept copies would add up with
    // each file sent.
    EXPECT_TRUE(outbox.entryList(QDir::Files).isEmpty());
}

// The new client has no access to the caller's MatrixFile, so the bytes of the second upload can
// only come from the copy in the outbox.
TEST_F(SyncedClient, AFileLeftUnsentIsUploadedFromTheOutboxAfterARestart) {
    const QString uploadPath = QStringLiteral("/_matrix/media/v3/upload");
    h.http->hold("POST", uploadPath);
    MatrixFile file;
    file.bytes = QByteArray("document body");
    file.name = QStringLiteral("notes.txt");
    file.mimeType = QStringLiteral("text/plain");
    auto sending = roomA()->sendFileEvent(file);
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->heldCount("POST", uploadPath) == 1; }));
    // Lifting the hold affects later uploads. The first stays unanswered and is abandoned by the
    // restart, while the new client's upload gets the address at once.
    h.http->unhold("POST", uploadPath);
    h.http->onJson("POST", uploadPath, {{"content_uri", "mxc://hs.test/doc"}});
    h.http->onJson("PUT", kSendPattern, {{"event_id", "$doc"}});
    h.restart();
    ASSERT_TRUE(h.http->waitForRequests([&] { return h.http->requestsTo("PUT", kSendPattern).size() == 1; }));
    const auto uploads = h.http->requestsTo("POST", uploadPath);
    // The first upload belongs to the old client and the second to the new one. Together with the
    // single PUT this shows that the event itself went out once.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].body, QByteArray("document body"));
    EXPECT_EQ(json::parse(h.http->requestsTo("PUT", kSendPattern)[0].body.toStdString())["url"], "mxc://hs.test/doc");
}

// Pages backwards until the server has no more. The room's token moves from p0 to p1 and is then
// used up, and the store must remember both the events and the fact that the start was reached.
TEST_F(SyncedClient, HistoryIsPagedFromTheServerAndStored) {
    auto t = openTimeline(kRoomA);
    EXPECT_TRUE(t->canRequestHistory());
    // The room id stands in the path in its encoded form: ! becomes %21 and : becomes %3A. The
    // chunk runs backwards in time, 900 before 800, and is appended in that order after $m1.
    h.http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21a%3Ahs.test/messages"),
                     {{"start", "p0"}, {"end", "p1"},
                      {"chunk", {message("$old2", kBob, "older", 900), message("$old1", kBob, "oldest", 800)}}});
    wait(t->requestHistory(2));
    const auto request = h.http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).back();
    EXPECT_EQ(QUrlQuery(request.url).queryItemValue(QStringLiteral("from")), QStringLiteral("p0"));
    EXPECT_EQ(QUrlQuery(request.url).queryItemValue(QStringLiteral("dir")), QStringLiteral("b"));
    EXPECT_EQ(ids(t), (std::vector<QString>{QStringLiteral("$m2"), QStringLiteral("$m1"), QStringLiteral("$old2"),
                                            QStringLiteral("$old1")}));
    EXPECT_EQ(roomA()->historyToken(), std::optional<QString>(QStringLiteral("p1")));
    // The end of history: no "end" in the answer.
    h.http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21a%3Ahs.test/messages"),
                     {{"start", "p1"}, {"chunk", json::array()}});
    wait(t->requestHistory(2));
    EXPECT_FALSE(t->canRequestHistory());

    // Stored: a new timeline after a restart pages it from the store.
    h.restart();
    auto again = openTimeline(kRoomA);
    // Both scripted pages were for one use each, so the two older events have to come from the
    // store. Asking for 10 still gives just the 4 that exist.
    wait(again->requestHistory(10));
    EXPECT_EQ(again->events().size(), 4u);
    EXPECT_FALSE(roomA()->canRequestHistory());
}

// A single restart could pass even if starting up used up or changed the saved login. Three in a
// row show that reading it leaves it intact.
TEST_F(SyncedClient, TheSessionSurvivesRepeatedRestarts) {
    for (int i = 0; i < 3; ++i) {
        h.restart();
        EXPECT_TRUE(h.client->isLogged()) << "restart " << i;
        EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
        // The secret store belongs to the harness and outlives the clients, so this reads what
        // they left there under the user's key.
        EXPECT_EQ(wait(h.secrets->read(QStringLiteral("access-token/") + kMe)), std::optional<QString>(QStringLiteral("tok-SECRET")));
    }
}

// A token file kept for a login the store no longer names goes at the
// start; the token of the login it names stays.
TEST(ClientTest, TokenFilesOfLoginsTheStoreNoLongerNamesGoAtTheStart) {
    ClientHarness h;
    const QString folder = h.dir.file(QStringLiteral("secrets"));
    auto files = std::make_shared<FileSecretStore>(folder);
    // Builds the client by hand, because the harness's start() uses the secret store in memory.
    // Its listeners are not attached to this client, so deliver() and sync() can't be used in this
    // test.
    auto startOnFiles = [&] {
        ClientOptions o = h.options();
        o.secrets = files;
        h.client = std::make_unique<Client>(o);
        wait(h.client->init());
        wait(h.client->roomsLoaded());
    };
    auto quit = [&] {
        h.client.reset();
        h.http->abandon();
    };
    startOnFiles();
    h.login();
    const QString mine = files->pathOf(QStringLiteral("access-token/") + kMe);
    ASSERT_TRUE(QFile::exists(mine));
    const QString old = files->pathOf(QStringLiteral("access-token/@old:hs.test"));
    // Written straight to the files, without the client, so the store has no record of a login for
    // this user.
    wait(files->write(QStringLiteral("access-token/@old:hs.test"), QStringLiteral("tok-OLD")));

    quit();
    startOnFiles();
    EXPECT_TRUE(h.client->isLogged());
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(QFile::exists(old));

    // The store is lost: the token of its login goes with it.
    quit();
    const QString db = h.dir.file(QStringLiteral("matrix.sqlite"));
    // The client's store closes with it, its last connection removing the log.
    ASSERT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::remove(db));
    // A new database names no login, so the token that was valid a moment ago now counts as left
    // over and its file is removed at the start.
    startOnFiles();
    EXPECT_FALSE(h.client->isLogged());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.secret")}, QDir::Files).isEmpty());
}

namespace {

// Hands the inner store's secrets out only once opened.
class GatedSecrets final : public SecretStore {
public:
    // The inner store is shared with the harness, so the token saved by the fixture's login can be
    // read once the gate opens.
    explicit GatedSecrets(std::shared_ptr<SecretStore> inner) : inner_(std::move(inner)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Counted before the wait, so a test can see that a read has begun while its result is
        // still held back. The key is taken by value and so stays valid across the pause.
        ++reads;
        co_await gate.wait();
        co_return co_await inner_->read(key);
    }
    // Writing and removing pass straight through; the gate holds back reading alone.
    QCoro::Task<> write(QString key, QString value) override { co_await inner_->write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await inner_->remove(key); }

    tolm::Completion<void> gate;
    int reads = 0;

private:
    std::shared_ptr<SecretStore> inner_;
};

} // namespace

// A restart reads the stored rooms while the token is still being read, and
// puts them in place only once the login is restored.
TEST_F(SyncedClient, StoredRoomsWaitForTheRestoredLogin) {
    h.client.reset();
    // Takes the same steps as restart(), except that the new client is given the gated secrets.
    h.http->abandon();
    auto gated = std::make_shared<GatedSecrets>(h.secrets);
    ClientOptions o = h.options();
    o.secrets = gated;
    h.client = std::make_unique<Client>(o);
    // Kept as a running task and not waited for yet: it can't finish while the gate is closed, so
    // waiting here would not end.
    auto init = h.client->init();
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(gated->reads, 1);
    // What the client asked of its store, and what the answers asked in
    // turn, has all run: the rooms still wait for the login.
    for (int round = 0; round < 2; ++round) {
        h.client->store().drain();
        EXPECT_TRUE(runUntilIdle());
    }
    EXPECT_FALSE(h.client->areRoomsLoaded());
    EXPECT_TRUE(h.client->rooms().empty());
    EXPECT_FALSE(h.client->isLogged());

    // Opens the gate and then waits for init before the rooms, so both parts of the start are
    // complete when the final state is read.
    gated->gate.complete();
    wait(std::move(init));
    wait(h.client->roomsLoaded());
    EXPECT_TRUE(h.client->isLogged());
    ASSERT_EQ(h.client->rooms().size(), 2u);
    EXPECT_EQ(roomA()->displayName(), QStringLiteral("Team"));
}

// A room in the "leave" part of an answer must be told as removed, vanish from the room list and
// stay gone after a restart, which shows that its stored data went too.
TEST_F(SyncedClient, LeftRoomsAreForgotten) {
    std::vector<QString> removed;
    auto sub = h.client->roomsRemoved().listen([&](const QString& id) { removed.push_back(id); });
    // Written out in full because syncAnswer() fills the join part, and this answer has only a
    // leave part.
    h.sync({{"next_batch", "s2"}, {"rooms", {{"leave", {{kRoomB.toStdString(), json::object()}}}}}});
    EXPECT_EQ(removed, std::vector<QString>{kRoomB});
    EXPECT_FALSE(h.client->room(kRoomB));
    EXPECT_EQ(h.client->rooms().size(), 1u);
    h.restart();
    EXPECT_FALSE(h.client->room(kRoomB));
}

// applySync() feeds an answer that did not come from the server. It updates account data for the
// user and for a room and is stored, yet the empty next_batch leaves the position at s1, so the
// next real request misses nothing.
TEST_F(SyncedClient, SyntheticUpdatesApplyAtOnceWithoutMovingThePosition) {
    wait(h.client->applySync({{"next_batch", ""},
                              {"account_data", {{"events", {{{"type", "com.vantor.contacts"}, {"content", {{"v", 1}}}}}}}},
                              {"rooms", {{"join", {{kRoomA.toStdString(),
                                  {{"account_data", {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", 99}}}}}}}}}}}}}}}));
    ASSERT_TRUE(h.client->accountData(QStringLiteral("com.vantor.contacts")));
    EXPECT_EQ(h.client->accountData(QStringLiteral("com.vantor.contacts"))->content()["v"], 1);
    EXPECT_EQ(roomA()->accountData(QStringLiteral("com.vantor.mute"))->content()["until"], 99);
    EXPECT_EQ(h.client->prevBatch(), QStringLiteral("s1"));
    // The update also passes through the ordinary stream of answers, where isSynthetic() lets a
    // listener tell it from a server's answer.
    ASSERT_FALSE(h.updates.empty());
    EXPECT_TRUE(h.updates.back()->isSynthetic());
    h.restart();
    EXPECT_EQ(roomA()->accountData(QStringLiteral("com.vantor.mute"))->content()["until"], 99);
}

// The listener starts after the fixture's first sync. Of the two messages in the next answer,
// Bob's is told and the user's own is not, although the rule's condition matches both.
TEST_F(SyncedClient, NotificationsFollowPushRulesAfterTheFirstSync) {
    std::vector<EventPtr> notified;
    auto sub = h.client->notifications().listen([&](const EventPtr& e) { notified.push_back(e); });
    // One rule that notifies for each m.room.message. It arrives in the same answer as the
    // messages, so account data has to be applied before the messages are judged.
    json rules = {{"global", {{"underride", {{{"rule_id", ".m.rule.message"}, {"default", true}, {"enabled", true},
                                             {"conditions", {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.message"}}}},
                                             {"actions", {"notify"}}}}}}}};
    h.sync(syncAnswer(QStringLiteral("s2"),
                      {{kRoomA.toStdString(), roomBody({message("$in1", kBob, "ping", 7000), message("$own", kMe, "mine", 7001)},
                                                       json::array(), {{"unread_notifications", {{"notification_count", 4}}}})}},
                      {{"account_data", {{"events", {{{"type", "m.push_rules"}, {"content", rules}}}}}}}));
    // Fatal, because notified[0] is read next. The room's count of 4 is the server's number and
    // does not decide how many events are told.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0]->eventId(), QStringLiteral("$in1"));
    EXPECT_EQ(notified[0]->roomId(), kRoomA);
}

// A listener of the answer (the incoming-message pass) must find that
// answer's notifications already told, not one answer late.
TEST_F(SyncedClient, AnAnswersNotificationsAreToldBeforeTheAnswerItself) {
    std::vector<QString> told;
    auto notes = h.client->notifications().listen([&](const EventPtr& e) { told.push_back(e->eventId()); });
    auto answers = h.client->syncs().listen([&](const SyncUpdatePtr& u) {
        // Puts both streams into one list, which makes their relative order visible. Synthetic
        // updates are skipped so that only answers from the server appear.
        if (u && !u->isSynthetic()) told.push_back(QStringLiteral("answer ") + u->nextBatch);
    });
    json rules = {{"global", {{"underride", {{{"rule_id", ".m.rule.message"}, {"default", true}, {"enabled", true},
                                             {"conditions", {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.message"}}}},
                                             {"actions", {"notify"}}}}}}}};
    h.sync(syncAnswer(QStringLiteral("s2"),
                      {{kRoomA.toStdString(), roomBody(json::array({message("$in1", kBob, "ping", 7000)}), json::array(),
                                                       {{"unread_notifications", {{"notification_count", 1}}}})}},
                      {{"account_data", {{"events", {{{"type", "m.push_rules"}, {"content", rules}}}}}}}));
    EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("$in1"), QStringLiteral("answer s2")}));
}

// Sets all three markers for a new message and checks that the local state follows without waiting
// for the server to send them back by sync.
TEST_F(SyncedClient, ReadMarkersAndReceiptsAreSentAndKeptLocally) {
    EXPECT_TRUE(roomA()->hasNewMessages() == false); // my own message is the last one
    h.sync(syncAnswer(QStringLiteral("s2"), {{kRoomA.toStdString(), roomBody(json::array({message("$m3", kBob, "news", 9000)}))}}));
    EXPECT_TRUE(roomA()->hasNewMessages());
    h.http->onJson("POST", QStringLiteral("/_matrix/client/v3/rooms/%21a%3Ahs.test/read_markers"), json::object());
    // Places the reading at 10000 ms, after the message's own 9000 ms.
    h.clock->setNow(QDateTime::fromMSecsSinceEpoch(10000));
    wait(roomA()->setReadMarker(QStringLiteral("$m3"), QStringLiteral("$m3"), QStringLiteral("$m3")));
    const auto body = json::parse(h.http->requests.back().body.toStdString());
    // Compares the whole body, so a missing marker and an additional field would both fail.
    EXPECT_EQ(body, (json{{"m.fully_read", "$m3"}, {"m.read", "$m3"}, {"m.read.private", "$m3"}}));
    EXPECT_EQ(roomA()->ownReceipt()->eventId, QStringLiteral("$m3"));
    EXPECT_FALSE(roomA()->hasNewMessages());
    EXPECT_EQ(roomA()->accountData(QStringLiteral("m.fully_read"))->content()["event_id"], "$m3");
    // No sync answer has brought the receipt, so after the restart it can come only from what the
    // client stored itself.
    h.restart();
    EXPECT_EQ(roomA()->ownReceipt()->eventId, QStringLiteral("$m3"));
}
