// Scheduled messages against a scripted server: the delay of a send time,
// the support probe and its cache, listing, editing and rescheduling (new
// delayed event first), sending now and deleting with ids that are gone,
// and contacts and locations sent as room events.

#include "service_fixture.h"

#include "data/matrix/scheduled.h"

#include <QUrlQuery>

namespace tolm::test::scheduled_cases {
namespace {

using nlohmann::json;

// The room nearly all tests send to. Its id appears percent-encoded in the paths below, where
// "!s:hs.test" becomes "%21s%3Ahs.test", so changing it means changing kSend too.
const QString kRoom = QStringLiteral("!s:hs.test");
const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
// The trailing star stands for the transaction id that ends a Matrix send path, which the tests
// cannot know in advance.
const QString kSend = QStringLiteral("/_matrix/client/v3/rooms/%21s%3Ahs.test/send/m.room.message/*");
const QString kVersions = QStringLiteral("/_matrix/client/versions");
// The probe goes to a room id of its own, so its requests are never counted among the sends to
// kRoom.
const QString kProbe = QStringLiteral("/_matrix/client/v3/rooms/%21tolm-delay-probe%3Ahs.test/send/m.room.message/*");
const QString kDelayed = QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events");

// One entry of the server's listing. It holds no send time: that is running_since plus delay, both
// in milliseconds. The room defaults to kRoom, so only an entry for another chat has to name one.
json delayedEvent(const std::string& id, qint64 runningSince, qint64 delay, json content, const std::string& room = "!s:hs.test") {
    return {{"delay_id", id}, {"room_id", room}, {"type", "m.room.message"}, {"delay", delay},
            {"running_since", runningSince}, {"content", std::move(content)}};
}

// Gives an empty string when the request has no delay in its query, which is how the last test
// tells an immediate send from a delayed one.
QString delayOf(const mx::HttpRequest& request) {
    return QUrlQuery(request.url).queryItemValue(QString::fromLatin1(mx::kDelayQueryKey));
}

TEST(ScheduledRules, DelaysAreAtLeastOneSecond) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000);
    struct Case {
        qint64 ahead;
        qint64 delay;
    };
    // A time 200 ms ahead and one a minute in the past are both raised to 1000 ms. Exactly 1000 is
    // kept, and so are longer delays, up to the full day of 86400000 ms.
    for (const auto& c : std::vector<Case>{{200, 1000}, {-60000, 1000}, {1000, 1000}, {1500, 1500}, {86'400'000, 86'400'000}})
        EXPECT_EQ(delayUntil(now, now.addMSecs(c.ahead)).count(), c.delay) << c.ahead;
}

TEST(ScheduledRules, ListedDelayedEventsBecomeMessagesInSendOrder) {
    // The event has been running since 1000 with a delay of 5000, so the message is due at 6000.
    const auto text = scheduledOfDelayed(*mx::DelayedEvent::fromJson(delayedEvent("d1", 1000, 5000, {{"msgtype", "m.text"}, {"body", "hi"}})));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->id, QStringLiteral("d1"));
    EXPECT_EQ(text->time, QDateTime::fromMSecsSinceEpoch(6000));
    EXPECT_EQ(text->text, QStringLiteral("hi"));
    EXPECT_FALSE(text->media.has_value());

    // Here body and filename are equal, so the text comes out empty while the media still carries
    // the whole content with its url.
    const auto photo = scheduledOfDelayed(*mx::DelayedEvent::fromJson(
        delayedEvent("d2", 0, 1000, {{"msgtype", "m.image"}, {"body", "a.png"}, {"filename", "a.png"}, {"url", "mxc://hs.test/a"}})));
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->text, QString()) << "a body that is the file name is no caption";
    ASSERT_TRUE(photo->media.has_value());
    EXPECT_EQ((*photo->media)["url"], "mxc://hs.test/a");

    // Both events parse, as the dereference of fromJson needs. It is scheduledOfDelayed that turns
    // them away, one for its event type and the other for having no msgtype.
    json notMessage = delayedEvent("d3", 0, 1000, {{"body", "x"}});
    notMessage["type"] = "m.reaction";
    EXPECT_FALSE(scheduledOfDelayed(*mx::DelayedEvent::fromJson(notMessage)).has_value());
    EXPECT_FALSE(scheduledOfDelayed(*mx::DelayedEvent::fromJson(delayedEvent("d4", 0, 1, {{"body", "no msgtype"}}))).has_value());

    // The entry without a time has no place on the clock and sorts after every timed one, so the
    // order is 1000, 9000, then "online".
    std::vector<ScheduledMessage> list = {{QStringLiteral("late"), QDateTime::fromMSecsSinceEpoch(9000), {}, {}, {}},
                                          {QStringLiteral("online"), std::nullopt, {}, {}, {}},
                                          {QStringLiteral("early"), QDateTime::fromMSecsSinceEpoch(1000), {}, {}, {}}};
    std::vector<QString> order;
    for (const auto& m : scheduledInOrder(list)) order.push_back(m.id);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("online")}));
}

