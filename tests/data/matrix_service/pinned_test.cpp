// Pinning against a scripted server: the list is read from the server right
// before each write, pins of the wrong shape, and what is written.

#include "service_fixture.h"

#include "data/matrix/pinned.h"

namespace tolm::test::pinned_cases {
namespace {

using nlohmann::json;

// Pins and unpins messages through the service and compares the lists it sends with what the
// scripted server held just before. A change is a read of the room's pinned state followed by a
// write of the whole new list, so tests script the read and look at the PUT bodies. The watch
// tests follow the other direction: pins arriving through a feed, from an unknown room that is
// joined later and from a request that outlives its watcher.
const QString kRoom = QStringLiteral("!pins:hs.test");
// The state key of this event is empty, hence the slash at the end.
const QString kState = QStringLiteral("/_matrix/client/v3/rooms/%21pins%3Ahs.test/state/m.room.pinned_events/");

class PinnedTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
        // Writes are accepted in every test; the reads are scripted by the tests, since they
        // decide the outcome.
        http->onJson("PUT", kState, {{"event_id", "$p"}});
    }
    // The pinned lists written, in order.
    std::vector<json> written() {
        // Takes the list out of each request body. Requests add up over a test, so callers compare
        // with an earlier count.
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", kState)) out.push_back(json::parse(r.body.toStdString())["pinned"]);
        return out;
    }
    ChatService& contract() { return *service; }
};

TEST_F(PinnedTest, PinsAreReadFromTheServerBeforeEachWrite) {
    struct Case {
        const char* name;
        json onServer;  // the server's content; null: none (404)
        QString eventId;
        bool pin;
        std::optional<json> writes;  // none: nothing written
    };
    // Pinning takes the id out and appends it: ["$a","$x"] becomes ["$x","$a"]. If the result is
    // what the server already holds, nothing is sent. A value that is not a list counts as empty,
    // and entries that are not texts are dropped, so [1,"$x",null] plus "$a" gives ["$x","$a"].
    const std::vector<Case> cases = {
        {"first pin", nullptr, QStringLiteral("$a"), true, json::array({"$a"})},
        {"another device's pin is kept", json{{"pinned", {"$x"}}}, QStringLiteral("$a"), true, json::array({"$x", "$a"})},
        {"pinned again moves last", json{{"pinned", {"$a", "$x"}}}, QStringLiteral("$a"), true, json::array({"$x", "$a"})},
        {"already last", json{{"pinned", {"$x", "$a"}}}, QStringLiteral("$a"), true, std::nullopt},
        {"unpin", json{{"pinned", {"$x", "$a"}}}, QStringLiteral("$x"), false, json::array({"$a"})},
        {"unpin what is not pinned", json{{"pinned", {"$x"}}}, QStringLiteral("$a"), false, std::nullopt},
        {"pinned not a list", json{{"pinned", "$x"}}, QStringLiteral("$a"), true, json::array({"$a"})},
        {"entries not texts", json{{"pinned", json::array({1, "$x", nullptr})}}, QStringLiteral("$a"), true, json::array({"$x", "$a"})},
    };
    for (const auto& c : cases) {
        // A 404 means that nothing was ever pinned, so it reads as an empty list and not as a
        // failure. Each answer serves one read, which keeps the cases apart.
        if (c.onServer.is_null()) http->onceJson("GET", kState, {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}, 404);
        else http->onceJson("GET", kState, c.onServer);
        const auto before = written().size();
        wait(contract().pinnedMessages().setMessagePinned(kRoom, c.eventId, c.pin));
        const auto after = written();
        if (!c.writes) {
            EXPECT_EQ(after.size(), before) << c.name;
        } else {
            // Asserted, not just expected, because the next line takes the last element.
            ASSERT_EQ(after.size(), before + 1) << c.name;
            EXPECT_EQ(after.back(), *c.writes) << c.name;
        }
    }
}

TEST_F(PinnedTest, AFailedReadWritesNothingAndFails) {
    // Unlike a 404, a 500 says nothing about the list. Taking it as empty would write ["$a"] over
    // the pins of other devices.
    http->onceJson("GET", kState, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    EXPECT_THROW(wait(contract().pinnedMessages().setMessagePinned(kRoom, QStringLiteral("$a"), true)), ChatException);
    EXPECT_TRUE(written().empty()) << "nothing lost on the server";
}

TEST_F(PinnedTest, AnUnknownChatShowsNothingThenItsPins) {
    const QString later = QStringLiteral("!later:hs.test");
    std::vector<PinnedMessages> seen;
    // The room is not joined yet, so the feed first gives an empty list that cannot be pinned to,
    // and has to pick the room up when it appears.
    auto feed = contract().pinnedMessages().watchPinnedMessages(later);
    auto sub = feed->listen([&](const PinnedMessages& p) { seen.push_back(p); });
    ASSERT_TRUE(settle());
    ASSERT_TRUE(!seen.empty());
    EXPECT_TRUE(seen.back().messages.empty());
    EXPECT_FALSE(seen.back().canPin);
    applyRooms(rooms({joinedRoom(later, json::array({memberEvent(kMe), stateEvent(QStringLiteral("m.room.pinned_events"), {}, {{"pinned", {"$m"}}})}),
                                 json::array({message(QStringLiteral("$m"), kMe, QStringLiteral("pinned text"))}))}));
    // The server has no pins to give for any room, so the pin seen below comes from the synced
    // state.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}, 404);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(!seen.empty() && !seen.back().messages.empty());
    EXPECT_TRUE(seen.back().isPinned(QStringLiteral("$m")));
    EXPECT_TRUE(seen.back().canPin);
}

// The chat closes while its pins are asked of the server: the answer that
// comes after finds the watch cancelled, not gone, and nothing is shown.
TEST_F(PinnedTest, AWatchDroppedWhileTheServersPinsAreAskedTakesTheLateAnswerQuietly) {
    http->hold("GET", kState);
    std::vector<PinnedMessages> seen;
    auto feed = contract().pinnedMessages().watchPinnedMessages(kRoom);
    auto sub = feed->listen([&](const PinnedMessages& p) { seen.push_back(p); });
    // The request must be waiting at the server before the watch is dropped; otherwise there would
    // be no late answer to test.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", kState) == 1; }));
    const auto shown = seen.size();
    // Both the subscription and the feed are let go before the held request gets its answer.
    sub = {};
    feed.reset();
    http->onJson("GET", kState, {{"pinned", {"$m"}}});
    http->release();
    ASSERT_TRUE(settle());
    // The count from before the drop must hold, although the answer names a pin.
    EXPECT_EQ(seen.size(), shown);
}

} // namespace
} // namespace tolm::test::pinned_cases
