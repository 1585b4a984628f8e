// The session's upkeep after sync answers over a scripted server: bridge
// delivery reports, the once-per-login client info, and timed mutes that
// end while nobody looks.

#include "service_fixture.h"

#include "data/matrix/push.h"
#include "data/matrix/service_lines.h"
#include "data/matrix/session.h"
#include "matrix_client/sync_update.h"

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;
using matrix_service::TelegramDelivery;

namespace {

const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kPortal = QStringLiteral("!portal:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");

// The bot sends the m.bridge event and also, by default, the reports below; the tests depend on
// the two senders being the same.
json portalState() {
    return json::array(
        {stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
         stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                    {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}, {"fi.mau.receiver", "42"}}}},
                    kBot),
         memberEvent(kMe)});
}

// target is the message the report is about, and the key under which the tests look up the
// delivery. The counter keeps the report's own id unique, as in $status1_0 and $status2_0, so two
// reports on one target remain separate events.
json report(const QString& target, const char* status, const QString& sender = kBot, int n = 0) {
    static int counter = 0;
    return {{"type", "com.beeper.message_send_status"},
            {"event_id", QStringLiteral("$status%1_%2").arg(++counter).arg(n).toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", 1000},
            {"content",
             {{"status", status}, {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", target.toStdString()}}}}}};
}

class SessionUpkeepTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        // Makes two joined rooms that differ in the m.bridge state: kPortal has it and kPlain does
        // not. No login is needed for this, since apply() makes no request.
        applyRooms({{"join",
                     {{kPortal.toStdString(), {{"state", {{"events", portalState()}}}}},
                      {kPlain.toStdString(),
                       {{"state", {{"events", {stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}),
                                               memberEvent(kMe)}}}}}}}}});
    }
    matrix_service::Session& session() { return parts().session; }
    // Parses a sync answer and passes it straight to noteDeliveries(). The client never processes
    // these events, so a test sees the effect of that one step and not of the whole upkeep.
    void reports(const QString& roomId, json events) {
        auto update = mx::SyncUpdate::fromJson(
            json{{"next_batch", "s1"},
                 {"rooms", {{"join", {{roomId.toStdString(), {{"timeline", {{"events", std::move(events)}}}}}}}}}});
        session().noteDeliveries(*update);
    }
    // Empty when no report for this event was accepted, which is how the tests tell an ignored
    // report from a pending one.
    std::optional<TelegramDelivery> delivery(const QString& eventId) {
        return core().deliveries().of(eventId);
    }
};

} // namespace

// One batch covers each outcome, so an ignored report must not stop the ones around it. $e has a
// valid status and fails on its sender alone.
TEST_F(SessionUpkeepTest, BridgeReportsBecomeDeliveries) {
    reports(kPortal, json::array({report("$a", "SUCCESS"), report("$b", "PENDING"), report("$c", "FAIL_RETRIABLE"),
                                  report("$d", "SOMETHING_ELSE"), report("$e", "SUCCESS", QStringLiteral("@mallory:hs.test"))}));
    EXPECT_EQ(delivery("$a"), TelegramDelivery::delivered);
    EXPECT_EQ(delivery("$b"), TelegramDelivery::pending);
    EXPECT_EQ(delivery("$c"), TelegramDelivery::failed);
    EXPECT_FALSE(delivery("$d")) << "an unknown status is ignored";
    EXPECT_FALSE(delivery("$e")) << "only the portal's bridge bot reports deliveries";

    // The report comes from the same bot with a good status, so the room is the one thing that can
    // rule it out.
    reports(kPlain, json::array({report("$f", "SUCCESS")}));
    EXPECT_FALSE(delivery("$f")) << "a room that is no portal has no deliveries";

    // A later report replaces the earlier one.
    reports(kPortal, json::array({report("$a", "FAIL_PERMANENT")}));
    // The new status wins even over delivered. Together with $c this shows that both the retriable
    // and the permanent failure read as failed.
    EXPECT_EQ(delivery("$a"), TelegramDelivery::failed);
}

TEST_F(SessionUpkeepTest, TheOldestReportGoesPastTwoThousand) {
    json events = json::array();
    // $m0 to $m1999 fill the record exactly to its limit, so nothing has been dropped yet.
    for (int i = 0; i < 2000; ++i) events.push_back(report(QStringLiteral("$m%1").arg(i), "SUCCESS"));
    reports(kPortal, events);
    ASSERT_EQ(core().deliveries().size(), 2000u);
    // $m0 is reported again: it becomes the newest, so $m1 is now the oldest.
    reports(kPortal, json::array({report("$m0", "FAIL_PERMANENT"), report("$new", "SUCCESS")}));
    EXPECT_EQ(core().deliveries().size(), 2000u);
    // The order inside the last batch matters: $m0 moves to the newest place without adding an
    // entry, then $new would be number 2001 and pushes out $m1. If a repeated report kept its old
    // place, $m0 would be the one to go.
    EXPECT_EQ(delivery("$m0"), TelegramDelivery::failed);
    EXPECT_FALSE(delivery("$m1"));
    EXPECT_EQ(delivery("$new"), TelegramDelivery::delivered);
}

