// Muting through the contract: a forum space with its topics, timed mutes
// replacing mutes for good, and the timed mutes that unmuting ends.

#include "service_fixture.h"

#include "data/chat_muting.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/mutes.h"
#include "data/matrix/push.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using matrix_service::Push;

// Drives mutes through the service and checks three places where they land: the push rule
// requests, the account data requests and the chat rows. A mute for good is a push rule, while a
// timed mute is an end time in account data, so the tests count the two kinds of request apart.
// MutesTest sets up a forum of one space and two topic rooms with a server that accepts the
// writes. WholeMuteTest adds a plain group, a watched chat list and the notification settings,
// since muteChat may change a setting where the other calls write to the server.
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kSpace = QStringLiteral("!space:hs.test");
const QString kGeneral = QStringLiteral("!general:hs.test");
const QString kTopic = QStringLiteral("!topic5:hs.test");
const QString kRules = QStringLiteral("/_matrix/client/v3/pushrules/global/*");
const QString kAccountData = QStringLiteral("/_matrix/client/v3/user/*");

// The channel id is what ties the rooms into one forum. SetUp uses "channel:777:-1" for the space,
// "channel:777" for the general topic and "channel:777:5" for a further topic; the shared 777 is
// how the two rooms are found as topics of the space.
json portal(const QString& channel, bool space) {
    json create = json::object();
    if (space) create["type"] = "m.space";
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, create, kBot),
                        stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                   {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", channel.toStdString()}}}},
                                   kBot),
                        memberEvent(kMe)});
}

// The room ids of the requests, in order.
std::vector<QString> roomsOf(const std::vector<mx::HttpRequest>& requests) {
    std::vector<QString> out;
    for (const auto& r : requests) {
        // Room ids are percent-encoded in request paths, so the path is decoded before the search.
        const QString path = r.url.path(QUrl::FullyDecoded);
        // No id here is part of another, so a request adds at most one entry, and one for some
        // other room adds none.
        for (const auto& id : {kSpace, kGeneral, kTopic})
            if (path.contains(id)) out.push_back(id);
    }
    return out;
}

class MutesTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // These answers stay in place for the whole test. A test that needs a refusal puts a
        // one-time answer in front of them.
        http->onJson("PUT", kRules, json::object());
        http->onJson("DELETE", kRules, json::object());
        http->onJson("PUT", kAccountData, json::object());
        applyRooms(rooms({joinedRoom(kSpace, portal(QStringLiteral("channel:777:-1"), true)),
                          joinedRoom(kGeneral, portal(QStringLiteral("channel:777"), false)),
                          joinedRoom(kTopic, portal(QStringLiteral("channel:777:5"), false))}));
    }
    Push& push() { return parts().push; }
};

TEST_F(MutesTest, MutingAForumMutesTheSpaceAndEveryTopic) {
    ASSERT_EQ(core().topicRoomsOf(*room(kSpace)).size(), 2u) << "the forum is known";
    ChatService& contract = *service;
    // A timed mute of one topic runs; muting for good ends it.
    wait(parts().mutes.setMutedUntil(room(kTopic), clock->now().addSecs(600)));
    // Counted after the timed mute, which has itself written account data. The difference checked
    // below then belongs to setMuted alone.
    const auto writesBefore = http->requestsTo("PUT", kAccountData).size();

    wait(contract.mutes().setMuted(kSpace, true));
    const auto rules = http->requestsTo("PUT", kRules);
    EXPECT_EQ(roomsOf(rules), (std::vector<QString>{kSpace, kGeneral, kTopic})) << "the space first, then its topics";
    // Rules of kind room rank below override rules in Matrix, so an override rule for mentions
    // still applies in a muted room.
    for (const auto& r : rules) EXPECT_TRUE(r.url.path().contains(QStringLiteral("/room/"))) << "mentions only";
    const auto writes = http->requestsTo("PUT", kAccountData);
    ASSERT_EQ(writes.size(), writesBefore + 1) << "only the topic had a timed mute to end";
    // The extra write is for the topic: its end time has to go, or the timed mute would still
    // stand beside the rule.
    EXPECT_EQ(roomsOf({writes.back()}), std::vector<QString>{kTopic});
    EXPECT_FALSE(push().mutedUntil(*room(kTopic)).has_value());
}

