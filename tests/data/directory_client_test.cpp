// The directory and admin clients against a scripted server: routes,
// answers read tolerantly, the statuses each operation gives a meaning,
// the identity memory, and the token kept out of every message.

#include "fake_http_client.h"
#include "wait.h"

#include "data/admin_client.h"
#include "data/directory_client.h"
#include "data/matrix/forwarders.h"
#include "data/ops/own_group_ops.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using mx::test::FakeHttpClient;
using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// The base already carries a path, so the routes scripted below spell it out: the own identity is
// scripted as /api/v1/me, not /me.
const QUrl kApi(QStringLiteral("https://chat.test/api/v1"));

// One user as the directory sends it. Without a username the key is missing rather than null. The
// reader must take both forms, and the null form is covered in IdentitiesAndGroupsAreReadStrictly.
json identity(const char* userId, std::int64_t id, std::optional<const char*> username = std::nullopt, bool verified = false) {
    json out = {{"user_id", userId}, {"id", id}, {"official", false}, {"verified", verified}};
    if (username) out["username"] = *username;
    return out;
}

// Both clients fetch the token through a lambda on this fixture, so a test signs out or switches
// account by assigning to token, without building new clients. GoogleTest makes a fresh fixture
// for each test, so remembered identities and recorded requests do not carry over.
class DirectoryClientTest : public ::testing::Test {
protected:
    // The order of the members matters: http, clock and token are constructed before the clients
    // that use them and destroyed after them.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    FakeClock clock;
    // An empty optional means signed out; calls that need the token then end in signInRejected.
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    // The directory client gets the fake clock because it remembers identities for a limited time,
    // which a test can then pass with clock.advance instead of waiting.
    DirectoryClient directory{[this] { return token; }, http, kApi, &clock};
    AdminClient admin{[this] { return token; }, http, kApi};

};

TEST_F(DirectoryClientTest, AnAnswerAfterTheClientWentEndsCancelledWithoutTouchingIt) {
    // A failing status is scripted on purpose: turning it into an exception needs the client's own
    // name for the message, which is the very access that must not happen once the client is gone.
    http->onJson("GET", QStringLiteral("/api/v1/verified"), json::object(), 502);
    http->hold("GET", QStringLiteral("/api/v1/verified"));
    // Held by pointer so that the test can end its life while the request is still open.
    auto gone = std::make_unique<DirectoryClient>([this] { return token; }, http, kApi, &clock);
    auto asking = gone->verified();
    QCoreApplication::processEvents();
    // Without a request really in flight here, the reset below would prove nothing about late
    // answers.
    ASSERT_EQ(http->heldCount(), 1u);
    gone.reset();
    // The failed answer would be read through the dead client's name.
    http->release();
    EXPECT_THROW(wait(std::move(asking)), TaskCancelled);
}

TEST_F(DirectoryClientTest, RequestsCarryTheTokenAndFailuresNeverShowIt) {
    // onJson sets a standing answer for a route, while onceJson and onceError serve a single
    // request and go ahead of a standing one.
    http->onJson("GET", QStringLiteral("/api/v1/me"), identity("@me:hs.test", 7, "me_name"));
    const UserIdentity me = wait(directory.me());
    EXPECT_EQ(me.userId, QStringLiteral("@me:hs.test"));
    // The directory sends the bare name; handle() puts the @ in front.
    EXPECT_EQ(me.handle(), std::optional<QString>(QStringLiteral("@me_name")));
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].header("Authorization"), QByteArray("Bearer tok-SECRET"));
    EXPECT_GT(http->requests[0].deadline.count(), 0) << "a request never waits without end";

    struct Case {
        const char* name;
        int status;
        json body;
        ChatError error;
    };
    // The 401 body repeats the token, as a server might echo it. This loop compares the kind and
    // the prefix; StatusesMapByTheDirectoryTable compares the full text, which is built from the
    // status number and not from the body.
    const std::vector<Case> cases = {
        {"unauthorised", 401, {{"error", "tok-SECRET is bad"}}, ChatError::notAllowed},
        {"forbidden", 403, json::object(), ChatError::notAllowed},
        {"too many", 429, json::object(), ChatError::rateLimited},
        {"down", 502, json::object(), ChatError::network},
        {"teapot", 418, json::object(), ChatError::unknown},
    };
    for (const auto& c : cases) {
        http->onceJson("GET", QStringLiteral("/api/v1/verified"), c.body, c.status);
        const ChatException e = failureOf(directory.verified());
        EXPECT_EQ(e.error(), c.error) << c.name;
        // Asserted rather than expected, because the next line dereferences the message.
        ASSERT_TRUE(e.message().has_value()) << c.name;
        EXPECT_TRUE(e.message()->startsWith(QStringLiteral("directory:"))) << c.name;
    }
    // This standing answer stays in place under the one-time transport errors that follow. If one
    // of those were not served first, the message would again be "not JSON".
    http->on("GET", QStringLiteral("/api/v1/verified"), [](const mx::HttpRequest&) {
        return mx::HttpResponse{200, QByteArray("not json"), {}};
    });
    EXPECT_EQ(failureOf(directory.verified()).message(), std::optional<QString>(QStringLiteral("directory: not JSON")));
    // No answer: the time-out, else the transport's own words.
    http->onceError("GET", QStringLiteral("/api/v1/verified"), mx::MatrixException::network("Request timed out"));
    // The transport's "Request timed out" is reduced to "timeout", whereas "Connection refused"
    // below passes through unchanged after the prefix.
    const ChatException late = failureOf(directory.verified());
    EXPECT_EQ(late.error(), ChatError::network);
    EXPECT_EQ(late.message(), std::optional<QString>(QStringLiteral("directory: timeout")));
    http->onceError("GET", QStringLiteral("/api/v1/verified"), mx::MatrixException::network("Connection refused"));
    EXPECT_EQ(failureOf(directory.verified()).message(),
              std::optional<QString>(QStringLiteral("directory: Connection refused")));
    // The client asks for the token on each call, so the reset takes effect at once. The standing
    // 200 answer plays no part: the call fails as signed out.
    token.reset();
    EXPECT_EQ(failureOf(directory.verified()).error(), ChatError::signInRejected);
}

