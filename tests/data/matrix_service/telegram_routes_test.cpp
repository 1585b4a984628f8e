// What the chat service asks of the Telegram bridge, against a scripted
// bridge: cleared history, the unread mark and drafts mirrored (a missing
// route asked once a run), sponsored clicks and reports, scheduled messages
// and contacts of a portal, and the management of Telegram chats next to
// the own network's groups, each with the portal's login.

#include "service_fixture.h"

#include "fixtures/part_upload_service.h"

#include "data/bridges/telegram_bridge_client.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/names.h"
#include "data/matrix/own_groups.h"
#include "support/failure_of.h"

#include <QUrlQuery>

namespace tolm::test {
namespace {

using nlohmann::json;

// The three rooms stand for three outcomes that the tests compare: kPortal's requests go to the
// bridge, kGroup is answered from its own room state, and kPlain, which holds nothing but my
// member event, is neither of the two.
const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kGroup = QStringLiteral("!own:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kOther = QStringLiteral("@b:hs.test");
// Routes are appended to this prefix, and the prefix plus an asterisk matches any of them. The
// whoami path lacks the last segment, so it falls outside such a pattern and needs an answer of
// its own.
const QString kBridge = QStringLiteral("/api/telegram/v3/vantor/");
// The user id is percent-encoded as it appears in the request path: @ is %40 and the colon is %3A.
// A pattern with the plain id would not match.
const QString kUserRooms = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/");

// The own group's state, on whose numbers the management test rests: three joined members, one
// banned, and me with an admin title. Adding a member or moving a level here changes the counts,
// roles and rights expected there.
json groupState() {
    // My 100 is above the 90 needed to change power levels and Bob's 50 is below it, while Cat
    // falls to users_default 0. Sending and inviting need 0, so an ordinary member has just these
    // two; kicking, banning, redacting and other state need 50.
    const json levels = {{"users", {{kMe.toStdString(), 100}, {kOther.toStdString(), 50}}},
                         {"users_default", 0}, {"events_default", 0}, {"state_default", 50}, {"invite", 0},
                         {"kick", 50}, {"ban", 50}, {"redact", 50},
                         {"events", {{"m.room.join_rules", 50}, {"m.room.power_levels", 90}}}};
    // The topic carries blanks at both ends on purpose: the chat info must give it back as "our
    // team".
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}),
                        stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Team"}}),
                        stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "  our team "}}),
                        stateEvent(QStringLiteral("m.room.power_levels"), {}, levels),
                        stateEvent(QStringLiteral("m.room.join_rules"), {}, {{"join_rule", "invite"}}),
                        stateEvent(QStringLiteral("com.vantor.admin_title"), kMe, {{"title", "Chief"}}),
                        memberEvent(kMe), memberEvent(kOther, QStringLiteral("join"), {{"displayname", "Bob"}}),
                        memberEvent(QStringLiteral("@c:hs.test"), QStringLiteral("join"), {{"displayname", "Cat"}}),
                        memberEvent(QStringLiteral("@d:hs.test"), QStringLiteral("ban"))});
}

// Runs the chat service against scripted HTTP answers, with the three rooms already joined. The
// helpers read what was sent: the body for the payload, the query for the login.
class TelegramRoutesTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        // The portal's single message is from the bot at time 5000. The clear test depends on that
        // time being lower than the 7000 its bridge answer gives.
        applyRooms(rooms({joinedRoom(kPortal, telegramPortalState(),
                                     json::array({message(QStringLiteral("$a"), kBot, QStringLiteral("a"), 5000)})),
                          joinedRoom(kGroup, groupState()),
                          joinedRoom(kPlain, json::array({memberEvent(kMe)}))}));
        // These standing answers make any account data write, room write or bridge call succeed.
        // An answer set with onceJson is used up by one matching request, after which the standing
        // one applies again. An unwanted call therefore does not fail by itself, and the tests
        // have to count requests to notice it.
        http->onJson("PUT", kUserRooms + QStringLiteral("*"), json::object());
        http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"event_id", "$put"}});
        http->onJson("POST", kBridge + QStringLiteral("*"), json::object());
    }
    // The requests to one bridge route.
    std::vector<mx::HttpRequest> asked(const QString& route) { return http->requestsTo("POST", kBridge + route); }
    // Comparing parsed JSON makes the order of keys irrelevant, but an extra or missing key still
    // breaks equality. A body that is empty or not JSON throws here and so fails the test.
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // The login travels in the URL's query, not in the body, so comparing bodies never covers it.
    // Without the parameter this yields an empty string.
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
    // Reads the mark from the account data the client holds, not from a request. No such data
    // reads as 0, the same as never cleared.
    qint64 clearedOf(const QString& id) {
        auto data = room(id)->accountData(QString::fromLatin1(kClearedType));
        return data ? clearedTsOf(data->content()) : 0;
    }
    // Lets the mirrors started without waiting reach the bridge: until
    // nothing is left in flight, the route then asked count times at least.
    void settle(const QString& route = {}, std::size_t count = 0) {
        // Draining comes first, so the count below is taken when no request is still under way.
        EXPECT_TRUE(ServiceFixture::settle());
        if (!route.isEmpty()) {
            // A lower bound is enough here; callers that need the exact number compare it
            // themselves afterwards.
            EXPECT_GE(asked(route).size(), count) << route.toStdString();
        }
    }
};

