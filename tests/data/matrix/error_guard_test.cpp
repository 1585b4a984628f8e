/*
 * Checks how guarded turns what an action throws into a ChatException, and when it asks whether
 * the chat is gone. The first two tests cover the errcode functions by themselves. The others go
 * through GuardTest, whose run() passes an action and a gone-check steered by flags to outcomeOf,
 * which sorts what comes out of guarded into an Outcome. The list in asked shows whether the
 * gone-check was consulted, which the resulting error alone can't always tell.
 */
#include "data/matrix/error_guard.h"

#include "base/pause.h"
#include "base/task_scope.h"

#include "matrix_client/matrix_error.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolm;
using namespace std::chrono_literals;
using mx::MatrixException;

namespace {

// Signing in changes the meaning of just two codes here, M_FORBIDDEN and M_UNAUTHORIZED: a refusal
// then means the sign-in was rejected. A code without a kind of its own, the empty one included,
// becomes unknown.
TEST(MatrixErrcodeTest, KindsWithAndWithoutSigningIn) {
    struct Row {
        const char* errcode;
        ChatError normal;
        ChatError signingIn;
    };
    const Row rows[] = {
        {"M_FORBIDDEN", ChatError::notAllowed, ChatError::signInRejected},
        {"M_UNAUTHORIZED", ChatError::notAllowed, ChatError::signInRejected},
        {"M_NOT_FOUND", ChatError::userNotFound, ChatError::userNotFound},
        {"M_LIMIT_EXCEEDED", ChatError::rateLimited, ChatError::rateLimited},
        {"M_TOO_LARGE", ChatError::fileTooLarge, ChatError::fileTooLarge},
        {"M_UNKNOWN", ChatError::unknown, ChatError::unknown},
        {"M_USER_DEACTIVATED", ChatError::unknown, ChatError::unknown},
        {"m_forbidden", ChatError::unknown, ChatError::unknown},  // case matters
        {"", ChatError::unknown, ChatError::unknown},
    };
    for (const auto& row : rows) {
        const QString code = QString::fromLatin1(row.errcode);
        EXPECT_EQ(mapMatrixErrcode(code, false), row.normal) << row.errcode;
        EXPECT_EQ(mapMatrixErrcode(code, true), row.signingIn) << row.errcode;
    }
}

// This can't be derived from the mapped kind: M_UNAUTHORIZED maps to notAllowed just as
// M_FORBIDDEN does, yet only the latter may mean not in the room. Likewise the empty code maps to
// unknown like M_UNKNOWN but is not in the set.
TEST(MatrixErrcodeTest, CodesThatMayMeanNotInRoom) {
    for (const char* yes : {"M_FORBIDDEN", "M_NOT_FOUND", "M_UNKNOWN"})
        EXPECT_TRUE(mayMeanNotInRoom(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"M_LIMIT_EXCEEDED", "M_UNAUTHORIZED", "M_TOO_LARGE", "", "m_unknown"})
        EXPECT_FALSE(mayMeanNotInRoom(QString::fromLatin1(no))) << no;
}

// ---- the guard ----

struct Outcome {
    // A finished run sets exactly one of value, error and foreign. The message and the delay come
    // with an error and can be missing even then.
    std::optional<int> value;
    std::optional<ChatError> error;
    std::optional<QString> message;
    std::optional<std::chrono::milliseconds> retryAfter;
    bool foreign = false;  // something other than a ChatException escaped
};

// The arguments are taken by value so that they live in the coroutine frame while the guarded
// action is suspended; references to the caller's temporaries could dangle by then. Nothing thrown
// by the action leaves this function, so a test can look at an escaped cancel as plain data.
template <class Action>
QCoro::Task<Outcome> outcomeOf(Action action, GuardOptions options, GoneCheck isGone) {
    Outcome out;
    try {
        out.value = co_await guarded<int>(std::move(action), std::move(options), std::move(isGone));
    } catch (const ChatException& e) {
        out.error = e.error();
        out.message = e.message();
        out.retryAfter = e.retryAfter();
    } catch (...) {
        out.foreign = true;
    }
    co_return out;
}

// The body goes in as raw text, so the rows also cover how the errcode, the error text and the
// delay are read from an answer, including one that isn't JSON.
MatrixException serverError(int status, const char* body) {
    return MatrixException::fromResponse(status, QByteArray(body));
}

class GuardTest : public ::testing::Test {
protected:
    // The gone-check answers after a real turn of the event loop.
    GoneCheck goneCheck() {
        // Captures live in the lambda object and not in the coroutine frame, and the flags are
        // read after the pause, so the GoneCheck has to outlive the task it started.
        return [this](QString chatId) -> QCoro::Task<bool> {
            // Noted before the pause and the throws, so a check that fails or is cancelled still
            // counts as asked.
            asked.push_back(chatId);
            co_await pauseFor(1ms);
            if (goneFails) throw std::runtime_error("no connection");
            if (goneCancelled) throw tolm::TaskCancelled();
            co_return gone;
        };
    }

