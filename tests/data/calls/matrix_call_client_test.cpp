// The call service's view of the real client, fed by applied sync answers:
// who counts as a direct chat's partner and member, who is blocked, and how
// a sync's call events split into the layer's batch and the ringing notes.
#include "data/calls/matrix_call_service.h"

#include "service_fixture.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;

namespace {

// The three rooms separate what a direct partner depends on: kCallDm is joined and listed in
// m.direct, kCallGroup is joined but not listed, and kCallLeft is listed but left.
const QString kCallDm = QStringLiteral("!dm:hs.test");
const QString kCallGroup = QStringLiteral("!group:hs.test");
const QString kCallLeft = QStringLiteral("!left:hs.test");
const QString kPeer = QStringLiteral("@peer:hs.test");
const QString kOther = QStringLiteral("@other:hs.test");

// Wraps one event as a sync fragment. The result keeps its account_data key, so a test can apply
// it alone, while SetUp lifts out the inner value to merge it with rooms in one sync.
nlohmann::json accountData(const char* type, nlohmann::json content) {
    return {{"account_data", {{"events", {{{"type", type}, {"content", std::move(content)}}}}}}};
}

// The content holds only the fields common to the events used here, with no offer and no hangup
// reason. The batch test expects an invite and a hangup this bare to be parsed all the same.
nlohmann::json callEvent(const char* type, const QString& sender, const QString& callId, const QString& id) {
    return {{"type", type},
            {"event_id", id.toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", 1000},
            {"content", {{"call_id", callId.toStdString()}, {"party_id", "P"}, {"version", "1"}}}};
}

class MatrixCallClientTest : public ServiceFixture {
protected:
    // The order matters: rooms and m.direct are applied before the call client is made, so the
    // tests also show that it answers from state the client already held. The listeners come last,
    // so the recorded lists start empty.
    void SetUp() override {
        start();
        login();
        nlohmann::json direct = {{kPeer.toStdString(), {kCallDm.toStdString(), kCallLeft.toStdString()}}};
        // kOther gets a leave event instead of no event, which makes it a known member who is not
        // joined; the member test tells that apart from a stranger.
        apply({{"rooms", rooms({joinedRoom(kCallDm, {memberEvent(kMe),
                                                      memberEvent(kPeer, QStringLiteral("join"),
                                                                  {{"displayname", "Peer"},
                                                                   {"avatar_url", "mxc://hs.test/p"}}),
                                                      memberEvent(kOther, QStringLiteral("leave"))}),
                                joinedRoom(kCallGroup, {memberEvent(kMe), memberEvent(kPeer)})})},
               {"account_data", accountData("m.direct", direct)["account_data"]}});
        // A second sync reports kCallLeft as left while m.direct still names it, so the membership
        // alone has to rule it out.
        apply({{"rooms", {{"leave", {{kCallLeft.toStdString(),
                                      {{"timeline", {{"events", {memberEvent(kMe, QStringLiteral("leave"))}}}}}}}}}}});
        calls = matrixCallClient(client);
        watches.push_back(calls->callEvents().listen(
            [this](const std::vector<mx::CallSignal>& batch) { batches.push_back(batch); }));
        watches.push_back(calls->timelineEvents().listen([this](const CallRoomEvent& e) { notes.push_back(e); }));
    }
    void TearDown() override {
        // The subscriptions go before the client whose streams they listen to.
        watches.clear();
        calls.reset();
    }

    std::unique_ptr<CallClient> calls;
    // One entry per emission, not per signal, so the tests can tell one batch of two from two
    // batches of one.
    std::vector<std::vector<mx::CallSignal>> batches;
    std::vector<CallRoomEvent> notes;
    std::vector<Subscription> watches;
};

TEST_F(MatrixCallClientTest, DirectPartnerOnlyOfAJoinedDirectChat) {
    EXPECT_EQ(calls->directPartner(kCallDm), kPeer);
    EXPECT_EQ(calls->directPartner(kCallGroup), std::nullopt) << "not in m.direct";
    EXPECT_EQ(calls->directPartner(kCallLeft), std::nullopt) << "the user left it";
    EXPECT_EQ(calls->directPartner(QStringLiteral("!unknown:hs.test")), std::nullopt);
}

TEST_F(MatrixCallClientTest, MembersWithNameAvatarAndMembership) {
    auto peer = calls->member(kCallDm, kPeer);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->displayName, QStringLiteral("Peer"));
    EXPECT_EQ(peer->avatar, QStringLiteral("mxc://hs.test/p"));
    EXPECT_TRUE(peer->joined);
    // A member who left is still returned, with joined false. Callers must therefore check joined
    // and not take a present value as proof of membership.
    auto gone = calls->member(kCallDm, kOther);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->joined);
    EXPECT_FALSE(calls->member(kCallDm, QStringLiteral("@nobody:hs.test")));
}

TEST_F(MatrixCallClientTest, BlockedByTheIgnoredUserList) {
    EXPECT_FALSE(calls->isBlocked(kPeer));
    apply(accountData("m.ignored_user_list", {{"ignored_users", {{kPeer.toStdString(), nlohmann::json::object()}}}}));
    EXPECT_TRUE(calls->isBlocked(kPeer));
    EXPECT_FALSE(calls->isBlocked(kOther));
    // A list of the wrong JSON type counts as empty: it replaces the earlier list, so the peer
    // blocked a moment ago is unblocked again.
    apply(accountData("m.ignored_user_list", {{"ignored_users", "broken"}}));
    EXPECT_FALSE(calls->isBlocked(kPeer));
}

TEST_F(MatrixCallClientTest, SyncCallEventsReachTheLayerBatchAndRingingNotesTheTimeline) {
    // Of these four events the invite and the hangup belong in the batch, in timeline order, and
    // the ringing note goes to the timeline stream. The text message reaches neither, so the sizes
    // below are 2 and 1.
    nlohmann::json timeline = {callEvent("m.call.invite", kPeer, QStringLiteral("c1"), QStringLiteral("$1")),
                               message(QStringLiteral("$2"), kPeer, QStringLiteral("hi")),
                               callEvent(kCallRingingType, kPeer, QStringLiteral("c0"), QStringLiteral("$3")),
                               callEvent("m.call.hangup", kPeer, QStringLiteral("c1"), QStringLiteral("$4"))};
    apply({{"rooms", joinedRoom(kCallDm, nlohmann::json::array(), timeline)}});
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 2u);
    EXPECT_EQ(batches[0][0].type, QStringLiteral("m.call.invite"));
    EXPECT_EQ(batches[0][0].roomId, kCallDm);
    EXPECT_EQ(batches[0][0].sender, kPeer);
    EXPECT_EQ(batches[0][1].type, QStringLiteral("m.call.hangup"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].roomId, kCallDm);
    EXPECT_EQ(notes[0].sender, kPeer);
    EXPECT_EQ(notes[0].content["call_id"], "c0");

    apply({{"rooms", joinedRoom(kCallDm, nlohmann::json::array(), nlohmann::json::array({message(QStringLiteral("$5"), kPeer, QStringLiteral("x"))}))}});
    EXPECT_EQ(batches.size(), 1u) << "a sync without call events hands on nothing";
}

} // namespace