// The cases share one portal and run in order, each starting from the cleared time the one before
// it left behind.
TEST_F(TelegramRoutesTest, ClearingAPortalTakesTheBridgesTime) {
    struct Case {
        const char* name;
        int status;
        json answer;
        bool done;
        qint64 cleared;
    };
    // The bare 404 gives false and leaves 0. It does not silence the route, since the second case
    // still gets its 7000 from the bridge. In the third, the newest message is at 5000, below the
    // 7000 already stored, and the expected 7000 means the mark does not move back.
    const std::vector<Case> cases = {
        {"no route", 404, json::object(), false, 0},
        {"a time of its own", 200, {{"ts", 7000}}, true, 7000},
        {"no time: the newest message", 200, json::object(), true, 7000},
    };
    // The for_all flag and the login are checked in each round, the refused one included, so the
    // request must be complete even when the route turns out to be missing.
    for (const auto& c : cases) {
        http->onceJson("POST", kBridge + QStringLiteral("chat/clear"), c.answer, c.status);
        EXPECT_EQ(wait(service->historyMarks().clearHistory(kPortal, true)), c.done) << c.name;
        EXPECT_EQ(clearedOf(kPortal), c.cleared) << c.name;
        EXPECT_EQ(bodyOf(asked(QStringLiteral("chat/clear")).back()), (json{{"room_id", "!tg:hs.test"}, {"for_all", true}}));
        EXPECT_EQ(loginOf(asked(QStringLiteral("chat/clear")).back()), QStringLiteral("42"));
    }
    // The fixture would answer such a write with success, so the list of requests is the one place
    // where it would show.
    EXPECT_TRUE(http->requestsTo("PUT", kUserRooms + QStringLiteral("*")).empty())
        << "a portal's clear time is not written to the server";

    // A refusal is a failure, not "not cleared".
    http->onceJson("POST", kBridge + QStringLiteral("chat/clear"), {{"errcode", "VANTOR.NOT_A_CHAT"}}, 404);
    // The status is 404 as in the first case above; the errcode in the body is what turns a plain
    // false into an error.
    EXPECT_EQ(failureOf(service->historyMarks().clearHistory(kPortal, false)).error(), ChatError::telegramNoRoute);
}

// Mirrors run behind the local action: waiting for the action does not wait for the bridge. Each
// count is therefore taken after settle(), or a late request would land in the next step's number.
TEST_F(TelegramRoutesTest, MarksAndDraftsAreMirroredAndAMissingRouteIsAskedOnce) {
    struct Case {
        const char* name;
        QString route;
        std::function<void()> act;
        json body;
    };
    // The draft's time is in milliseconds and goes out unchanged as ts 9000, unlike the dates of
    // scheduled messages, which are in seconds.
    ChatDraft draft{QStringLiteral("hello"), QStringLiteral("$a"), QDateTime::fromMSecsSinceEpoch(9000)};
    const std::vector<Case> cases = {
        {"unread", QStringLiteral("chat/unread"), [&] { wait(service->historyMarks().markUnread(kPortal, true)); },
         {{"room_id", "!tg:hs.test"}, {"unread", true}}},
        {"draft", QStringLiteral("chat/draft"), [&] { wait(service->drafts().setDraft(kPortal, draft)); },
         {{"room_id", "!tg:hs.test"}, {"text", "hello"}, {"reply_to", "$a"}, {"ts", 9000}}},
    };
    // A bridge that fails never fails the mark here.
    http->onceJson("POST", kBridge + QStringLiteral("chat/unread"), json::object(), 500);
    // The 500 set above is used up by this call. It does not mark the route as missing, because
    // the unread case below still has to reach the bridge.
    EXPECT_NO_THROW(wait(service->historyMarks().markUnread(kPortal, false)));
    // Without this wait the failing request could arrive after the first count below and be taken
    // for the case's own.
    settle(QStringLiteral("chat/unread"), 1);
    for (const auto& c : cases) {
        // Counts are relative because the unread route has been asked before. There it starts at
        // 1, becomes 2 with the first act and 3 with the 501, and must still be 3 after the last
        // act.
        const auto before = asked(c.route).size();
        c.act();
        settle(c.route, before + 1);
        settle();  // and answered
        ASSERT_EQ(asked(c.route).size(), before + 1) << c.name;
        EXPECT_EQ(bodyOf(asked(c.route).back()), c.body) << c.name;
        EXPECT_EQ(loginOf(asked(c.route).back()), QStringLiteral("42")) << c.name;

        // The bridge lacks the route: asked this once, then left alone.
        http->onceJson("POST", kBridge + c.route, json::object(), 501);
        c.act();
        settle(c.route, before + 2);
        settle();
        // The act before this one repeated the same value and was sent nonetheless, so silence now
        // comes from the remembered missing route and not from an unchanged value.
        c.act();
        settle();
        EXPECT_EQ(asked(c.route).size(), before + 2) << c.name;
    }
    // Other chats never reach the bridge.
    const auto all = http->requestsTo("POST", kBridge + QStringLiteral("*")).size();
    wait(service->historyMarks().markUnread(kPlain, true));
    wait(service->drafts().setDraft(kGroup, draft));
    settle();
    EXPECT_EQ(http->requestsTo("POST", kBridge + QStringLiteral("*")).size(), all);
}

