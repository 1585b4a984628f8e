// The Telegram bridge's folder routes against a scripted bridge: the path,
// login and body each sends, the answers read, the refusals' kinds, and a
// folder id that is refused before anything is sent.

#include "fake_http_client.h"

#include "data/bridges/telegram_folder_routes.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace tgfolder_routes {

using nlohmann::json;

// A client wired to a fake HTTP client fetches the list of Telegram folders and asks for the chats
// of one folder to be pulled. Each test sets the fake's answer first, makes the call, and then
// reads either the result or the requests that the fake recorded. A pull turns the folder id into
// a number in the path, so the id is checked before a request is made. These tests have a fixture
// of their own and do not use the rig of the other Telegram routes.
const QString kLogin = QStringLiteral("42");
const QString kList = QStringLiteral("/vantor/folders");

// Each test gets a fresh fake and a fresh client, so the recorded requests start from none and can
// be counted.
class TelegramFolderRoutesTest : public ::testing::Test {
protected:
    // Has to stand above client: members are built in the order of their declaration, and the
    // client's initializer takes this pointer.
    std::shared_ptr<mx::test::FakeHttpClient> http = std::make_shared<mx::test::FakeHttpClient>();
    // Given a callback for the token, one for the user id, the fake and the bridge's address. The
    // user id returned here is what the queries must carry as user_id.
    TelegramBridgeClient client{[] { return std::optional<QString>(QStringLiteral("tok")); },
                                [] { return QStringLiteral("@me:hs.test"); }, http,
                                QUrl(QStringLiteral("https://bridge.test"))};

    // Decodes the values so that "@me:hs.test" compares as plain text. The pairs keep their order,
    // so the comparisons below also fix user_id before login_id.
    static QList<std::pair<QString, QString>> queryOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItems(QUrl::FullyDecoded);
    }
};

TEST_F(TelegramFolderRoutesTest, TheListAsksForTheLoginAndReadsTheAnswer) {
    // The second folder has an id without the "tg-" prefix and must be dropped. The keys all_at,
    // contacts and missing come back as allAt, contacts and missing.
    http->onJson("GET", kList,
                 {{"folders", json::array({{{"id", "tg-2"}, {"title", "Work"}, {"chats", json::array({"!a:hs"})}},
                                           {{"id", "f1"}, {"title", "Not Telegram's"}}})},
                  {"all_at", 1},
                  {"contacts", json::array({"!dm:hs"})},
                  {"missing", {{"tg-2", 2}}}});
    const TelegramFolders folders = run(fetchTelegramFolders(client, kLogin));
    // Stops the test before the first folder is indexed.
    ASSERT_EQ(folders.folders.size(), 1u);
    EXPECT_EQ(folders.folders[0]["title"], "Work");
    EXPECT_EQ(folders.allAt, 1);
    EXPECT_EQ(folders.contacts, std::vector<QString>{QStringLiteral("!dm:hs")});
    EXPECT_EQ(folders.missing, (std::map<QString, int>{{QStringLiteral("tg-2"), 2}}));

    const auto asked = http->requestsTo("GET", kList);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(queryOf(asked[0]), (QList<std::pair<QString, QString>>{{QStringLiteral("user_id"), QStringLiteral("@me:hs.test")},
                                                                     {QStringLiteral("login_id"), kLogin}}));
    // The list is a GET, so everything it says stands in the query.
    EXPECT_TRUE(asked[0].body.isEmpty());

    // The default login goes without a login id.
    run(fetchTelegramFolders(client, std::nullopt));
    // The fake keeps every request, so the second call's is at index 1, after the first one's.
    const auto again = http->requestsTo("GET", kList);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(queryOf(again[1]), (QList<std::pair<QString, QString>>{{QStringLiteral("user_id"), QStringLiteral("@me:hs.test")}}));
}

TEST_F(TelegramFolderRoutesTest, AnAnswerThatIsNoObjectIsUnknown) {
    // Valid JSON of three other types: both routes must refuse them all rather than read them as
    // empty.
    for (const json& answer : {json::array(), json("folders"), json(3)}) {
        SCOPED_TRACE(answer.dump());
        http->onceJson("GET", kList, answer);
        const ChatException listed = failureOf(fetchTelegramFolders(client, kLogin));
        EXPECT_EQ(listed.error(), ChatError::unknown);
        EXPECT_EQ(listed.message(), QStringLiteral("telegram: not an object"));
        http->onceJson("POST", QStringLiteral("/vantor/folders/2/pull"), answer);
        EXPECT_EQ(failureOf(pullTelegramFolder(client, QStringLiteral("tg-2"), kLogin)).error(), ChatError::unknown);
    }
    // An empty body reads as an empty object: no folders.
    http->onceJson("GET", kList, json::object());
    EXPECT_TRUE(run(fetchTelegramFolders(client, kLogin)).isEmpty());
}

