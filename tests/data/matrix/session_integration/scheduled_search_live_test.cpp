// Scheduled messages and message search on the real home server: a delayed
// message posted by the server at its time, edited, sent now and deleted;
// messages found by text, by sender and by date.

#include "support/service_rig.h"

#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class ScheduledLive : public HomeserverTest {};
class SearchLive : public HomeserverTest {};

// Whether the room's timeline as synced holds a message with that body.
bool arrived(const mx::Client& client, const QString& chat, const QString& body) {
    // Compares the newest event alone, so each wait for a message has to come before the next one
    // is sent. A room not synced yet counts as not arrived.
    auto room = client.room(chat);
    auto last = room ? room->lastEvent() : nullptr;
    return last && last->body() == body;
}

} // namespace

TEST_F(ScheduledLive, AScheduledMessageIsPostedAtItsTimeEditedSentNowAndDeleted) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("sched")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Later"}});
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));
    ScheduledOps& scheduled = rig.service->scheduled();
    // The server counts an edited message's time from its own clock: the
    // service's clock must be near it, as the system clock is.
    rig.clock->setNow(QDateTime::currentDateTimeUtc());
    // Reads the clock at each call, so in(2000) means two seconds from that moment and not from
    // the start of the test.
    const auto in = [&](qint64 ms) { return ScheduleAt{false, rig.clock->now().addMSecs(ms)}; };

    // Posted by the server when its time comes, without the client.
    rig.finish(scheduled.scheduleText(chat, QStringLiteral("at its time"), in(2000), {}, {}, std::nullopt, {}));
    auto listed = rig.finish(scheduled.scheduledMessages(chat));
    // No list at all is different from an empty list, which is what the checks below expect once a
    // message has left it.
    ASSERT_TRUE(listed.has_value()) << "the server keeps delayed events";
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().text, QStringLiteral("at its time"));
    // The two seconds leave time to list the message and see that it is not in the chat yet.
    EXPECT_FALSE(arrived(rig.client(), chat, QStringLiteral("at its time")));
    ASSERT_TRUE(rig.until([&] { return arrived(rig.client(), chat, QStringLiteral("at its time")); },
                          std::chrono::milliseconds(50), 30000))
        << "the server never posted it";
    // A posted message leaves the list by itself.
    EXPECT_TRUE(rig.finish(scheduled.scheduledMessages(chat))->empty());

    // Edited, then sent at once.
    rig.finish(scheduled.scheduleText(chat, QStringLiteral("draft words"), in(3'600'000), {}, {}, std::nullopt, {}));
    // An hour ahead, 3'600'000 ms, keeps the server from posting the draft during the test. The id
    // is taken from the list.
    const QString first = rig.finish(scheduled.scheduledMessages(chat))->front().id;
    rig.finish(scheduled.editScheduledText(chat, first, QStringLiteral("final words")));
    // An edit puts a new scheduled message in place of the old one, under a new id. The list must
    // be read again, as the id from before the edit is no longer good.
    listed = rig.finish(scheduled.scheduledMessages(chat));
    ASSERT_EQ(listed->size(), 1u) << "the old one was cancelled";
    EXPECT_EQ(listed->front().text, QStringLiteral("final words"));
    EXPECT_NE(listed->front().id, first);
    // Copied before listed is assigned again, to compare the time before and after the move.
    const auto sendTime = listed->front().time;
    rig.finish(scheduled.rescheduleMessage(chat, listed->front().id, rig.clock->now().addSecs(7200)));
    listed = rig.finish(scheduled.scheduledMessages(chat));
    ASSERT_EQ(listed->size(), 1u);
    // The time moves from about one hour ahead to two, 7200 s. The test asks just that it is later
    // and does not compare the exact value.
    EXPECT_GT(*listed->front().time, *sendTime);
    // The id comes from the list read after the move, not from the one before it.
    rig.finish(scheduled.sendScheduledNow(chat, {listed->front().id}));
    ASSERT_TRUE(rig.until([&] { return arrived(rig.client(), chat, QStringLiteral("final words")); })) << "sent now";
    EXPECT_TRUE(rig.finish(scheduled.scheduledMessages(chat))->empty());

    // Deleted: never posted, and its id is gone.
    rig.finish(scheduled.scheduleText(chat, QStringLiteral("never"), in(3'600'000), {}, {}, std::nullopt, {}));
    const QString doomed = rig.finish(scheduled.scheduledMessages(chat))->front().id;
    rig.finish(scheduled.deleteScheduled(chat, {doomed}));
    EXPECT_TRUE(rig.finish(scheduled.scheduledMessages(chat))->empty());
    rig.finish(scheduled.deleteScheduled(chat, {doomed}));  // gone already: no error
    // Deleting a gone id again is quiet, but sending it is an error: the caller must learn that
    // nothing was posted.
    try {
        rig.finish(scheduled.sendScheduledNow(chat, {doomed}));
        FAIL() << "a gone id was sent";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::scheduledGone);
    }
}