// Tells two kinds of answer apart: one fed in by apply() and one that came through the sync loop.
// Only the second may cause the client info to be written.
TEST_F(SessionUpkeepTest, ClientInfoIsToldOncePerLoginAfterARealAnswer) {
    wait(service->session().init());
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/user/*"), json::object());
    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 1000}});
    http->hold("GET", kSyncPath);
    login();
    // The user id is percent-encoded in the path: @ becomes %40 and the colon %3A.
    const QString infoPath = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/com.vantor.client_info");
    // A synthetic answer runs the upkeep but tells nothing.
    apply({{"rooms", json::object()}});
    EXPECT_TRUE(http->requestsTo("PUT", infoPath).empty());
    sync(syncAnswer());
    ASSERT_EQ(http->requestsTo("PUT", infoPath).size(), 1u);
    // Compared as parsed JSON, so key order does not matter. The values are those of the
    // ClientInfo that start() passes in.
    EXPECT_EQ(json::parse(http->requestsTo("PUT", infoPath).front().body.toStdString()),
              (json{{"version", "2.1.64"}, {"build", 112}, {"platform", "macos"}}));
    sync(syncAnswer());
    EXPECT_EQ(http->requestsTo("PUT", infoPath).size(), 1u) << "once per login";
    // The 1000 comes from the m.upload.size scripted above, so the limit was asked for in the
    // course of this login.
    EXPECT_EQ(client->maxUploadSize(), std::optional<qint64>(1000)) << "the upload limit was learnt";
}

TEST_F(SessionUpkeepTest, AStoredEqualClientInfoIsNotWrittenAgain) {
    wait(service->session().init());
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/user/*"), json::object());
    http->hold("GET", kSyncPath);
    login();
    // The stored info arrives in the first real answer, the one that would otherwise cause the
    // write. Its keys are in another order than in the test above, so equality has to be judged by
    // content and not by text.
    sync(syncAnswer(json::object(),
                    {{"account_data",
                      {{"events",
                        {{{"type", "com.vantor.client_info"},
                          {"content", {{"platform", "macos"}, {"build", 112}, {"version", "2.1.64"}}}}}}}}}));
    EXPECT_TRUE(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/com.vantor.client_info"))
                    .empty());
}

TEST_F(SessionUpkeepTest, TimedMutesThatEndedAreClearedWhenTheChatsAreKnown) {
    login();
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/user/*"), json::object());
    // Taken from the fake clock, which also decides when a mute ends. One mute ended 1 ms ago; the
    // other has three days, 3 times 86,400,000 ms, to go.
    const qint64 now = clock->now().toMSecsSinceEpoch();
    apply({{"rooms",
            {{"join",
              {{kPlain.toStdString(), {{"account_data", {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", now - 1}}}}}}}}}},
               {kPortal.toStdString(),
                {{"account_data",
                  {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", now + 3LL * 86400000}}}}}}}}}}}}}}});
    session().chatsAreKnown();
    // Checked before settle(), so the client's own copy must be cleared at once, without waiting
    // for the server. The PUT is looked for after settling.
    EXPECT_EQ(room(kPlain)->accountData(QStringLiteral("com.vantor.mute"))->content(), json::object());
    ASSERT_TRUE(settle());
    ASSERT_FALSE(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/%21plain%3Ahs.test/account_data/com.vantor.mute"))
                     .empty());
    auto& push = parts().push;
    EXPECT_TRUE(push.mutedUntil(*room(kPortal)));
    // Three days ahead: the timer waits a day, finds it still running and waits again.
    ASSERT_TRUE(push.watchesMuteEnds());
    clock->advance(std::chrono::hours(24));
    EXPECT_TRUE(push.mutedUntil(*room(kPortal)));
    ASSERT_TRUE(push.watchesMuteEnds());
    // 24 and 48 hours add up to exactly the three days, so a mute whose end equals the current
    // time counts as over. Nothing settles in between, so the content must be cleared while the
    // clock advances.
    clock->advance(std::chrono::hours(48));
    EXPECT_FALSE(push.mutedUntil(*room(kPortal)));
    EXPECT_EQ(room(kPortal)->accountData(QStringLiteral("com.vantor.mute"))->content(), json::object());
}

// Calls afterSync() directly with a lone hangup and no invite before it. The call must still be
// recorded under its room and call id, with the end time taken from origin_server_ts and the ender
// from the sender.
TEST_F(SessionUpkeepTest, CallEventsOfASyncReachTheCallLines) {
    const json hangup = {{"type", "m.call.hangup"},
                         {"event_id", "$hang"},
                         {"sender", "@ann:hs.test"},
                         {"origin_server_ts", 5000},
                         {"content", {{"call_id", "upkeep-call"}, {"version", "1"}, {"reason", "user_hangup"}}}};
    auto update = mx::SyncUpdate::fromJson(
        json{{"next_batch", "s1"}, {"rooms", {{"join", {{kPlain.toStdString(), {{"timeline", {{"events", {hangup}}}}}}}}}}});
    session().afterSync(*update);
    const auto* facts = core().callFacts().find(kPlain, QStringLiteral("upkeep-call"));
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->endedMs, std::optional<std::int64_t>(5000));
    EXPECT_EQ(facts->endedBy, QStringLiteral("@ann:hs.test"));
}
