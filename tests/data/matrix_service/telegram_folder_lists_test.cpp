// The chat service's Telegram folders against a scripted bridge: the
// account's folders and a folder pull each go to the bridge under that
// account's login ("" the default login), refusals arrive as their kinds,
// and a bad folder id or a service without a chat host asks nothing.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QUrlQuery>

namespace tolm::test {
namespace tgfolder_lists {

using nlohmann::json;

// A pull goes to the same path with the folder's bare number and "/pull" after it, so folder tg-3
// is pulled at folders/3/pull.
const QString kFolders = QStringLiteral("/api/telegram/v3/vantor/folders");

// There is no SetUp here, because one test needs a service started without a chat host. The others
// call startWithChatHost() first.
class TelegramFolderListsTest : public ServiceFixture {
protected:
    void startWithChatHost() {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
    }
    // Covers both methods and the whole Telegram prefix, wider than the folder routes, so a stray
    // request to another bridge route would be counted too.
    std::size_t bridgeCalls() const {
        return http->requestsTo("GET", QStringLiteral("/api/telegram/*")).size() +
               http->requestsTo("POST", QStringLiteral("/api/telegram/*")).size();
    }
    // Tells a missing login_id from an empty one: nothing is returned only if the parameter is
    // absent, which is how the default login has to be asked for.
    static std::optional<QString> loginOf(const mx::HttpRequest& r) {
        const QUrlQuery query(r.url);
        if (!query.hasQueryItem(QStringLiteral("login_id"))) return std::nullopt;
        return query.queryItemValue(QStringLiteral("login_id"));
    }
};

TEST_F(TelegramFolderListsTest, AnAccountsFoldersComeFromTheBridgeUnderItsLogin) {
    startWithChatHost();
    ASSERT_TRUE(service->offers(ChatGroup::telegramFolderLists));
    // Registered with onJson because the test asks twice and both requests need an answer. The
    // third folder has an id and a title but is not among the two that the result holds, and it
    // does not spoil the folders beside it.
    http->onJson("GET", kFolders,
                 {{"folders", json::array({{{"id", "tg-2"}, {"title", "Work"}, {"chats", json::array({"!a:hs.test"})}},
                                           {{"id", "tg-3"}, {"title", "Family"}, {"include", json::array({"contacts"})}},
                                           {{"id", "tg-x"}, {"title", "Broken"}}})},
                  {"all_at", 2},
                  {"contacts", json::array({"!dm:hs.test"})},
                  {"missing", {{"tg-2", 2}}}});
    const TelegramFolders folders = run(service->telegramFolderLists().telegramFolders(QStringLiteral("42")));
    // Asserted and not merely expected, since the next lines index into the list.
    ASSERT_EQ(folders.folders.size(), 2u);
    EXPECT_EQ(folders.folders[0]["id"], "tg-2");
    EXPECT_EQ(folders.folders[1]["title"], "Family");
    EXPECT_EQ(folders.allAt, 2);
    EXPECT_EQ(folders.contacts, std::vector<QString>{QStringLiteral("!dm:hs.test")});
    EXPECT_EQ(folders.missing, (std::map<QString, int>{{QStringLiteral("tg-2"), 2}}));
    // Only the request matters here: an empty account must leave the login out of the URL, as
    // checked below.
    run(service->telegramFolderLists().telegramFolders(QString()));

    const auto asked = http->requestsTo("GET", kFolders);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(loginOf(asked[0]), QStringLiteral("42"));
    EXPECT_EQ(loginOf(asked[1]), std::nullopt) << "the default login goes without a login id";
}

TEST_F(TelegramFolderListsTest, APullAsksForTheFoldersNumberAndTellsWhatStarted) {
    startWithChatHost();
    // Two single-use answers, taken in order. Both say 2 are missing, but the second says 0
    // started, so the expected 2 and then 0 show that the result is read from "started" and not
    // from "missing".
    http->onceJson("POST", kFolders + QStringLiteral("/3/pull"), {{"named", 5}, {"missing", 2}, {"started", 2}});
    http->onceJson("POST", kFolders + QStringLiteral("/3/pull"), {{"named", 5}, {"missing", 2}, {"started", 0}});
    EXPECT_EQ(run(service->telegramFolderLists().telegramPullFolder(QStringLiteral("tg-3"), QStringLiteral("42"))),
              TelegramFolderPull{2});
    EXPECT_EQ(run(service->telegramFolderLists().telegramPullFolder(QStringLiteral("tg-3"), QString())),
              TelegramFolderPull{0});
    const auto asked = http->requestsTo("POST", kFolders + QStringLiteral("/3/pull"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(loginOf(asked[0]), QStringLiteral("42"));
    EXPECT_EQ(loginOf(asked[1]), std::nullopt);
}

TEST_F(TelegramFolderListsTest, RefusalsAndBadAnswersArriveAsTheirKinds) {
    startWithChatHost();
    // The last row has a good status and a body of the wrong shape, so the status alone does not
    // make an answer valid.
    const struct {
        const char* what;
        int status;
        json body;
        ChatError kind;
    } cases[] = {
        {"the bridge has no such account", 404, {{"errcode", "M_NOT_FOUND"}}, ChatError::telegramNoAccount},
        {"the bridge is down", 502, json::object(), ChatError::telegramUnavailable},
        {"a refused token", 401, {{"errcode", "M_UNKNOWN_TOKEN"}}, ChatError::signInRejected},
        {"an answer that is no object", 200, json::array(), ChatError::unknown},
    };
    auto& folders = service->telegramFolderLists();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same answer is scripted for the list and for the pull, since both must turn a
        // refusal into the same kind. Each is single use, so a row leaves nothing behind for the
        // next.
        http->onceJson("GET", kFolders, c.body, c.status);
        EXPECT_EQ(failureOf(folders.telegramFolders(QStringLiteral("42"))).error(), c.kind);
        http->onceJson("POST", kFolders + QStringLiteral("/2/pull"), c.body, c.status);
        EXPECT_EQ(failureOf(folders.telegramPullFolder(QStringLiteral("tg-2"), QStringLiteral("42"))).error(), c.kind);
    }
}

TEST_F(TelegramFolderListsTest, ABadFolderIdAsksNothing) {
    startWithChatHost();
    // The accepted form is "tg-" followed by a number. These ids are empty, lack the prefix, lack
    // the number, or carry path characters that would change the route if they were put into it.
    for (const char* id : {"", "2", "tg-", "tg-2/../x", "f1", "all"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(failureOf(service->telegramFolderLists().telegramPullFolder(QString::fromUtf8(id),
                                                                              QStringLiteral("42")))
                      .error(),
                  ChatError::unknown);
    }
    // The error kind is not enough by itself, because a malformed answer also ends as unknown. The
    // zero count shows that the id was turned down before anything was sent.
    EXPECT_EQ(bridgeCalls(), 0u);
}

// Without a chat host there is no bridge to ask: no route, nothing sent.
TEST_F(TelegramFolderListsTest, WithoutAChatHostThereIsNoRoute) {
    // Calls start() and login() directly, leaving chatHost unset.
    start();
    login();
    EXPECT_EQ(failureOf(service->telegramFolderLists().telegramFolders(QStringLiteral("42"))).error(),
              ChatError::telegramNoRoute);
    EXPECT_EQ(failureOf(service->telegramFolderLists().telegramPullFolder(QStringLiteral("tg-2"), QStringLiteral("42")))
                  .error(),
              ChatError::telegramNoRoute);
    // Also shows that logging in sends nothing to the bridge, as the count runs from the start of
    // the test.
    EXPECT_EQ(bridgeCalls(), 0u);
}

} // namespace tgfolder_lists
} // namespace tolm::test
