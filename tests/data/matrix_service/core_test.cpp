// The service's assembly, its shared look-ups and the error guard with the
// gone-chat check.

#include "service_fixture.h"

#include "data/matrix/leaving.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/timeline.h"

namespace tolm::test::core_cases {
namespace {

using mx::MatrixException;

// Exercises what the parts of the service share: assembly over a client, room and event look-ups,
// the extra content for the agent's chat, and the guard that turns library failures into
// ChatException. The guard is tested twice: from a table without a room, where just the
// translation counts, and with a joined room, where a refusal can lead to asking the server which
// rooms are still joined. In the second case the answer decides between chatGone and the plain
// error, and whether the room is dropped and announced.
const QString kRoom = QStringLiteral("!room:hs.test");
const QString kAgent = QStringLiteral("@vantor=agent:hs.test");

// Builds the m.direct account data, which maps each user to a list of rooms. A new key starts as
// null and push_back turns it into an array, so a user given twice collects both rooms.
nlohmann::json directData(std::initializer_list<std::pair<QString, QString>> entries) {
    nlohmann::json content = nlohmann::json::object();
    for (const auto& [user, room] : entries) content[user.toStdString()].push_back(room.toStdString());
    return {{"account_data", {{"events", {{{"type", "m.direct"}, {"content", content}}}}}}};
}

class CoreTest : public ServiceFixture {};

// Stops before the login: building the service must send no request, yet the types it needs must
// already be registered with the client.
TEST_F(CoreTest, AssemblesOverASignedOutClientWithoutTraffic) {
    start();
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(service->language(), QStringLiteral("ru"));
    EXPECT_EQ(&service->client(), client.get());

    // Registered with the library: the important state types and the preview type.
    for (const char* type : {"m.room.power_levels", "m.bridge", "io.element.functional_members",
                             "m.room.pinned_events", "com.vantor.widget.rates", "com.vantor.admin_title",
                             "m.room.topic", "m.room.join_rules"})
        EXPECT_TRUE(client->isImportant(QString::fromLatin1(type))) << type;
    const auto& preview = client->previewTypes();
    EXPECT_NE(std::find(preview.begin(), preview.end(), QStringLiteral("m.call.invite")), preview.end());

    // Signed out, me() throws instead of returning an empty id, and the exception carries no text.
    try {
        core().me();
        FAIL() << "me() without a login";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::signInRejected);
        EXPECT_FALSE(e.message());
    }
}

TEST_F(CoreTest, SyncRequestsStartASecondApart) {
    start();
    std::vector<QDateTime> starts;
    // Set before the login so that the first sync request is recorded too.
    http->onRequest = [&](const mx::HttpRequest& r) {
        if (r.url.path() == kSyncPath) starts.push_back(clock->now());
    };
    login();
    sync(syncAnswer());
    sync(syncAnswer());
    sync(syncAnswer());
    // With fewer than two starts the loop below would compare nothing and pass.
    ASSERT_GE(starts.size(), 3u);
    // Measured from start to start, so time spent on an answer counts towards the second.
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i - 1].msecsTo(starts[i]), 1000);
}

// An invited room is known from its invite_state alone, and the look-up must find it just like a
// joined one.
TEST_F(CoreTest, RoomLooksUpEveryMembershipAndFailsForUnknownIds) {
    start();
    login();
    nlohmann::json invite = {{"rooms", {{"invite",
                              {{"!inv:hs.test",
                                {{"invite_state",
                                  {{"events", {memberEvent(kMe, QStringLiteral("invite"))}}}}}}}}}}};
    apply(invite);
    ASSERT_TRUE(core().room(QStringLiteral("!inv:hs.test")));
    EXPECT_EQ(core().me(), kMe);
    // An unknown id throws instead of returning null, so callers of room() need no null check for
    // it.
    try {
        core().room(QStringLiteral("!nope:hs.test"));
        FAIL();
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_FALSE(e.message());
    }
}

