// The call layer's signalling over a real client: its ids, and room events
// sent through the client's API with a fresh transaction id each.
#include "client_harness.h"

#include "matrix_client/call_layer.h"
#include "matrix_client/matrix_error.h"

#include <gtest/gtest.h>

using namespace tolm::mx;
using tolm::mx::test::ClientHarness;
using tolm::mx::test::kMe;
using tolm::mx::test::wait;

namespace {

// The star stands for the rest of the path, so one pattern covers the different event types and
// transaction ids.
const QString kCallSendPattern = QStringLiteral("/_matrix/client/v3/rooms/*");

} // namespace

TEST(CallLayerClientTest, SignallingSendsRoomEventsThroughTheClientsApi) {
    ClientHarness h;
    h.start();
    h.login(QStringLiteral("CALLDEV"));
    auto signalling = clientCallSignalling(*h.client);
    EXPECT_EQ(signalling->userId(), kMe);
    EXPECT_EQ(signalling->deviceId(), QStringLiteral("CALLDEV"));

    h.http->onJson("PUT", kCallSendPattern, {{"event_id", "$call"}});
    // A room id with a slash shows that it is sent as one encoded segment.
    const QString room = QStringLiteral("!a/b:hs.test");
    for (int i = 0; i < 2; ++i)
        wait(signalling->sendRoomEvent(room, QString::fromLatin1(call_type::hangup),
                                       callHangupContent(QStringLiteral("call-1"), QStringLiteral("CALLDEV"),
                                                         QStringLiteral("user_hangup"))));
    const auto sent = h.http->requestsTo("PUT", kCallSendPattern);
    ASSERT_EQ(sent.size(), 2u);
    // Read in encoded form, because the decoded path would show the slash of the id as a
    // separator.
    const QString path = sent[0].url.path(QUrl::FullyEncoded);
    EXPECT_TRUE(path.startsWith(QStringLiteral("/_matrix/client/v3/rooms/%21a%2Fb%3Ahs.test/send/m.call.hangup/")))
        << path.toStdString();
    // The paths can differ only in their last part. With the same transaction id twice, a Matrix
    // server takes the second event for a repeat of the first and does not post it again.
    EXPECT_NE(sent[0].url.path(), sent[1].url.path()) << "each event has its own transaction id";
    const auto body = nlohmann::json::parse(sent[0].body.toStdString());
    EXPECT_EQ(body["call_id"], "call-1");
    EXPECT_EQ(body["version"], "1");
    EXPECT_EQ(body["reason"], "user_hangup");

    // This answer has to win over the one registered earlier for the same pattern. A refusal by
    // the server must come out of sendRoomEvent as an exception, so that the caller learns that
    // the event was not sent.
    h.http->onJson("PUT", kCallSendPattern, {{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    EXPECT_THROW(wait(signalling->sendRoomEvent(room, QString::fromLatin1(call_type::reject),
                                                callRejectContent(QStringLiteral("call-1"), QStringLiteral("CALLDEV")))),
                 MatrixException);
}
