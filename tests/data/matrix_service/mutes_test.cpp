// Muting through the contract: a forum space with its topics, timed mutes
// replacing mutes for good, and the timed mutes that unmuting ends.

#include "service_fixture.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/push.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using matrix_service::Push;

const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kSpace = QStringLiteral("!space:hs.test");
const QString kGeneral = QStringLiteral("!general:hs.test");
const QString kTopic = QStringLiteral("!topic5:hs.test");
const QString kRules = QStringLiteral("/_matrix/client/v3/pushrules/global/*");
const QString kAccountData = QStringLiteral("/_matrix/client/v3/user/*");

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
        const QString path = r.url.path(QUrl::FullyDecoded);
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
    wait(push().setMutedUntil(room(kTopic), clock->now().addSecs(600)));
    const auto writesBefore = http->requestsTo("PUT", kAccountData).size();

    wait(contract.mutes().setMuted(kSpace, true));
    const auto rules = http->requestsTo("PUT", kRules);
    EXPECT_EQ(roomsOf(rules), (std::vector<QString>{kSpace, kGeneral, kTopic})) << "the space first, then its topics";
    for (const auto& r : rules) EXPECT_TRUE(r.url.path().contains(QStringLiteral("/room/"))) << "mentions only";
    const auto writes = http->requestsTo("PUT", kAccountData);
    ASSERT_EQ(writes.size(), writesBefore + 1) << "only the topic had a timed mute to end";
    EXPECT_EQ(roomsOf({writes.back()}), std::vector<QString>{kTopic});
    EXPECT_FALSE(push().mutedUntil(*room(kTopic)).has_value());
}

TEST_F(MutesTest, AnUnknownChatIsRefusedAndNothingIsWritten) {
    ChatService& contract = *service;
    try {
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
    const QDateTime end = clock->now().addSecs(3600);
    wait(contract.mutes().muteFor(kGeneral, 1h));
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
    const json plain = json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kMe), memberEvent(kMe)});
    applyRooms(rooms({joinedRoom(a, plain, json::array({message(QStringLiteral("$a1"), kMe, QStringLiteral("hi"))})),
                      joinedRoom(b, plain, json::array({message(QStringLiteral("$b1"), kMe, QStringLiteral("yo"))}))}));
    auto& list = parts().chatList;
    auto feed = list.watchChatRows();
    auto listening = feed->listen([](const ChatRows&) {});
    chatsAreKnown();
    ChatService& contract = *service;
    json rule = {{"rule_id", b.toStdString()}, {"default", false}, {"enabled", true}, {"actions", json::array()},
                 {"conditions", json::array()}};
    const json rulesMutingB = {{"account_data", {{"events", {{{"type", "m.push_rules"}, {"content", {{"global", {{"room", {rule}}}}}}}}}}}};

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<QString> rebuilt;
    };
    const std::vector<Case> cases = {
        {"a timed mute of one chat", [&] { wait(contract.mutes().muteFor(a, 1h)); }, {a}},
        {"muting another chat for good", [&] { wait(contract.mutes().setMuted(b, true)); }, {b}},
        {"the server's rules muting that chat", [&] { apply(rulesMutingB); }, {b}},
        {"the same rules again", [&] { apply(rulesMutingB); }, {}},
        {"muting a forum: the space and its topics", [&] { wait(contract.mutes().setMuted(kSpace, true)); },
         {kGeneral, kSpace, kTopic}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<QString, ChatSummaryPtr> before;
        for (const auto& row : *list.chats()) before[row->id] = row;
        c.change();
        std::vector<QString> rebuilt;
        for (const auto& row : *list.chats())
            if (before.at(row->id) != row) rebuilt.push_back(row->id);
        std::sort(rebuilt.begin(), rebuilt.end());
        EXPECT_EQ(rebuilt, c.rebuilt);
    }
    EXPECT_TRUE(list.chats()->size() >= 3u);
    for (const auto& row : *list.chats()) {
        if (row->id == b) {
            EXPECT_TRUE(row->isMuted) << "the rules reached the row";
        }
    }
}

} // namespace
} // namespace tolm::test