TEST_F(SearchLive, MessagesAreFoundByTextBySenderAndByDate) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("finder")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const auto other = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("speaker")));
    const QString chat = hs().createRoom(me, json{{"name", "Finds"}, {"preset", "public_chat"}});
    hs().join(other, chat);
    // Two messages share the rare word, one from each user, and a third lacks it. That lets the
    // filters by text and by sender give different results.
    const QString mine = hs().sendText(me, chat, QStringLiteral("a striped zebracorn appears"));
    const QString theirs = hs().sendText(other, chat, QStringLiteral("zebracorn seen again"));
    hs().sendText(other, chat, QStringLiteral("nothing to see"));
    // This was sent last, so once it is in the timeline the two before it have been synced as
    // well.
    ASSERT_TRUE(rig.until([&] { return arrived(rig.client(), chat, QStringLiteral("nothing to see")); }));
    SearchOps& search = rig.service->search();

    const auto byText = rig.finish(search.searchMessages(chat, QStringLiteral("zebracorn"), std::nullopt, std::nullopt));
    ASSERT_EQ(byText.messages.size(), 2u);
    EXPECT_EQ(byText.messages[0]->id, theirs) << "newest first";
    EXPECT_EQ(byText.messages[1]->id, mine);
    EXPECT_EQ(byText.count, std::optional<std::int64_t>(2));

    // Both filters must hold: the word is in two messages, but one of them is from this sender.
    const auto bySender = rig.finish(search.searchMessages(chat, QStringLiteral("zebracorn"), other.userId, std::nullopt));
    ASSERT_EQ(bySender.messages.size(), 1u);
    EXPECT_EQ(bySender.messages[0]->id, theirs);
    const auto allOfSender = rig.finish(search.searchMessages(chat, QString(), other.userId, std::nullopt));
    EXPECT_EQ(allOfSender.messages.size(), 2u) << "both of the speaker's messages, no filter text";

    // The user is new and is in this one chat, so a search over all chats finds the same two
    // messages. Each hit carries its chat id first.
    const auto everywhere = rig.finish(search.searchAllMessages(QStringLiteral("zebracorn"), std::nullopt));
    ASSERT_EQ(everywhere.found.size(), 2u);
    EXPECT_EQ(everywhere.found[0].first, chat);

    // Takes the time from the server's own stamp on the event, since the local clock may differ
    // from it by some milliseconds.
    const auto timeOf = [&](const QString& id) {
        const json event = hs().call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/event/" + Homeserver::segment(id),
                                     std::nullopt, me.accessToken);
        return event["origin_server_ts"].get<qint64>();
    };
    const qint64 ts = timeOf(theirs);
    // The time given is included: asking for exactly the stamp of a message finds that message and
    // not the one after it.
    const auto since = rig.finish(search.messageSince(chat, QDateTime::fromMSecsSinceEpoch(ts)));
    // Two messages in the same millisecond are both "at the time".
    EXPECT_TRUE(since == std::optional<QString>(theirs) || (since == std::optional<QString>(mine) && timeOf(mine) == ts));
    // An hour past the later match there is no message, and the answer is an empty optional, not
    // the last message and not an error.
    EXPECT_EQ(rig.finish(search.messageSince(chat, QDateTime::fromMSecsSinceEpoch(ts + 3'600'000))), std::nullopt)
        << "nothing after the last message";
}