TEST_F(CoreTest, ExtraContentOnlyForTheDirectChatWithTheAgent) {
    start();
    login();
    const QString group = QStringLiteral("!group:hs.test");
    // Both rooms have the same two members. Only the direct data applied next tells them apart, so
    // membership alone must not be enough for the extra content.
    applyRooms(rooms({joinedRoom(kRoom, {memberEvent(kMe), memberEvent(kAgent)}),
                 joinedRoom(group, {memberEvent(kMe), memberEvent(kAgent)})}));
    apply(directData({{kAgent, kRoom}}));

    const auto extra = core().extraFor(*room(kRoom));
    ASSERT_TRUE(extra.contains("com.vantor.client")) << extra.dump();
    const auto& clientInfo = extra["com.vantor.client"];
    EXPECT_EQ(clientInfo["lang"], "ru");
    const QString localTime = QString::fromStdString(clientInfo["local_time"].get<std::string>());
    EXPECT_TRUE(QDateTime::fromString(localTime, Qt::ISODate).isValid()) << localTime.toStdString();
    // A negative offset is told from the dashes of the date by its place: in
    // yyyy-MM-ddTHH:mm:ss-03:00 the date's dashes stand at 4 and 7, the offset's at 19. Index 10
    // is the T between date and time.
    EXPECT_TRUE(localTime.endsWith(QLatin1Char('Z')) || localTime.contains(QLatin1Char('+'))
                || localTime.lastIndexOf(QLatin1Char('-')) > 10)
        << "carries its offset: " << localTime.toStdString();

    // The content is made on each call, so a language set later shows at once.
    service->setLanguage(QStringLiteral("en"));
    EXPECT_EQ(core().extraFor(*room(kRoom))["com.vantor.client"]["lang"], "en");
    // Elsewhere the result is an empty object, not null.
    EXPECT_EQ(core().extraFor(*room(group)), nlohmann::json::object());
}

TEST_F(CoreTest, FindEventIgnoresACachedEventOfAnotherRoom) {
    start();
    login();
    const QString other = QStringLiteral("!other:hs.test");
    applyRooms(rooms({joinedRoom(kRoom, nlohmann::json::array({memberEvent(kMe)}), nlohmann::json::array({message(QStringLiteral("$e1"), kMe, QStringLiteral("here"))})),
                 joinedRoom(other, nlohmann::json::array({memberEvent(kMe)}))}));
    // Keeps an event with the same id under the other room. A look-up by event id alone could
    // return this one, with the body "elsewhere".
    core().keepEvent(mx::Event::fromJson(message(QStringLiteral("$e1"), kMe, QStringLiteral("elsewhere")), other));

    auto found = wait(core().findEvent(room(kRoom), QStringLiteral("$e1")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->roomId(), kRoom);
    EXPECT_EQ(found->body(), QStringLiteral("here"));

    // Unknown everywhere: the server is asked and says it has none.
    http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"),
                   {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}, 404);
    // The server's "not found" comes back as an empty result, not as an exception.
    EXPECT_FALSE(wait(core().findEvent(room(kRoom), QStringLiteral("$missing"))));
}

// ---------------------------------------------------------------- the guard

struct GuardCase {
    const char* name;
    // A factory, so the exception is made when the case runs and not when the table is registered.
    std::function<std::exception_ptr()> failure;
    // Decides how M_FORBIDDEN is read: signInRejected while signing in, notAllowed otherwise.
    bool signingIn;
    ChatError kind;
    std::optional<QString> message;
    // Set only if the server gave the delay as a number.
    std::optional<std::chrono::milliseconds> retryAfter;
};

// Takes the body through JSON text, so the exception is parsed from bytes as for a real answer.
std::exception_ptr serverError(int status, nlohmann::json body) {
    return std::make_exception_ptr(MatrixException::fromResponse(status, QByteArray::fromStdString(body.dump())));
}

// GoogleTest finds this by its name and prints the case by it instead of dumping its bytes.
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceGuardTest : public ServiceFixture, public ::testing::WithParamInterface<GuardCase> {};

// Needs no login, and passes no room, so there is no chat that could be found gone and the
// translation stands alone.
TEST_P(ServiceGuardTest, EveryLibraryFailureLeavesAsAChatException) {
    start();
    const auto& c = GetParam();
    try {
        wait(core().guard<void>(
            [failure = c.failure()]() -> QCoro::Task<void> {
                std::rethrow_exception(failure);
                // Never reached, but its presence makes the lambda a coroutine. The failure is
                // then stored in the task and comes out when it is awaited, not from the call
                // itself.
                co_return;
            },
            std::nullopt, c.signingIn));
        FAIL() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), c.kind) << chatErrorName(e.error()).toStdString();
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.retryAfter(), c.retryAfter);
    } catch (...) {
        // An exception of another type that gets past the guard lands here and fails the case.
        FAIL() << "not a ChatException";
    }
}