// Both routes must map a refusal alike, so each row is played on the list and then on the pull.
TEST_F(TelegramFolderRoutesTest, RefusalsOfBothRoutesAreTheirKinds) {
    // A 404 is telegramNoAccount whatever its errcode, even M_UNRECOGNIZED; only 405 and 501 mean
    // that the route is missing. For a 403 the errcode matters: VANTOR.NO_RIGHT gives
    // telegramNoRight, another gives notAllowed.
    const struct {
        const char* what;
        int status;
        json body;
        ChatError kind;
    } cases[] = {
        {"404 without errcode: no such account", 404, json::object(), ChatError::telegramNoAccount},
        {"404 M_UNRECOGNIZED: no such account", 404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoAccount},
        {"404 M_NOT_FOUND: no such account", 404, {{"errcode", "M_NOT_FOUND"}}, ChatError::telegramNoAccount},
        {"405: no route", 405, json::object(), ChatError::telegramNoRoute},
        {"501: no route", 501, json::object(), ChatError::telegramNoRoute},
        {"401", 401, {{"errcode", "M_UNKNOWN_TOKEN"}}, ChatError::signInRejected},
        {"403", 403, {{"errcode", "M_FORBIDDEN"}}, ChatError::notAllowed},
        {"403 no right", 403, {{"errcode", "VANTOR.NO_RIGHT"}}, ChatError::telegramNoRight},
        {"429", 429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 3000}}, ChatError::telegramFlood},
        {"400", 400, {{"errcode", "M_INVALID_PARAM"}}, ChatError::unknown},
        {"500", 500, json::object(), ChatError::telegramUnavailable},
        {"503", 503, {{"errcode", "M_UNKNOWN"}}, ChatError::telegramUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http->onceJson("GET", kList, c.body, c.status);
        EXPECT_EQ(failureOf(fetchTelegramFolders(client, kLogin)).error(), c.kind);
        // The refusal is set on the number 2 because that is the path the id "tg-2" leads to.
        http->onceJson("POST", QStringLiteral("/vantor/folders/2/pull"), c.body, c.status);
        const ChatException pulled = failureOf(pullTelegramFolder(client, QStringLiteral("tg-2"), kLogin));
        EXPECT_EQ(pulled.error(), c.kind);
        // The one row whose body names a wait: retry_after_ms 3000 must arrive as 3000 ms.
        if (c.status == 429) {
            EXPECT_EQ(pulled.retryAfter(), std::chrono::milliseconds(3000));
        }
    }
}

TEST_F(TelegramFolderRoutesTest, APullGoesToTheFoldersNumberAndReadsWhatStarted) {
    http->onJson("POST", QStringLiteral("/vantor/folders/*"), {{"named", 4}, {"missing", 2}, {"started", 2}});
    // The path takes the number, not the text: the prefix goes, and so do leading zeros, so
    // "tg-007" asks for folder 7. The last id has 18 digits, more than a double could hold
    // exactly, and must come through with each digit kept.
    const struct {
        const char* id;
        const char* path;
    } cases[] = {
        {"tg-2", "/vantor/folders/2/pull"},
        {"tg-007", "/vantor/folders/7/pull"},
        {"tg-123456789012345678", "/vantor/folders/123456789012345678/pull"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The fake's record grows over the loop, so the count before the call shows that one pull
        // sends exactly one request.
        const std::size_t before = http->requests.size();
        EXPECT_EQ(run(pullTelegramFolder(client, QString::fromUtf8(c.id), kLogin)).started, 2);
        ASSERT_EQ(http->requests.size(), before + 1);
        // Taken after the call, as the last request recorded is then the pull just made.
        const mx::HttpRequest& sent = http->requests.back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.url.path(), QString::fromUtf8(c.path));
        // The body must be an empty JSON object and not simply empty, which would make the parse
        // throw.
        EXPECT_EQ(json::parse(sent.body.toStdString()), json::object());
        EXPECT_EQ(QUrlQuery(sent.url).queryItemValue(QStringLiteral("login_id")), kLogin);
    }
}

// Only "tg-" and a number names a Telegram folder: anything else would put
// the caller's text in the bridge's path.
TEST_F(TelegramFolderRoutesTest, ABadFolderIdIsRefusedBeforeAnythingIsSent) {
    // A good answer waits on these paths, so a wrong id that got through would succeed and be
    // noticed, not fail for some other reason.
    http->onJson("POST", QStringLiteral("/vantor/folders/*"), {{"started", 1}});
    // The ids miss the form in different ways: no prefix, no number, a second sign, path or query
    // characters, and "%32", which is an escaped "2". The one with 19 digits shows the limit, as
    // 18 digits are accepted above.
    for (const char* id : {"", "tg-", "2", "tg-2/../../logout", "tg-..", "tg-2?x=1", "tg-%32", "f1", "tg--2",
                           "tg-1234567890123456789", "all"}) {
        SCOPED_TRACE(id);
        const ChatException e = failureOf(pullTelegramFolder(client, QString::fromUtf8(id), kLogin));
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_EQ(e.message(), QStringLiteral("telegram: not a folder id"));
    }
    // Checked once after the loop: none of the ids led to a request, so the refusals came from the
    // client itself.
    EXPECT_TRUE(http->requests.empty());
}

} // namespace tgfolder_routes
} // namespace tolm::test
