// A flood of invites from one remote user: they are answered a few at a
// time, a failed answer waits before it is tried again, and the sync never
// waits behind them.

#include "service_fixture.h"

#include "data/matrix/session.h"

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kSpammer = QStringLiteral("@spam:remote.test");
const QString kJoin = QStringLiteral("/_matrix/client/v3/join/*");

json invites(int count) {
    json rooms = json::object();
    for (int i = 0; i < count; ++i)
        rooms[QStringLiteral("!inv%1:remote.test").arg(i).toStdString()] = {
            {"invite_state",
             {{"events", {stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kSpammer)}}}}};
    return syncAnswer({{"invite", rooms}});
}

class InviteFloodTest : public ServiceFixture {
protected:
    std::size_t joins() const { return http->requestsTo("POST", kJoin).size(); }
    // Every answer sent has ended (a join counts when sent, its failure later).
    bool answered() { return !parts().session.answersInvites(); }
};

} // namespace

TEST_F(InviteFloodTest, InvitesAreAnsweredAFewAtATimeAndFailuresWait) {
    start();
    // The session's upkeep after each answer answers the invites.
    wait(service->session().init());
    login();
    http->hold("POST", kJoin);
    sync(invites(40));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("POST", kJoin) == 3; }));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(joins(), 3u) << "at most three answers at once";

    // The next sync goes out while the answers are still under way.
    sync(syncAnswer());
    EXPECT_EQ(joins(), 3u);

    // Every answer fails: each one done lets the next start, never more than three.
    http->unhold("POST", kJoin);
    http->on("POST", kJoin, [](const mx::HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_UNKNOWN"}, {"error", "no"}}, 500);
    });
    http->release("POST", kJoin);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(joins() == 40u && answered());
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(joins(), 40u);

    // The server still lists them: none is tried again before its wait is over.
    sync(invites(40));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(joins(), 40u);
    clock->advance(matrix_service::Session::inviteRetryStep);
    sync(invites(40));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(joins() == 80u && answered());
    // After a second failure the wait has doubled.
    clock->advance(matrix_service::Session::inviteRetryStep);
    sync(invites(40));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(joins(), 80u);
    clock->advance(matrix_service::Session::inviteRetryStep);
    sync(invites(40));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(joins() == 120u && answered());
}