TEST(ScheduledRules, EditingATextKeepsAMediaMessagesFileName) {
    const json photo = {{"msgtype", "m.image"}, {"body", "cap"}, {"filename", "a.png"}, {"format", "org.matrix.custom.html"},
                        {"formatted_body", "<b>cap</b>"}, {"url", "mxc://hs.test/a"}, {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$r"}}}}}};
    // Clearing the caption puts the file name back into body. The formatted pair must go as well,
    // or the old caption would live on in its HTML form. The url and the reply relation are not
    // part of the text and stay.
    const json emptied = withScheduledText(photo, QString(), std::nullopt);
    EXPECT_EQ(emptied["body"], "a.png");
    EXPECT_FALSE(emptied.contains("format"));
    EXPECT_FALSE(emptied.contains("formatted_body"));
    EXPECT_EQ(emptied["url"], "mxc://hs.test/a");
    EXPECT_EQ(emptied["m.relates_to"], photo["m.relates_to"]);

    // A plain text has no file name to fall back on, so body becomes empty and no filename key is
    // made up.
    const json text = withScheduledText({{"msgtype", "m.text"}, {"body", "old"}}, QString(), std::nullopt);
    EXPECT_EQ(text["body"], "") << "a text keeps its emptied text";
    EXPECT_FALSE(text.contains("filename"));

    // Without a filename key, body is the only place that holds "doc.pdf". It has to be moved to
    // filename before the caption "see" replaces it, or the name would be lost.
    const json named = withScheduledText({{"msgtype", "m.file"}, {"body", "doc.pdf"}}, QStringLiteral("see"), QStringLiteral("<i>see</i>"));
    EXPECT_EQ(named["filename"], "doc.pdf") << "the old body was the name";
    EXPECT_EQ(named["formatted_body"], "<i>see</i>");
}

TEST(ScheduledRules, ALocationHasSixDecimals) {
    // The values are padded to six decimals, so 55.75 becomes 55.750000. The body puts a space
    // after the comma and the geo URI does not.
    EXPECT_EQ(locationContent(GeoPoint{55.75, -37.6175}),
              json({{"msgtype", "m.location"}, {"body", "55.750000, -37.617500"}, {"geo_uri", "geo:55.750000,-37.617500"}}));
}

// Logs in with one joined chat and a server that accepts every delayed send to it and every action
// on a delayed event. Tests script only what differs, mostly with answers that are used once.
class ScheduledTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
        // An answer with a delay_id instead of an event_id is how the server says that the event
        // was put off and not sent.
        http->onJson("PUT", kSend, {{"delay_id", "new"}});
        http->onJson("POST", kDelayed + QStringLiteral("/*"), json::object());
    }
    ScheduledOps& scheduled() { return service->scheduled(); }
    // Bodies of all sends to kRoom since the test began, in request order. The list is cumulative,
    // so later size checks in a test include its earlier sends.
    std::vector<json> sentBodies() {
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", kSend)) out.push_back(json::parse(r.body.toStdString()));
        return out;
    }
    // Pairs the delay id, taken from the last path segment, with the action named in the body, in
    // request order. A cancel of "old" reads as {"old", "cancel"}.
    std::vector<std::pair<QString, std::string>> actions() {
        std::vector<std::pair<QString, std::string>> out;
        for (const auto& r : http->requestsTo("POST", kDelayed + QStringLiteral("/*")))
            out.emplace_back(r.url.path().section(QLatin1Char('/'), -1), json::parse(r.body.toStdString())["action"]);
        return out;
    }
    // Counts from the fixture's clock and not from the system time, so the delays can be compared
    // exactly. The false means that a time is given, unlike the "when online" form.
    ScheduleAt at(qint64 aheadMs) { return ScheduleAt{false, clock->now().addMSecs(aheadMs)}; }
};