TEST_F(MutesTest, AnUnknownChatIsRefusedAndNothingIsWritten) {
    ChatService& contract = *service;
    try {
        // The id belongs to no joined room, so the call fails before any request is made. The
        // catch is there to check the error code as well as the throw.
        wait(contract.mutes().muteFor(QStringLiteral("!nowhere:hs.test"), 1h));
        FAIL() << "an unknown chat cannot be muted";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
    EXPECT_TRUE(http->requestsTo("PUT", kAccountData).empty());
    EXPECT_TRUE(http->requestsTo("PUT", kRules).empty());
}

TEST_F(MutesTest, ATimedMuteIsWrittenAndSeenAtOnce) {
    ChatService& contract = *service;
    // The end is worked out from the same clock the service reads, so it can be compared to the
    // millisecond: one hour is 3600 seconds.
    const QDateTime end = clock->now().addSecs(3600);
    wait(contract.mutes().muteFor(kGeneral, 1h));
    // No sync has come in between, so the client applies the accepted mute itself and does not
    // wait for the server's echo.
    EXPECT_EQ(push().mutedUntil(*room(kGeneral)), end);
    EXPECT_TRUE(push().isMuted(*room(kGeneral)));
    ASSERT_EQ(http->requestsTo("PUT", kAccountData).size(), 1u);
    EXPECT_EQ(json::parse(http->requestsTo("PUT", kAccountData)[0].body.toStdString()),
              (json{{"until", end.toMSecsSinceEpoch()}}));
    EXPECT_TRUE(http->requestsTo("PUT", kRules).empty()) << "no rule to replace";
}

// A mute set here changes the rows of its chat only: the rows of the other
// chats stay the same objects and are not built again, and so does the
// server's echo of the new push rules for the chats they leave as they were.
TEST_F(MutesTest, AMuteHereRebuildsOnlyTheRowsOfItsChat) {
    const QString a = QStringLiteral("!a:hs.test");
    const QString b = QStringLiteral("!b:hs.test");
    // Ordinary rooms without a bridge event, so neither belongs to the forum and a mute of one has
    // no topics to reach.
    const json plain = json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kMe), memberEvent(kMe)});
    applyRooms(rooms({joinedRoom(a, plain, json::array({message(QStringLiteral("$a1"), kMe, QStringLiteral("hi"))})),
                      joinedRoom(b, plain, json::array({message(QStringLiteral("$b1"), kMe, QStringLiteral("yo"))}))}));
    auto& list = parts().chatList;
    auto feed = list.watchChatRows();
    // The listener ignores the rows because the test reads them from the list. The feed and the
    // subscription are held to the end so that the list stays watched.
    auto listening = feed->listen([](const ChatRows&) {});
    chatsAreKnown();
    ChatService& contract = *service;
    // A room rule with an empty list of actions notifies nobody, which is how a mute looks in the
    // server's rules.
    json rule = {{"rule_id", b.toStdString()}, {"default", false}, {"enabled", true}, {"actions", json::array()},
                 {"conditions", json::array()}};
    const json rulesMutingB = {{"account_data", {{"events", {{{"type", "m.push_rules"}, {"content", {{"global", {{"room", {rule}}}}}}}}}}}};

    struct Case {
        const char* what;
        std::function<void()> change;
        // Given in sorted order, because the ids found are sorted before they are compared.
        std::vector<QString> rebuilt;
    };
    // The cases run in order on the same list and build on each other. The third expects no
    // rebuilt row just because the second has already muted b, and the fourth repeats the third.
    const std::vector<Case> cases = {
        {"a timed mute of one chat", [&] { wait(contract.mutes().muteFor(a, 1h)); }, {a}},
        {"muting another chat for good", [&] { wait(contract.mutes().setMuted(b, true)); }, {b}},
        // The mute here already showed in the row when the server took it.
        {"the server's rules muting that chat", [&] { apply(rulesMutingB); }, {}},
        {"the same rules again", [&] { apply(rulesMutingB); }, {}},
        {"muting a forum: the space and its topics", [&] { wait(contract.mutes().setMuted(kSpace, true)); },
         {kGeneral, kSpace, kTopic}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows are compared by pointer, not by content, so a row built again with equal values
        // still counts as rebuilt.
        std::map<QString, ChatSummaryPtr> before;
        for (const auto& row : *list.chats()) before[row->id] = row;
        c.change();
        std::vector<QString> rebuilt;
        // The lookup with at() throws for a chat that was not there before, so a case may change
        // rows but not add a chat.
        for (const auto& row : *list.chats())
            if (before.at(row->id) != row) rebuilt.push_back(row->id);
        std::sort(rebuilt.begin(), rebuilt.end());
        EXPECT_EQ(rebuilt, c.rebuilt);
    }
    // Makes sure the list still has rows, so that the loop below has something to look at.
    EXPECT_TRUE(list.chats()->size() >= 3u);
    for (const auto& row : *list.chats()) {
        if (row->id == b) {
            EXPECT_TRUE(row->isMuted) << "the rules reached the row";
        }
    }
}