// The error code outranks the kind of failure: a local failure with M_TOO_LARGE becomes
// fileTooLarge, while one without a code becomes network. So do malformed answers and plain C++
// exceptions. A ChatException goes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceGuardTest,
    ::testing::Values(
        GuardCase{"forbidden", [] { return serverError(403, {{"errcode", "M_FORBIDDEN"}, {"error", "no"}}); },
                  false, ChatError::notAllowed, QStringLiteral("no"), std::nullopt},
        GuardCase{"forbiddenAtLogin",
                  [] { return serverError(403, {{"errcode", "M_FORBIDDEN"}, {"error", "bad token"}}); }, true,
                  ChatError::signInRejected, QStringLiteral("bad token"), std::nullopt},
        GuardCase{"rateLimited",
                  [] {
                      // A numeric delay is kept: 1500 becomes 1500 ms.
                      return serverError(429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"error", "slow"}, {"retry_after_ms", 1500}});
                  },
                  false, ChatError::rateLimited, QStringLiteral("slow"), std::chrono::milliseconds(1500)},
        GuardCase{"rateLimitedDelayAsText",
                  [] {
                      // The same delay as text is ignored. The error is still rateLimited, just
                      // without a time to wait.
                      return serverError(429, {{"errcode", "M_LIMIT_EXCEEDED"}, {"error", "slow"}, {"retry_after_ms", "1500"}});
                  },
                  false, ChatError::rateLimited, QStringLiteral("slow"), std::nullopt},
        GuardCase{"notFound", [] { return serverError(404, {{"errcode", "M_NOT_FOUND"}}); }, false,
                  ChatError::userNotFound, QStringLiteral("Unknown error"), std::nullopt},
        GuardCase{"tooLarge", [] { return serverError(413, {{"errcode", "M_TOO_LARGE"}, {"error", "big"}}); },
                  false, ChatError::fileTooLarge, QStringLiteral("big"), std::nullopt},
        GuardCase{"otherCode", [] { return serverError(400, {{"errcode", "M_BAD_JSON"}, {"error", "bad"}}); },
                  false, ChatError::unknown, QStringLiteral("bad"), std::nullopt},
        GuardCase{"interactiveAuth",
                  [] { return serverError(401, {{"flows", nlohmann::json::array()}, {"session", "s"}}); }, false,
                  ChatError::notAllowed, QStringLiteral("Require additional authentication"), std::nullopt},
        GuardCase{"uploadRefused",
                  [] {
                      return std::make_exception_ptr(MatrixException(MatrixException::Kind::local,
                                                                     QStringLiteral("too big here"), 413,
                                                                     QStringLiteral("M_TOO_LARGE")));
                  },
                  false, ChatError::fileTooLarge, QStringLiteral("too big here"), std::nullopt},
        GuardCase{"network", [] { return std::make_exception_ptr(MatrixException::network(QStringLiteral("Connection refused"))); },
                  false, ChatError::network, QStringLiteral("Connection refused"), std::nullopt},
        GuardCase{"malformed",
                  [] { return std::make_exception_ptr(MatrixException::malformed(QStringLiteral("not JSON"))); }, false,
                  ChatError::network, QStringLiteral("not JSON"), std::nullopt},
        GuardCase{"storeFailure",
                  [] { return std::make_exception_ptr(MatrixException::local(QStringLiteral("Database error"))); },
                  false, ChatError::network, QStringLiteral("Database error"), std::nullopt},
        GuardCase{"plainError", [] { return std::make_exception_ptr(std::runtime_error("boom")); }, false,
                  ChatError::network, QStringLiteral("boom"), std::nullopt},
        GuardCase{"chatExceptionPasses",
                  [] { return std::make_exception_ptr(ChatException(ChatError::chatGone, QStringLiteral("gone"))); },
                  false, ChatError::chatGone, QStringLiteral("gone"), std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Runs the guard for a room the client has joined and records each announcement that a chat is
// gone.
class GoneGuardTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, nlohmann::json::array({memberEvent(kMe)}))}));
        // The room must be known first, or the later checks that it was dropped would pass without
        // proving anything.
        ASSERT_TRUE(room(kRoom));
        // The subscription is held in a member so that it lasts beyond SetUp.
        sub = service->leaving().goneChats().listen([this](const QString& id) { gone.push_back(id); });
    }

    // Runs a guarded call that is refused in kRoom and returns the exception that comes out. The
    // status is 403 for every code, so differing results come from the code: M_LIMIT_EXCEEDED
    // still gives rateLimited.
    ChatException guardedFailure(const QString& errcode) {
        try {
            wait(core().guard<void>(
                [errcode]() -> QCoro::Task<void> {
                    throw MatrixException::fromResponse(
                        403, QByteArray::fromStdString(
                                 nlohmann::json({{"errcode", errcode.toStdString()}, {"error", "refused"}}).dump()));
                    co_return;
                },
                kRoom));
        } catch (const ChatException& e) {
            return e;
        }
        // FAIL() returns without a value and cannot be used here, so the failure is recorded and a
        // placeholder returned.
        ADD_FAILURE() << "no failure";
        return ChatException(ChatError::unknown);
    }

    Subscription sub;
    std::vector<QString> gone;
};