// The ad is put into the timeline directly and each answer of the bridge is followed by a look at
// whether it is still there. What removes it is the errcode, which is tried with two different
// statuses.
TEST_F(TelegramRoutesTest, AnAdTheBridgeNoLongerKnowsIsDropped) {
    TelegramSponsored ad;
    ad.eventId = QStringLiteral("$ad");
    parts().timeline.keepSponsored(kPortal, ad);
    wait(service->historyMarks().telegramSponsoredClick(kPortal, QStringLiteral("$ad")));
    EXPECT_EQ(bodyOf(asked(QStringLiteral("sponsored/click")).at(0)), (json{{"room_id", "!tg:hs.test"}, {"event_id", "$ad"}}));
    // A click that succeeds leaves the ad in place.
    EXPECT_TRUE(parts().timeline.sponsoredOf(kPortal).has_value());

    // A report takes two steps. Asked without an option, the bridge answers with the choices, here
    // x for "Spam", and done stays false; the second call names the option chosen.
    http->onceJson("POST", kBridge + QStringLiteral("sponsored/report"),
                   {{"done", false}, {"options", {{{"option", "x"}, {"text", "Spam"}}}}});
    EXPECT_EQ(wait(service->historyMarks().telegramSponsoredReport(kPortal, QStringLiteral("$ad"), std::nullopt)),
              (std::optional<SponsoredReport>(SponsoredReport{false, false, {{QStringLiteral("x"), QStringLiteral("Spam")}}})));

    // The status is 400 here and 404 for the click below, with the same errcode, and both lead to
    // a dropped ad. The caller gets an empty result instead of an error.
    http->onceJson("POST", kBridge + QStringLiteral("sponsored/report"), {{"errcode", "VANTOR.NOT_AN_AD"}}, 400);
    EXPECT_EQ(wait(service->historyMarks().telegramSponsoredReport(kPortal, QStringLiteral("$ad"), QStringLiteral("x"))),
              std::nullopt);
    EXPECT_FALSE(parts().timeline.sponsoredOf(kPortal).has_value()) << "the gone ad left the chat";

    // The report has just removed the ad, so it is put back; otherwise the last check would hold
    // without the click dropping anything.
    parts().timeline.keepSponsored(kPortal, ad);
    http->onceJson("POST", kBridge + QStringLiteral("sponsored/click"), {{"errcode", "VANTOR.NOT_AN_AD"}}, 404);
    EXPECT_NO_THROW(wait(service->historyMarks().telegramSponsoredClick(kPortal, QStringLiteral("$ad"))));
    EXPECT_FALSE(parts().timeline.sponsoredOf(kPortal).has_value());

    // A bridge without the click route is asked once a run.
    http->onceJson("POST", kBridge + QStringLiteral("sponsored/click"), json::object(), 405);
    // An event id that is not in the timeline is still sent to the bridge, which answers 405 and
    // thereby marks the route as missing.
    wait(service->historyMarks().telegramSponsoredClick(kPortal, QStringLiteral("$b")));
    wait(service->historyMarks().telegramSponsoredClick(kPortal, QStringLiteral("$c")));
    // Three are the accepted click on $ad, the one answered NOT_AN_AD and the one on $b; $c is not
    // sent. The 404 with NOT_AN_AD did not count as a missing route, or $b would have stayed at
    // home too.
    EXPECT_EQ(asked(QStringLiteral("sponsored/click")).size(), 3u);
    EXPECT_EQ(wait(service->historyMarks().telegramSponsoredReport(kPlain, QStringLiteral("$ad"), std::nullopt)),
              std::nullopt);
}

// Starting names the room in the body, while reading and stopping share the same path under other
// HTTP methods and are told nothing but the login. Since asked() looks at POST alone, the state
// request is fetched separately.
TEST_F(TelegramRoutesTest, AnExportStartsForThePortalIsReadAndStoppedForTheAccount) {
    http->onceJson("POST", kBridge + QStringLiteral("export"),
                   {{"state", "running"}, {"name", "Telegram export"}, {"messages", 0}});
    const TelegramExport started = wait(service->historyMarks().telegramExport(kPortal, QStringLiteral("42")));
    EXPECT_EQ(started.state, TelegramExportState::running);
    EXPECT_EQ(started.name, QStringLiteral("Telegram export"));
    EXPECT_EQ(bodyOf(asked(QStringLiteral("export")).at(0)), (json{{"room_id", "!tg:hs.test"}}));
    EXPECT_EQ(loginOf(asked(QStringLiteral("export")).at(0)), QStringLiteral("42"));

    // This answer has no name, unlike the first one, and must still be read.
    http->onceJson("GET", kBridge + QStringLiteral("export"),
                   {{"state", "running"}, {"messages", 40}, {"files", 2}, {"bytes", 65536}});
    const TelegramExport read = wait(service->historyMarks().telegramExportState(QStringLiteral("42")));
    EXPECT_EQ(read.messages, 40);
    EXPECT_EQ(read.bytes, 65536);
    EXPECT_EQ(loginOf(http->requestsTo("GET", kBridge + QStringLiteral("export")).at(0)), QStringLiteral("42"));

    http->onceJson("DELETE", kBridge + QStringLiteral("export"), {{"state", "stopped"}, {"messages", 40}});
    EXPECT_EQ(wait(service->historyMarks().telegramExportStop(QStringLiteral("42"))).state,
              TelegramExportState::stopped);

    // Another export running: the bridge's 409 is the busy error.
    http->onceJson("POST", kBridge + QStringLiteral("export"), {{"errcode", "VANTOR.EXPORT_BUSY"}}, 409);
    // The failure is recorded when the call returns normally. An exception of another type is not
    // caught here and fails the test through the framework.
    try {
        wait(service->historyMarks().telegramExport(kPortal, QStringLiteral("42")));
        ADD_FAILURE() << "a busy export starts nothing";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::telegramExportBusy);
    }
    // A chat that is no portal has nothing to export.
    const auto before = asked(QStringLiteral("export")).size();
    EXPECT_THROW(wait(service->historyMarks().telegramExport(kPlain, QString())), ChatException);
    EXPECT_EQ(asked(QStringLiteral("export")).size(), before);
}