// The settings a chat's mute reads and records, as the app's settings do.
struct Settings final : MuteSettings {
    // The rules are replaced as a whole: withAlways returns a changed copy.
    NotifyRules rules;
    std::vector<std::chrono::milliseconds> remembered;
    const NotifyRules& notifyRules() const override { return rules; }
    void setAlwaysNotify(const QString& chatId, bool on) override { rules = rules.withAlways(chatId, on); }
    // The newest period goes to the front.
    void rememberMutePeriod(std::chrono::milliseconds period) override { remembered.insert(remembered.begin(), period); }
};

// Adds one plain group to the forum rooms and keeps the row feed and its subscription as members,
// so the list stays watched through the whole test body.
class WholeMuteTest : public MutesTest {
protected:
    void SetUp() override {
        MutesTest::SetUp();
        const json plain = json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kMe), memberEvent(kMe)});
        applyRooms(rooms({joinedRoom(kGroup, plain, json::array({message(QStringLiteral("$g1"), kMe, QStringLiteral("hi"))}))}));
        feed = parts().chatList.watchChatRows();
        listening = feed->listen([](const ChatRows&) {});
        chatsAreKnown();
        // The service is given a callback, not the object. The settings stay owned by the fixture,
        // where a test can change and read them between calls.
        service->setMuteSettings([this]() -> MuteSettings* { return &settings; });
    }
    // Looks the row up afresh, because a rebuilt row is a different object from the one seen
    // earlier. Gives nullptr when the group is not listed.
    ChatSummaryPtr row() {
        for (const auto& r : *parts().chatList.chats())
            if (r->id == kGroup) return r;
        return nullptr;
    }
    // Setting a rule and removing one both count, so a case states how many rule requests were
    // made, not which kind.
    std::size_t ruleWrites() { return http->requestsTo("PUT", kRules).size() + http->requestsTo("DELETE", kRules).size(); }

    const QString kGroup = QStringLiteral("!group:hs.test");
    Settings settings;
    std::shared_ptr<matrix_service::ChatList::RowsFeed> feed;
    Subscription listening;
};