// The empty list of joined rooms confirms the refusal: the kind becomes chatGone, but the server's
// own text is kept.
TEST_F(GoneGuardTest, ARefusalInAChatTheServerNoLongerListsMeansGone) {
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", nlohmann::json::array()}});
    const auto e = guardedFailure(QStringLiteral("M_FORBIDDEN"));
    EXPECT_EQ(e.error(), ChatError::chatGone);
    EXPECT_EQ(e.message(), QStringLiteral("refused"));
    EXPECT_FALSE(room(kRoom)) << "dropped locally";
    EXPECT_EQ(gone, std::vector<QString>{kRoom});

    // A second refusal for the same chat: still gone, announced once.
    const auto again = guardedFailure(QStringLiteral("M_FORBIDDEN"));
    // The room is no longer held locally by now, and the answer must not fall back to notAllowed
    // because of that.
    EXPECT_EQ(again.error(), ChatError::chatGone);
    EXPECT_EQ(gone.size(), 1u);
}

// The server still lists the room, so both codes keep the meaning they have without a room, and
// nothing is dropped.
TEST_F(GoneGuardTest, ARefusalInAChatTheServerStillListsKeepsItsKind) {
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", {kRoom.toStdString()}}});
    EXPECT_EQ(guardedFailure(QStringLiteral("M_FORBIDDEN")).error(), ChatError::notAllowed);
    EXPECT_EQ(guardedFailure(QStringLiteral("M_UNKNOWN")).error(), ChatError::unknown);
    EXPECT_TRUE(room(kRoom));
    EXPECT_TRUE(gone.empty());
}

TEST_F(GoneGuardTest, NoGoneCheckForOtherCodesOrWhenTheServerCannotBeAsked) {
    // Only codes that may mean "not in the room" ask the server.
    EXPECT_EQ(guardedFailure(QStringLiteral("M_LIMIT_EXCEEDED")).error(), ChatError::rateLimited);
    // A rate limit says nothing about membership, so it must not cost another request.
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/joined_rooms")).empty());
    // The check fails: the chat counts as not gone.
    http->onceError("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"),
                    MatrixException::network(QStringLiteral("offline")));
    // An unanswered check must not lose the user a chat: the first refusal is reported as it was,
    // and the room stays.
    EXPECT_EQ(guardedFailure(QStringLiteral("M_FORBIDDEN")).error(), ChatError::notAllowed);
    EXPECT_TRUE(room(kRoom));
}

TEST_F(GoneGuardTest, ConcurrentChecksAnnounceAGoneChatOnce) {
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), {{"joined_rooms", nlohmann::json::array()}});
    auto& leaving = core().leaving();
    bool a = false, b = false;
    // The lambdas are named because a coroutine reads its captures from the lambda object, which
    // has to outlive the task.
    auto first = [&]() -> QCoro::Task<void> { a = co_await leaving.isGone(kRoom); };
    auto second = [&]() -> QCoro::Task<void> { b = co_await leaving.isGone(kRoom); };
    // A QCoro task runs at once up to its first real wait, so both checks are begun before either
    // is waited for.
    auto t1 = first();
    auto t2 = second();
    wait(std::move(t1));
    wait(std::move(t2));
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    // Both callers learn that the chat is gone, but listeners hear of it once.
    EXPECT_EQ(gone, std::vector<QString>{kRoom});
}

} // namespace
} // namespace tolm::test::core_cases