TEST_F(ScheduledTest, ATextIsSentWithItsDelayAndContent) {
    // The time is only 200 ms ahead, so the request must carry the minimum of 1000. The one
    // message also has markup, a mention and a reply, to show that a delayed send keeps all three.
    wait(scheduled().scheduleText(kRoom, QStringLiteral("**hello** @ann"), at(200), {},
                                  {Mention{QStringLiteral("@ann"), QStringLiteral("@ann:hs.test")}}, QStringLiteral("$r"), {}));
    const auto sent = http->requestsTo("PUT", kSend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(delayOf(sent[0]), QStringLiteral("1000"));
    const json body = json::parse(sent[0].body.toStdString());
    EXPECT_EQ(body["msgtype"], "m.text");
    EXPECT_EQ(body["format"], "org.matrix.custom.html");
    EXPECT_EQ(body["m.mentions"]["user_ids"], json::array({"@ann:hs.test"}));
    EXPECT_EQ(body["m.relates_to"]["m.in_reply_to"]["event_id"], "$r");

    // The whole body is compared here, so a format, mentions or relation key added to plain text
    // without a reply would fail the test.
    wait(scheduled().scheduleText(kRoom, QStringLiteral("plain"), at(3'600'000), {}, {}, std::nullopt, {}));
    EXPECT_EQ(delayOf(http->requestsTo("PUT", kSend).back()), QStringLiteral("3600000"));
    EXPECT_EQ(sentBodies().back(), json({{"msgtype", "m.text"}, {"body", "plain"}}));
}

TEST_F(ScheduledTest, SchedulingWithoutATimeOrOutsideAnOwnChatFails) {
    // The m.bridge state with protocol id "telegram", set by the bot, makes this room a Telegram
    // chat. No route for it is set up, which is what the third case relies on.
    applyRooms(rooms({joinedRoom(kPortal, json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, kBot),
                                                       stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                                                  {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}}}}, kBot),
                                                       memberEvent(kMe)}))}));
    struct Case {
        const char* name;
        QString chat;
        ScheduleAt when;
        ChatError error;
    };
    // "When online" gives no time from which a delay could be worked out, so an own chat has to
    // refuse it. The other two rows have a valid time and fail because of the chat.
    const std::vector<Case> cases = {
        {"when online in an own chat", kRoom, ScheduleAt{true, std::nullopt}, ChatError::unknown},
        {"unknown chat", QStringLiteral("!gone:hs.test"), at(5000), ChatError::unknown},
        {"Telegram without the route", kPortal, at(5000), ChatError::telegramNoRoute},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW would not show which error was thrown, so the exception is caught and its
        // code compared. ADD_FAILURE lets the remaining cases run.
        try {
            wait(scheduled().scheduleText(c.chat, QStringLiteral("x"), c.when, {}, {}, std::nullopt, {}));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ChatException& e) {
            EXPECT_EQ(e.error(), c.error) << c.name;
        }
    }
    EXPECT_TRUE(http->requestsTo("PUT", kSend).empty());
    // No value means that scheduled messages cannot be listed for this chat, which differs from an
    // empty list.
    EXPECT_EQ(wait(scheduled().scheduledMessages(kPortal)), std::nullopt);
}

