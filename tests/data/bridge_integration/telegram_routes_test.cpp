// The Telegram client's own bridge routes against the loopback fake: the
// fake's answers are what the client reads, a missing route is what the
// client calls missing, and the bridge's refusals reach the caller as their
// kinds.

#include "data/bridges/telegram_bridge_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "telegram_client_live.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test::telegram_routes_cases {
namespace {

using namespace std::chrono_literals;

// The room and login that nearly every request below names. The last test swaps the login for
// "123" to draw the fake's own refusal.
const QString kRoom = QStringLiteral("!portal:localhost");
const QString kLogin = QStringLiteral("777000111");

// Hands kLogin to the base fixture as its one login, so a request for another login id is one the
// fake does not know.
class TelegramRoutesLive : public TelegramClientLive {
protected:
    TelegramRoutesLive() : TelegramClientLive(QStringLiteral("tr"), {kLogin}) {}
};

TEST_F(TelegramRoutesLive, TheFakesAnswersAreWhatTheClientReads) {
    // Marks the request log before the call, so that at(0) below is the first request made after
    // it. Taken later, the mark would skip the request under test, and at(0) throws on an empty
    // list.
    const qint64 seq = fake->lastRequest();
    EXPECT_TRUE(run(client->markDialogUnread(kRoom, kLogin, true)));
    const json sent = fake->requests(seq).at(0);
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/chat/unread");
    // The query is compared as an array of pairs, so order counts: user_id first, then login_id.
    // The ids are pasted into the JSON text unescaped, which holds only while they contain no
    // quote or backslash.
    EXPECT_EQ(sent["query"], json::parse(R"([["user_id", ")" + user.userId.toStdString() + R"("], ["login_id", ")" +
                                         kLogin.toStdString() + R"("]])"));
    EXPECT_EQ(sent["body"], json({{"room_id", kRoom.toStdString()}, {"unread", true}}));

    const auto cleared = run(client->clearChat(kRoom, kLogin, false));
    ASSERT_TRUE(cleared);
    EXPECT_GT(*cleared, 0);
    EXPECT_TRUE(run(client->saveDraft(kRoom, kLogin, std::nullopt, QStringLiteral("draft"), 1000)));
    EXPECT_TRUE(run(client->muteChat(kRoom, true, std::nullopt, std::nullopt, kLogin)));

    // Reporting takes two calls: without an option the answer is not done and lists two choices,
    // and with option "2" it is done.
    const auto offered = run(client->sponsoredReport(kRoom, QStringLiteral("$ad"), kLogin, std::nullopt));
    ASSERT_TRUE(offered);
    EXPECT_FALSE(offered->done);
    EXPECT_EQ(offered->options.size(), 2u);
    const auto reported = run(client->sponsoredReport(kRoom, QStringLiteral("$ad"), kLogin, QStringLiteral("2")));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->done);

    const TelegramScheduledList scheduled = run(client->scheduledList(kRoom, kLogin));
    EXPECT_EQ(scheduled.chat, QStringLiteral("-1001000000001"));
    EXPECT_TRUE(scheduled.messages.empty());

    const auto info = run(client->chatInfo(kRoom, kLogin));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->memberCount, 3);
    EXPECT_EQ(info->onlineCount, 1);
    EXPECT_EQ(info->about, QStringLiteral("Books we read together"));

    // The total of 2 belongs to the member list and is separate from the memberCount of 3 that
    // chatInfo read above.
    const auto members = run(client->chatMembers(kRoom, 50, TelegramMemberFilter::all, 0, std::nullopt, kLogin));
    ASSERT_TRUE(members);
    EXPECT_EQ(members->total, 2);
    ASSERT_EQ(members->members.size(), 2u);
    EXPECT_EQ(members->members[0].name, QStringLiteral("Mikhail Orlov"));

    EXPECT_EQ(run(client->chatLink(kRoom, kLogin)), QStringLiteral("https://t.me/+fakebridgeinvite"));
    EXPECT_TRUE(run(client->revokeLink(kRoom, kLogin)).startsWith(QStringLiteral("https://t.me/+new")));
    EXPECT_EQ(run(client->contacts(kLogin)).size(), 2u);
}