TEST_F(DirectoryClientTest, TheOperationsOwnStatusMeanings) {
    // For resolve, 404 and 400 both mean that nobody has this name, so the caller gets an empty
    // optional and not an exception.
    http->onceJson("GET", QStringLiteral("/api/v1/resolve"), json::object(), 404);
    EXPECT_FALSE(wait(directory.resolve(QStringLiteral("nobody"))).has_value());
    http->onceJson("GET", QStringLiteral("/api/v1/resolve"), json::object(), 400);
    EXPECT_FALSE(wait(directory.resolve(QStringLiteral("bad name"))).has_value());
    // A 404 on the people route reads as an empty list. A 200 without the "people" key does not:
    // it fails, so a malformed answer cannot pass for having no contacts.
    http->onceJson("GET", QStringLiteral("/api/v1/people"), json::object(), 404);
    EXPECT_TRUE(wait(directory.people()).empty());
    http->onceJson("GET", QStringLiteral("/api/v1/people"), {{"others", json::array()}});
    EXPECT_EQ(failureOf(directory.people()).message(), std::optional<QString>(QStringLiteral("directory: no people")));

    struct Case {
        int status;
        ChatError error;
    };
    // Setting a user name gives its own meaning to 400, 409 and 429; 429 is rateLimited elsewhere
    // but here means the name was changed too often. 403 keeps the common meaning.
    for (const auto& c : std::vector<Case>{{400, ChatError::usernameInvalid}, {409, ChatError::usernameTaken},
                                           {429, ChatError::usernameChangeLimit}, {403, ChatError::notAllowed}}) {
        http->onceJson("PUT", QStringLiteral("/api/v1/me/username"), json::object(), c.status);
        EXPECT_EQ(failureOf(directory.setUsername(QStringLiteral("x"))).error(), c.error) << c.status;
    }
    // A successful change answers with the whole new identity, and the client stores it as the own
    // one.
    http->onceJson("PUT", QStringLiteral("/api/v1/me/username"), identity("@me:hs.test", 7, "new_name"));
    EXPECT_EQ(wait(directory.setUsername(QStringLiteral("new_name"))).username, std::optional<QString>(QStringLiteral("new_name")));
    EXPECT_EQ(json::parse(http->requestsTo("PUT", QStringLiteral("/api/v1/me/username")).back().body.toStdString()),
              (json{{"username", "new_name"}}));
    EXPECT_EQ(wait(directory.me()).username, std::optional<QString>(QStringLiteral("new_name")))
        << "the own identity is the one just set, without asking";
    // me() had not been called before in this test, so the name it returned can only have come
    // from the answer to the PUT.
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/api/v1/me")).empty());
}

