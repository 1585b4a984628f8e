// Blocking and the group-invite privacy setting against a scripted server:
// the documents read before each write, the keys that must survive, what
// is sent, the feeds and their wait for the chats.

#include "service_fixture.h"
#include "support/told.h"

#include "data/matrix/blocking.h"

namespace tolm::test {
namespace {

using nlohmann::json;

const QString kIgnored = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/m.ignored_user_list");
const QString kPrivacy = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/com.vantor.privacy");
const QString kAnn = QStringLiteral("@ann:hs.test");

json notFound() { return {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}; }

class BlockingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        wait(service->session().init());  // the session tells when the chats are known
        login();
        http->onJson("PUT", kIgnored, json::object());
        http->onJson("PUT", kPrivacy, json::object());
    }
    std::vector<json> written(const QString& path) {
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", path)) out.push_back(json::parse(r.body.toStdString()));
        return out;
    }
};

TEST(BlockingDocuments, MalformedDocumentsReadAsNothingBlockedOrEverybody) {
    struct Case {
        const char* name;
        json content;
        std::set<QString> blocked;
        GroupInvites invites;
    };
    const std::vector<Case> cases = {
        {"well formed", {{"ignored_users", {{"@a:s", json::object()}}}, {"group_invites", "nobody"}}, {QStringLiteral("@a:s")}, GroupInvites::nobody},
        {"entries keep any value", {{"ignored_users", {{"@a:s", 1}, {"@b:s", nullptr}}}, {"group_invites", "contacts"}},
         {QStringLiteral("@a:s"), QStringLiteral("@b:s")}, GroupInvites::contacts},
        {"ignored_users a list", {{"ignored_users", json::array({"@a:s"})}, {"group_invites", "NOBODY"}}, {}, GroupInvites::everybody},
        {"group_invites a number", {{"group_invites", 2}}, {}, GroupInvites::everybody},
        {"unknown choice", {{"group_invites", "friends"}}, {}, GroupInvites::everybody},
        {"not an object", json::array(), {}, GroupInvites::everybody},
        {"null", nullptr, {}, GroupInvites::everybody},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockedUsersOf(c.content), c.blocked) << c.name;
        EXPECT_EQ(groupInvitesOf(c.content), c.invites) << c.name;
    }
}

TEST_F(BlockingTest, BlockingRewritesTheServersDocumentKeepingWhatItDoesNotOwn) {
    struct Case {
        const char* name;
        json onServer;  // null: none stored (404)
        bool block;
        std::optional<json> writes;  // none: nothing sent
    };
    const json other = {{"@b:hs.test", {{"note", "kept"}}}};
    const std::vector<Case> cases = {
        {"first block", nullptr, true, json{{"ignored_users", {{"@ann:hs.test", json::object()}}}}},
        {"other keys and entries survive", {{"ignored_users", other}, {"x.extra", 7}}, true,
         json{{"ignored_users", {{"@b:hs.test", {{"note", "kept"}}}, {"@ann:hs.test", json::object()}}}, {"x.extra", 7}}},
        {"already blocked", {{"ignored_users", {{"@ann:hs.test", json::object()}}}}, true, std::nullopt},
        {"unblock", {{"ignored_users", {{"@ann:hs.test", json::object()}, {"@b:hs.test", json::object()}}}}, false,
         json{{"ignored_users", {{"@b:hs.test", json::object()}}}}},
        {"unblock one not blocked", {{"ignored_users", other}}, false, std::nullopt},
        {"ignored_users of the wrong shape", {{"ignored_users", "@ann:hs.test"}}, true, json{{"ignored_users", {{"@ann:hs.test", json::object()}}}}},
    };
    for (const auto& c : cases) {
        if (c.onServer.is_null()) http->onceJson("GET", kIgnored, notFound(), 404);
        else http->onceJson("GET", kIgnored, c.onServer);
        const auto before = written(kIgnored).size();
        wait(service->blocking().setBlocked(kAnn, c.block));
        const auto after = written(kIgnored);
        if (!c.writes) {
            EXPECT_EQ(after.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << c.name;
        EXPECT_EQ(after.back(), *c.writes) << c.name;
        EXPECT_EQ(blockedUsersOf(client->accountData(QString::fromLatin1(kIgnoredUsersType))->content()),
                  blockedUsersOf(*c.writes)) << c.name << ": applied locally at once";
    }
}

TEST_F(BlockingTest, BlockingOneselfOrWithoutAReadableDocumentFails) {
    try {
        wait(service->blocking().setBlocked(kMe, true));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::notAllowed);
    }
    http->onceJson("GET", kIgnored, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    EXPECT_THROW(wait(service->blocking().setBlocked(kAnn, true)), ChatException);
    EXPECT_TRUE(written(kIgnored).empty());
    http->onceJson("GET", kIgnored, notFound(), 404);
    wait(service->blocking().setBlocked(kAnn, true));
    EXPECT_EQ(written(kIgnored).size(), 1u) << "a failed write does not stop the next one";
}

TEST_F(BlockingTest, WritesRunOneAfterAnother) {
    http->hold("GET", kIgnored);
    json stored = json::object();
    http->on("GET", kIgnored, [&](const mx::HttpRequest&) { return FakeHttpClient::json(stored); });
    http->on("PUT", kIgnored, [&](const mx::HttpRequest& r) {
        stored = json::parse(r.body.toStdString());
        return FakeHttpClient::json(json::object());
    });
    auto one = service->blocking().setBlocked(kAnn, true);
    auto two = service->blocking().setBlocked(QStringLiteral("@bob:hs.test"), true);
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", kIgnored) == 1; }));
    http->release();
    wait(std::move(one));
    wait(std::move(two));
    EXPECT_EQ(blockedUsersOf(stored), (std::set<QString>{kAnn, QStringLiteral("@bob:hs.test")})) << "the second read what the first wrote";
}

TEST_F(BlockingTest, TheBlockedFeedWaitsForTheChatsThenShowsLocalChangesAtOnce) {
    Told<std::set<QString>> seen;
    auto feed = service->blocking().watchBlockedUsers();
    auto sub = feed->listen(seen.listener());
    EXPECT_TRUE(seen.empty());
    sync(syncAnswer(json::object(), {{"account_data", {{"events", {{{"type", "m.ignored_user_list"}, {"content", {{"ignored_users", {{"@b:hs.test", json::object()}}}}}}}}}}}));
    ASSERT_TRUE(seen.waitForAny());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::set<QString>{QStringLiteral("@b:hs.test")});
    sync(syncAnswer());
    EXPECT_EQ(seen.size(), 1u) << "the same document is not emitted again";

    http->onceJson("GET", kIgnored, {{"ignored_users", {{"@b:hs.test", json::object()}}}});
    wait(service->blocking().setBlocked(kAnn, true));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::set<QString>{kAnn, QStringLiteral("@b:hs.test")}));
}

