// The message mapping bound to the chat service: a portal room of the
// library, its open timeline (edits and reactions from sync), the core's
// deleted sends, and a replied-to event fetched from the server.

#include "service_fixture.h"

#include "data/matrix/message_mapping.h"
#include "matrix_client/timeline.h"

namespace tolm::test {
namespace {

// Maps one chat event, $1, through a synced room and checks the message that comes out. SetUp
// syncs a bridged room holding a reply, its edit and two reactions, then opens the timeline in the
// core. Each test builds a quoted-event source, a mapper and a timeline view over that state and
// maps $1 more than once: the first call starts the fetch of $old, and a later call shows what
// became of it. The server's answer therefore has to be scripted before the first mapping.
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kGhost = QStringLiteral("@telegram=_7:hs.test");
const QString kPuppet = QStringLiteral("@telegram=_42:hs.test");
const QString kPortal = QStringLiteral("!portal:hs.test");

// Content is taken by value and moved into the event. The default type covers the messages, so
// just the reactions name their own.
nlohmann::json event(const char* id, const QString& sender, qint64 ts, nlohmann::json content,
                     const char* type = "m.room.message") {
    return {{"type", type}, {"event_id", id}, {"sender", sender.toStdString()}, {"origin_server_ts", ts},
            {"content", std::move(content)}};
}

class MappingBindingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        const nlohmann::json state = {
            stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
            stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                       {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}, {"fi.mau.receiver", "42"}}}},
                       kBot),
            memberEvent(kMe),
            memberEvent(kGhost, QStringLiteral("join"), {{"displayname", "Seven"}, {"avatar_url", "mxc://hs.test/7"}}),
            memberEvent(kPuppet, QStringLiteral("join"), {{"displayname", "Me in Telegram"}}),
        };
        // $1 replies to $old, which is not in this timeline, and carries the quote line in its
        // body. $2 edits $1, with the real text under m.new_content and a starred fallback in its
        // body. $3 and $4 put the same key on $1 from two senders, so they have to merge.
        const nlohmann::json timeline = {
            event("$1", kGhost, 1000,
                  {{"msgtype", "m.text"}, {"body", "> <@x:hs.test> old\n\nhello"},
                   {"com.vantor.tg_author", "Desk"},
                   {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$old"}}}}}}),
            event("$2", kGhost, 2000,
                  {{"msgtype", "m.text"}, {"body", "* hello again"},
                   {"m.new_content", {{"msgtype", "m.text"}, {"body", "hello again"}, {"com.vantor.tg_author", "Desk"}}},
                   {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$1"}}}}),
            event("$3", kPuppet, 3000, {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$1"}, {"key", "👍"}}}},
                  "m.reaction"),
            event("$4", kMe, 3500, {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$1"}, {"key", "👍"}}}},
                  "m.reaction"),
        };
        applyRooms(rooms({joinedRoom(kPortal, state, timeline)}));
        ASSERT_TRUE(room(kPortal));
        timeline_ = wait(room(kPortal)->getTimeline());
        core().openTimeline(kPortal, timeline_);
    }

    std::shared_ptr<mx::Timeline> timeline_;
};

TEST_F(MappingBindingTest, MapsThroughTheRoomAndItsOpenTimeline) {
    int refreshes = 0;
    // The counter is declared before the quoted source, so it outlives the callback that counts
    // into it.
    auto quoted = matrix_service::quotedEventsFor(core(), room(kPortal), [&refreshes] { ++refreshes; });
    // A name found here wins over the member name: the puppet reads as "Saved Me", not "Me in
    // Telegram". On nullopt the room's own name stays, as "Seven" does for the ghost.
    const auto context = matrix_service::mappingContextFor(core(), room(kPortal), [](const QString& id) -> std::optional<QString> {
        if (id == kPuppet) return QStringLiteral("Saved Me");
        return std::nullopt;
    });
    ASSERT_TRUE(context.bridgeRoom);
    EXPECT_EQ(context.ownUserId, kMe);
    // The context takes its time from the fixture's clock, which is why an exact comparison works.
    EXPECT_EQ(context.nowMs, clock->now().toMSecsSinceEpoch());

    const matrix_service::MessageMapper mapper(context);
    const matrix_service::OpenTimelineView view(timeline_);
    const auto first = timeline_->find(QStringLiteral("$1"));
    ASSERT_TRUE(first);

    http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"),
                   event("$old", kGhost, 500, {{"msgtype", "m.text"}, {"body", "the question"}}));
    const auto m = mapper.message(first, &view, quoted.get());
    EXPECT_EQ(m->text, QStringLiteral("hello again"));
    EXPECT_TRUE(m->isEdited);
    EXPECT_EQ(m->senderName, QStringLiteral("Seven"));
    EXPECT_EQ(m->senderAvatar, QStringLiteral("mxc://hs.test/7"));
    EXPECT_EQ(m->author, QStringLiteral("Desk"));
    ASSERT_EQ(m->reactions.size(), 1u);
    // The puppet's $3 and the own user's $4 become one entry with count 2.
    EXPECT_EQ(m->reactions[0].count, 2);
    EXPECT_TRUE(m->reactions[0].mine);
    EXPECT_EQ(m->reactions[0].people[0].name, QStringLiteral("Saved Me"));
    EXPECT_FALSE(m->replyTo);  // being fetched

    ASSERT_TRUE(settle());
    // One fetched event gives exactly one refresh, the signal to map the message again.
    ASSERT_TRUE(refreshes == 1);
    const auto again = mapper.message(first, &view, quoted.get());
    ASSERT_TRUE(again->replyTo);
    EXPECT_EQ(again->replyTo->text, QStringLiteral("the question"));
    // The fetched event carries just the sender's id; the name comes from the room's members.
    EXPECT_EQ(again->replyTo->senderName, QStringLiteral("Seven"));

    // An edit deleted while being sent no longer shows (the core's dropped set).
    core().sendQueue().markDropped(QStringLiteral("$2"));
    // The context is made anew after markDropped. With $2 left out, the text comes from $1 itself
    // without its quote: "> <@x:hs.test> old", a blank line and "hello" give "hello".
    EXPECT_EQ(matrix_service::MessageMapper(matrix_service::mappingContextFor(core(), room(kPortal)))
                  .message(first, &view, quoted.get())
                  ->text,
              QStringLiteral("hello"));
}

// The first mapping asks for $old and gets a 404. The second is the one that would send another
// request if the failure were not remembered.
TEST_F(MappingBindingTest, AFailedFetchIsNotRepeated) {
    int refreshes = 0;
    auto quoted = matrix_service::quotedEventsFor(core(), room(kPortal), [&refreshes] { ++refreshes; });
    const matrix_service::MessageMapper mapper(matrix_service::mappingContextFor(core(), room(kPortal)));
    const matrix_service::OpenTimelineView view(timeline_);
    const auto first = timeline_->find(QStringLiteral("$1"));
    http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"),
                   {{"errcode", "M_NOT_FOUND"}, {"error", "Event not found"}}, 404);
    EXPECT_FALSE(mapper.message(first, &view, quoted.get())->replyTo);
    // The request has to be out before the loop runs to idle. Otherwise the second mapping could
    // meet a fetch still under way and prove nothing.
    ASSERT_TRUE(http->waitForRequests([&] { return http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).size() == 1; }));
    ASSERT_TRUE(runUntilIdle());  // the failed fetch was handled
    EXPECT_FALSE(mapper.message(first, &view, quoted.get())->replyTo);
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).size(), 1u);
    // A failed fetch brings nothing new to show, so no refresh is asked for.
    EXPECT_EQ(refreshes, 0);
}

} // namespace
} // namespace tolm::test
