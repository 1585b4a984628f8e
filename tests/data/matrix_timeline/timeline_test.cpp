// The message list of an open chat, the local echo and its hold, read
// marks, reactions and hiding, over a scripted HTTP client and fake time.

#include "service_fixture.h"

#include "base/spans.h"
#include "data/chat_exception.h"
#include "data/matrix/names.h"
#include "data/telegram/telegram_contacts.h"
#include "data/matrix/timeline.h"
#include "matrix_client/timeline.h"
#include "support/replay_changes.h"
#include "support/told.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace tolm::test::timeline_cases {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Who sends an event decides many expectations here. An edit of Bob's message counts when `kBob`
// sends it and is ignored when `kMe` does, and a reaction is `mine` when `kMe` sent it. Swapping
// these ids in a helper call therefore changes the case under test, not just its wording.
const QString kBob = QStringLiteral("@bob:hs.test");
const QString kRoom = QStringLiteral("!room:hs.test");
// The sender of the portal's creation and bridge state, of its delivery reports and of the ads
// that count. An ad from another sender is expected to be ignored, so helpers for bridge events
// use this id.
const QString kBot = QStringLiteral("@telegrambot:hs.test");
// Request paths are matched in their percent-encoded form, so `!room:hs.test` is written
// `%21room%3Ahs.test`. The closing `*` covers the event type and the transaction id, which means
// text sends and reaction sends are counted under this same pattern; a test that must tell them
// apart looks for `/send/m.reaction/` in the url.
const QString kSend = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/send/*");
const QString kRedact = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/redact/*");
const QString kMarkers = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/read_markers");
// This path holds the user's id as well as the room's, because the hidden list is account data
// that belongs to one user in one room. Both ids need their encoded form: `@me:hs.test` becomes
// `%40me%3Ahs.test`.
const QString kHidden =
    QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/%21room%3Ahs.test/account_data/com.vantor.hidden_messages");

// Builds a reaction as an event of its own that points at `target` through an `m.annotation`
// relation. Since it has its own id, taking a reaction back means redacting `id`, not `target`:
// the reaction test expects `%24r1` in the redaction url, not the id of the message `$m`.
json reaction(const QString& id, const QString& sender, const QString& target, const QString& key, qint64 ts) {
    return {{"type", "m.reaction"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target.toStdString()},
                                           {"key", key.toStdString()}}}}}};
}

// Builds an edit as a second message event that points at the first through `m.replace`. The new
// text is in it twice: the outer body with a leading `* ` for clients that don't know edits, and
// the plain text in `m.new_content`. The lists must show the latter, so an edit to `second`
// carries `* second` outside and is expected to show as `second`.
json edit(const QString& id, const QString& sender, const QString& target, const QString& body, qint64 ts) {
    return {{"type", "m.room.message"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"content", {{"msgtype", "m.text"}, {"body", ("* " + body).toStdString()},
                         {"m.new_content", {{"msgtype", "m.text"}, {"body", body.toStdString()}}},
                         {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target.toStdString()}}}}}};
}

json reply(const QString& id, const QString& sender, const QString& target, const QString& body, qint64 ts) {
    json e = message(id, sender, body, ts);
    // The relation for a reply has no `rel_type`; it is recognised by `m.in_reply_to`. It holds
    // nothing but the id of the quoted event, so the preview's text and sender have to be looked
    // up by that id, which is why replies must follow changes to another event.
    e["content"]["m.relates_to"] = {{"m.in_reply_to", {{"event_id", target.toStdString()}}}};
    return e;
}

// Builds a join that carries a display name, with the person as both state key and sender. Id and
// time are set by the caller so that a test can send a second membership event for the same person
// as a distinct, later event, which is how the renames here are made.
json namedMember(const QString& user, const QString& name, const QString& id, qint64 ts) {
    json e = stateEvent(QStringLiteral("m.room.member"), user, {{"membership", "join"}, {"displayname", name.toStdString()}},
                        user);
    e["event_id"] = id.toStdString();
    e["origin_server_ts"] = ts;
    return e;
}

// Builds an event that takes a place in the timeline but no row in the list of an ordinary room.
// The read position test puts two of these behind a message to see the marker move past them.
json stateChange(const QString& id, qint64 ts) {
    json e = stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "t"}}, kBob);
    e["event_id"] = id.toStdString();
    e["origin_server_ts"] = ts;
    return e;
}

// Drives one open chat from sync answer to message list. `apply` feeds events to the client, the
// watch started by `open` rebuilds its list, and the listener stores that list in `latest`, counts
// it in `builds` and wakes whoever waits in `untilListed`. A rebuild can come after `apply` has
// returned, so a test waits for the state it expects before it reads `latest`.
class TimelineTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // These answers stand for the whole test. A test that needs a failure scripts one answer
        // on top with `onceJson` or `once`, after which requests get the answers given here again;
        // the read marker test relies on that for its retry.
        http->onJson("PUT", kSend, {{"event_id", "$sent"}});
        http->onJson("PUT", kRedact, {{"event_id", "$redaction"}});
        http->onJson("POST", kMarkers, json::object());
        http->onJson("PUT", kHidden, json::object());
    }

    void TearDown() override {
        // The listener registered by `open` writes to `latest`, `builds` and `listed`, so it has
        // to end before they do. Leaving this to the destructors would not do: members are
        // destroyed in reverse order of declaration, which puts `builds` and `latest` before
        // `subs`. The feed is released after its listeners.
        subs.clear();
        feed.reset();
    }

    // Takes the events in the order timeline, ephemeral, state, so a receipt or a state change
    // alone needs empty arrays in front of it. Callers spell out `json::array({...})` for a single
    // ready-made event, because braces around one `json` value may be taken as a copy of that
    // value instead of an array holding it.
    void apply(json timeline, json ephemeral = json::array(), json state = json::array()) {
        json room = {{"timeline", {{"events", std::move(timeline)}}},
                     {"state", {{"events", std::move(state)}}},
                     {"ephemeral", {{"events", std::move(ephemeral)}}}};
        json answer = {{"next_batch", ""}, {"rooms", {{"join", {{kRoom.toStdString(), std::move(room)}}}}}};
        // Waits until the client has taken in the sync. This does not promise that the watch has
        // told a new list yet.
        wait(client->applySync(std::move(answer)));
    }

    // The events are applied before the watch starts, so the room and its members are known when
    // the first list is built. Both people are put in the member state by default; a test passes
    // its own `state` when it wants somebody to be unknown or the membership to come through the
    // timeline.
    void open(json timeline, json state = json::array({memberEvent(kMe), memberEvent(kBob)})) {
        apply(std::move(timeline), json::array(), std::move(state));
        feed = service->timeline().watchMessages(kRoom);
        // `latest` and `builds` are set before `listed` is told, because telling wakes a waiter
        // whose condition reads these two. With the order turned round the condition could be
        // checked against the previous list.
        subs.push_back(feed->listen([this](const MessageList& list) {
            latest = list;
            ++builds;
            listed.tell(list);
        }));
        // Waits for the opened window and for a first list, so that a test may read `latest` and
        // take `builds` as its starting count right after this call.
        ASSERT_TRUE(untilListed([&] { return core().timelines().isOpen(kRoom) && builds > 0; }));
    }

    json receipt(const QString& user, const QString& eventId, qint64 ts) {
        json content;
        // The index operator turns an empty `json` into an object step by step, which gives event
        // id, then `m.read`, then user, then the time. A receipt names the one event read last;
        // that older messages are read too has to be worked out by the timeline.
        content[eventId.toStdString()]["m.read"][user.toStdString()] = {{"ts", ts}};
        return {{"type", "m.receipt"}, {"content", content}};
    }

    // Searches the latest list and gives null when no row has that id. A local row is found by its
    // transaction id, for example `tx-upload`, until the server's event replaces it. The tests
    // compare the returned pointers to tell a kept message from a rebuilt one, so this must hand
    // out the list's own object and not a copy of it.
    ChatMessagePtr byId(const QString& id) const {
        for (const auto& m : latest)
            if (m->id == id) return m;
        return nullptr;
    }

    matrix_service::Timeline& part() { return parts().timeline; }

    // Waits, waking at each list a watch tells, until reached holds.
    template <class Pred>
    bool untilListed(Pred reached) {
        return listed.waitUntil(reached);
    }

    FeedPtr<MessageList> feed;
    Told<MessageList> listed;  // every list the watches told
    std::vector<Subscription> subs;
    // Newest message first, the reverse of the order in which tests write their events.
    MessageList latest;
    // Counts the lists told to the listener from `open`. Tests that subscribe by themselves
    // through `listenChanges` keep a count of their own, since this one stays at zero for them.
    int builds = 0;
};

TEST_F(TimelineTest, UnchangedMessagesStayTheSameObjectsAndReceiptsMarkOwnMessagesRead) {
    open({message(QStringLiteral("$1"), kMe, QStringLiteral("one"), 1000),
          message(QStringLiteral("$2"), kMe, QStringLiteral("two"), 2000),
          message(QStringLiteral("$3"), kMe, QStringLiteral("three"), 3000)});
    ASSERT_EQ(latest.size(), 3u);
    // The events were given oldest first and the list runs newest first, so index 0 is the event
    // from 3000.
    EXPECT_EQ(latest[0]->text, QStringLiteral("three"));
    for (const auto& m : latest) EXPECT_EQ(m->status, MessageStatus::sent);
    const auto first = byId(QStringLiteral("$1"));

    // Bob read $2: $2 and $1 are read, $3 is not; $1's object is rebuilt
    // (its read flag changed) while nothing else changes later.
    apply(json::array(), json::array({receipt(kBob, QStringLiteral("$2"), 2500)}));
    // The receipt names `$2`, so the wait is for that row. Its neighbours can be checked without a
    // further wait because their status comes from the same list.
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$2"))->status == MessageStatus::read; }));
    EXPECT_EQ(byId(QStringLiteral("$1"))->status, MessageStatus::read);
    EXPECT_EQ(byId(QStringLiteral("$3"))->status, MessageStatus::sent);
    const auto three = byId(QStringLiteral("$3"));

    // A message of bob newer than own ones marks them all read.
    apply(json::array({message(QStringLiteral("$4"), kBob, QStringLiteral("four"), 4000)}));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$4")) != nullptr; }));
    // The receipt stopped at `$2`, so what makes `$3` read is Bob's own message from 4000: having
    // written later counts as having read what came before.
    EXPECT_EQ(byId(QStringLiteral("$3"))->status, MessageStatus::read);
    EXPECT_NE(byId(QStringLiteral("$3")), three);
    // Taken after the receipt has been worked in, because `$1` got a new object when it became
    // read. From here on nothing about it changes, so later rebuilds have to hand back this very
    // object.
    const auto kept = byId(QStringLiteral("$1"));

    // Typing changes no message: no new list.
    const int typed = builds;
    apply(json::array(), json::array({json{{"type", "m.typing"}, {"content", {{"user_ids", {kBob.toStdString()}}}}}}));
    EXPECT_EQ(builds, typed);
    // Asks for a rebuild without new input, to check that building again does not by itself create
    // new message objects.
    core().refreshTimeline(kRoom);
    EXPECT_EQ(byId(QStringLiteral("$1")), kept) << "an unchanged message is the same object";
    EXPECT_NE(first, nullptr);
}

TEST_F(TimelineTest, LocalEchoShowsAtOnceAndHoldsTheListStillFor450ms) {
    open(json::array({message(QStringLiteral("$1"), kBob, QStringLiteral("hi"), 1000)}));
    // Holding the answer keeps the texts unconfirmed for as long as the test looks at the echoes,
    // so their status stays `sending` and the list changes through the echoes and the clock alone.
    http->hold("PUT", kSend);
    auto first = service->timeline().sendText(kRoom, QStringLiteral("one"));
    // No wait comes before this check on purpose: the echo must be in the list by the time
    // `sendText` returns.
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0]->text, QStringLiteral("one"));
    EXPECT_EQ(latest[0]->status, MessageStatus::sending);
    EXPECT_TRUE(latest[0]->isMine);

    // The times that follow count from the first send. Its hold would end at 450 ms. The second
    // text goes out at 300 ms and starts a hold of its own, which ends at 300 + 450 = 750 ms.
    clock->advance(300ms);
    auto second = service->timeline().sendText(kRoom, QStringLiteral("two"));
    ASSERT_GE(latest.size(), 3u) << "a second echo shows at once, cancelling the first hold";
    EXPECT_EQ(latest[0]->text, QStringLiteral("two"));
    EXPECT_EQ(latest[1]->text, QStringLiteral("one"));

    // Nothing rebuilds during the hold.
    const int before = builds;
    // A rebuild asked for during the hold is put off, not lost: it is the one that the end of the
    // hold must bring.
    core().refreshTimeline(kRoom);
    clock->advance(300ms); // the first hold would have ended here
    // The clock stands at 600 ms, past the end of the first hold and before that of the second.
    // Pending work is run to its end here so that a rebuild let through too early would show up in
    // `builds` before the comparison.
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(builds, before);
    // Moves the clock to 800 ms, past the 750 ms at which the second hold ends.
    clock->advance(200ms);
    ASSERT_TRUE(untilListed([&] { return builds == before + 1; })) << "one rebuild when the hold ends";

    // The held requests are let go before the two sends are awaited, because the sends depend on
    // the server's answer. Once both have finished, the queue must have no echo left over.
    http->unhold("PUT", kSend);
    http->release("PUT", kSend);
    wait(std::move(first));
    wait(std::move(second));
    EXPECT_FALSE(queue().hasLocalEchoes());
}

TEST_F(TimelineTest, SendingWithoutAnOpenChatShowsNoEchoAndUnknownChatsFailAsGone) {
    apply(json::array({message(QStringLiteral("$1"), kBob, QStringLiteral("hi"), 1000)}), json::array(), json::array({memberEvent(kMe)}));
    // The room is known to the client but nobody watches it. The text still has to reach the
    // server, which the single PUT below shows, and it must leave no echo behind.
    wait(service->timeline().sendText(kRoom, QStringLiteral("quiet")));
    EXPECT_FALSE(queue().hasLocalEchoes());
    ASSERT_EQ(http->requestsTo("PUT", kSend).size(), 1u);

    // Written as try and catch instead of `EXPECT_THROW`, since the error inside the exception is
    // what matters. `FAIL` is reached when the send returns without throwing.
    try {
        wait(service->timeline().sendText(QStringLiteral("!gone:hs.test"), QStringLiteral("typed")));
        FAIL() << "sent into nowhere";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::chatGone);
    }
    // Still the one request from the first half: for an unknown chat the send fails before
    // anything goes to the server.
    EXPECT_EQ(http->requestsTo("PUT", kSend).size(), 1u);
}

TEST_F(TimelineTest, ReadPositionMovesPastTrailingNonMessagesOnceAndRetriesAfterAFailure) {
    open({message(QStringLiteral("$1"), kBob, QStringLiteral("a"), 1000), stateChange(QStringLiteral("$s1"), 1100),
          stateChange(QStringLiteral("$s2"), 1200), message(QStringLiteral("$2"), kBob, QStringLiteral("b"), 1300)});
    // Collects the `m.fully_read` value of each marker request so far, in the order sent. Failed
    // calls are in here too, because the request was made whatever the answer was.
    const auto markerBodies = [&] {
        std::vector<QString> out;
        for (const auto& r : http->requestsTo("POST", kMarkers))
            out.push_back(QString::fromStdString(json::parse(r.body.toStdString()).value("m.fully_read", "")));
        return out;
    };
    // The order is `$1`, `$s1`, `$s2`, `$2`. Marking `$1` as read moves the marker on to `$s2`, as
    // the two events in between are no messages and nothing there is left to read. It stops in
    // front of `$2`, which is a message the user has not reached.
    wait(service->timeline().markReadUpTo(kRoom, QStringLiteral("$1")));
    EXPECT_EQ(markerBodies(), std::vector<QString>{QStringLiteral("$s2")});
    wait(service->timeline().markReadUpTo(kRoom, QStringLiteral("$1")));
    EXPECT_EQ(markerBodies().size(), 1u) << "the same position is not sent twice";

    // This answer is used up by the next marker call. That call is expected to return normally
    // despite the 500, so the failure is kept inside and shows only in that the position is not
    // remembered as sent.
    http->onceJson("POST", kMarkers, {{"errcode", "M_UNKNOWN"}}, 500);
    wait(service->timeline().markReadUpTo(kRoom, QStringLiteral("$2")));
    EXPECT_EQ(markerBodies().size(), 2u);
    wait(service->timeline().markReadUpTo(kRoom, QStringLiteral("$2")));
    EXPECT_EQ(markerBodies().size(), 3u) << "a failed call lets the next try again";
    EXPECT_EQ(markerBodies().back(), QStringLiteral("$2"));
}

// Opening a chat with unread messages waited for its message window to
// open (the list opens at the unread part) although the store held them.
TEST_F(TimelineTest, TheUnreadPartIsFoundInTheStoredEventsWithoutAnOpenWindow) {
    // Built by hand instead of through `apply`, because it needs the server's
    // `unread_notifications` beside the timeline. The count of 3 covers Bob's three messages:
    // counting back gives `$3`, `$2`, then `$1`, with the state change `$s1` skipped. The unread
    // part therefore starts at `$1`, right after the user's own message.
    json room = {{"timeline", {{"events", {memberEvent(kMe), memberEvent(kBob),
                                           message(QStringLiteral("$own"), kMe, QStringLiteral("mine"), 900),
                                           message(QStringLiteral("$1"), kBob, QStringLiteral("a"), 1000),
                                           stateChange(QStringLiteral("$s1"), 1100),
                                           message(QStringLiteral("$2"), kBob, QStringLiteral("b"), 1200),
                                           message(QStringLiteral("$3"), kBob, QStringLiteral("c"), 1300)}}}},
                 {"unread_notifications", {{"notification_count", 3}}}};
    wait(client->applySync({{"next_batch", ""}, {"rooms", {{"join", {{kRoom.toStdString(), room}}}}}}));
    // Makes sure the precondition holds, as an open window would let the lookup succeed by another
    // way. The same check after the lookup shows that it did not open the window as a side effect.
    ASSERT_FALSE(core().timelines().isOpen(kRoom));
    const auto start = wait(service->timeline().unreadStart(kRoom));
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->eventId, QStringLiteral("$1"));
    EXPECT_EQ(start->count, 3);
    EXPECT_FALSE(core().timelines().isOpen(kRoom));
}

TEST_F(TimelineTest, AFourthOwnReactionKeyRemovesTheOldestAndATapTakesAReactionBack) {
    open({message(QStringLiteral("$m"), kBob, QStringLiteral("m"), 1000),
          reaction(QStringLiteral("$r1"), kMe, QStringLiteral("$m"), QStringLiteral("a"), 1100),
          reaction(QStringLiteral("$r2"), kMe, QStringLiteral("$m"), QStringLiteral("b"), 1200),
          reaction(QStringLiteral("$r3"), kMe, QStringLiteral("$m"), QStringLiteral("c"), 1300)});
    ASSERT_EQ(byId(QStringLiteral("$m"))->reactions.size(), 3u);
    EXPECT_TRUE(byId(QStringLiteral("$m"))->reactions[0].mine);

    // The user already has the keys a, b and c on this message, so adding d would make four. The
    // oldest one, a from `$r1`, has to be redacted, and the new reaction is sent as well: one
    // redaction and one send.
    wait(service->timeline().toggleReaction(kRoom, QStringLiteral("$m"), QStringLiteral("d")));
    auto redactions = http->requestsTo("PUT", kRedact);
    ASSERT_EQ(redactions.size(), 1u);
    // The redacted event's id is part of the path in encoded form, where `$r1` reads `%24r1`.
    EXPECT_TRUE(redactions[0].url.path(QUrl::FullyEncoded).contains(QStringLiteral("/redact/%24r1/")));
    ASSERT_EQ(http->requestsTo("PUT", kSend).size(), 1u);
    EXPECT_TRUE(http->requestsTo("PUT", kSend)[0].url.path(QUrl::FullyEncoded).contains(QStringLiteral("/send/m.reaction/")));

    // The key b is already the user's, through `$r2`, so the same call now takes it back. This
    // adds a second redaction, while the number of sends stays at one.
    wait(service->timeline().toggleReaction(kRoom, QStringLiteral("$m"), QStringLiteral("b")));
    redactions = http->requestsTo("PUT", kRedact);
    ASSERT_EQ(redactions.size(), 2u);
    EXPECT_TRUE(redactions[1].url.path(QUrl::FullyEncoded).contains(QStringLiteral("/redact/%24r2/")));
    EXPECT_EQ(http->requestsTo("PUT", kSend).size(), 1u) << "taking back sends nothing new";
}

TEST_F(TimelineTest, HidingKeepsTheNewest2000IdsAndMovesARepeatToTheEnd) {
    std::vector<std::string> ids;
    // Fills the list to its limit with `$h0` to `$h1999`, so that the next new id must push one
    // out.
    for (int i = 0; i < matrix_service::Timeline::hiddenLimit; ++i) ids.push_back("$h" + std::to_string(i));
    open({message(QStringLiteral("$keep"), kBob, QStringLiteral("k"), 1000),
          message(QStringLiteral("$h5"), kBob, QStringLiteral("h"), 1100)});
    // Puts the full list into the room's local account data without a request to the server, so
    // the PUT requests counted at the end come from the two calls to `hideMessage`.
    client->room(kRoom)->setAccountDataLocally(QStringLiteral("com.vantor.hidden_messages"), {{"ids", ids}});

    // The id `$h5` is already in the list. It is taken from its place and added at the end, so the
    // size stays at 2000 and `$h0` is still the first.
    wait(service->timeline().hideMessage(kRoom, QStringLiteral("$h5")));
    auto stored = matrix_service::Timeline::hiddenIn(*client->room(kRoom));
    ASSERT_EQ(stored.size(), 2000u);
    EXPECT_EQ(stored.front(), QStringLiteral("$h0"));
    EXPECT_EQ(stored.back(), QStringLiteral("$h5"));

    // The id `$keep` is new, which would make 2001 entries. `$h0` is dropped from the front, `$h1`
    // becomes the first and `$keep` the last.
    wait(service->timeline().hideMessage(kRoom, QStringLiteral("$keep")));
    stored = matrix_service::Timeline::hiddenIn(*client->room(kRoom));
    ASSERT_EQ(stored.size(), 2000u);
    EXPECT_EQ(stored.front(), QStringLiteral("$h1")) << "the oldest id gives way";
    EXPECT_EQ(stored.back(), QStringLiteral("$keep"));
    ASSERT_TRUE(untilListed([&] { return !byId(QStringLiteral("$keep")); })) << "open lists drop the hidden message";
    const auto sent = http->requestsTo("PUT", kHidden);
    ASSERT_EQ(sent.size(), 2u);
    // The request carries the whole list, already cut to the limit, and not just the id that was
    // added.
    EXPECT_EQ(json::parse(sent.back().body.toStdString())["ids"].size(), 2000u);
}

TEST_F(TimelineTest, AnEditShowsInItsMessageAndInRepliesAndANewerEditRebuildsBoth) {
    open({message(QStringLiteral("$1"), kBob, QStringLiteral("first"), 1000),
          edit(QStringLiteral("$e1"), kBob, QStringLiteral("$1"), QStringLiteral("second"), 1100),
          reply(QStringLiteral("$2"), kMe, QStringLiteral("$1"), QStringLiteral("answer"), 1200),
          message(QStringLiteral("$3"), kBob, QStringLiteral("other"), 1300)});
    ASSERT_EQ(latest.size(), 3u) << "the edit is not listed by itself";
    EXPECT_EQ(byId(QStringLiteral("$1"))->text, QStringLiteral("second"));
    EXPECT_TRUE(byId(QStringLiteral("$1"))->isEdited);
    ASSERT_TRUE(byId(QStringLiteral("$2"))->replyTo);
    EXPECT_EQ(byId(QStringLiteral("$2"))->replyTo->text, QStringLiteral("second"));
    EXPECT_EQ(byId(QStringLiteral("$2"))->text, QStringLiteral("answer"));
    // Bob's unrelated message serves as the control: the edit that follows may rebuild the edited
    // message and the reply to it, but has to leave this object alone.
    const auto other = byId(QStringLiteral("$3"));

    apply(json::array({edit(QStringLiteral("$e2"), kBob, QStringLiteral("$1"), QStringLiteral("third"), 1400)}));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$1"))->text == QStringLiteral("third"); }));
    ASSERT_TRUE(byId(QStringLiteral("$2"))->replyTo);
    EXPECT_EQ(byId(QStringLiteral("$2"))->replyTo->text, QStringLiteral("third")) << "the reply's preview follows the edit";
    EXPECT_EQ(byId(QStringLiteral("$3")), other);

    // An edit by someone else never changes the message.
    const int before = builds;
    apply(json::array({edit(QStringLiteral("$e3"), kMe, QStringLiteral("$1"), QStringLiteral("forged"), 1500)}));
    // Nothing visible is meant to change here, so there is no text to wait for. The test waits for
    // the next list instead; without that it could pass on the old list, before the foreign edit
    // was looked at.
    ASSERT_TRUE(untilListed([&] { return builds > before; }));
    EXPECT_EQ(byId(QStringLiteral("$1"))->text, QStringLiteral("third"));
    EXPECT_EQ(latest.size(), 3u);
}

// An edit that goes away (redacted, or taken back while it was being sent)
// changes its message and the replies' previews back, though neither event
// changed; other messages are kept.
TEST_F(TimelineTest, AnEditThatGoesAwayRestoresItsMessageAndTheRepliesToIt) {
    // Both ways of losing an edit run through the same steps below. They differ in where the news
    // comes from: a redaction arrives as an event in a sync, while taking an edit back is known to
    // the local send queue alone.
    struct Case {
        const char* how;
        bool redacted;  // else taken back
    };
    const Case cases[] = {{"the edit redacted", true}, {"the edit taken back", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each round uses its own ids and shifts its times by 1000 ms, because both rounds share
        // one window. The first round's target is from 2000 and the second's from 3000, so the new
        // rows come after the ones already there.
        const QString target = QStringLiteral("$t%1").arg(++n);
        const QString editId = QStringLiteral("$e%1").arg(n);
        const QString txid = QStringLiteral("tx-edit-%1").arg(n);
        const QString replyId = QStringLiteral("$re%1").arg(n);
        const QString otherId = QStringLiteral("$o%1").arg(n);
        json fix = edit(editId, kMe, target, QStringLiteral("fixed"), 1100 + 1000 * n);
        // The transaction id ties the edit event to the local send. The second case depends on it,
        // as it drops the edit by `txid` and not by event id.
        fix["unsigned"] = {{"transaction_id", txid.toStdString()}};
        const json events = {message(target, kMe, QStringLiteral("typo"), 1000 + 1000 * n), fix,
                             reply(replyId, kBob, target, QStringLiteral("ok"), 1200 + 1000 * n),
                             message(otherId, kBob, QStringLiteral("x"), 1300 + 1000 * n)};
        // The window is opened once, in the first round. The second round's events reach the same
        // watch through a sync, so the restore is also tried on messages that came in after
        // opening.
        if (n == 1) open(events);
        else apply(events);
        // `otherId` is the last event of the batch, so once it is listed the target is there too
        // and can be read without a null check.
        ASSERT_TRUE(untilListed([&] { return byId(otherId) && byId(target)->text == QStringLiteral("fixed"); }));
        ASSERT_TRUE(byId(replyId)->replyTo);
        ASSERT_EQ(byId(replyId)->replyTo->text, QStringLiteral("fixed"));
        const auto other = byId(otherId);

        if (c.redacted) {
            // The id for the redaction reuses the edit's id without its `$`, giving `$rede1` for
            // `$e1`. The redacted id is given both at the top level and in the content, as the
            // place where it belongs depends on the room version.
            apply({{{"type", "m.room.redaction"}, {"event_id", ("$red" + editId.mid(1)).toStdString()},
                    {"sender", kMe.toStdString()}, {"origin_server_ts", 1400 + 1000 * n},
                    {"redacts", editId.toStdString()}, {"content", {{"redacts", editId.toStdString()}}}}});
        } else {
            // Marks the edit as dropped in the send queue. No event arrives in this case, so the
            // test asks for the rebuild itself.
            queue().markDropped(txid);
            core().refreshTimeline(kRoom);
        }
        ASSERT_TRUE(untilListed([&] { return byId(target)->text == QStringLiteral("typo"); }));
        ASSERT_TRUE(byId(replyId)->replyTo);
        EXPECT_EQ(byId(replyId)->replyTo->text, QStringLiteral("typo"));
        EXPECT_EQ(byId(otherId), other);
    }
}

TEST_F(TimelineTest, AKeptMessageIsRebuiltWhenItsReactionsOrItsReactorsChange) {
    // Carol is in the member state from the start, so her reaction can show a person at once and
    // the later rename is a change to somebody already known.
    const QString carol = QStringLiteral("@carol:hs.test");
    open({message(QStringLiteral("$m"), kBob, QStringLiteral("m"), 1000),
          message(QStringLiteral("$x"), kBob, QStringLiteral("x"), 1100)},
         json::array({memberEvent(kMe), memberEvent(kBob), memberEvent(carol)}));
    const auto before = byId(QStringLiteral("$m"));
    const auto untouched = byId(QStringLiteral("$x"));
    ASSERT_TRUE(before && untouched);
    EXPECT_TRUE(before->reactions.empty());

    apply(json::array({reaction(QStringLiteral("$r1"), carol, QStringLiteral("$m"), QStringLiteral("👍"), 1200)}));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$m"))->reactions.size() == 1u; }));
    const auto reacted = byId(QStringLiteral("$m"));
    // The reaction is a separate event and `$m` itself did not change, yet its row must get a new
    // object, because a reader that compares objects would otherwise not see the new reaction.
    EXPECT_NE(reacted, before);
    EXPECT_EQ(reacted->reactions[0].count, 1);
    EXPECT_FALSE(reacted->reactions[0].mine);
    EXPECT_EQ(byId(QStringLiteral("$x")), untouched) << "a message without changes stays the same object";

    // The reactor takes a name: the reaction's people show it, though the message itself is unchanged.
    apply(json::array({namedMember(carol, QStringLiteral("Caroline"), QStringLiteral("$n1"), 1300)}));
    // The condition checks for the row and for reactions before it reads the first person, since
    // it runs on whichever list has just been told.
    ASSERT_TRUE(untilListed([&] {
        const auto m = byId(QStringLiteral("$m"));
        return m && !m->reactions.empty() && m->reactions[0].people[0].name == QStringLiteral("Caroline");
    }));
    EXPECT_EQ(byId(QStringLiteral("$x")), untouched);

    // A withdrawn reaction leaves the message without it.
    apply(json::array({reaction(QStringLiteral("$r2"), kMe, QStringLiteral("$m"), QStringLiteral("🔥"), 1400)}));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$m"))->reactions.size() == 2u; }));
    EXPECT_TRUE(byId(QStringLiteral("$m"))->reactions[1].mine);
    // Redacts the reaction and not the message. Carol's reaction stays, which is why the count
    // goes from two to one and not to zero.
    apply({{{"type", "m.room.redaction"}, {"event_id", "$red"}, {"sender", kMe.toStdString()},
            {"origin_server_ts", 1500}, {"redacts", "$r2"}, {"content", {{"redacts", "$r2"}}}}});
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$m"))->reactions.size() == 1u; }));
}

// A person's new name reaches the messages that show them (as sender, as a
// reactor, as the sender of the replied message) however the change is told,
// and no other message.
TEST_F(TimelineTest, APersonsNewNameRebuildsOnlyTheMessagesThatShowThem) {
    // Carol shows in three rows: as reactor on `$bob`, as sender of `$carol` and as the quoted
    // sender in `$re`. The row `$x` shows nothing of her and is the control. The state part has to
    // be tried apart from the timeline because a change told there adds no event to the window.
    const QString carol = QStringLiteral("@carol:hs.test");
    struct Case {
        const char* how;
        bool inTimeline;  // else in the sync's state part
    };
    const Case cases[] = {{"a member event in the timeline", true}, {"a member event in the state part", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (n == 0)
            open({message(QStringLiteral("$bob"), kBob, QStringLiteral("hi"), 1000),
                  message(QStringLiteral("$carol"), carol, QStringLiteral("c"), 1100),
                  reaction(QStringLiteral("$r"), carol, QStringLiteral("$bob"), QStringLiteral("👍"), 1200),
                  reply(QStringLiteral("$re"), kMe, QStringLiteral("$carol"), QStringLiteral("re"), 1300),
                  message(QStringLiteral("$x"), kBob, QStringLiteral("x"), 1400)},
                 json::array({memberEvent(kMe), memberEvent(kBob), namedMember(carol, QStringLiteral("Carol"),
                                                                               QStringLiteral("$n0"), 900)}));
        // Fetched anew in each round, so each rename is measured against the list just before it.
        const auto untouched = byId(QStringLiteral("$x"));
        ASSERT_TRUE(untouched);
        // The number makes the names differ, `Caroline 1` and then `Caroline 2`. With one name for
        // both rounds the second wait would be met by what the first round left behind.
        const QString name = QStringLiteral("Caroline %1").arg(++n);
        const json renamed = namedMember(carol, name, QStringLiteral("$n%1").arg(n), 2000 + n);
        if (c.inTimeline) apply(json::array({renamed}));
        else apply(json::array(), json::array(), json::array({renamed}));
        ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$carol"))->senderName == name; }));
        const auto reacted = byId(QStringLiteral("$bob"));
        ASSERT_EQ(reacted->reactions.size(), 1u);
        EXPECT_EQ(reacted->reactions[0].people.at(0).name, name);
        ASSERT_TRUE(byId(QStringLiteral("$re"))->replyTo);
        EXPECT_EQ(byId(QStringLiteral("$re"))->replyTo->senderName, name);
        EXPECT_EQ(byId(QStringLiteral("$x")), untouched) << "a message that does not show the person is kept";
    }
}

TEST_F(TimelineTest, AReactorLoadedAfterTheFirstListShowsByName) {
    // Dave is left out of the member state that `open` provides, so his name is not at hand when
    // his reaction is listed and has to be asked for from the server.
    const QString dave = QStringLiteral("@dave:hs.test");
    const QString memberPath = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/state/m.room.member/*");
    http->onJson("GET", memberPath, {{"membership", "join"}, {"displayname", "David Dee"}});
    // Holding the answer makes the order certain: the first list is built without the name, and
    // the name arrives later. Without the hold both could come so close together that the case
    // under test would not occur.
    http->hold("GET", memberPath);
    open({message(QStringLiteral("$b"), kBob, QStringLiteral("hi"), 1000),
          reaction(QStringLiteral("$r"), dave, QStringLiteral("$b"), QStringLiteral("👍"), 1100),
          message(QStringLiteral("$x"), kBob, QStringLiteral("x"), 1200)});
    // Waits until the request for the member is really under way, so that the check below sees the
    // state between asking and answer.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", memberPath) > 0; }));
    const auto reactorName = [&] { return byId(QStringLiteral("$b"))->reactions.at(0).people.at(0).name; };
    EXPECT_NE(reactorName(), QStringLiteral("David Dee"));
    const auto untouched = byId(QStringLiteral("$x"));
    http->unhold("GET", memberPath);
    http->release("GET", memberPath);
    ASSERT_TRUE(untilListed([&] { return reactorName() == QStringLiteral("David Dee"); }))
        << "the member's arrival alone rebuilds the list";
    EXPECT_EQ(byId(QStringLiteral("$x")), untouched);
}

// Saved names show in every message, though no event of the room changed.
TEST_F(TimelineTest, ANewTelegramContactBookNamesTheSendersItKnows) {
    // This sender is named in the contact book by the same Matrix id. The check before the book is
    // handed over makes sure that `Ann Lee` does not come from the room, so the name seen
    // afterwards must come from the book, put together from first and last name.
    const QString ghost = QStringLiteral("@telegram=_501:hs.test");
    open({message(QStringLiteral("$g"), ghost, QStringLiteral("hi"), 1000),
          message(QStringLiteral("$b"), kBob, QStringLiteral("hello"), 1100)},
         json::array({memberEvent(kMe), memberEvent(kBob), memberEvent(ghost)}));
    ASSERT_NE(byId(QStringLiteral("$g"))->senderName, QStringLiteral("Ann Lee"));
    TelegramContactBook book({{QStringLiteral("11"), {{ghost, {QStringLiteral("Ann"), QStringLiteral("Lee")}}}}});
    // No sync follows this call. The new book itself has to make the open list rebuild.
    wait(core().names().useTelegramBook(std::move(book)));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$g"))->senderName == QStringLiteral("Ann Lee"); }));
}

TEST_F(TimelineTest, AReplyToAnEventOutsideTheTimelineShowsOnceTheEventIsFetched) {
    // Scripted before the chat is opened, because building the first list is what starts the
    // fetch. The pattern takes in GET requests for rooms in general, so the count at the end would
    // also show a repeated fetch.
    http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"),
                   message(QStringLiteral("$old"), kBob, QStringLiteral("the question"), 500));
    open(json::array({reply(QStringLiteral("$r"), kMe, QStringLiteral("$old"), QStringLiteral("the answer"), 1000)}));
    // The reply is listed before its quoted event has arrived, at first without a preview, so the
    // wait is for `replyTo` and not for the row.
    ASSERT_TRUE(untilListed([&] {
        const auto m = byId(QStringLiteral("$r"));
        return m && m->replyTo.has_value();
    })) << "the fetched event rebuilds the list";
    EXPECT_EQ(byId(QStringLiteral("$r"))->replyTo->text, QStringLiteral("the question"));
    EXPECT_EQ(byId(QStringLiteral("$r"))->replyTo->senderId, kBob);
    // Another rebuild must use the event already fetched. The count of requests staying at one is
    // the proof.
    core().refreshTimeline(kRoom);
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).size(), 1u)
        << "a quoted event is fetched once per watch";
}

TEST_F(TimelineTest, AnUploadBeingPreparedShowsInFrontUntilItsEventArrives) {
    open(json::array({message(QStringLiteral("$1"), kBob, QStringLiteral("hi"), 1000)}));
    // At this point the queue knows no more than the transaction id, so the row takes it as its
    // id. It stands in front as the newest entry, before the message from 1000.
    queue().prepare(kRoom, matrix_service::Preparing{QStringLiteral("tx-upload")});
    ASSERT_TRUE(untilListed([&] { return latest.size() == 2u; }));
    EXPECT_EQ(latest[0]->id, QStringLiteral("tx-upload"));
    EXPECT_EQ(latest[0]->status, MessageStatus::sending);
    EXPECT_TRUE(latest[0]->isMine);

    // The server's event of that transaction takes its place: listed once.
    json sent = message(QStringLiteral("$up"), kMe, QStringLiteral("photo.jpg"), 2000);
    // The transaction id is the link between the prepared upload and the server's event. Without
    // it the list would have no ground to treat them as one message, and the expected size of two
    // could not hold.
    sent["unsigned"] = {{"transaction_id", "tx-upload"}};
    apply(json::array({sent}));
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$up")) != nullptr; }));
    EXPECT_EQ(latest.size(), 2u);
    EXPECT_FALSE(byId(QStringLiteral("tx-upload")));
}

TEST_F(TimelineTest, ClearedHistoryAndDeletedSendsAreNotListed) {
    open({message(QStringLiteral("$1"), kBob, QStringLiteral("a"), 1000),
          message(QStringLiteral("$2"), kBob, QStringLiteral("b"), 1500),
          message(QStringLiteral("$3"), kBob, QStringLiteral("c"), 2000)});
    ASSERT_EQ(latest.size(), 3u);
    // The limit includes its own moment: with 1500 as the time of clearing, `$1` from 1000 and
    // `$2` from exactly 1500 both go, and `$3` from 2000 stays.
    client->room(kRoom)->setAccountDataLocally(QStringLiteral("com.vantor.cleared"), {{"ts", 1500}});
    part().refreshMessages(kRoom);
    ASSERT_TRUE(untilListed([&] { return latest.size() == 1u; }));
    EXPECT_TRUE(byId(QStringLiteral("$3")));

    // The dropped entry is named by event id here, while the edit test names one by transaction
    // id. The list has to honour either form.
    queue().markDropped(QStringLiteral("$3"));
    core().refreshTimeline(kRoom);
    ASSERT_TRUE(untilListed([&] { return latest.empty(); }));
}

// Turns the shared room into a Telegram portal. Delivery reports and sponsored messages are tried
// on such a room, as an ordinary one doesn't take notice of ads.
class PortalTimelineTest : public TimelineTest {
protected:
    // The `m.bridge` state naming the telegram protocol is what marks the room as a portal, so it
    // is in place before the list is first built. It goes into the state part, which leaves the
    // timeline to the events of the test.
    void openPortal(json timeline) {
        open(std::move(timeline),
             json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
                          stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                     {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}}}}, kBot),
                          memberEvent(kMe), memberEvent(kBot)}));
    }

    // A delivery report is an event of its own that points at the message through an `m.reference`
    // relation. Several reports may name the same message, and `ts` lets a test make one newer
    // than another.
    static json status(const QString& id, const QString& target, const char* value, qint64 ts) {
        return {{"type", "com.beeper.message_send_status"}, {"event_id", id.toStdString()},
                {"sender", kBot.toStdString()}, {"origin_server_ts", ts},
                {"content", {{"status", value},
                             {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", target.toStdString()}}}}}};
    }

    // Reads the fake clock. Whether an own message counts as sent in this session depends on its
    // time, so tests place such messages relative to this value and older ones at a small fixed
    // time such as 1000.
    qint64 now() const { return clock->now().toMSecsSinceEpoch(); }
};

TEST_F(PortalTimelineTest, OwnMessagesShowWhatTheBridgeReportedAboutTheirDelivery) {
    json puppet = message(QStringLiteral("$p"), kMe, QStringLiteral("from the phone"), now() + 30);
    // This field marks a text that the bridge itself put into the room on the user's behalf. It
    // came from the Telegram side, so no delivery report is awaited and it shows as sent straight
    // away.
    puppet["content"]["fi.mau.double_puppet_source"] = "mautrix-telegram";
    openPortal({message(QStringLiteral("$old"), kMe, QStringLiteral("before this session"), 1000),
                message(QStringLiteral("$1"), kMe, QStringLiteral("one"), now() + 10),
                message(QStringLiteral("$2"), kMe, QStringLiteral("two"), now() + 20), puppet});
    ASSERT_EQ(latest.size(), 4u);
    // The two texts are from this session and have no report, so they are pending. `$old` has no
    // report either but lies before the session, and waiting for one would leave it on `sending`
    // for good.
    EXPECT_EQ(byId(QStringLiteral("$2"))->status, MessageStatus::sending) << "no report yet: pending";
    EXPECT_EQ(byId(QStringLiteral("$1"))->status, MessageStatus::sending);
    EXPECT_EQ(byId(QStringLiteral("$old"))->status, MessageStatus::sent) << "sent before the session";
    EXPECT_EQ(byId(QStringLiteral("$p"))->status, MessageStatus::sent) << "copied from another device";

    // Both reports come in one sync. The success for `$2` is newer than the failure for `$1`; a
    // later success lets older messages without a report count as delivered, but `$1` has a report
    // of its own and must stay failed.
    apply({status(QStringLiteral("$s1"), QStringLiteral("$1"), "FAIL_PERMANENT", now() + 40),
           status(QStringLiteral("$s2"), QStringLiteral("$2"), "SUCCESS", now() + 50)});
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$2"))->status == MessageStatus::sent; }));
    EXPECT_EQ(byId(QStringLiteral("$1"))->status, MessageStatus::failed) << "its own report wins over newer ones";

    // A newer report of the same message replaces the failure; unreported older messages count delivered.
    apply({status(QStringLiteral("$s3"), QStringLiteral("$1"), "SUCCESS", now() + 60),
           message(QStringLiteral("$3"), kMe, QStringLiteral("three"), now() + 70),
           status(QStringLiteral("$s4"), QStringLiteral("$3"), "SUCCESS", now() + 80)});
    ASSERT_TRUE(untilListed([&] { return byId(QStringLiteral("$1"))->status == MessageStatus::sent; }));
    EXPECT_EQ(byId(QStringLiteral("$3"))->status, MessageStatus::sent);
}

// ---- own groups: state changes as service lines

json stateAt(const char* id, const char* type, const QString& key, const QString& sender, qint64 ts, json content,
             std::optional<json> prev = std::nullopt) {
    // Adds to a state event the parts that service lines are made from: a fixed id and time, and
    // the state it replaced. That earlier state goes under `unsigned` as `prev_content` and is
    // left out altogether when `prev` is not given, as for the first state of its kind.
    json e = stateEvent(QString::fromLatin1(type), key, std::move(content), sender);
    e["event_id"] = id;
    e["origin_server_ts"] = ts;
    if (prev) e["unsigned"] = {{"prev_content", *prev}};
    return e;
}

const QString kCarol = QStringLiteral("@carol:hs.test");

class OwnGroupTimelineTest : public TimelineTest {
protected:
    // A group the user made at 1000 ms, named "Team", with Bob invited 20 s
    // later, a rename and a photo by Bob, the link opened and Carol joining by it.
    void openGroup() {
        // The history holds events with a line and events without. The name set at 1020, just
        // after the creation at 1000, gives no line of its own, while the invitation at 21000
        // does. Bob's join follows an invitation and is covered by its line; Carol's has no
        // earlier state in a room already public, so it counts as joining by link. The members
        // come through the timeline, so the state part is empty.
        open({stateAt("$create", "m.room.create", {}, kMe, 1000, {{"room_version", "10"}}),
              stateAt("$joinMe", "m.room.member", kMe, kMe, 1010, {{"membership", "join"}}),
              stateAt("$name0", "m.room.name", {}, kMe, 1020, {{"name", "Old"}}),
              stateAt("$inviteBob", "m.room.member", kBob, kMe, 21000, {{"membership", "invite"}}),
              stateAt("$joinBob", "m.room.member", kBob, kBob, 22000, {{"membership", "join"}, {"displayname", "Bob"}},
                      json{{"membership", "invite"}}),
              message(QStringLiteral("$hi"), kBob, QStringLiteral("hi"), 23000),
              stateAt("$name1", "m.room.name", {}, kBob, 24000, {{"name", "Team"}}, json{{"name", "Old"}}),
              stateAt("$photo", "m.room.avatar", {}, kBob, 25000, {{"url", "mxc://hs.test/p"}}),
              stateAt("$public", "m.room.join_rules", {}, kMe, 26000, {{"join_rule", "public"}},
                      json{{"join_rule", "invite"}}),
              stateAt("$joinCarol", "m.room.member", kCarol, kCarol, 27000,
                      {{"membership", "join"}, {"displayname", "Carol"}})},
             json::array());
    }

    // Picks the service lines out of the latest list and keeps its order, newest first. It tells
    // them by `asLine` and not by id, so a line that should not be there is caught as well.
    std::vector<ChatMessagePtr> lines() const {
        std::vector<ChatMessagePtr> out;
        for (const auto& m : latest)
            if (m->asLine) out.push_back(m);
        return out;
    }
};

TEST_F(OwnGroupTimelineTest, StateChangesShowAsServiceLinesInPlaceOfTheirEvents) {
    openGroup();
    using K = TelegramServiceKind;
    struct Expected {
        const char* id;
        K kind;
        const char* actor;  // null: no actor
        std::vector<QString> people;
        bool mine;
        bool me;
        const char* text;
    };
    // Newest first, like the list.
    const std::vector<Expected> expected = {
        {"$joinCarol", K::joinedByLink, nullptr, {QStringLiteral("Carol")}, false, false, ""},
        {"$photo", K::photoChanged, "Bob", {}, false, false, ""},
        {"$name1", K::titleChanged, "Bob", {}, false, false, "Team"},
        {"$inviteBob", K::added, "Me", {QStringLiteral("Bob")}, true, false, ""},
        {"$create", K::groupCreated, "Me", {}, true, false, ""},
    };
    const auto shown = lines();
    // Has to be an `ASSERT`, as the loop reads both lists by the same index.
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& m = *shown[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(m.id, QString::fromLatin1(e.id));
        // A line takes the id of its state event for both ids, since it never went through the
        // local send queue and has no transaction.
        EXPECT_EQ(m.localId, m.id);
        EXPECT_EQ(m.kind, MessageKind::telegramService);
        EXPECT_EQ(m.status, MessageStatus::sent);
        // The new title is kept in the service part as `line.text`. The message's own text stays
        // empty, so `Team` must not turn up as if somebody had written it.
        EXPECT_TRUE(m.text.isEmpty());
        ASSERT_TRUE(m.service);
        const auto& line = *m.service;
        EXPECT_EQ(line.kind, e.kind);
        // The line for joining by link names Carol among the people and has no actor. The two
        // expectations are compared first, so the names below are read only when both sides have
        // one.
        EXPECT_EQ(line.actor.has_value(), e.actor != nullptr);
        if (line.actor && e.actor) {
            EXPECT_EQ(line.actor->name, QString::fromLatin1(e.actor));
            EXPECT_EQ(line.actor->id, m.senderId);
        }
        std::vector<QString> people;
        for (const auto& p : line.people) people.push_back(p.name);
        EXPECT_EQ(people, e.people);
        EXPECT_EQ(line.mine, e.mine);
        EXPECT_EQ(line.targetIsMe, e.me);
        EXPECT_EQ(line.text, QString::fromLatin1(e.text));
        EXPECT_EQ(m.isMine, m.senderId == kMe);
    }
    // State events without a line are not listed; the message is.
    EXPECT_FALSE(byId(QStringLiteral("$joinMe")));
    EXPECT_FALSE(byId(QStringLiteral("$joinBob")));
    EXPECT_FALSE(byId(QStringLiteral("$public")));
    ASSERT_TRUE(byId(QStringLiteral("$hi")));
    EXPECT_FALSE(byId(QStringLiteral("$hi"))->asLine);
}

TEST_F(OwnGroupTimelineTest, LinesAreKeptAcrossRebuildsUntilTheirInputsChangeAndHiddenOnesAreVeiled) {
    openGroup();
    // Bob's photo and title lines are kept to see first that a plain message leaves them alone and
    // then that a change of his name does not.
    const auto photo = byId(QStringLiteral("$photo"));
    const auto renamed = byId(QStringLiteral("$name1"));
    ASSERT_TRUE(photo && renamed);

    const int before = builds;
    apply(json::array({message(QStringLiteral("$later"), kBob, QStringLiteral("later"), 30000)}));
    ASSERT_TRUE(untilListed([&] { return builds > before && byId(QStringLiteral("$later")); }));
    EXPECT_EQ(byId(QStringLiteral("$photo")), photo) << "unchanged line, same object";
    EXPECT_EQ(byId(QStringLiteral("$name1")), renamed);

    // Bob's new name shows in the lines that name him.
    apply(json::array({stateAt("$bobRenamed", "m.room.member", kBob, kBob, 31000, {{"membership", "join"}, {"displayname", "Robert"}},
                   json{{"membership", "join"}, {"displayname", "Bob"}})}));
    ASSERT_TRUE(untilListed([&] {
        auto m = byId(QStringLiteral("$photo"));
        return m && m->service && m->service->actor && m->service->actor->name == QStringLiteral("Robert");
    }));
    EXPECT_EQ(byId(QStringLiteral("$photo"))->senderName, QStringLiteral("Robert"));
    EXPECT_EQ(byId(QStringLiteral("$inviteBob"))->service->people.at(0).name, QStringLiteral("Robert"));
    EXPECT_FALSE(byId(QStringLiteral("$bobRenamed"))) << "a profile change gives no line";

    // A hidden line is not listed.
    client->room(kRoom)->setAccountDataLocally(QStringLiteral("com.vantor.hidden_messages"), {{"ids", {"$photo"}}});
    part().refreshMessages(kRoom);
    ASSERT_TRUE(untilListed([&] { return !byId(QStringLiteral("$photo")); }));
    EXPECT_TRUE(byId(QStringLiteral("$name1")));
}

TEST_F(OwnGroupTimelineTest, ASavedContactNameShowsInTheLines) {
    openGroup();
    const auto invited = byId(QStringLiteral("$inviteBob"));
    ASSERT_TRUE(invited);
    // The saved contact comes in the account data of the whole sync, outside the room, so no event
    // of the room tells the list about it. First and last name together give `Bobby B`, which must
    // win over the display name `Bob` from the room.
    json contacts = {{"contacts", {{kBob.toStdString(), {{"first_name", "Bobby"}, {"last_name", "B"}}}}}};
    json answer = {{"next_batch", ""},
                   {"account_data", {{"events", {{{"type", "com.vantor.contacts"}, {"content", contacts}}}}}}};
    wait(client->applySync(std::move(answer)));
    part().refreshMessages(kRoom);
    // Waits for a new object and not for the name, so a wrong name shows as a failed comparison
    // with its value instead of a wait that runs out.
    ASSERT_TRUE(untilListed([&] {
        auto m = byId(QStringLiteral("$inviteBob"));
        return m && m != invited;
    }));
    EXPECT_EQ(byId(QStringLiteral("$inviteBob"))->service->people.at(0).name, QStringLiteral("Bobby B"));
    EXPECT_EQ(byId(QStringLiteral("$photo"))->service->actor->name, QStringLiteral("Bobby B"));
}

TEST_F(OwnGroupTimelineTest, ARoomThatIsNoOwnGroupShowsNoLines) {
    // Without a name the room is not one of the app's own groups.
    open({stateAt("$create", "m.room.create", {}, kMe, 1000, {{"room_version", "10"}}),
          stateAt("$inviteBob", "m.room.member", kBob, kMe, 21000, {{"membership", "invite"}}),
          message(QStringLiteral("$hi"), kBob, QStringLiteral("hi"), 23000)},
         json::array());
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(byId(QStringLiteral("$create")));
    EXPECT_TRUE(byId(QStringLiteral("$hi")));
}

// ---- Telegram portals: the sponsored message

json sponsored(const char* id, const QString& sender, qint64 ts, json ad) {
    // An ad arrives as a normal message with an additional object in its content. The ad is read
    // from that object, so its title has nothing to do with the body `ad`.
    json e = message(QString::fromLatin1(id), sender, QStringLiteral("ad"), ts);
    e["content"]["fi.mau.telegram.sponsored"] = std::move(ad);
    return e;
}

TEST_F(PortalTimelineTest, TheNewestSponsoredMessageIsNotedOnceAndAChangeOnlyWhenItsIdChanges) {
    Told<QString> changes;
    // Subscribed before the portal is opened, because the first ad is announced while the first
    // list is built.
    subs.push_back(part().sponsoredChanges().listen(changes.listener()));
    openPortal({message(QStringLiteral("$1"), kBob, QStringLiteral("one"), 1000),
                sponsored("$ad1", kBot, 1100, {{"title", "Shop"}, {"url", "https://shop.example"}})});
    ASSERT_TRUE(part().knowsSponsored(kRoom));
    ASSERT_TRUE(part().sponsoredOf(kRoom));
    EXPECT_EQ(part().sponsoredOf(kRoom)->eventId, QStringLiteral("$ad1"));
    EXPECT_EQ(part().sponsoredOf(kRoom)->title, QStringLiteral("Shop"));
    EXPECT_EQ(changes, std::vector<QString>{kRoom});
    EXPECT_FALSE(byId(QStringLiteral("$ad1"))) << "the ad is not a message of the list";

    // Rebuilds without a new ad announce nothing; ads that do not parse or
    // come from someone else than the bridge bot count for nothing.
    const int before = builds;
    // `$bad` comes from the bot but has nothing but a link, while `$fake` has a title but comes
    // from Bob. Both are newer than `$ad1`, so if either check were missing it would replace that
    // ad and add a second announcement.
    apply({message(QStringLiteral("$2"), kBob, QStringLiteral("two"), 1200),
           sponsored("$bad", kBot, 1300, {{"url", "https://x.example"}}),
           sponsored("$fake", kBob, 1400, {{"title", "Not an ad"}})});
    ASSERT_TRUE(untilListed([&] { return builds > before && byId(QStringLiteral("$2")); }));
    part().refreshMessages(kRoom);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(part().sponsoredOf(kRoom)->eventId, QStringLiteral("$ad1"));

    // This ad has a text but no title and is accepted, which shows that a title is not required.
    apply(json::array({sponsored("$ad2", kBot, 1500, {{"content", "Another"}})}));
    ASSERT_TRUE(changes.waitFor(2));
    EXPECT_EQ(part().sponsoredOf(kRoom)->eventId, QStringLiteral("$ad2"));

    // Clearing the history past the ad leaves none, announced once.
    client->room(kRoom)->setAccountDataLocally(QStringLiteral("com.vantor.cleared"), {{"ts", 2000}});
    part().refreshMessages(kRoom);
    ASSERT_TRUE(changes.waitFor(3));
    EXPECT_TRUE(part().knowsSponsored(kRoom));
    EXPECT_FALSE(part().sponsoredOf(kRoom));
    // A further rebuild finds no ad again, and as that is the same result it must not be announced
    // a second time.
    part().refreshMessages(kRoom);
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(TimelineTest, OnlyTelegramPortalsNoteSponsoredMessages) {
    std::vector<QString> changes;
    subs.push_back(part().sponsoredChanges().listen([&](const QString& id) { changes.push_back(id); }));
    // The ad has the right sender and a title, so it would count in a portal. The room has no
    // bridge state here, and that alone must keep it from being noted.
    open(json::array({sponsored("$ad", kBot, 1000, {{"title", "Shop"}})}));
    EXPECT_FALSE(part().knowsSponsored(kRoom));
    EXPECT_TRUE(changes.empty());
}

// ---------------------------------------------------------------- what each list changed

using Indices = std::vector<std::size_t>;

// A change to an old message rebuilds its row and the replies quoting it;
// every other row keeps its object, however far the change lies back.
TEST_F(TimelineTest, AChangeFarBackRebuildsOnlyTheRowsItTouches) {
    // Forty messages, then a reply to `$m3` and a newest message, make 42 rows. With this many
    // rows the changes below hit places well away from the newest end.
    json events = json::array();
    for (int i = 0; i < 40; ++i)
        events.push_back(message(QStringLiteral("$m%1").arg(i), kBob, QStringLiteral("n%1").arg(i), 1000 + 10 * i));
    events.push_back(reply(QStringLiteral("$q"), kBob, QStringLiteral("$m3"), QStringLiteral("quoting"), 2000));
    events.push_back(message(QStringLiteral("$new"), kBob, QStringLiteral("newest"), 2010));
    open(events);
    ASSERT_TRUE(untilListed([&] { return latest.size() == 42u; }));

    struct Case {
        const char* what;
        json event;
        std::function<bool()> done;
        std::set<QString> rebuilt;  // rows with a new object
        std::set<QString> gone;     // rows no longer listed
    };
    // The cases run one after the other on the same window, so their order matters: the last one
    // redacts the reaction `$r` that the second one added. The list has 42 rows after the first
    // two and 41 after `$m20` has gone. `$q` is named in the first case because it quotes `$m3`.
    const std::vector<Case> cases = {
        {"an edit of a quoted message", edit(QStringLiteral("$e"), kBob, QStringLiteral("$m3"), QStringLiteral("fixed"), 3000),
         [&] { return byId(QStringLiteral("$m3"))->text == QStringLiteral("fixed"); },
         {QStringLiteral("$m3"), QStringLiteral("$q")}, {}},
        {"a reaction on an old message", reaction(QStringLiteral("$r"), kBob, QStringLiteral("$m10"), QStringLiteral("👍"), 3100),
         [&] { return !byId(QStringLiteral("$m10"))->reactions.empty(); }, {QStringLiteral("$m10")}, {}},
        {"an old message redacted",
         {{"type", "m.room.redaction"}, {"event_id", "$x"}, {"sender", kBob.toStdString()}, {"origin_server_ts", 3200},
          {"redacts", "$m20"}, {"content", json::object()}},
         [&] { return byId(QStringLiteral("$m20")) == nullptr; }, {}, {QStringLiteral("$m20")}},
        {"the reaction taken back",
         {{"type", "m.room.redaction"}, {"event_id", "$x2"}, {"sender", kBob.toStdString()}, {"origin_server_ts", 3300},
          {"redacts", "$r"}, {"content", json::object()}},
         [&] { return byId(QStringLiteral("$m10"))->reactions.empty(); }, {QStringLiteral("$m10")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the list from before the step, so each old row can be compared with the object now
        // listed under the same id.
        const MessageList before = latest;
        apply(json::array({c.event}));
        ASSERT_TRUE(untilListed(c.done));
        EXPECT_EQ(latest.size(), before.size() - c.gone.size());
        for (const auto& m : before) {
            const auto now = byId(m->id);
            if (c.gone.count(m->id)) {
                EXPECT_FALSE(now) << m->id.toStdString();
                continue;
            }
            ASSERT_TRUE(now) << m->id.toStdString();
            if (c.rebuilt.count(m->id)) EXPECT_NE(now, m) << m->id.toStdString() << " is rebuilt";
            else EXPECT_EQ(now, m) << m->id.toStdString() << " keeps its object";
        }
    }
    ASSERT_TRUE(byId(QStringLiteral("$q"))->replyTo);
    // The quoted text from the first case must have outlasted the three changes after it.
    EXPECT_EQ(byId(QStringLiteral("$q"))->replyTo->text, QStringLiteral("fixed"));
}

TEST_F(TimelineTest, EachListNamesTheMessagesItChanged) {
    apply({message(QStringLiteral("$1"), kBob, QStringLiteral("one"), 1000),
           message(QStringLiteral("$2"), kBob, QStringLiteral("two"), 2000)},
          json::array(), json::array({memberEvent(kMe), memberEvent(kBob)}));
    // Subscribes by itself instead of using `open`, because it needs `listenChanges`, which gives
    // the row changes along with each list. `feed` gets the same watch so that it is released with
    // the others.
    auto rows = service->timeline().watchMessages(kRoom);
    feed = rows;
    std::vector<std::pair<MessageList, RowChanges>> told;
    subs.push_back(rows->listenChanges([&](const MessageList& list, const RowChanges& changes) {
        latest = list;
        told.emplace_back(list, changes);
        listed.tell(list);
    }));
    ASSERT_TRUE(untilListed([&] { return core().timelines().isOpen(kRoom) && !told.empty(); }));
    ASSERT_EQ(latest.size(), 2u);

    // The changes of one step: the lists it emitted, folded into what
    // changed between the list before and the last one.
    auto step = [&](const char* what, const std::function<void()>& act, const std::function<bool()>& done,
                    const RowChanges& expected) {
        SCOPED_TRACE(what);
        const auto before = latest;
        const std::size_t from = told.size();
        act();
        ASSERT_TRUE(untilListed(done));
        ASSERT_GT(told.size(), from);
        // Each list's changes are against the list before it; a step that
        // emitted several shows one that changed and the rest unchanged.
        std::vector<RowChanges> changed;
        for (std::size_t i = from; i < told.size(); ++i)
            if (!told[i].second.empty()) changed.push_back(told[i].second);
        // Exactly one of the step's lists may bring changes. Splitting one event over two changed
        // lists would fail here, even if the final list were right.
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].removed, expected.removed);
        EXPECT_EQ(changed[0].inserted, expected.inserted);
        EXPECT_EQ(changed[0].moved, expected.moved);
        EXPECT_EQ(changed[0].updated, expected.updated);
        // Rows not named as updated or inserted must be the same objects as before. They are
        // looked up by id and not by index, because an insertion or removal shifts the indices of
        // the rows after it.
        for (std::size_t i = 0; i < latest.size(); ++i) {
            if (std::find(expected.updated.begin(), expected.updated.end(), i) != expected.updated.end()) continue;
            if (std::find(expected.inserted.begin(), expected.inserted.end(), i) != expected.inserted.end()) continue;
            auto was = std::find_if(before.begin(), before.end(), [&](const auto& m) { return m->id == latest[i]->id; });
            ASSERT_NE(was, before.end());
            EXPECT_EQ(*was, latest[i]) << "an untouched message keeps its object";
        }
    };

    // The four parts of the expected changes are removed, inserted, moved and updated. The new
    // message comes in at index 0, which makes the list `$3`, `$2`, `$1`. The edit of `$2` then
    // updates index 1, and redacting `$1` removes index 2, counted in the list before the removal.
    step("an event appended", [&] { apply(json::array({message(QStringLiteral("$3"), kBob, QStringLiteral("three"), 3000)})); },
         [&] { return byId(QStringLiteral("$3")) != nullptr; }, {{}, {0}, {}, {}});
    step("an edit", [&] { apply(json::array({edit(QStringLiteral("$e"), kBob, QStringLiteral("$2"), QStringLiteral("TWO"), 3100)})); },
         [&] { return byId(QStringLiteral("$2"))->text == QStringLiteral("TWO"); }, {{}, {}, {}, {1}});
    step("a redaction",
         [&] {
             apply({{{"type", "m.room.redaction"}, {"event_id", "$r"}, {"sender", kBob.toStdString()},
                     {"origin_server_ts", 3200}, {"redacts", "$1"}, {"content", json::object()}}});
         },
         [&] { return byId(QStringLiteral("$1")) == nullptr; }, {{2}, {}, {}, {}});

    // An own text: its echo comes first, then the server's event under the
    // same transaction takes its row.
    http->hold("PUT", kSend);
    auto sending = service->timeline().sendText(kRoom, QStringLiteral("mine"));
    ASSERT_TRUE(untilListed([&] { return !latest.empty() && latest[0]->text == QStringLiteral("mine"); }));
    // The key is taken while the row is still an echo, to be compared with the transaction id in
    // the request.
    const QString key = messageKey(latest[0]);
    // Goes past the 450 ms hold that the echo started, so that later rebuilds are not put off.
    clock->advance(500ms);
    http->unhold("PUT", kSend);
    http->release("PUT", kSend);
    wait(std::move(sending));
    const auto puts = http->requestsTo("PUT", kSend);
    ASSERT_EQ(puts.size(), 1u);
    // The transaction id is the last part of the send path. It is decoded from the url, since the
    // server's copy must repeat it exactly for the list to join the two.
    const auto parts = puts[0].url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    const QString txid = QUrl::fromPercentEncoding(parts.back().toUtf8());
    EXPECT_EQ(key, txid) << "an echo is keyed by its transaction";
    // The event has a new id, `$sent`, but keeps the key of its transaction. The change must
    // therefore be an update of row 0; a removal with an insertion would mean that the row had
    // lost its identity.
    step("the echo replaced by the server's event",
         [&] {
             json remote = message(QStringLiteral("$sent"), kMe, QStringLiteral("mine"), 4000);
             remote["unsigned"] = {{"transaction_id", txid.toStdString()}};
             apply(json::array({remote}));
         },
         [&] { return !latest.empty() && latest[0]->id == QStringLiteral("$sent") && latest[0]->status != MessageStatus::sending; },
         {{}, {}, {}, {0}});
}

TEST_F(TimelineTest, TheChangesABuildTellsAreTheListsDifference) {
    const QString messagesPath = QStringLiteral("/_matrix/client/v3/rooms/%21room%3Ahs.test/messages");
    {
        // Marked as limited and given a `prev_batch`, so there is something older to load when the
        // step that pages back runs.
        json room = {{"timeline", {{"events", {message(QStringLiteral("$1"), kBob, QStringLiteral("one"), 1000),
                                               message(QStringLiteral("$2"), kMe, QStringLiteral("two"), 2000),
                                               message(QStringLiteral("$3"), kBob, QStringLiteral("three"), 3000),
                                               message(QStringLiteral("$4"), kMe, QStringLiteral("four"), 4000)}},
                                   {"limited", true}, {"prev_batch", "p0"}}},
                     {"state", {{"events", {memberEvent(kMe), memberEvent(kBob)}}}}};
        wait(client->applySync({{"next_batch", ""}, {"rooms", {{"join", {{kRoom.toStdString(), room}}}}}}));
    }
    auto rows = service->timeline().watchMessages(kRoom);
    feed = rows;
    MessageList last;
    int lists = 0;
    subs.push_back(rows->listenChanges([&](const MessageList& list, const RowChanges& changes) {
        // The first list has no list before it to be compared with. For the later ones the told
        // changes must equal a full comparison of the two lists and must also lead from the old
        // list to the new one. `last` is overwritten after these checks, as they need the earlier
        // list.
        if (lists++ > 0) {
            EXPECT_EQ(changes, diffRows(last, list, messageKey)) << "the told changes are the difference";
            EXPECT_EQ(test::replayChanges(last, list, changes), list) << "played on the old list they give the new";
        }
        last = latest = list;
        listed.tell(list);
    }));
    ASSERT_TRUE(untilListed([&] { return core().timelines().isOpen(kRoom) && latest.size() == 4u; }));
    // Reads the shared counter for lists whose changes had to be found by comparing. The loop
    // below wants it unchanged over each step, because the build is meant to know its changes from
    // its own work.
    const auto diffed = [] { return Spans::shared().countOf(QStringLiteral("messages.diffed")); };
    const auto textOf = [&](const QString& id) { return byId(id) ? byId(id)->text : QString(); };

    // The page brings one older message and has no `end`, which in the Matrix protocol means there
    // is nothing further back.
    http->onJson("GET", messagesPath,
                 {{"chunk", {message(QStringLiteral("$0"), kBob, QStringLiteral("zero"), 500)}}, {"start", "p0"}});
    // Filled by the step that shows the echo and read by the one after it, which sends the
    // server's copy under that transaction.
    QString echo;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The steps build on one another: the echo must be there before its server copy, `$5` before
    // its redaction. Between them they add, change and remove rows at the front, in the middle and
    // at the old end of the list.
    const std::vector<Step> steps = {
        {"an event appended", [&] { apply(json::array({message(QStringLiteral("$5"), kBob, QStringLiteral("five"), 5000)})); },
         [&] { return byId(QStringLiteral("$5")) != nullptr; }},
        {"a page back", [&] { wait(service->timeline().loadOlder(kRoom)); },
         [&] { return byId(QStringLiteral("$0")) != nullptr; }},
        {"an edit", [&] { apply(json::array({edit(QStringLiteral("$e"), kBob, QStringLiteral("$3"), QStringLiteral("THREE"), 5100)})); },
         [&] { return textOf(QStringLiteral("$3")) == QStringLiteral("THREE"); }},
        {"a reaction",
         [&] { apply(json::array({reaction(QStringLiteral("$r"), kMe, QStringLiteral("$1"), QStringLiteral("👍"), 5200)})); },
         [&] { return byId(QStringLiteral("$1")) && !byId(QStringLiteral("$1"))->reactions.empty(); }},
        {"a redaction",
         [&] {
             apply({{{"type", "m.room.redaction"}, {"event_id", "$x"}, {"sender", kBob.toStdString()},
                     {"origin_server_ts", 5300}, {"redacts", "$5"}, {"content", json::object()}}});
         },
         [&] { return byId(QStringLiteral("$5")) == nullptr; }},
        {"an own text's echo", [&] {
             http->hold("PUT", kSend);
             auto sending = service->timeline().sendText(kRoom, QStringLiteral("mine"));
             ASSERT_TRUE(untilListed([&] { return !latest.empty() && latest[0]->text == QStringLiteral("mine"); }));
             echo = messageKey(latest[0]);
             clock->advance(500ms);
             http->unhold("PUT", kSend);
             http->release("PUT", kSend);
             wait(std::move(sending));
         }, [&] { return !latest.empty() && latest[0]->text == QStringLiteral("mine"); }},
        {"the echo replaced by its server copy",
         [&] {
             json remote = message(QStringLiteral("$sent"), kMe, QStringLiteral("mine"), 6000);
             remote["unsigned"] = {{"transaction_id", echo.toStdString()}};
             apply(json::array({remote}));
         },
         [&] { return byId(QStringLiteral("$sent")) && byId(QStringLiteral("$sent"))->status != MessageStatus::sending; }},
        {"a member's new name",
         [&] { apply(json::array({namedMember(kBob, QStringLiteral("Robert"), QStringLiteral("$n"), 6100)})); },
         [&] { return byId(QStringLiteral("$1")) && byId(QStringLiteral("$1"))->senderName == QStringLiteral("Robert"); }},
        {"a receipt moving",
         [&] { apply(json::array(), json::array({receipt(kBob, QStringLiteral("$4"), 6200)})); },
         [&] { return byId(QStringLiteral("$4")) && byId(QStringLiteral("$4"))->status == MessageStatus::read; }},
        {"a local send failing",
         [&] {
             // One send is refused with a 403. The caller gets an exception, and the text must
             // still stay in the list with the status `error` instead of vanishing. The clock is
             // then moved past the echo's hold, so the list that shows the failure can be built.
             http->once("PUT", kSend, [](const mx::HttpRequest&) { return FakeHttpClient::json({{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403); });
             EXPECT_THROW(wait(service->timeline().sendText(kRoom, QStringLiteral("lost"))), ChatException);
             clock->advance(500ms);
         },
         [&] {
             return !latest.empty() && latest[0]->text == QStringLiteral("lost") && latest[0]->status == MessageStatus::error;
         }},
        {"a hidden event removed", [&] { wait(service->timeline().hideMessage(kRoom, QStringLiteral("$2"))); },
         [&] { return byId(QStringLiteral("$2")) == nullptr; }},
        {"a gap: the window starts over",
         [&] {
             // A limited timeline with a new `prev_batch` says that events are missing between the
             // old window and these two. The told changes must be right in this case as well,
             // where nearly the whole list is replaced at once.
             json room = {{"timeline", {{"events", {message(QStringLiteral("$10"), kBob, QStringLiteral("ten"), 9000),
                                                    message(QStringLiteral("$11"), kBob, QStringLiteral("eleven"), 9100)}},
                                        {"limited", true}, {"prev_batch", "p9"}}}};
             wait(client->applySync({{"next_batch", ""}, {"rooms", {{"join", {{kRoom.toStdString(), room}}}}}}));
         },
         [&] { return byId(QStringLiteral("$11")) != nullptr; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Remembers the number of lists so that the step must bring at least one new one.
        // Otherwise a condition that already held could let a step pass without a build to look
        // at.
        const int from = lists;
        const auto before = diffed();
        step.act();
        ASSERT_TRUE(untilListed(step.done));
        EXPECT_GT(lists, from);
        EXPECT_EQ(diffed(), before) << "the build told its changes";
    }
}

} // namespace
} // namespace tolm::test::timeline_cases