// Dates are sent as whole seconds and message ids as numbers, while the client keeps ids as
// strings. The test follows the conversion in both directions.
TEST_F(TelegramRoutesTest, APortalsScheduledMessagesLiveOnTheBridge) {
    auto& scheduled = service->scheduled();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000);
    http->onJson("POST", kBridge + QStringLiteral("scheduled/send"), {{"sent", true}});
    // The body compared below has no entries for the arguments left empty here, so an unset value
    // must be left out and not sent as null.
    wait(scheduled.scheduleText(kPortal, QStringLiteral("**hi**"), {false, at}, {}, {}, QStringLiteral("$a"), {}));
    EXPECT_EQ(bodyOf(asked(QStringLiteral("scheduled/send")).at(0)),
              (json{{"room_id", "!tg:hs.test"}, {"date", 1800000000}, {"text", "**hi**"}, {"reply_to", "$a"}}))
        << "no markdown on the way to Telegram";

    // The second row's id is not a number, so one of the two rows remains. The numeric 12 comes
    // back as the string "12", which the later calls hand in again.
    http->onceJson("POST", kBridge + QStringLiteral("scheduled/list"),
                   {{"chat", "-7"}, {"messages", {{{"id", 12}, {"date", 1800000000}, {"text", "hi"}}, {{"id", "x"}}}}});
    const auto listed = wait(scheduled.scheduledMessages(kPortal));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->at(0).id, QStringLiteral("12"));

    struct Change {
        const char* name;
        QString route;
        std::function<void()> act;
        json body;
    };
    // Edit and reschedule share one route and differ in the field they carry: text or date, never
    // both here. The moved date is 1800000000 + 60. The contact goes to a chat route and has no
    // date.
    const std::vector<Change> changes = {
        {"edit", QStringLiteral("scheduled/edit"), [&] { wait(scheduled.editScheduledText(kPortal, QStringLiteral("12"), QStringLiteral("yo"))); },
         {{"room_id", "!tg:hs.test"}, {"id", 12}, {"text", "yo"}}},
        {"reschedule", QStringLiteral("scheduled/edit"), [&] { wait(scheduled.rescheduleMessage(kPortal, QStringLiteral("12"), at.addSecs(60))); },
         {{"room_id", "!tg:hs.test"}, {"id", 12}, {"date", 1800000060}}},
        {"now", QStringLiteral("scheduled/now"), [&] { wait(scheduled.sendScheduledNow(kPortal, {QStringLiteral("12"), QStringLiteral("13")})); },
         {{"room_id", "!tg:hs.test"}, {"ids", {12, 13}}}},
        {"delete", QStringLiteral("scheduled/delete"), [&] { wait(scheduled.deleteScheduled(kPortal, {QStringLiteral("14")})); },
         {{"room_id", "!tg:hs.test"}, {"ids", {14}}}},
        {"contact", QStringLiteral("chat/contact"),
         [&] { wait(scheduled.sendContact(kPortal, SharedContact{QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("+1"), {}, {}}, std::nullopt)); },
         {{"room_id", "!tg:hs.test"}, {"first_name", "Ann"}, {"last_name", "Lee"}, {"phone", "+1"}}},
    };
    // These actions wait for the bridge's answer, so no settle() is needed before looking at the
    // request. The fixture's empty object counts as success for each of them.
    for (const auto& c : changes) {
        c.act();
        EXPECT_EQ(bodyOf(asked(c.route).back()), c.body) << c.name;
        EXPECT_EQ(loginOf(asked(c.route).back()), QStringLiteral("42")) << c.name;
    }

    // A message the bridge no longer holds, and an id that is no Telegram number.
    http->onceJson("POST", kBridge + QStringLiteral("scheduled/delete"), {{"errcode", "VANTOR.NOT_SCHEDULED"}}, 404);
    // The errcode separates a message that is gone from a missing route, although the status is
    // 404 in both cases.
    EXPECT_EQ(failureOf(scheduled.deleteScheduled(kPortal, {QStringLiteral("14")})).error(), ChatError::scheduledGone);
    const auto before = asked(QStringLiteral("scheduled/now")).size();
    // The valid "12" does not go out alone: the list is refused as a whole, so a caller never has
    // to work out which part was sent.
    EXPECT_EQ(failureOf(scheduled.sendScheduledNow(kPortal, {QStringLiteral("12"), QStringLiteral("$x")})).error(),
              ChatError::scheduledGone);
    EXPECT_EQ(asked(QStringLiteral("scheduled/now")).size(), before) << "nothing is sent when one id is no number";
}