    Outcome run(std::function<QCoro::Task<int>()> action, GuardOptions options = {}) {
        // waitFor runs an event loop until the task is done, which the timers behind pauseFor need
        // in order to fire. The tests themselves can stay ordinary functions.
        return QCoro::waitFor(outcomeOf(std::move(action), std::move(options), goneCheck()));
    }
    Outcome runThrowing(MatrixException error, GuardOptions options = {}) {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and comes out where the task is awaited, not at the
        // call. The throwing actions further down rely on the same thing.
        return run([error]() -> QCoro::Task<int> {
            throw error;
            co_return 0;
        }, std::move(options));
    }

    // To be set before a run. In the gone-check goneFails comes first, then goneCancelled, and
    // gone matters only if both are false.
    bool gone = false;
    bool goneFails = false;
    bool goneCancelled = false;
    // One entry for each gone-check, in order. It grows over all runs of a test, so a test that
    // counts per run has to clear it.
    std::vector<QString> asked;
    const QString chat = QStringLiteral("!room:s");
};

TEST_F(GuardTest, ResultPassesThrough) {
    const auto out = run([]() -> QCoro::Task<int> {
        // Makes the action really suspend, so the value has to come back through a resumed
        // coroutine and not just a call that finished at once.
        co_await pauseFor(1ms);
        co_return 42;
    });
    EXPECT_EQ(out.value, 42);
    EXPECT_FALSE(out.error);
}

TEST_F(GuardTest, VoidActions) {
    bool ran = false;
    auto task = [&]() -> QCoro::Task<bool> {
        try {
            // The action returns nothing, so success shows only in that no exception comes out;
            // the outer task turns that into a bool. No options and no gone-check are given here.
            co_await guarded<void>([&]() -> QCoro::Task<> {
                ran = true;
                co_return;
            });
        } catch (...) {
            co_return false;
        }
        co_return true;
    };
    EXPECT_TRUE(QCoro::waitFor(task()));
    EXPECT_TRUE(ran);
}

TEST_F(GuardTest, ServerAnswersMapToKindsTextsAndDelays) {
    struct Row {
        const char* what;
        int status;
        const char* body;
        bool signingIn;
        ChatError error;
        const char* message;
        std::optional<std::chrono::milliseconds> retry;
    };
    // A delay that can't be used is dropped without touching the kind: "1500" as text, 1.5 and -5
    // all still give rateLimited. 2147483648 is one more than a 32-bit int can hold and comes out
    // as one hour, while a number too big for 64 bits gives no delay at all. An answer without an
    // error text gets "Unknown error", and one with flows gets a text of its own. The kind follows
    // the errcode and not the HTTP status, so the 404 with M_UNRECOGNIZED is unknown and not
    // userNotFound.
    const Row rows[] = {
        {"rate limit with delay", 429,
         R"({"errcode":"M_LIMIT_EXCEEDED","error":"Too many requests","retry_after_ms":1500})",
         false, ChatError::rateLimited, "Too many requests", 1500ms},
        {"delay given as text", 429,
         R"({"errcode":"M_LIMIT_EXCEEDED","error":"Slow down","retry_after_ms":"1500"})", false,
         ChatError::rateLimited, "Slow down", std::nullopt},
        {"delay as a real", 429, R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":1.5})", false,
         ChatError::rateLimited, "Unknown error", std::nullopt},
        {"negative delay", 429, R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":-5})", false,
         ChatError::rateLimited, "Unknown error", std::nullopt},
        {"delay past an int timer", 429, R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":2147483648})", false,
         ChatError::rateLimited, "Unknown error", std::chrono::milliseconds(std::chrono::hours(1))},
        {"delay past 64 bits", 429, R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":1180591620717411303424})",
         false, ChatError::rateLimited, "Unknown error", std::nullopt},
        {"forbidden at login", 403, R"({"errcode":"M_FORBIDDEN","error":"Invalid JWT"})", true,
         ChatError::signInRejected, "Invalid JWT", std::nullopt},
        {"forbidden elsewhere", 403, R"({"errcode":"M_FORBIDDEN","error":"Not allowed"})", false,
         ChatError::notAllowed, "Not allowed", std::nullopt},
        {"too large", 413, R"({"errcode":"M_TOO_LARGE","error":"Too big"})", false,
         ChatError::fileTooLarge, "Too big", std::nullopt},
        {"user-interactive authentication", 401, R"({"flows":[{"stages":["m.login.password"]}]})",
         false, ChatError::notAllowed, "Require additional authentication", std::nullopt},
        {"user-interactive authentication at login", 401, R"({"flows":[]})", true,
         ChatError::signInRejected, "Require additional authentication", std::nullopt},
        {"no errcode", 500, R"({"oops":true})", false, ChatError::unknown, "Unknown error",
         std::nullopt},
        {"not JSON", 502, "<html>bad gateway</html>", false, ChatError::unknown, "Unknown error",
         std::nullopt},
        {"a status is not a code", 404, R"({"errcode":"M_UNRECOGNIZED","error":"Unrecognized"})",
         false, ChatError::unknown, "Unrecognized", std::nullopt},
    };
    for (const auto& row : rows) {
        GuardOptions options;
        options.signingIn = row.signingIn;
        const auto out = runThrowing(serverError(row.status, row.body), options);
        // Has to end the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(out.error) << row.what;
        EXPECT_EQ(*out.error, row.error) << row.what;
        EXPECT_EQ(out.message, QString::fromUtf8(row.message)) << row.what;
        EXPECT_EQ(out.retryAfter, row.retry) << row.what;
    }
    EXPECT_TRUE(asked.empty());  // no chat was named
}

TEST_F(GuardTest, GoneChatIsReportedAsGone) {
    gone = true;
    const auto out = runThrowing(serverError(403, R"({"errcode":"M_FORBIDDEN","error":"Not in room"})"),
                                 {chat, false});
    // Only the kind is replaced: M_FORBIDDEN alone would give notAllowed, but the server's own
    // text is kept.
    EXPECT_EQ(out.error, ChatError::chatGone);
    EXPECT_EQ(out.message, QStringLiteral("Not in room"));
    EXPECT_EQ(asked, std::vector{chat});
}

TEST_F(GuardTest, ChatStillJoinedKeepsTheMappedKind) {
    gone = false;
    const auto forbidden = runThrowing(serverError(403, R"({"errcode":"M_FORBIDDEN"})"), {chat, false});
    EXPECT_EQ(forbidden.error, ChatError::notAllowed);
    const auto unknown = runThrowing(serverError(500, R"({"errcode":"M_UNKNOWN","error":"x"})"),
                                     {chat, false});
    EXPECT_EQ(unknown.error, ChatError::unknown);
    // Both codes may mean not in the room, so each run asked once; the answer false then left the
    // mapped kind alone.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(GuardTest, GoneCheckOnlyForCodesThatMayMeanNotInRoom) {
    gone = true;
    struct Row {
        const char* body;
        int status;
        bool checks;
        ChatError error;
    };
    // With gone set throughout, each row that checks must end as chatGone, and the others show
    // their mapped kind because nobody asked. The status doesn't decide: of the two 401 answers,
    // the one with flows is checked and the one with M_UNAUTHORIZED isn't.
    const Row rows[] = {
        {R"({"errcode":"M_NOT_FOUND"})", 404, true, ChatError::chatGone},
        {R"({"errcode":"M_UNKNOWN"})", 400, true, ChatError::chatGone},
        {R"({"error":"no code"})", 400, true, ChatError::chatGone},         // counts as M_UNKNOWN
        {R"({"flows":[]})", 401, true, ChatError::chatGone},                 // counts as M_FORBIDDEN
        {R"({"errcode":"M_LIMIT_EXCEEDED"})", 429, false, ChatError::rateLimited},
        {R"({"errcode":"M_UNAUTHORIZED"})", 401, false, ChatError::notAllowed},
        {R"({"errcode":"M_TOO_LARGE"})", 413, false, ChatError::fileTooLarge},
    };
    for (const auto& row : rows) {
        asked.clear();
        const auto out = runThrowing(serverError(row.status, row.body), {chat, false});
        EXPECT_EQ(out.error, row.error) << row.body;
        EXPECT_EQ(asked.size(), row.checks ? 1u : 0u) << row.body;
    }
}

TEST_F(GuardTest, WithoutAChatNoGoneCheck) {
    // M_UNKNOWN would lead to a check if a chat were named, and this flag would turn the result
    // into chatGone. Getting unknown shows that the missing chat alone prevents it.
    gone = true;
    const auto out = runThrowing(serverError(400, R"({"errcode":"M_UNKNOWN","error":"huh"})"));
    EXPECT_EQ(out.error, ChatError::unknown);
    EXPECT_TRUE(asked.empty());
}

TEST_F(GuardTest, FailingGoneCheckCountsAsNotGone) {
    gone = true;
    // The check throws before it looks at gone. Its runtime_error must not replace the first
    // error: the result is notAllowed from the server's answer, not the network kind that such an
    // exception gives when the action throws it.
    goneFails = true;
    const auto out = runThrowing(serverError(403, R"({"errcode":"M_FORBIDDEN"})"), {chat, false});
    EXPECT_EQ(out.error, ChatError::notAllowed);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(GuardTest, ACancelIsNoChatErrorAndPassesThrough) {
    // The owner went away during the action or during the gone-check: the
    // waiting code must unwind, not go on with a mapped error.
    const auto out = run([]() -> QCoro::Task<int> {
        throw tolm::TaskCancelled();
        co_return 0;
    }, {chat, false});
    EXPECT_TRUE(out.foreign);
    EXPECT_FALSE(out.error);

    // Now the action fails with an ordinary server error and the cancel comes from the gone-check.
    // It wins over the error already at hand, so notAllowed is not reported.
    goneCancelled = true;
    const auto late = runThrowing(serverError(403, R"({"errcode":"M_FORBIDDEN"})"), {chat, false});
    EXPECT_TRUE(late.foreign);
    // The one entry is from the second run, as a cancelled action leads to no check.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(GuardTest, ChatExceptionPassesUnchangedWithoutGoneCheck) {
    gone = true;
    const auto out = run([]() -> QCoro::Task<int> {
        // Already a ChatException, so kind, text and delay are kept as thrown, 3s arriving as 3000
        // ms. A chat is named, yet no check follows.
        throw ChatException(ChatError::chatGone, QStringLiteral("left"), 3s);
        co_return 0;
    }, {chat, false});
    EXPECT_EQ(out.error, ChatError::chatGone);
    EXPECT_EQ(out.message, QStringLiteral("left"));
    EXPECT_EQ(out.retryAfter, std::chrono::milliseconds(3s));
    EXPECT_TRUE(asked.empty());

    const auto other = run([]() -> QCoro::Task<int> {
        throw ChatException(ChatError::telegramFlood);
        co_return 0;
    });
    EXPECT_EQ(other.error, ChatError::telegramFlood);
    // No text was given and none is filled in, unlike a server answer without one, which gets
    // "Unknown error".
    EXPECT_FALSE(other.message);
}

TEST_F(GuardTest, EverythingElseIsANetworkFailureWithItsOwnText) {
    struct Row {
        const char* what;
        std::function<QCoro::Task<int>()> action;
        ChatError error;
        std::optional<QString> message;
    };
    // The upload row is the exception to the network kind: its error is local, but it carries
    // M_TOO_LARGE, and the errcode decides. Other exceptions give their what() as the text. The
    // thrown int has no text to offer, so its message stays missing instead of becoming an empty
    // string.
    const Row rows[] = {
        {"no connection",
         []() -> QCoro::Task<int> {
             throw MatrixException::network(QStringLiteral("Connection refused"));
             co_return 0;
         },
         ChatError::network, QStringLiteral("Connection refused")},
        {"malformed answer",
         []() -> QCoro::Task<int> {
             throw MatrixException::malformed(QStringLiteral("sync: not an object"), 200);
             co_return 0;
         },
         ChatError::network, QStringLiteral("sync: not an object")},
        {"inside the layer",
         []() -> QCoro::Task<int> {
             throw MatrixException::local(QStringLiteral("store closed"));
             co_return 0;
         },
         ChatError::network, QStringLiteral("store closed")},
        {"upload over the limit",
         []() -> QCoro::Task<int> {
             throw MatrixException(MatrixException::Kind::local,
                                   QStringLiteral("File is larger than the server allows"), 0,
                                   QStringLiteral("M_TOO_LARGE"));
             co_return 0;
         },
         ChatError::fileTooLarge, QStringLiteral("File is larger than the server allows")},
        {"any exception",
         []() -> QCoro::Task<int> {
             throw std::runtime_error("disk full");
             co_return 0;
         },
         ChatError::network, QStringLiteral("disk full")},
        {"not an exception",
         []() -> QCoro::Task<int> {
             throw 7;
             co_return 0;
         },
         ChatError::network, std::nullopt},
    };
    for (const auto& row : rows) {
        // A chat is named so that the empty list at the end means something: none of these
        // failures leads to a gone-check. As gone is false here, the errors alone would not reveal
        // one.
        const auto out = run(row.action, {chat, false});
        EXPECT_FALSE(out.foreign) << row.what;
        EXPECT_EQ(out.error, row.error) << row.what;
        EXPECT_EQ(out.message, row.message) << row.what;
        EXPECT_FALSE(out.retryAfter) << row.what;
    }
    EXPECT_TRUE(asked.empty());
}

} // namespace