// No sync follows any step: what the row shows comes from the server's
// acceptance alone.
TEST_F(WholeMuteTest, TheRowShowsTheMuteOnceTheServerTookIt) {
    using K = MuteChoice::Kind;
    struct Case {
        const char* name;
        bool groupsOn;
        MuteChoice choice;
        bool muted;             // what the row shows afterwards
        bool timed;             // with an end an hour from now
        std::size_t ruleWrites; // rule requests made
        bool always;            // the chat's always-notify exception
        std::vector<std::chrono::milliseconds> remembered;
    };
    // The order matters, since the state carries over. The hour remembered in the third case is
    // still expected in the last two. The fourth starts from that timed mute and must end it. The
    // fifth starts from the exception the fourth has set: with groups off, dropping the exception
    // is enough to mute the chat, so no rule is written.
    const std::vector<Case> cases = {
        {"muted for ever", true, {K::forever}, true, false, 1, false, {}},
        {"unmuted", true, {K::unmute}, false, false, 1, false, {}},
        {"for an hour, remembered", true, {K::forPeriod, 1h, true}, true, true, 0, false, {1h}},
        {"unmuted while groups are off: an exception, no rule", false, {K::unmute}, false, false, 0, true, {1h}},
        {"muted while groups are off: the exception goes, the server is left", false, {K::forever}, false, false, 0,
         false, {1h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Groups are switched on or off before the mute, because that decides whether muteChat
        // changes a rule or the exception.
        settings.rules = settings.rules.withType(NotifyType::groups, NotifyTypeSettings{c.groupsOn, true, true});
        const auto writes = ruleWrites();
        wait(service->mutes().muteChat(kGroup, c.choice, false));
        ASSERT_NE(row(), nullptr);
        EXPECT_EQ(row()->isMuted, c.muted);
        EXPECT_EQ(row()->mutedUntil.has_value(), c.timed);
        if (c.timed) {
            EXPECT_EQ(*row()->mutedUntil, clock->now().addSecs(3600));
        }
        // Requests add up over the cases, so the difference from the count before the call is what
        // this case made.
        EXPECT_EQ(ruleWrites() - writes, c.ruleWrites);
        EXPECT_EQ(settings.rules.always.count(kGroup) > 0, c.always);
        EXPECT_EQ(settings.remembered, c.remembered);
    }
}

TEST_F(WholeMuteTest, ARefusedMuteLeavesTheRowAndTheSettingsAsTheyWere) {
    // The chat starts as an exception so that a setting changed too early would show: muting for
    // good takes the exception away.
    settings.rules = settings.rules.withAlways(kGroup, true);
    const NotifyRules before = settings.rules;
    const ChatSummaryPtr shown = row();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isMuted);
    // The refusal is used once, ahead of the lasting success answer from MutesTest::SetUp.
    http->onceJson("PUT", kRules, json{{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    try {
        wait(service->mutes().muteChat(kGroup, MuteChoice{MuteChoice::Kind::forever}, false));
        FAIL() << "the refusal reaches the caller";
    } catch (const ChatException&) {
    }
    EXPECT_FALSE(row()->isMuted);
    // Compares the pointers: even a rebuilt row with the same values would fail here.
    EXPECT_EQ(row(), shown) << "the row was not built again";
    EXPECT_EQ(settings.rules, before) << "the exception stays";
    EXPECT_FALSE(parts().push.ruleMuted(*room(kGroup))) << "the client's rules are the server's";

    // The refusal of a timed mute writes no rule and no setting either.
    http->onceJson("PUT", kAccountData, json{{"errcode", "M_FORBIDDEN"}, {"error", "no"}}, 403);
    // A mute for a period goes through account data, so that is where the refusal is placed. The
    // choice asks for the hour to be remembered, yet the list has to stay empty because the write
    // failed.
    EXPECT_THROW(wait(service->mutes().muteChat(kGroup, MuteChoice{MuteChoice::Kind::forPeriod, 1h, true}, false)),
                 ChatException);
    EXPECT_FALSE(row()->mutedUntil.has_value());
    EXPECT_TRUE(settings.remembered.empty());
}

} // namespace
} // namespace tolm::test