// The result is empty in all three calls, so just the number of requests tells the cases apart.
TEST_F(TelegramRoutesTest, ABridgeWithoutTheListingRouteIsNotAskedAgain) {
    // A refusal in the bridge's own words is about this chat; any other 404 is a missing route.
    http->onceJson("POST", kBridge + QStringLiteral("scheduled/list"), {{"errcode", "VANTOR.NOT_A_CHAT"}}, 404);
    EXPECT_EQ(wait(service->scheduled().scheduledMessages(kPortal)), std::nullopt);
    http->onceJson("POST", kBridge + QStringLiteral("scheduled/list"), {{"errcode", "M_UNRECOGNIZED"}}, 404);
    EXPECT_EQ(wait(service->scheduled().scheduledMessages(kPortal)), std::nullopt);
    EXPECT_EQ(wait(service->scheduled().scheduledMessages(kPortal)), std::nullopt);
    // The first refusal leaves the route in use, so the second call goes out. M_UNRECOGNIZED then
    // marks it as missing and the third is answered without a request: two in all. A third one
    // would have met the fixture's standing answer.
    EXPECT_EQ(asked(QStringLiteral("scheduled/list")).size(), 2u);
}

// The service's clock is not moved between the refreshes, so the second one falls within the ten
// minutes.
TEST_F(TelegramRoutesTest, TheContactBookIsAskedForEveryLoginOnceInTenMinutes) {
    // Answers are queued in order: two that list the logins, then the 502 below for a bridge that
    // cannot be reached.
    for (int i = 0; i < 2; ++i)
        http->onceJson("GET", QStringLiteral("/api/telegram/v3/whoami"),
                       {{"logins", json::array({{{"id", "7"}}, {{"id", "42"}}})}});
    http->onceJson("GET", QStringLiteral("/api/telegram/v3/whoami"), json::object(), 502);
    http->onJson("POST", kBridge + QStringLiteral("contacts"),
                 {{"contacts", json::array({{{"user_id", "@telegram_5:hs.test"}, {"first_name", "Ann"}}})}});
    wait(service->contacts().refreshTelegramContacts());
    const auto calls = asked(QStringLiteral("contacts"));
    // The size is asserted before indexing. As a set, the logins may come in either order, but one
    // login asked twice would leave a single element and fail.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ((std::set<QString>{loginOf(calls[0]), loginOf(calls[1])}),
              (std::set<QString>{QStringLiteral("7"), QStringLiteral("42")}));
    wait(service->contacts().refreshTelegramContacts());
    EXPECT_EQ(asked(QStringLiteral("contacts")).size(), 2u);
    // A bridge that cannot be asked leaves the book alone.
    wait(service->contacts().refreshTelegramContacts());
    EXPECT_EQ(asked(QStringLiteral("contacts")).size(), 2u);
}

// Sixty ids go in and fifty reach the bridge; the rest are left out of the request, not sent in a
// second one.
TEST_F(TelegramRoutesTest, PostCountersAreAskedOfTheBridgeUnderThePortalsLoginForTheFirstFiftyIds) {
    auto& manage = service->telegramGroups();
    std::vector<QString> ids;
    for (int n = 0; n < 60; ++n) ids.push_back(QStringLiteral("$post%1").arg(n));
    // The rows cover two kinds of bad data: one without an event id is useless and dropped, while
    // one with a negative count is kept with that count unset. That is why two rows remain and
    // $post2 stands at index 1 with no views.
    http->onceJson("POST", kBridge + QStringLiteral("posts/counters"),
                   {{"posts", json::array({{{"event_id", "$post1"}, {"views", 1234}, {"comments", 3}},
                                           {{"views", 5}},
                                           {{"event_id", "$post2"}, {"views", -1}}})}});
    const auto counters = wait(manage.telegramPostCounters(kPortal, ids));
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->size(), 2u);  // the row without an event id is dropped
    EXPECT_EQ((*counters)[0].eventId, QStringLiteral("$post1"));
    EXPECT_EQ((*counters)[0].views, std::optional<std::int64_t>(1234));
    EXPECT_EQ((*counters)[1].views, std::nullopt);
    const auto request = asked(QStringLiteral("posts/counters")).back();
    EXPECT_EQ(loginOf(request), QStringLiteral("42"));
    EXPECT_EQ(bodyOf(request)["room_id"], "!tg:hs.test");
    EXPECT_EQ(bodyOf(request)["event_ids"].size(), 50u);

    // No route on the bridge, or a chat that is no portal: none.
    http->onceJson("POST", kBridge + QStringLiteral("posts/counters"), {{"errcode", "M_UNRECOGNIZED"}}, 404);
    EXPECT_EQ(wait(manage.telegramPostCounters(kPortal, ids)), std::nullopt);
    const auto before = asked(QStringLiteral("posts/counters")).size();
    EXPECT_EQ(wait(manage.telegramPostCounters(kPlain, ids)), std::nullopt);
    EXPECT_EQ(asked(QStringLiteral("posts/counters")).size(), before);
}