TEST_F(ScheduledTest, SupportIsProbedOnceAndOnlyTheTooLargeAnswerCounts) {
    // The field lists says whether a list is expected at all, even an empty one. Each row sets it,
    // as the dereference in the loop needs.
    struct Case {
        const char* name;
        std::optional<json> versions;  // none: the request fails
        std::optional<std::pair<json, int>> probe;  // none: no probe expected
        std::optional<bool> lists;
    };
    // An advertised feature settles the matter without a probe, while a flag of false or a failed
    // versions request does not. Only the "too large" error shows that the server read the delay.
    // A 403 could come from a server that ignores it, and an event_id means that the event was
    // sent at once.
    const std::vector<Case> cases = {
        {"advertised", json{{"unstable_features", {{"org.matrix.msc4140", true}}}}, std::nullopt, true},
        {"too large", json{{"versions", {"v1.11"}}}, std::pair{json{{"errcode", "ORG.MATRIX.MSC4140_DELAY_TOO_LARGE"}, {"error", "big"}}, 400}, true},
        {"other error", json{{"unstable_features", {{"org.matrix.msc4140", false}}}}, std::pair{json{{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403}, false},
        {"sent at once", std::nullopt, std::pair{json{{"event_id", "$oops"}}, 200}, false},
    };
    for (const auto& c : cases) {
        // The support answer is kept by the running service, so each case has to start afresh or
        // it would see the answer of the case before.
        restart();
        ASSERT_TRUE(client->isLogged()) << c.name;
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
        if (c.versions) http->onceJson("GET", kVersions, *c.versions);
        else http->onceJson("GET", kVersions, {{"errcode", "M_UNKNOWN"}, {"error", "x"}}, 500);
        if (c.probe) http->onceJson("PUT", kProbe, c.probe->first, c.probe->second);
        http->onJson("GET", kDelayed, {{"delayed_events", json::array()}});
        // Counted before the call so that probes of earlier cases do not matter: the number may
        // grow by one if the row has a probe, and otherwise not at all.
        const auto probesBefore = http->requestsTo("PUT", kProbe).size();
        const auto first = wait(scheduled().scheduledMessages(kRoom));
        EXPECT_EQ(first.has_value(), *c.lists) << c.name;
        EXPECT_EQ(http->requestsTo("PUT", kProbe).size(), probesBefore + (c.probe ? 1 : 0)) << c.name;
        if (c.probe) {
            // 10^15 ms is more than 31,000 years, a delay that a server with any sensible limit
            // refuses, so a probe that is understood leaves nothing scheduled.
            EXPECT_EQ(delayOf(http->requestsTo("PUT", kProbe).back()), QStringLiteral("1000000000000000")) << c.name;
        }
        // The second call must not ask for the versions again. This holds for all four rows, so a
        // "no" is kept just like a "yes".
        const auto versionsAsked = http->requestsTo("GET", kVersions).size();
        wait(scheduled().scheduledMessages(kRoom));
        EXPECT_EQ(http->requestsTo("GET", kVersions).size(), versionsAsked) << c.name << ": the answer is kept";
    }
}

TEST_F(ScheduledTest, ARateLimitedProbeIsAskedAgain) {
    http->onJson("GET", kVersions, {{"versions", {"v1.11"}}});
    // Being told to slow down says nothing about support, so the first call gives no list but must
    // not store a "no". The second call probes again, gets the "too large" answer and can list.
    http->onceJson("PUT", kProbe, {{"errcode", "M_LIMIT_EXCEEDED"}, {"error", "slow"}}, 429);
    http->onceJson("PUT", kProbe, {{"errcode", "ORG.MATRIX.MSC4140_DELAY_TOO_LARGE"}, {"error", "big"}}, 400);
    http->onJson("GET", kDelayed, {{"delayed_events", json::array()}});
    EXPECT_EQ(wait(scheduled().scheduledMessages(kRoom)), std::nullopt);
    EXPECT_TRUE(wait(scheduled().scheduledMessages(kRoom)).has_value());
    EXPECT_EQ(http->requestsTo("PUT", kProbe).size(), 2u);
}

TEST_F(ScheduledTest, OnlyThisChatsMessagesAreListedInSendOrder) {
    http->onJson("GET", kVersions, {{"unstable_features", {{"org.matrix.msc4140", true}}}});
    // The due times are 10000 for "late" and 3000 for "early", though the server lists "late"
    // first. "other" belongs to another room, and the entry without a delay_id is dropped without
    // spoiling the rest.
    http->onJson("GET", kDelayed, {{"delayed_events", json::array({
        delayedEvent("late", 1000, 9000, {{"msgtype", "m.text"}, {"body", "b"}}),
        delayedEvent("other", 1000, 1000, {{"msgtype", "m.text"}, {"body", "x"}}, "!o:hs.test"),
        delayedEvent("early", 1000, 2000, {{"msgtype", "m.text"}, {"body", "a"}}),
        {{"room_id", "!s:hs.test"}, {"content", {{"body", "no delay id"}}}},
    })}});
    const auto listed = wait(scheduled().scheduledMessages(kRoom));
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].id, QStringLiteral("early"));
    EXPECT_EQ((*listed)[1].id, QStringLiteral("late"));
}