TEST_F(TelegramRoutesLive, AMissingRouteIsWhatEachCallerMakesOfIt) {
    // The rows differ in what clearChat makes of them. Markings of unread come back false in all
    // five, while the 404 with VANTOR.SOMETHING is a failure for clearChat and the other four give
    // it no value.
    const struct {
        const char* what;
        json rule;
        bool unreadMarked;  // any 404, 405 and 501 are missing here
        bool clearMissing;  // only 404 without errcode or M_UNRECOGNIZED, 405 and 501 here
    } cases[] = {
        {"404 without errcode", {{"status", 404}}, false, true},
        {"404 M_UNRECOGNIZED", {{"status", 404}, {"errcode", "M_UNRECOGNIZED"}}, false, true},
        {"404 another errcode", {{"status", 404}, {"errcode", "VANTOR.SOMETHING"}}, false, false},
        {"405", {{"status", 405}}, false, true},
        {"501", {{"status", 501}}, false, true},
    };
    for (const auto& c : cases) {
        // An injected answer is used up by a call, so each one is set right before the call that
        // should meet it.
        injectAt("chat/unread", c.rule);
        EXPECT_EQ(run(client->markDialogUnread(kRoom, kLogin, true)), c.unreadMarked) << c.what;
        injectAt("chat/clear", c.rule);
        if (c.clearMissing) {
            EXPECT_EQ(run(client->clearChat(kRoom, kLogin, true)), std::nullopt) << c.what;
        } else {
            // Reached only by the VANTOR.SOMETHING row: the call has to fail instead of returning
            // no value. Which kind of failure it is stays unchecked.
            failureOf(client->clearChat(kRoom, kLogin, true));
        }
        // The row whose errcode is not a missing route injects nothing here, so no unused
        // chat/info answer is left for the check after the loop.
        if (c.clearMissing) {
            injectAt("chat/info", c.rule);
            EXPECT_EQ(run(client->chatInfo(kRoom, kLogin)), std::nullopt) << c.what;
        }
    }
    // Once the answers injected are used, the route answers again.
    EXPECT_TRUE(run(client->chatInfo(kRoom, kLogin)).has_value());
}

TEST_F(TelegramRoutesLive, TheBridgesRefusalsReachTheCallerAsTheirKinds) {
    // A 404 that carries the bridge's own errcode is a refusal with a meaning, not a missing
    // route, and surfaces as its own exception type.
    injectAt("sponsored/click", {{"status", 404}, {"errcode", "VANTOR.NOT_AN_AD"}});
    EXPECT_THROW(run(client->sponsoredClick(kRoom, QStringLiteral("$ad"), kLogin)), SponsoredGone);

    injectAt("scheduled/edit", {{"status", 404}, {"errcode", "VANTOR.NOT_SCHEDULED"}});
    EXPECT_EQ(failureOf(client->scheduledEdit(kRoom, 7, kLogin, QStringLiteral("t"), std::nullopt, std::nullopt)).error(),
              ChatError::scheduledGone);
    // No errcode here: status 413 alone has to lead to fileTooLarge.
    injectAt("scheduled/send", {{"status", 413}});
    EXPECT_EQ(failureOf(client->scheduleSend(kRoom, ScheduleAt{true, std::nullopt}, kLogin, std::nullopt, std::nullopt,
                                             QStringLiteral("t")))
                  .error(),
              ChatError::fileTooLarge);

    injectAt("chat/edit", {{"status", 400}, {"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "CHAT_ABOUT_NOT_MODIFIED"}});
    // Caught by hand because code() is read from TelegramRefusal itself. An exception of another
    // type passes this handler and fails the test.
    try {
        run(client->editChat(kRoom, QStringLiteral("about"), std::nullopt, kLogin));
        ADD_FAILURE() << "no refusal";
    } catch (const TelegramRefusal& refusal) {
        EXPECT_EQ(refusal.code(), QStringLiteral("CHAT_ABOUT_NOT_MODIFIED"));
        EXPECT_EQ(refusal.error(), ChatError::telegramRefused);
    }
    // Same status and errcode as before; only tg_error differs, and it turns the general
    // telegramRefused into telegramUsernameTaken.
    injectAt("chat/edit", {{"status", 400}, {"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "USERNAME_OCCUPIED"}});
    EXPECT_EQ(failureOf(client->editChat(kRoom, std::nullopt, QStringLiteral("taken"), kLogin)).error(),
              ChatError::telegramUsernameTaken);
    // The wait travels in the body in milliseconds: 9000 must come back from retryAfter() as
    // 9000ms, not rounded or dropped.
    injectAt("chat/edit", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 9000}});
    const ChatException flood = failureOf(client->editChat(kRoom, QStringLiteral("a"), std::nullopt, kLogin));
    EXPECT_EQ(flood.error(), ChatError::telegramFlood);
    EXPECT_EQ(flood.retryAfter(), std::optional<std::chrono::milliseconds>(9000ms));

    // The fake's own refusal of a login it does not know: not a missing route.
    const ChatException unknown = failureOf(client->chatLink(kRoom, QStringLiteral("123")));
    EXPECT_EQ(unknown.error(), ChatError::telegramNoAccount);
    // The text is pinned exactly: it carries the status and errcode, but neither the room nor the
    // login id.
    EXPECT_EQ(unknown.message(), QStringLiteral("telegram: HTTP 404 M_NOT_FOUND"));
}

} // namespace
} // namespace tolm::test::telegram_routes_cases