// Reading results or voters gives an empty value where the bridge cannot help, while voting raises
// an error, because a vote that silently went nowhere would look counted.
TEST_F(TelegramRoutesTest, PollResultsVotesAndVotersGoToTheBridgeUnderThePortalsLogin) {
    auto& manage = service->telegramGroups();
    std::vector<QString> ids;
    for (int n = 0; n < 25; ++n) ids.push_back(QStringLiteral("$poll%1").arg(n));
    // The answer marked as chosen is what makes voted() true; the total of 3 alone says nothing
    // about my own vote.
    http->onceJson("POST", kBridge + QStringLiteral("polls/results"),
                   {{"polls", json::array({{{"event_id", "$poll1"}, {"total", 3},
                                            {"answers", json::array({{{"option", "0"}, {"voters", 3}, {"chosen", true}}})}},
                                           {{"total", 9}}})}});
    const auto results = wait(manage.telegramPollResults(kPortal, ids));
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 1u);  // the entry without an event id is dropped
    EXPECT_TRUE((*results)[0].voted());
    const auto request = asked(QStringLiteral("polls/results")).back();
    EXPECT_EQ(loginOf(request), QStringLiteral("42"));
    // The limit for polls is lower than for post counters: 20 of the 25 ids are sent.
    EXPECT_EQ(bodyOf(request)["event_ids"].size(), 20u);

    // A vote's answer is the poll itself at the top level, not wrapped in a polls array as in the
    // results above.
    http->onceJson("POST", kBridge + QStringLiteral("polls/vote"),
                   {{"event_id", "$poll1"}, {"total", 4}, {"answers", json::array({{{"option", "1"}, {"voters", 1}}})}});
    const PollResults voted = wait(manage.telegramVote(kPortal, QStringLiteral("$poll1"), {QStringLiteral("1")}));
    EXPECT_EQ(voted.total, 4);
    const auto vote = asked(QStringLiteral("polls/vote")).back();
    EXPECT_EQ(bodyOf(vote), (json{{"room_id", "!tg:hs.test"}, {"event_id", "$poll1"}, {"options", {"1"}}}));
    http->onceJson("POST", kBridge + QStringLiteral("polls/vote"), {{"errcode", "VANTOR.POLL_CLOSED"}}, 403);
    // An empty choice is still sent, since it is the bridge's answer that turns into pollClosed.
    // In the next call the chat is no portal, and the error is telegramNoRoute.
    EXPECT_EQ(failureOf(manage.telegramVote(kPortal, QStringLiteral("$poll1"), {})).error(), ChatError::pollClosed);
    EXPECT_EQ(failureOf(manage.telegramVote(kPlain, QStringLiteral("$poll1"), {})).error(), ChatError::telegramNoRoute);

    http->onceJson("POST", kBridge + QStringLiteral("polls/voters"),
                   {{"voters", json::array({{{"peer", "7001"}, {"name", "Olga"}}})}, {"total", 5}, {"next_offset", "1"}});
    const auto page = wait(manage.telegramPollVoters(kPortal, QStringLiteral("$poll1"), QStringLiteral("0"), 15,
                                                     std::nullopt));
    ASSERT_TRUE(page);
    // The total is the bridge's 5 although the page holds a single voter, so it must not be
    // derived from the rows received.
    EXPECT_EQ(page->total, 5);
    EXPECT_EQ(page->nextOffset, QStringLiteral("1"));
    EXPECT_EQ(bodyOf(asked(QStringLiteral("polls/voters")).back())["limit"], 15);

    // No poll routes, or a chat that is no portal: none.
    http->onceJson("POST", kBridge + QStringLiteral("polls/results"), {{"errcode", "M_UNRECOGNIZED"}}, 405);
    EXPECT_EQ(wait(manage.telegramPollResults(kPortal, ids)), std::nullopt);
    const auto before = asked(QStringLiteral("polls/results")).size();
    EXPECT_EQ(wait(manage.telegramPollResults(kPlain, ids)), std::nullopt);
    EXPECT_EQ(wait(manage.telegramPollVoters(kPlain, QStringLiteral("$poll1"), QStringLiteral("0"), 15, std::nullopt)),
              std::nullopt);
    EXPECT_EQ(asked(QStringLiteral("polls/results")).size(), before);
}

// No room exists yet whose portal login could be used, so the account is passed in: 77 here, not
// the portal's 42.
TEST_F(TelegramRoutesTest, MakingATelegramChatGoesToTheBridgeUnderTheLoginGiven) {
    auto& manage = service->telegramGroups();
    http->onceJson("POST", kBridge + QStringLiteral("chats/create"), {{"room", "!new:hs.test"}, {"id", "-1005"}});
    // A peer can be named by Telegram id, Matrix id or username, in that order. With just the
    // third filled in, the request carries a username and no other key.
    const TelegramPeerRef ann{std::nullopt, std::nullopt, QStringLiteral("ann")};
    const TelegramCreated made = wait(manage.telegramCreateChat(TelegramNewChat::channel, QStringLiteral(" News "),
                                                                QStringLiteral("   "), QStringLiteral("77"), {ann}));
    EXPECT_EQ(made.room, std::optional<QString>(QStringLiteral("!new:hs.test")));
    EXPECT_EQ(made.id, std::optional<QString>(QStringLiteral("-1005")));
    ASSERT_EQ(asked(QStringLiteral("chats/create")).size(), 1u);
    const auto request = asked(QStringLiteral("chats/create")).back();
    EXPECT_EQ(loginOf(request), QStringLiteral("77"));
    const json body = bodyOf(request);
    EXPECT_EQ(body["kind"], "channel");
    EXPECT_EQ(body["title"], "News");
    EXPECT_FALSE(body.contains("about")) << "a description of blanks is not sent";
    // The member is pushed into an explicit array because a braced list of string pairs would
    // become a JSON object and compare unequal.
    json members = json::array();
    members.push_back(json{{"username", "ann"}});
    EXPECT_EQ(body["members"], members);
}