TEST_F(DirectoryClientTest, UserNameChecksAndSearches) {
    struct Check {
        json answer;
        UsernameAvailability availability;
    };
    // Availability counts only as the JSON value true. The string "yes" comes without a reason and
    // reads as taken, so an unclear answer never offers the name to the user.
    const std::vector<Check> checks = {
        {{{"available", true}}, UsernameAvailability::available},
        {{{"available", false}, {"reason", "invalid"}}, UsernameAvailability::invalid},
        {{{"available", false}, {"reason", "reserved"}}, UsernameAvailability::reserved},
        {{{"available", false}, {"reason", "taken"}}, UsernameAvailability::taken},
        {{{"available", "yes"}}, UsernameAvailability::taken},
    };
    for (const auto& c : checks) {
        http->onceJson("GET", QStringLiteral("/api/v1/usernames/*"), c.answer);
        // The name holds a slash and a question mark on purpose. Left unescaped, the slash would
        // start another path segment and the question mark would start the query; they must go out
        // as %2F and %3F.
        EXPECT_EQ(wait(directory.checkUsername(QStringLiteral("a/b?c"))), c.availability) << c.answer.dump();
    }
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/usernames/*")).back().url.path(QUrl::FullyEncoded),
              QStringLiteral("/api/v1/usernames/a%2Fb%3Fc"))
        << "the name is one path segment";

    // Length is counted after trimming and without a leading @: " a " and "@b" leave one
    // character, "  @" leaves none. Two characters are enough, as the search for "xy" in
    // EachOperationsOwnRefusals shows.
    for (const char* tooShort : {"", " a ", "@b", "  @"}) EXPECT_TRUE(wait(directory.search(QString::fromLatin1(tooShort))).empty()) << tooShort;
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/api/v1/search")).empty()) << "short queries ask nothing";
    http->onceJson("GET", QStringLiteral("/api/v1/search"),
                   {{"users", json::array({identity("@a:hs.test", 1, "anna"), identity("@b:hs.test", 2)})}});
    // The spaces around the query are trimmed but the @ is sent along. The & must be escaped, or
    // the server would see q end at "@an ".
    const auto found = wait(directory.search(QStringLiteral("  @an & co ")));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(QUrlQuery(http->requestsTo("GET", QStringLiteral("/api/v1/search")).back().url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("@an & co"));
    // No answer is scripted for the users route here; the lookup has to be served from what the
    // search brought in.
    EXPECT_EQ(wait(directory.users({QStringLiteral("@a:hs.test")})).at(QStringLiteral("@a:hs.test")).username,
              std::optional<QString>(QStringLiteral("anna")))
        << "found identities are remembered";
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/api/v1/users")).empty());
}

TEST_F(DirectoryClientTest, IdentitiesAreAskedFiftyAtATimeAndRememberedTenMinutes) {
    std::vector<QString> ids;
    // 120 different ids make two full batches of 50 and a last one of 20.
    for (int i = 0; i < 120; ++i) ids.push_back(QStringLiteral("@u%1:hs.test").arg(i));
    // Answers each request with exactly the ids it asked for, except @u7, which stands for a user
    // the directory does not know. That gives 119 identities for 120 ids.
    http->on("GET", QStringLiteral("/api/v1/users"), [](const mx::HttpRequest& r) {
        json users = json::array();
        // Each id travels as its own user_id item under a repeated key, so the handler walks over
        // all query items instead of looking up one value.
        for (const auto& [key, value] : QUrlQuery(r.url).queryItems(QUrl::FullyDecoded))
            if (key == QLatin1String("user_id") && value != QLatin1String("@u7:hs.test"))
                users.push_back(identity(value.toUtf8().constData(), 1));
        return FakeHttpClient::json({{"users", users}});
    });
    const auto first = wait(directory.users(ids));
    EXPECT_EQ(first.size(), 119u) << "a miss is left out";
    const auto asked = http->requestsTo("GET", QStringLiteral("/api/v1/users"));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(QUrlQuery(asked[0].url).allQueryItemValues(QStringLiteral("user_id")).size(), 50);
    EXPECT_EQ(QUrlQuery(asked[2].url).allQueryItemValues(QStringLiteral("user_id")).size(), 20);

    // Nine minutes is still within the limit, so the whole list, the unknown @u7 included, is
    // answered without a fourth request.
    clock.advance(9min);
    EXPECT_EQ(wait(directory.users(ids)).size(), 119u);
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 3u) << "hits and misses remembered";
    // Now eleven minutes have passed since the answers came. The read at nine minutes did not
    // extend their life: age counts from the answer, not from the last use. One miss and one hit
    // are asked together, which adds one request.
    clock.advance(2min);
    wait(directory.users({QStringLiteral("@u7:hs.test"), QStringLiteral("@u8:hs.test")}));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 4u) << "forgotten after ten minutes";
}

TEST_F(DirectoryClientTest, LookupsOfOneIdInFlightShareARequest) {
    http->onJson("GET", QStringLiteral("/api/v1/users"), {{"users", json::array({identity("@a:hs.test", 1)})}});
    // Holding the answer keeps the first lookup open long enough for the second to meet it.
    http->hold("GET", QStringLiteral("/api/v1/users"));
    std::optional<std::map<QString, UserIdentity>> one, two;
    // Pointers are passed as parameters because a coroutine copies its parameters into its own
    // frame, while captures would stay in the lambda object. The result goes to an out parameter
    // so that both lookups can run before either is awaited.
    auto runOne = [](DirectoryClient* d, std::optional<std::map<QString, UserIdentity>>* out) -> QCoro::Task<void> {
        std::vector<QString> ids;
        ids.push_back(QStringLiteral("@a:hs.test"));
        auto lookUp = d->users(ids);
        *out = co_await std::move(lookUp);
    };
    // QCoro tasks start running when they are created, so both lookups are under way before the
    // first wait.
    auto a = runOne(&directory, &one);
    auto b = runOne(&directory, &two);
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() >= 1; }));
    // Gives the second lookup every chance to send a request of its own; only then does a count of
    // one show that it joined the first.
    EXPECT_TRUE(runUntilIdle());
    http->release();
    wait(std::move(a));
    wait(std::move(b));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 1u);
    // Both callers must get the full result, not just the one that started the request.
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(two->size(), 1u);
}

TEST_F(DirectoryClientTest, PeopleBecomePersonsNamedByWhatTheyHave) {
    http->onJson("GET", QStringLiteral("/api/v1/people"),
                 {{"people", json::array({
                      {{"user_id", "@a:hs.test"}, {"id", 1}, {"username", "anna"}, {"displayname", "Anna K"}, {"avatar_url", "mxc://hs.test/a"}},
                      {{"user_id", "@b:hs.test"}, {"id", 2}, {"username", "bob"}, {"displayname", "  "}, {"avatar_url", ""}},
                      {{"user_id", "@carol:hs.test"}, {"id", 3}},
                      "not an object",
                  })}});
    // The fourth entry is a plain string and is dropped without failing the list. The users lists
    // are stricter: there one bad entry fails the whole answer.
    const auto people = wait(directory.people());
    ASSERT_EQ(people.size(), 3u) << "entries that are not objects are skipped";
    struct Case {
        std::size_t index;
        const char* name;
        std::optional<QString> avatar;
        std::optional<QString> username;
    };
    // The name is the display name, else the user name, else the part of the id between @ and the
    // colon: "Anna K", "bob", "carol". A display name of blanks counts as none, and so does an
    // empty avatar address.
    const std::vector<Case> cases = {
        {0, "Anna K", QStringLiteral("mxc://hs.test/a"), QStringLiteral("anna")},
        {1, "bob", std::nullopt, QStringLiteral("bob")},
        {2, "carol", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Person p = personOf(people[c.index]);
        EXPECT_EQ(p.name, QString::fromLatin1(c.name)) << c.index;
        EXPECT_EQ(p.avatar, c.avatar) << c.index;
        EXPECT_EQ(p.username, c.username) << c.index;
    }
    // An id without a colon has no server part to cut off, so only the @ goes.
    DirectoryPerson bare;
    bare.identity.userId = QStringLiteral("@solo");
    EXPECT_EQ(personOf(bare).name, QStringLiteral("solo")) << "no server part: the whole rest";
}

TEST_F(DirectoryClientTest, AdminRoutes) {
    struct Case {
        const char* name;
        // A function and not a ready task: tasks start when created, so tasks stored in the table
        // would all send their requests before the loop could count them one by one.
        std::function<QCoro::Task<void>()> call;
        QByteArray method;
        const char* path;
        // Left empty where the body is not compared.
        std::optional<json> body;
    };
    // Drops the result so that calls of different types fit one table. The task is taken by value
    // and thus lives in this coroutine's frame until it is done.
    auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    http->onJson("POST", QStringLiteral("/api/v1/admin/*"), {{"ok", true}});
    http->onJson("GET", QStringLiteral("/api/v1/admin/*"), {{"ok", true}});
    http->onJson("GET", QStringLiteral("/api/v1/admin/accounts"), {{"accounts", json::array({{{"key", "news"}}, 3})}});
    // Account keys are free text and go out as one path segment, so "news/x" becomes news%2Fx. For
    // the log row only the path is compared, not where the cursor "c1" goes.
    const std::vector<Case> cases = {
        {"summary", [&] { return ignore(admin.summary()); }, "GET", "/api/v1/admin/summary", std::nullopt},
        {"person", [&] { return ignore(admin.person(42)); }, "GET", "/api/v1/admin/people/42", std::nullopt},
        {"act", [&] { return ignore(admin.act(42, AdminAction::block)); }, "POST", "/api/v1/admin/people/42/block", std::nullopt},
        {"journal", [&] { return ignore(admin.journal(42)); }, "GET", "/api/v1/admin/people/42/journal", std::nullopt},
        {"log", [&] { return ignore(admin.log(QStringLiteral("c1"))); }, "GET", "/api/v1/admin/log", std::nullopt},
        {"hide", [&] { return ignore(admin.setAccountHidden(QStringLiteral("news/x"), true)); }, "POST", "/api/v1/admin/accounts/news%2Fx/hide", std::nullopt},
        {"unhide", [&] { return ignore(admin.setAccountHidden(QStringLiteral("news"), false)); }, "POST", "/api/v1/admin/accounts/news/unhide", std::nullopt},
        {"avatar", [&] { return ignore(admin.setAccountAvatar(QStringLiteral("news"), QStringLiteral("mxc://hs.test/p"))); }, "POST",
         "/api/v1/admin/accounts/news/avatar", json{{"avatar", "mxc://hs.test/p"}}},
        {"no avatar", [&] { return ignore(admin.setAccountAvatar(QStringLiteral("news"), std::nullopt)); }, "POST",
         "/api/v1/admin/accounts/news/avatar", json{{"avatar", nullptr}}},
    };
    for (const auto& c : cases) {
        // Exactly one new request per call also makes sure that back() below is the request of
        // this row.
        const auto before = http->requests.size();
        wait(c.call());
        ASSERT_EQ(http->requests.size(), before + 1) << c.name;
        const auto& r = http->requests.back();
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded), QString::fromLatin1(c.path)) << c.name;
        // Removing an avatar sends the key with a null value, not an empty object; comparing the
        // parsed JSON keeps the two apart.
        if (c.body) {
            EXPECT_EQ(json::parse(r.body.toStdString()), *c.body) << c.name;
        }
    }
    EXPECT_EQ(wait(admin.accounts()).size(), 1u) << "entries that are not maps are left out";

    // Only the JSON value true makes an admin; the string "true" does not.
    http->onceJson("GET", QStringLiteral("/api/v1/admin/me"), {{"admin", true}});
    EXPECT_TRUE(wait(admin.isAdmin()));
    http->onceJson("GET", QStringLiteral("/api/v1/admin/me"), {{"admin", "true"}});
    EXPECT_FALSE(wait(admin.isAdmin()));
    // 403 is a plain answer, not an admin. 401 is a failure, since a rejected token says nothing
    // about the role and must not be shown as a no.
    http->onceJson("GET", QStringLiteral("/api/v1/admin/me"), json::object(), 403);
    EXPECT_FALSE(wait(admin.isAdmin()));
    http->onceJson("GET", QStringLiteral("/api/v1/admin/me"), json::object(), 401);
    EXPECT_EQ(failureOf(admin.isAdmin()).error(), ChatError::notAllowed);
    // The one-time 404 goes ahead of the standing admin answer, which would otherwise reply with
    // 200.
    http->onceJson("GET", QStringLiteral("/api/v1/admin/people/9"), json::object(), 404);
    const ChatException missing = failureOf(admin.person(9));
    EXPECT_EQ(missing.error(), ChatError::userNotFound);
    EXPECT_TRUE(missing.message()->startsWith(QStringLiteral("admin:")));
}

TEST_F(DirectoryClientTest, AdminPeopleFindFallsBackToTheList) {
    http->onJson("GET", QStringLiteral("/api/v1/admin/people"), {{"people", json::array()}});
    // 405 tells the client that this server has no find route; it then repeats the same question
    // on the list route.
    http->onceJson("POST", QStringLiteral("/api/v1/admin/people/find"), json::object(), 405);
    // The query is trimmed once for both routes: find gets "anna" in its body and the list gets
    // "anna" in its URL, each with the same cursor.
    wait(admin.people(QStringLiteral("cur"), QStringLiteral(" anna "), AdminSort::registered));
    const auto finds = http->requestsTo("POST", QStringLiteral("/api/v1/admin/people/find"));
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(json::parse(finds[0].body.toStdString()), (json{{"q", "anna"}, {"sort", "registered"}, {"cursor", "cur"}}));
    auto lists = http->requestsTo("GET", QStringLiteral("/api/v1/admin/people"));
    ASSERT_EQ(lists.size(), 1u);
    const QUrlQuery q(lists[0].url);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("q")), QStringLiteral("anna"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("cursor")), QStringLiteral("cur"));
    // A query of blanks is empty after trimming, so find is not tried and its count stays at one.
    wait(admin.people(std::nullopt, QStringLiteral("  "), AdminSort::lastActive));
    EXPECT_EQ(http->requestsTo("POST", QStringLiteral("/api/v1/admin/people/find")).size(), 1u) << "no query: the list at once";
    // A server error does not lead to the list. The list route would still answer here, so the
    // failure shows that it was not used as a way out.
    http->onceJson("POST", QStringLiteral("/api/v1/admin/people/find"), json::object(), 500);
    EXPECT_EQ(failureOf(admin.people(std::nullopt, QStringLiteral("x"), AdminSort::name)).error(), ChatError::network);
}

TEST_F(DirectoryClientTest, GroupLinksAreCheckedAgainstTheirOwnForm) {
    // The last argument is the host that group links must be on. A link is accepted when it is
    // exactly that host, /j/ and the token from the same answer.
    DirectoryClient links{[this] { return token; }, http, kApi, &clock, QStringLiteral("chat.test")};
    // 22 characters, with both the underscore and the hyphen that a token may contain.
    const std::string good = "AbCdEfGhIjKlMnOpQrSt_-";
    const std::string link = "https://chat.test/j/" + good;
    struct Case {
        const char* name;
        int status;
        json answer;
        // Empty means the call succeeds and returns the link.
        std::optional<ChatError> error;
    };
    // In the "another token" row the link is well formed but does not carry the token given beside
    // it. In the "short" row the two agree, yet the token itself has the wrong form. 404 and 405
    // both mean that the server lacks this feature, not that a user is missing.
    const std::vector<Case> cases = {
        {"the own form", 200, {{"token", good}, {"link", link}}, std::nullopt},
        {"another host", 200, {{"token", good}, {"link", "https://evil.test/j/" + good}}, ChatError::unknown},
        {"another token", 200, {{"token", good}, {"link", "https://chat.test/j/ZZCdEfGhIjKlMnOpQrSt_-"}}, ChatError::unknown},
        {"a token not of the form", 200, {{"token", "short"}, {"link", "https://chat.test/j/short"}}, ChatError::unknown},
        {"no link routes", 404, json::object(), ChatError::telegramNoRoute},
        {"no link method", 405, json::object(), ChatError::telegramNoRoute},
        {"refused", 403, json::object(), ChatError::notAllowed},
    };
    for (const auto& c : cases) {
        // Making and revoking a link go through the same checks and statuses, so each row runs
        // against both routes.
        for (const bool revoke : {false, true}) {
            const QString route = revoke ? QStringLiteral("/api/v1/groups/links/revoke") : QStringLiteral("/api/v1/groups/links");
            http->onceJson("POST", route, c.answer, c.status);
            auto call = revoke ? links.revokeGroupLink(QStringLiteral("!g:hs.test")) : links.groupLink(QStringLiteral("!g:hs.test"));
            if (!c.error) {
                EXPECT_EQ(wait(std::move(call)), QString::fromStdString(link)) << c.name;
            } else {
                const ChatException e = failureOf(std::move(call));
                EXPECT_EQ(e.error(), *c.error) << c.name << (revoke ? " (revoke)" : "");
            }
            // Checked after failed calls too: the room id goes out in the body whatever the answer
            // is.
            EXPECT_EQ(json::parse(http->requestsTo("POST", route).back().body.toStdString()), (json{{"room_id", "!g:hs.test"}})) << c.name;
        }
    }
}

TEST_F(DirectoryClientTest, ALinkTokenIsCheckedBeforeTheDirectoryIsAsked) {
    DirectoryClient links{[this] { return token; }, http, kApi, &clock, QStringLiteral("chat.test")};
    const QString check = QStringLiteral("/api/v1/groups/links/check");
    // The bad tokens are too short, a good token with more text behind it, and one of the right
    // length with a dot. The second shows that the whole text must match and not just its
    // beginning.
    for (const char* bad : {"short", "AbCdEfGhIjKlMnOpQrSt_-/x", "AbCdEfGhIjKlMnOpQrSt.-"})
        EXPECT_EQ(failureOf(links.checkGroupLink(QString::fromLatin1(bad))).error(), ChatError::telegramLinkGone) << bad;
    EXPECT_TRUE(http->requestsTo("POST", check).empty()) << "no request for a token of the wrong form";
    const QString good = QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-");
    // The same 404 and 405 that mean a missing feature when a link is made mean a dead link here,
    // because the user is opening one.
    for (const int status : {400, 404, 405}) {
        http->onceJson("POST", check, json::object(), status);
        EXPECT_EQ(failureOf(links.checkGroupLink(good)).error(), ChatError::telegramLinkGone) << status;
    }
    // The title alone is not enough; without a room id there is no group to join.
    http->onceJson("POST", check, {{"title", "No room"}});
    EXPECT_EQ(failureOf(links.checkGroupLink(good)).message(), std::optional<QString>(QStringLiteral("directory: not a group")));
    // A blank avatar counts as none, so the group is still read and only its picture is left out.
    http->onceJson("POST", check, {{"room_id", "!g:hs.test"}, {"title", "Friends"}, {"avatar", " "}, {"members", 12}, {"joined", true}});
    const GroupLinkInfo info = wait(links.checkGroupLink(good));
    EXPECT_EQ(info, (GroupLinkInfo{QStringLiteral("!g:hs.test"), QStringLiteral("Friends"), std::nullopt, 12, true}));
    EXPECT_EQ(json::parse(http->requestsTo("POST", check).back().body.toStdString()), (json{{"token", good.toStdString()}}));
}

} // namespace
} // namespace tolm::test

namespace tolm::test {
namespace {

// A second suite on the same fixture, with the same clients, clock and token.
class DirectoryRulesTest : public DirectoryClientTest {};

// Only 200 succeeds; every other status fails with its number in the text
// and the kind the operation or the common table gives it.
TEST_F(DirectoryRulesTest, StatusesMapByTheDirectoryTable) {
    struct Case {
        int status;
        QByteArray body;
        ChatError error;
        const char* message;
    };
    // The rows with 200 follow the reading step by step: valid JSON, an object, a users array,
    // then each user. An id given as text or a user name given as a number spoils the whole
    // answer. 204 fails on its status before its empty body is looked at.
    const std::vector<Case> cases = {
        {200, "", ChatError::unknown, "directory: not JSON"},
        {200, "{\"users\":", ChatError::unknown, "directory: not JSON"},
        {200, "[]", ChatError::unknown, "directory: not an object"},
        {200, "{\"users\":{}}", ChatError::unknown, "directory: no users"},
        {200, "{\"users\":[{\"user_id\":\"@a:hs\",\"id\":\"1\"}]}", ChatError::unknown, "directory: not a user"},
        {200, "{\"users\":[{\"user_id\":\"@a:hs\",\"id\":1,\"username\":5}]}", ChatError::unknown, "directory: not a user"},
        {200, "{\"users\":[7]}", ChatError::unknown, "directory: not an object"},
        {204, "", ChatError::unknown, "directory: HTTP 204"},
        {400, "{}", ChatError::unknown, "directory: HTTP 400"},
        {401, "{\"error\":\"tok-SECRET\"}", ChatError::notAllowed, "directory: HTTP 401"},
        {403, "{}", ChatError::notAllowed, "directory: HTTP 403"},
        {404, "{}", ChatError::userNotFound, "directory: HTTP 404"},
        {418, "{}", ChatError::unknown, "directory: HTTP 418"},
        {429, "{}", ChatError::rateLimited, "directory: HTTP 429"},
        {500, "{}", ChatError::network, "directory: HTTP 500"},
        {503, "{}", ChatError::network, "directory: HTTP 503"},
    };
    for (const auto& c : cases) {
        // The row is captured by copy because the handler stays registered after this turn of the
        // loop has ended.
        http->on("GET", QStringLiteral("/api/v1/verified"),
                 [c](const mx::HttpRequest&) { return mx::HttpResponse{c.status, c.body, {}}; });
        const ChatException e = failureOf(directory.verified());
        EXPECT_EQ(e.error(), c.error) << c.status << " " << c.body.constData();
        EXPECT_EQ(e.message(), std::optional<QString>(QString::fromLatin1(c.message))) << c.status << " " << c.body.constData();
    }
    // Being listed is not enough: the second user lacks the verified mark and is left out of the
    // set.
    http->onJson("GET", QStringLiteral("/api/v1/verified"),
                 {{"users", json::array({identity("@a:hs.test", 1, "a", true), identity("@b:hs.test", 2)})}});
    EXPECT_EQ(wait(directory.verified()), (std::set<QString>{QStringLiteral("@a:hs.test")}));
}

TEST_F(DirectoryRulesTest, EachOperationsOwnRefusals) {
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        int status;
        std::function<QCoro::Task<void>()> call;
        std::optional<ChatError> error;  // none: an answer without failure
    };
    auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    // The same status differs by operation: 404 is an empty result for search and people but
    // userNotFound for users and me. Ending a device accepts 404 and 405 without failure, while
    // 500 still fails.
    const std::vector<Case> cases = {
        {"resolve 400", "GET", QStringLiteral("/api/v1/resolve"), 400, [&] { return ignore(directory.resolve(QStringLiteral("@x"))); }, std::nullopt},
        {"resolve 403", "GET", QStringLiteral("/api/v1/resolve"), 403, [&] { return ignore(directory.resolve(QStringLiteral("@x"))); }, ChatError::notAllowed},
        {"search 400", "GET", QStringLiteral("/api/v1/search"), 400, [&] { return ignore(directory.search(QStringLiteral("xy"))); }, std::nullopt},
        {"search 404", "GET", QStringLiteral("/api/v1/search"), 404, [&] { return ignore(directory.search(QStringLiteral("xy"))); }, std::nullopt},
        {"people 404", "GET", QStringLiteral("/api/v1/people"), 404, [&] { return ignore(directory.people()); }, std::nullopt},
        {"people 400", "GET", QStringLiteral("/api/v1/people"), 400, [&] { return ignore(directory.people()); }, ChatError::unknown},
        {"users 404", "GET", QStringLiteral("/api/v1/users"), 404, [&] { return ignore(directory.users({QStringLiteral("@n:hs")})); }, ChatError::userNotFound},
        {"me 404", "GET", QStringLiteral("/api/v1/me"), 404, [&] { return ignore(directory.me()); }, ChatError::userNotFound},
        {"end device 404", "DELETE", QStringLiteral("/api/v1/me/devices/*"), 404, [&] { return ignore(directory.endDevice(QStringLiteral("D"))); }, std::nullopt},
        {"end device 405", "DELETE", QStringLiteral("/api/v1/me/devices/*"), 405, [&] { return ignore(directory.endDevice(QStringLiteral("D"))); }, std::nullopt},
        {"end device 500", "DELETE", QStringLiteral("/api/v1/me/devices/*"), 500, [&] { return ignore(directory.endDevice(QStringLiteral("D"))); }, ChatError::network},
        {"check name 404", "GET", QStringLiteral("/api/v1/usernames/*"), 404, [&] { return ignore(directory.checkUsername(QStringLiteral("abc"))); }, ChatError::userNotFound},
    };
    for (const auto& c : cases) {
        http->onceJson(c.method, c.path, json::object(), c.status);
        // Stays empty when nothing is thrown, so rows that expect an answer and rows that expect a
        // failure share one comparison. failureOf would not fit, as it is for calls that fail.
        std::optional<ChatError> got;
        try {
            wait(c.call());
        } catch (const ChatException& e) {
            got = e.error();
        }
        EXPECT_EQ(got, c.error) << c.name;
    }
    http->onceJson("DELETE", QStringLiteral("/api/v1/me/devices/*"), json::object());
    // Device ids are escaped as one path segment, like user names and account keys.
    EXPECT_TRUE(wait(directory.endDevice(QStringLiteral("a/b"))));
    EXPECT_EQ(http->requestsTo("DELETE", QStringLiteral("/api/v1/me/devices/*")).back().url.path(QUrl::FullyEncoded),
              QStringLiteral("/api/v1/me/devices/a%2Fb"));
    http->onceJson("PUT", QStringLiteral("/api/v1/me/username"), identity("@me:hs.test", 7));
    // A null QString is sent as JSON null, so the key is present and tells the server to remove
    // the name.
    wait(directory.setUsername(QString()));
    EXPECT_EQ(json::parse(http->requestsTo("PUT", QStringLiteral("/api/v1/me/username")).back().body.toStdString()),
              (json{{"username", nullptr}}))
        << "no name: the user name goes";
}

TEST_F(DirectoryRulesTest, IdentitiesAndGroupsAreReadStrictly) {
    // The number 1 for "official" reads as false, and a null user name is the same as none.
    EXPECT_EQ(readIdentity({{"user_id", "@a:hs"}, {"id", 3}, {"username", nullptr}, {"official", 1}, {"verified", true}}),
              (UserIdentity{QStringLiteral("@a:hs"), 3, std::nullopt, false, true}))
        << "a mark counts only when exactly true";
    struct Group {
        const char* name;
        json value;
        std::optional<GroupLinkInfo> info;
    };
    // One ! and 255 letters make 256 characters, which is too long for a room id.
    const QString longRoom = QLatin1Char('!') + QString(255, QLatin1Char('r'));
    // Room id and title are required, and without them there is no group. The rest falls back: an
    // avatar that is not mxc is dropped, -4 members become 0, and a missing "joined" is false. The
    // title is trimmed.
    const std::vector<Group> groups = {
        {"whole", {{"room_id", "!g:hs"}, {"title", " Friends "}, {"avatar", "mxc://hs/p"}, {"members", 3}, {"joined", true}},
         GroupLinkInfo{QStringLiteral("!g:hs"), QStringLiteral("Friends"), QStringLiteral("mxc://hs/p"), 3, true}},
        {"no members, avatar not mxc", {{"room_id", "!g:hs"}, {"title", "F"}, {"avatar", "https://x/p"}, {"members", -4}},
         GroupLinkInfo{QStringLiteral("!g:hs"), QStringLiteral("F"), std::nullopt, 0, false}},
        {"room id of 256", {{"room_id", longRoom.toStdString()}, {"title", "F"}}, std::nullopt},
        {"room id without !", {{"room_id", "g:hs"}, {"title", "F"}}, std::nullopt},
        {"blank title", {{"room_id", "!g:hs"}, {"title", "  "}}, std::nullopt},
        {"not an object", json::array(), std::nullopt},
    };
    for (const auto& g : groups) EXPECT_EQ(groupLinkInfoOf(g.value), g.info) << g.name;
}

TEST_F(DirectoryRulesTest, ANewTokenStartsWithEmptyCaches) {
    http->onJson("GET", QStringLiteral("/api/v1/me"), identity("@me:hs.test", 7, "me"));
    http->onJson("GET", QStringLiteral("/api/v1/users"), {{"users", json::array({identity("@a:hs.test", 1)})}});
    wait(directory.me());
    // The answer never lists @gone, so it is remembered as a miss next to the hit for @a.
    wait(directory.users({QStringLiteral("@a:hs.test"), QStringLiteral("@gone:hs.test")}));
    wait(directory.me());
    wait(directory.users({QStringLiteral("@a:hs.test"), QStringLiteral("@gone:hs.test")}));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/me")).size(), 1u);
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 1u) << "hit and miss remembered";

    // Nobody tells the client about the change; it notices the different token on the next call
    // and drops what it learned under the old one. Otherwise one account could see another's
    // identity as its own.
    token = QStringLiteral("tok-OTHER");
    wait(directory.me());
    wait(directory.users({QStringLiteral("@a:hs.test"), QStringLiteral("@gone:hs.test")}));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/me")).size(), 2u);
    const auto asked = http->requestsTo("GET", QStringLiteral("/api/v1/users"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(QUrlQuery(asked.back().url).allQueryItemValues(QStringLiteral("user_id")).size(), 2) << "the miss is asked again";
    EXPECT_EQ(asked.back().header("Authorization"), QByteArray("Bearer tok-OTHER"));

    token.reset();
    // With no ids there is nothing to send, yet the call still fails: the token is checked before
    // the empty list ends the work. The exception carries no message.
    EXPECT_EQ(failureOf(directory.users({})).error(), ChatError::signInRejected);
    EXPECT_EQ(failureOf(directory.users({})).message(), std::nullopt);
    // Search works the other way round: the length check comes first, so " @a " gives an empty
    // result even without a token.
    EXPECT_TRUE(wait(directory.search(QStringLiteral(" @a "))).empty()) << "a short search asks nothing, signed out too";

    token = QStringLiteral("tok-OTHER");
    // The third request for /me follows from this call; the first two belong to the two tokens.
    directory.clear();
    wait(directory.me());
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/me")).size(), 3u) << "clear forgets the own identity";
}

TEST_F(DirectoryRulesTest, AnAnswerToAnOlderTokenIsReturnedButNotRemembered) {
    http->onJson("GET", QStringLiteral("/api/v1/users"), {{"users", json::array({identity("@a:hs.test", 1)})}});
    http->hold("GET", QStringLiteral("/api/v1/users"));
    std::optional<std::map<QString, UserIdentity>> got;
    // The lambda is a temporary that ends with this statement, while the coroutine runs on. That
    // works because it captures nothing and its parameters are copied into the coroutine frame.
    auto asking = [](DirectoryClient* d, std::optional<std::map<QString, UserIdentity>>* out) -> QCoro::Task<void> {
        auto lookUp = d->users({QStringLiteral("@a:hs.test")});
        *out = co_await std::move(lookUp);
    }(&directory, &got);
    // The request must be out before the token changes, so that it belongs to the old one.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() >= 1; }));
    token = QStringLiteral("tok-NEW");
    // An empty list sends no request, but the call still compares tokens. This way the caches
    // change hands while the old answer is held back.
    EXPECT_TRUE(wait(directory.users({})).empty()) << "a call under the new token empties the caches";
    http->release();
    wait(std::move(asking));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), 1u) << "the caller gets its answer";
    // If the late answer had been stored, this lookup would find it and the count would stay at
    // one. An identity fetched for one account must not end up in the memory of the next.
    wait(directory.users({QStringLiteral("@a:hs.test")}));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 2u) << "but the cache did not keep it";
}

TEST_F(DirectoryRulesTest, BatchesGoOutTogetherAndOwnLoadsAreShared) {
    EXPECT_TRUE(wait(directory.users({})).empty());
    EXPECT_TRUE(http->requests.empty()) << "no ids: no request";
    http->onJson("GET", QStringLiteral("/api/v1/users"), {{"users", json::array()}});
    http->hold("GET", QStringLiteral("/api/v1/users"));
    std::vector<QString> ids;
    for (int i = 0; i < 120; ++i) ids.push_back(QStringLiteral("@b%1:hs.test").arg(i));
    // 121 entries with one id repeated; they still go out in three batches.
    ids.push_back(ids.front());
    std::optional<std::map<QString, UserIdentity>> got;
    auto asking = [](DirectoryClient* d, std::vector<QString> want,
                     std::optional<std::map<QString, UserIdentity>>* out) -> QCoro::Task<void> {
        auto lookUp = d->users(std::move(want));
        *out = co_await std::move(lookUp);
    }(&directory, ids, &got);
    // No answer is given until release, so a client that waited for each batch before sending the
    // next would never get past one held request.
    EXPECT_TRUE(http->waitForRequests([&] { return http->heldCount() >= 3; })) << "three batches before any answer";
    http->release();
    wait(std::move(asking));
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/users")).size(), 3u);

    http->onJson("GET", QStringLiteral("/api/v1/me"), identity("@me:hs.test", 7));
    http->hold("GET", QStringLiteral("/api/v1/me"));
    // Both calls start before any answer exists, so the second has to join the first one's
    // request.
    auto first = directory.me();
    auto second = directory.me();
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() >= 1; }));
    EXPECT_TRUE(runUntilIdle());
    http->release();
    EXPECT_EQ(wait(std::move(first)).id, 7);
    EXPECT_EQ(wait(std::move(second)).id, 7);
    // The third call comes after the answer and is served from memory, so one request covers a
    // shared load and a remembered one.
    wait(directory.me());
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/api/v1/me")).size(), 1u) << "one request for all three";
}

} // namespace
} // namespace tolm::test
