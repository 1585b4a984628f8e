// Signing out with a registered pusher: the pusher is deleted on the server
// first, but a server that fails or never answers holds the sign-out no
// longer than the limit, and the push handoff goes either way.

#include "service_fixture.h"

#include "data/matrix/push.h"

#include <QFileInfo>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const QString kPushersSet = QStringLiteral("/_matrix/client/v3/pushers/set");
const QString kLogout = QStringLiteral("/_matrix/client/v3/logout");

// Ways the server treats the request that deletes the pusher: success, a 502, or no reply.
enum class Answer { ok, refused, never };

struct LogoutCase {
    const char* what;
    Answer answer;
};

class PusherLogoutTest : public ServiceFixture, public ::testing::WithParamInterface<LogoutCase> {
protected:
    void SetUp() override {
        pushGateway = QUrl(QStringLiteral("https://push.hs.test/_matrix/push/v1/notify"));
        start();
        login();
        http->onJson("POST", kLogout, json::object());
    }
    QString pushFolder() { return dir.file(QStringLiteral("push")); }
};

TEST_P(PusherLogoutTest, ThePusherGoesFirstAndTheSignOutNeverWaitsLongerThanTheLimit) {
    const LogoutCase& c = GetParam();
    // Registering and deleting go to the same endpoint, so the order of the answers matters: this
    // one serves the registration, and the one set in the switch below serves the delete.
    http->onceJson("POST", kPushersSet, json::object());
    wait(service->pushers().registerPusher(QStringLiteral("key-7"), false, QStringLiteral("en")));
    // Without this check, the later test that the push folder is gone would also pass if nothing
    // had ever been written there.
    ASSERT_TRUE(QFileInfo::exists(pushFolder() + QStringLiteral("/session.json")));

    switch (c.answer) {
    case Answer::ok:
        http->onceJson("POST", kPushersSet, json::object());
        break;
    case Answer::refused:
        http->onceJson("POST", kPushersSet, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 502);
        break;
    case Answer::never:
        http->hold("POST", kPushersSet);
        break;
    }
    bool done = false;
    std::exception_ptr failure;
    // Captures nothing and takes the task and two pointers as parameters, because parameters are
    // kept in the coroutine frame. The pointers lead to locals of the test, which have to outlive
    // the coroutine. done is set after a failure too.
    auto run = [](QCoro::Task<void> t, bool* d, std::exception_ptr* f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *f = std::current_exception();
        }
        *d = true;
    };
    // A QCoro task starts running when it is created, so the sign-out has reached its first wait
    // before the clock moves.
    auto signingOut = run(service->session().logout(), &done, &failure);
    if (c.answer == Answer::never) {
        // Held just short of the limit, then let go once it passed.
        clock->advance(matrix_service::Push::pusherLogoutLimit - 100ms);
        EXPECT_TRUE(settle());
        EXPECT_FALSE(done) << c.what << ": the sign-out did not wait for the server";
        // The limit minus 100 ms plus 200 ms puts the clock 100 ms past the limit, while the
        // delete request is still held.
        clock->advance(200ms);
    }
    ASSERT_TRUE(spinUntil([&] { return done; }, 10000)) << c.what << ": the sign-out hangs";
    EXPECT_FALSE(failure) << c.what;

    const auto deletes = http->requestsTo("POST", kPushersSet);
    // Entry 0 is the registration and entry 1 the delete; the size is asserted first because the
    // next check indexes entry 1.
    ASSERT_EQ(deletes.size(), 2u) << c.what;
    // In the Matrix protocol a null kind is what turns a set request into a delete of the pusher
    // named by app_id and pushkey.
    EXPECT_EQ(json::parse(deletes[1].body.toStdString()),
              (json{{"app_id", "com.vantor.chat"}, {"pushkey", "key-7"}, {"kind", nullptr}}))
        << c.what;
    const auto logouts = http->requestsTo("POST", kLogout);
    ASSERT_EQ(logouts.size(), 1u) << c.what << ": the server still ends the session";
    EXPECT_FALSE(QFileInfo::exists(pushFolder())) << c.what << ": the handoff is cleared";
    EXPECT_FALSE(parts().push.pushkey()) << c.what;
    http->unhold("POST", kPushersSet);
    http->release("POST", kPushersSet);
}

INSTANTIATE_TEST_SUITE_P(Answers, PusherLogoutTest,
                         ::testing::Values(LogoutCase{"deleted", Answer::ok}, LogoutCase{"refused", Answer::refused},
                                           LogoutCase{"never answered", Answer::never}));

class PlainLogoutTest : public ServiceFixture {};

TEST_F(PlainLogoutTest, ASignOutWithoutAPusherDeletesNothing) {
    start();
    login();
    http->onJson("POST", kLogout, json::object());
    wait(service->session().logout());
    // No answer is set up for the pusher endpoint here; the recorded requests show that none was
    // sent.
    EXPECT_TRUE(http->requestsTo("POST", kPushersSet).empty());
    EXPECT_EQ(http->requestsTo("POST", kLogout).size(), 1u);
}

} // namespace
} // namespace tolm::test