// The same interface serves both kinds of chat and the room decides the path: bridge routes for a
// portal, the room state for an own group. Bridge requests are counted to show that the second
// path stays off the bridge.
TEST_F(TelegramRoutesTest, ManagementGoesToTheBridgeForPortalsAndToThePowerLevelsForOwnGroups) {
    auto& manage = service->telegramGroups();
    const TelegramPeerRef bob{std::nullopt, kOther, std::nullopt};
    const TelegramPeerRef peer{QStringLiteral("5"), std::nullopt, std::nullopt};

    // A portal: every operation is the bridge's, under the portal's login or the account given.
    struct Case {
        const char* name;
        QString route;
        std::function<void()> act;
        QString login;
    };
    // An empty last argument means the portal's login 42; the remove case passes 77, which must
    // win over it.
    const std::vector<Case> cases = {
        {"admin", QStringLiteral("chat/admins/set"),
         [&] { wait(manage.telegramSetAdmin(kPortal, peer, TelegramAdminRights{TelegramAdminRight::pin}, {}, {})); }, QStringLiteral("42")},
        {"remove", QStringLiteral("chat/members/remove"), [&] { wait(manage.telegramRemoveMember(kPortal, peer, false, QStringLiteral("77"))); },
         QStringLiteral("77")},
        {"permissions", QStringLiteral("chat/permissions"), [&] { wait(manage.telegramSetPermissions(kPortal, {}, {}, {})); }, QStringLiteral("42")},
        {"restrict", QStringLiteral("chat/members/restrict"), [&] { wait(manage.telegramRestrictMember(kPortal, peer, {}, {}, {})); },
         QStringLiteral("42")},
        {"edit", QStringLiteral("chat/edit"), [&] { wait(manage.telegramEditChat(kPortal, QStringLiteral("about"), {}, {})); }, QStringLiteral("42")},
        {"add", QStringLiteral("chat/members/add"), [&] { wait(manage.telegramAddMembers(kPortal, {peer}, {})); }, QStringLiteral("42")},
    };
    for (const auto& c : cases) {
        c.act();
        // This has to stop the test, as back() on an empty vector is undefined.
        ASSERT_FALSE(asked(c.route).empty()) << c.name;
        EXPECT_EQ(loginOf(asked(c.route).back()), c.login) << c.name;
        EXPECT_EQ(bodyOf(asked(c.route).back())["room_id"], "!tg:hs.test") << c.name;
    }
    http->onceJson("POST", kBridge + QStringLiteral("chat/info"), {{"kind", "channel"}, {"members", 9}, {"manage", true}});
    const auto info = wait(manage.telegramChatInfo(kPortal, {}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, TelegramChatKind::channel);
    EXPECT_FALSE(info->own);

    // A chat that is neither: none where the answer may be empty, else no route; the bridge is not asked.
    const auto before = http->requestsTo("POST", kBridge + QStringLiteral("*")).size();
    EXPECT_EQ(wait(manage.telegramChatInfo(kPlain, {})), std::nullopt);
    EXPECT_EQ(wait(manage.telegramChatLink(kPlain)), std::nullopt);
    // Reads answer with an empty value, but a change must not seem to have worked, so it fails.
    EXPECT_EQ(failureOf(manage.telegramSetAdmin(kPlain, peer, {}, {}, {})).error(), ChatError::telegramNoRoute);
    EXPECT_EQ(http->requestsTo("POST", kBridge + QStringLiteral("*")).size(), before);

    // An own group: the room's state read as Telegram rights, and nothing asked of the bridge.
    // The server keeps the full state and member list to itself: what the client holds is read.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"errcode", "M_FORBIDDEN"}}, 403);
    const auto own = wait(manage.telegramChatInfo(kGroup, {}));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->own && own->manage);
    EXPECT_EQ(own->kind, TelegramChatKind::supergroup);
    EXPECT_EQ(own->role, TelegramMemberRole::creator);
    EXPECT_EQ(own->ownLevel, std::optional<std::int64_t>(100));
    EXPECT_EQ(own->rank, std::optional<QString>(QStringLiteral("Chief")));
    EXPECT_EQ(own->about, std::optional<QString>(QStringLiteral("our team")));
    // Me, Bob and Cat are joined; the banned fourth member is not counted.
    EXPECT_EQ(own->memberCount, std::optional<std::int64_t>(3));
    EXPECT_FALSE(own->isPublic);
    EXPECT_TRUE(own->can.promote && own->can.inviteLink);
    // The group's default rights are those whose level is within users_default 0: sending and
    // inviting. What needs 50 is left out.
    EXPECT_EQ(own->permissions, (std::optional<TelegramMemberRights>({TelegramMemberRight::send, TelegramMemberRight::invite})));

    struct Page {
        const char* name;
        TelegramMemberFilter filter;
        int offset;
        std::optional<QString> query;
        std::vector<QString> names;
        std::int64_t total;
    };
    // The total counts what the filter and query match, not what the page holds: offset 10 gives
    // no names but still 3, while the query " CA ", trimmed and compared without case, gives 1.
    // The banned member appears under its own filter and not under all.
    const std::vector<Page> pages = {
        {"all, admins first", TelegramMemberFilter::all, 0, std::nullopt, {QString(), QStringLiteral("Bob"), QStringLiteral("Cat")}, 3},
        {"admins", TelegramMemberFilter::admins, 0, std::nullopt, {QString(), QStringLiteral("Bob")}, 2},
        {"a query", TelegramMemberFilter::all, 0, QStringLiteral(" CA "), {QStringLiteral("Cat")}, 1},
        {"past the end", TelegramMemberFilter::all, 10, std::nullopt, {}, 3},
        {"bots", TelegramMemberFilter::bots, 0, std::nullopt, {}, 0},
        {"banned", TelegramMemberFilter::banned, 0, std::nullopt, {QStringLiteral("D")}, 1},
    };
    for (const auto& p : pages) {
        const auto page = wait(manage.telegramChatMembers(kGroup, 50, p.filter, p.offset, p.query, {}));
        ASSERT_TRUE(page) << p.name;
        EXPECT_EQ(page->total, p.total) << p.name;
        std::vector<QString> names;
        // My own entry is shown as an empty string, so the comparison fixes its place in the order
        // without depending on my display name.
        for (const auto& m : page->members) names.push_back(m.mxid == kMe ? QString() : m.name);
        EXPECT_EQ(names, p.names) << p.name;
    }

    // Own groups through the contract: an admin made by its Matrix id, a username refused.
    wait(manage.telegramSetAdmin(kGroup, bob, std::nullopt, {}, {}));
    EXPECT_EQ(failureOf(manage.telegramEditChat(kGroup, {}, QStringLiteral("team"), {})).error(), ChatError::notAllowed);
    // A reference with none of its three fields set names nobody, so the error is about the user
    // and not about rights.
    EXPECT_EQ(failureOf(manage.telegramSetAdmin(kGroup, TelegramPeerRef{}, {}, {}, {})).error(), ChatError::userNotFound);
    EXPECT_EQ(http->requestsTo("POST", kBridge + QStringLiteral("*")).size(), before);
}