TEST_F(ScheduledTest, EditingAndReschedulingSendTheNewEventBeforeCancellingTheOld) {
    // This answer stays the same for the whole test, so "old" is still listed with the text
    // "before" after it was cancelled, and each later step starts from that content. The key
    // x.keep shows that unknown content survives an edit.
    http->onJson("GET", kDelayed, {{"delayed_events", json::array({delayedEvent("old", clock->now().toMSecsSinceEpoch(), 60000,
                                                                                 {{"msgtype", "m.text"}, {"body", "before"}, {"x.keep", 1}})})}});
    wait(scheduled().editScheduledText(kRoom, QStringLiteral("old"), QStringLiteral("after")));
    ASSERT_EQ(sentBodies().size(), 1u);
    EXPECT_EQ(sentBodies()[0], json({{"msgtype", "m.text"}, {"body", "after"}, {"x.keep", 1}}));
    EXPECT_EQ(delayOf(http->requestsTo("PUT", kSend)[0]), QStringLiteral("60000")) << "the old send time is kept";
    EXPECT_EQ(actions(), (std::vector<std::pair<QString, std::string>>{{QStringLiteral("old"), "cancel"}}));

    // Only the time changes: 7200 s give a delay of 7200000 ms, and the content is taken from the
    // server's listing.
    wait(scheduled().rescheduleMessage(kRoom, QStringLiteral("old"), clock->now().addSecs(7200)));
    EXPECT_EQ(delayOf(http->requestsTo("PUT", kSend).back()), QStringLiteral("7200000"));
    EXPECT_EQ(sentBodies().back()["body"], "before") << "the old content";

    // The replacement is sent first, so a failing cancel is reported but leaves a third body on
    // the server. In the opposite order, a failing send after the cancel would lose the message.
    http->onceJson("POST", kDelayed + QStringLiteral("/old"), {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    EXPECT_THROW(wait(scheduled().rescheduleMessage(kRoom, QStringLiteral("old"), clock->now().addSecs(60))), ChatException);
    EXPECT_EQ(sentBodies().size(), 3u) << "the new one stays even when the cancel failed: nothing is lost";

    // "gone" is not in the listing, so there is no content to edit. The call fails before anything
    // is sent, and the count stays at three.
    try {
        wait(scheduled().editScheduledText(kRoom, QStringLiteral("gone"), QStringLiteral("x")));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::scheduledGone);
    }
    EXPECT_EQ(sentBodies().size(), 3u);
}

TEST_F(ScheduledTest, DeletingSkipsGoneIdsButSendingNowStopsAtThem) {
    // Only "b" is answered with 404. An id that is already gone needs no deleting, so the call
    // goes on to "c" and does not throw.
    http->onceJson("POST", kDelayed + QStringLiteral("/b"), {{"errcode", "M_NOT_FOUND"}, {"error", "no such delay"}}, 404);
    wait(scheduled().deleteScheduled(kRoom, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(actions(), (std::vector<std::pair<QString, std::string>>{{QStringLiteral("a"), "cancel"}, {QStringLiteral("b"), "cancel"}, {QStringLiteral("c"), "cancel"}}));

    http->onceJson("POST", kDelayed + QStringLiteral("/x"), {{"errcode", "M_NOT_FOUND"}, {"error", "no such delay"}}, 404);
    // Sending stops at the first missing id, and the error carries the server's own text. The
    // total of four actions is the three cancels above plus the send of "x".
    try {
        wait(scheduled().sendScheduledNow(kRoom, {QStringLiteral("x"), QStringLiteral("y")}));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::scheduledGone);
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("no such delay")));
    }
    EXPECT_EQ(actions().size(), 4u) << "y is left untouched";
    EXPECT_EQ(actions().back(), std::make_pair(QStringLiteral("x"), std::string("send")));
}

TEST_F(ScheduledTest, ContactsAndLocationsGoAsRoomEvents) {
    const QString sendPath = QStringLiteral("/_matrix/client/v3/rooms/%21s%3Ahs.test/send/m.room.message/*");
    // The same path as kSend, but now answered with an event_id, as for a message that goes out at
    // once.
    http->onJson("PUT", sendPath, {{"event_id", "$sent"}});
    wait(scheduled().sendLocation(kRoom, GeoPoint{1.5, 2.25}, std::nullopt));
    SharedContact ann;
    ann.firstName = QStringLiteral("Ann");
    ann.phone = QStringLiteral("+15550100");
    wait(scheduled().sendContact(kRoom, ann, std::nullopt));
    const auto sent = http->requestsTo("PUT", sendPath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(delayOf(sent[0]).isEmpty()) << "not delayed";
    const json location = json::parse(sent[0].body.toStdString());
    EXPECT_EQ(location["geo_uri"], "geo:1.500000,2.250000");
    // The contact is an ordinary text message with its data under an extra key, so a client that
    // does not know the key still gets a text message.
    const json card = json::parse(sent[1].body.toStdString());
    EXPECT_EQ(card["msgtype"], "m.text");
    EXPECT_TRUE(card.contains("com.vantor.contact"));
    // Unlike scheduleText, which throws for an unknown chat, this call finishes quietly. An
    // exception out of wait would fail the test here.
    wait(scheduled().sendLocation(QStringLiteral("!gone:hs.test"), GeoPoint{}, std::nullopt));
    EXPECT_EQ(http->requestsTo("PUT", sendPath).size(), 2u) << "an unknown chat sends nothing";
}

} // namespace
} // namespace tolm::test::scheduled_cases