TEST_F(BlockingTest, GroupInvitesAreWrittenWithTheVersionAndOtherKeys) {
    struct Case {
        const char* name;
        json onServer;  // null: none stored
        GroupInvites value;
        std::optional<json> writes;
    };
    const std::vector<Case> cases = {
        {"everybody on an empty account is written", nullptr, GroupInvites::everybody, json{{"v", 1}, {"group_invites", "everybody"}}},
        {"already so", {{"v", 1}, {"group_invites", "nobody"}}, GroupInvites::nobody, std::nullopt},
        {"stored version and other keys win", {{"v", 2}, {"group_invites", "nobody"}, {"x", true}}, GroupInvites::contacts,
         json{{"v", 2}, {"group_invites", "contacts"}, {"x", true}}},
        {"unknown stored choice reads as everybody", {{"group_invites", "friends"}}, GroupInvites::everybody, std::nullopt},
        {"an empty document never counts as set", json::object(), GroupInvites::everybody, json{{"v", 1}, {"group_invites", "everybody"}}},
    };
    for (const auto& c : cases) {
        if (c.onServer.is_null()) http->onceJson("GET", kPrivacy, notFound(), 404);
        else http->onceJson("GET", kPrivacy, c.onServer);
        const auto before = written(kPrivacy).size();
        wait(service->privacy().setGroupInvites(c.value));
        const auto after = written(kPrivacy);
        if (!c.writes) {
            EXPECT_EQ(after.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << c.name;
        EXPECT_EQ(after.back(), *c.writes) << c.name;
    }
}

TEST_F(BlockingTest, TheGroupInvitesFeedEmitsOnlyChanges) {
    Told<GroupInvites> seen;
    auto feed = service->privacy().watchGroupInvites();
    auto sub = feed->listen(seen.listener());
    EXPECT_TRUE(seen.empty()) << "nothing before the chats are known";
    sync(syncAnswer());
    ASSERT_TRUE(seen.waitForAny());
    ASSERT_EQ(seen, std::vector<GroupInvites>{GroupInvites::everybody});
    sync(syncAnswer(json::object(), {{"account_data", {{"events", {{{"type", "com.vantor.privacy"}, {"content", {{"group_invites", "friends"}}}}}}}}}));
    EXPECT_EQ(seen.size(), 1u) << "an unknown choice is still everybody";
    http->onceJson("GET", kPrivacy, notFound(), 404);
    wait(service->privacy().setGroupInvites(GroupInvites::nobody));
    EXPECT_EQ(seen, (std::vector<GroupInvites>{GroupInvites::everybody, GroupInvites::nobody}));
}

} // namespace
} // namespace tolm::test