// A portal's scheduled file takes the media part's path: large files go
// through the part-upload service (here on loopback), small ones whole.
class ScheduledFileRoutesTest : public ServiceFixture {
protected:
    // The host is that of the loopback server and is set before the service starts, so uploads in
    // parts end up in this fixture's service and can be counted.
    void SetUp() override {
        parts.setAssembleAtOnce(true);
        chatHost = server.chatHost();
        start();
        login();
        applyRooms(rooms({joinedRoom(kPortal, telegramPortalState())}));
        http->onJson("POST", kBridge + QStringLiteral("scheduled/send"), {{"sent", true}});
        http->onJson("POST", QStringLiteral("/_matrix/media/v3/upload"), {{"content_uri", "mxc://hs.test/whole"}});
        // The server allows 100 MiB, well above the 21 MiB file, so that file goes in parts
        // because of its size and not because the server would refuse it whole. Both config paths
        // are answered with the same limit.
        http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
        http->onJson("GET", QStringLiteral("/_matrix/media/v3/config"), {{"m.upload.size", 104857600}});
    }
    std::vector<mx::HttpRequest> asked(const QString& route) { return http->requestsTo("POST", kBridge + route); }
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // Writes at most 4096 bytes and lets resize() set the length, so 21 MiB need not be written
    // out. The file is closed when f goes out of scope, before the caller gets to use the path.
    QString fileOf(const char* name, qint64 size) {
        const QString path = dir.file(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(std::min<qint64>(size, 4096)), 'x'));
        f.resize(size);
        return path;
    }

    // The server holds on to this object, so it must be declared first: members are built in this
    // order and destroyed in reverse. Inside this class the name also hides the parts() used by
    // the other fixture.
    PartUploadService parts{dir.file(QStringLiteral("parts"))};
    LoopbackPartUploadServer server{parts};
};

// The mxc in the request tells which way the content went: the part service and the plain upload
// hand out different ones.
TEST_F(ScheduledFileRoutesTest, ALargeFileGoesInPartsAndASmallOneWhole) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000);
    struct Case {
        const char* name;
        qint64 size;
        const char* mxc;
        int partUploads;
    };
    // The last column is the running total of part uploads, not the number per case. It is 1 after
    // the large file and stays 1 after the small one, so the order of the cases matters.
    const std::vector<Case> cases = {
        {"21 MiB", qint64(21) << 20, "mxc://fake.local/up1", 1},
        {"1 KiB", 1024, "mxc://hs.test/whole", 1},
    };
    for (const auto& c : cases) {
        OutgoingFile file;
        file.path = fileOf(c.name, c.size);
        file.name = QStringLiteral("report.pdf");
        file.caption = QStringLiteral("numbers");
        // The uploader's pauses and polls run on the service's clock.
        auto scheduling = service->scheduled().scheduleFile(kPortal, file, {false, at}, std::nullopt);
        // Each round gives real events a short chance to run and then moves the service's clock by
        // one second. The pauses pass without real waiting, and 600 rounds allow up to ten minutes
        // of service time.
        for (int i = 0; i < 600 && !scheduling.isReady(); ++i) {
            spinUntil([&] { return scheduling.isReady(); }, 10);
            clock->advance(std::chrono::seconds(1));
        }
        // Checked before waiting, so a stuck upload is reported under its case name. The wait that
        // follows takes the future over and brings out an upload error, if there was one.
        ASSERT_TRUE(scheduling.isReady()) << c.name;
        wait(std::move(scheduling));
        const json body = bodyOf(asked(QStringLiteral("scheduled/send")).back());
        EXPECT_EQ(body["media"]["mxc"], c.mxc) << c.name;
        EXPECT_EQ(body["media"]["kind"], "file") << c.name;
        EXPECT_EQ(body["media"]["name"], "report.pdf") << c.name;
        // The caption travels as the message's text, next to the media part and not inside it.
        EXPECT_EQ(body["text"], "numbers") << c.name;
        EXPECT_EQ(parts.creates(), c.partUploads) << c.name;
    }
    EXPECT_EQ(http->requestsTo("POST", QStringLiteral("/_matrix/media/v3/upload")).size(), 1u)
        << "only the small file went whole";
}

} // namespace
} // namespace tolm::test
