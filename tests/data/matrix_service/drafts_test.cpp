// Server drafts against a scripted server: the stored form and its tolerant
// reading, the live map that waits for the chats and re-emits only for a
// sync that carries a draft, and writing a draft.

#include "service_fixture.h"

#include "data/matrix/drafts.h"

namespace tolm::test::drafts_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!d:hs.test");
const QString kOther = QStringLiteral("!o:hs.test");
// The ids are percent-encoded as they appear in the request path: @ is %40, : is %3A and ! is %21.
// The path is that of kRoom, so a write for another room would not match it.
const QString kDraftPath = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/%21d%3Ahs.test/account_data/com.vantor.draft");

// The given JSON is copied, and indexing creates a room entry that isn't there, so this also works
// on an empty join section. The room's account data is replaced by this one event; calls for
// different rooms can be chained, but a second call for the same room drops the first event.
json withAccountData(json joined, const QString& roomId, const QString& type, json content) {
    joined["join"][roomId.toStdString()]["account_data"]["events"] =
        json::array({{{"type", type.toStdString()}, {"content", std::move(content)}}});
    return joined;
}

TEST(DraftContent, ADraftIsStoredAndReadBackTolerantly) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123);
    // A draft whose time is missing, mistyped, negative or out of range is read with this time, so
    // such a draft is still read instead of being refused.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    struct Case {
        const char* name;
        json content;
        std::optional<ChatDraft> read;
    };
    // A bad field costs that field alone: with a number as text, the time 1700000000123 is still
    // read. An empty reply target counts as no reply. Content that isn't an object gives no draft
    // at all, whereas an empty object gives a cleared one, and the two must stay distinct.
    const std::vector<Case> cases = {
        {"whole", {{"text", "hi"}, {"reply_to", "$r"}, {"ts", 1700000000123}}, ChatDraft{QStringLiteral("hi"), QStringLiteral("$r"), at}},
        {"cleared: only a time", {{"ts", 1700000000123}}, ChatDraft{{}, std::nullopt, at}},
        {"unknown keys are ignored", {{"text", "hi"}, {"styles", {{"of", 1}}}, {"other", json::array()}}, ChatDraft{QStringLiteral("hi"), std::nullopt, epoch}},
        {"mistyped text and reply", {{"text", 5}, {"reply_to", json::array()}, {"ts", 1700000000123}}, ChatDraft{{}, std::nullopt, at}},
        {"time as text", {{"text", "a"}, {"ts", "1700000000123"}}, ChatDraft{QStringLiteral("a"), std::nullopt, epoch}},
        {"negative time", {{"ts", -5}}, ChatDraft{{}, std::nullopt, epoch}},
        {"time past the range", {{"ts", 1e300}}, ChatDraft{{}, std::nullopt, epoch}},
        {"empty reply target", {{"reply_to", ""}}, ChatDraft{{}, std::nullopt, epoch}},
        {"empty object: a cleared draft", json::object(), ChatDraft{{}, std::nullopt, epoch}},
        {"not an object", json::array({"text"}), std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(draftOf(c.content), c.read) << c.name;

    const ChatDraft whole{QStringLiteral("hi"), QStringLiteral("$r"), at};
    // The other direction is strict: absent values are left out instead of being written as null
    // or as an empty string, so a cleared draft holds nothing but its time.
    EXPECT_EQ(json(draftContent(whole)), json({{"text", "hi"}, {"reply_to", "$r"}, {"ts", 1700000000123}}));
    EXPECT_EQ(draftOf(draftContent(whole)), whole);
    EXPECT_EQ(json(draftContent(ChatDraft{{}, std::nullopt, at})), json({{"ts", 1700000000123}})) << "an empty draft has no text";
}

class DraftsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        wait(service->session().init());  // the session tells when the chats are known
        login();
    }
    DraftOps& drafts() { return service->drafts(); }
};

TEST_F(DraftsTest, TheMapWaitsForTheChatsAndFollowsOnlySyncsThatCarryADraft) {
    std::vector<std::map<QString, ChatDraft>> seen;
    auto feed = drafts().watchDrafts();
    // The subscription comes before the first sync, so this listener sees the wait for the chats
    // as well as the first map.
    auto sub = feed->listen([&](const std::map<QString, ChatDraft>& m) { seen.push_back(m); });
    EXPECT_TRUE(seen.empty()) << "nothing before the chats are known";

    json joined = rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)})), joinedRoom(kOther, json::array({memberEvent(kMe)}))});
    joined = withAccountData(joined, kRoom, QStringLiteral("com.vantor.draft"), {{"text", "first"}, {"ts", 5}});
    sync(syncAnswer(joined));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(!seen.empty());
    ASSERT_EQ(seen.back().size(), 1u);
    EXPECT_EQ(seen.back().at(kRoom).text, QStringLiteral("first"));
    // The count is taken as it stands, since the first sync is only required to emit at least
    // once. The later checks compare against it.
    const auto emitted = seen.size();

    // This is account data in the same section a draft would use, but of another type; the sync
    // after it brings a plain message. Neither may cause an emission.
    sync(syncAnswer(withAccountData(json{{"join", json::object()}}, kOther, QStringLiteral("m.tag"), {{"tags", json::object()}})));
    sync(syncAnswer(rooms({joinedRoom(kOther, json::array(), json::array({message(QStringLiteral("$m"), kMe, QStringLiteral("x"))}))})));
    EXPECT_EQ(seen.size(), emitted) << "other account data and messages do not re-emit";

    sync(syncAnswer(withAccountData(json{{"join", json::object()}}, kOther, QStringLiteral("com.vantor.draft"), {{"text", "from the phone"}, {"ts", 9}})));
    // One sync with a draft gives exactly one more map.
    ASSERT_EQ(seen.size(), emitted + 1);
    EXPECT_EQ(seen.back().at(kOther).text, QStringLiteral("from the phone"));
    // The sync named just the other room, yet the first room's draft is still in the map: what is
    // emitted is the whole map and not the change.
    EXPECT_EQ(seen.back().size(), 2u);
}

TEST_F(DraftsTest, ADraftOfTheWrongShapeIsLeftOutOfTheMap) {
    json joined = rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)})), joinedRoom(kOther, json::array({memberEvent(kMe)}))});
    // An array as content is no draft for draftOf(), so the room is missing from the map instead
    // of appearing with an empty draft. The other room's draft must not suffer from it.
    joined = withAccountData(joined, kRoom, QStringLiteral("com.vantor.draft"), json::array({"broken"}));
    joined = withAccountData(joined, kOther, QStringLiteral("com.vantor.draft"), {{"text", "kept"}});
    sync(syncAnswer(joined));
    std::optional<std::map<QString, ChatDraft>> last;
    auto feed = drafts().watchDrafts();
    auto sub = feed->listen([&](const std::map<QString, ChatDraft>& m) { last = m; });
    // The sync came before the watch, so the chats are known already and listening gives the map
    // without any waiting.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->size(), 1u);
    EXPECT_TRUE(last->count(kOther));
}

TEST_F(DraftsTest, AWrittenDraftIsOnTheServerAndInTheNextMap) {
    sync(syncAnswer(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))})));
    http->onJson("PUT", kDraftPath, json::object());
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // setDraft() is awaited to its end, so both the PUT and the local change can be checked
    // straight after it.
    wait(drafts().setDraft(kRoom, ChatDraft{QStringLiteral("typed"), QStringLiteral("$q"), at}));
    const auto puts = http->requestsTo("PUT", kDraftPath);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(json::parse(puts[0].body.toStdString()), json({{"text", "typed"}, {"reply_to", "$q"}, {"ts", 1700000000000}}));

    // No sync has run since the write, so the text in this map comes from what the write itself
    // left behind and not from an echo of the server.
    std::optional<std::map<QString, ChatDraft>> last;
    auto feed = drafts().watchDrafts();
    auto sub = feed->listen([&](const std::map<QString, ChatDraft>& m) { last = m; });
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->at(kRoom).text, QStringLiteral("typed"));

    // Clearing is a write too and not a deletion: one second after 1700000000000 gives a body with
    // just ts 1700000001000.
    wait(drafts().setDraft(kRoom, ChatDraft{{}, std::nullopt, at.addSecs(1)}));
    EXPECT_EQ(json::parse(http->requestsTo("PUT", kDraftPath).back().body.toStdString()), json({{"ts", 1700000001000}}));
}

TEST_F(DraftsTest, AFailedWriteKeepsTheOldLocalDraftAndFails) {
    json joined = rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))});
    sync(syncAnswer(withAccountData(joined, kRoom, QStringLiteral("com.vantor.draft"), {{"text", "old"}})));
    // The failing answer is set for one request on the draft's path, with an error body and status
    // 500.
    http->onceJson("PUT", kDraftPath, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    EXPECT_THROW(wait(drafts().setDraft(kRoom, ChatDraft{QStringLiteral("new"), std::nullopt, {}})), ChatException);
    // The room's account data is read directly. Were the new draft stored before the server had
    // accepted it, "new" would be found here.
    auto data = room(kRoom)->accountData(QStringLiteral("com.vantor.draft"));
    ASSERT_TRUE(data);
    EXPECT_EQ(draftOf(data->content())->text, QStringLiteral("old"));
}

TEST_F(DraftsTest, ADraftForAnUnknownChatFails) {
    // The exception is caught by hand because its kind is checked as well, which EXPECT_THROW
    // alone doesn't do. FAIL() covers the case where the write goes through.
    try {
        wait(drafts().setDraft(QStringLiteral("!gone:hs.test"), ChatDraft{QStringLiteral("x"), std::nullopt, {}}));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
}

} // namespace
} // namespace tolm::test::drafts_cases
