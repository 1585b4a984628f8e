// The Telegram routes of chats and links, polls, post discussions and the
// chat export against the loopback fake: what the fake answers is what the
// route files read, a request carries user_id first and the login after it,
// and the refusals the fake is told to play reach the caller as their kinds.

#include "data/bridges/telegram_chat_routes.h"
#include "data/bridges/telegram_comment_routes.h"
#include "data/bridges/telegram_export_routes.h"
#include "data/bridges/telegram_poll_routes.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "telegram_client_live.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using nlohmann::json;

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Each test calls the route functions with one shared client, first against the fake's own answers
// and then against injected ones. The fake keeps state within a test, so votes, comments,
// reactions and exports made by one call are read back by later ones, and the order of the calls
// matters. Injected answers cover what the fake would not say by itself: an error status with or
// without a code, or a body of the wrong shape. The same status can mean different things on
// different routes, which is why each area checks its own refusals.
const QString kRoom = QStringLiteral("!portal:localhost");
const QString kLogin = QStringLiteral("777000222");

class TelegramAreaRoutesLive : public TelegramClientLive {
protected:
    TelegramAreaRoutesLive() : TelegramClientLive(QStringLiteral("ta"), {kLogin}) {}
    // The last request the fake saw.
    json lastSeen(qint64 since) const {
        const json seen = fake->requests(since);
        // With no request since then a null value comes back, because back() must not be called on
        // an empty array.
        return seen.empty() ? json() : seen.back();
    }
    json expectedQuery() const {
        // The arrays are spelled out because nlohmann's braces would turn a list of pairs that
        // start with strings into an object, and the order of the parameters would be lost.
        return json::array({json::array({"user_id", user.userId.toStdString()}),
                            json::array({"login_id", kLogin.toStdString()})});
    }
};

TEST_F(TelegramAreaRoutesLive, ChatsLinksAndTopics) {
    const qint64 seq = fake->lastRequest();
    const TelegramCreated made = run(telegram_chats::create(*client, TelegramNewChat::group, QStringLiteral("Club"),
                                                            QString(), kLogin, {}));
    // A group's Telegram id: "-" and its number (a channel's starts "-100").
    ASSERT_TRUE(made.id);
    // The pattern wants ten digits after the dash, the first not zero. "-1234567890" fits;
    // "-1001000000002", with thirteen digits, does not, so a channel's id would fail here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-[1-9]\\d{9}$")).match(*made.id).hasMatch()) << made.id->toStdString();
    const json sent = lastSeen(seq);
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/chats/create");
    EXPECT_EQ(sent["query"], expectedQuery());
    // The empty member list must be written as an array, since empty braces would make it null. It
    // shows that the field is sent even with nobody to add.
    EXPECT_EQ(sent["body"], json({{"kind", "group"}, {"title", "Club"}, {"members", json::array()}}));

    // Checking a link only describes the chat; joining is a call of its own, made further down
    // with the same link.
    const auto group = run(telegram_chats::checkLink(*client, QStringLiteral("https://t.me/+bookclub"), kLogin));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->kind, TelegramChatKind::supergroup);
    EXPECT_EQ(group->members, 3);
    // The start parameter is taken out of the link: "?start=ref1" comes back as "ref1", next to
    // the peer of the bot.
    const auto bot = run(telegram_chats::checkLink(*client, QStringLiteral("https://t.me/demo_bot?start=ref1"), kLogin));
    ASSERT_TRUE(bot);
    EXPECT_EQ(bot->kind, TelegramChatKind::bot);
    EXPECT_EQ(bot->botPeer, QStringLiteral("6100000001"));
    EXPECT_EQ(bot->start, QStringLiteral("ref1"));
    EXPECT_EQ(run(telegram_chats::joinLink(*client, QStringLiteral("https://t.me/+bookclub"), kLogin)).id,
              QStringLiteral("-1001000000002"));

    EXPECT_EQ(run(telegram_chats::createTopic(*client, kRoom, QStringLiteral("Plans"), kLogin)),
              QStringLiteral("!topic:localhost"));
    // Either of the last two values can be left out. This call gives only the flag, and the
    // refused one further down only the text.
    run(telegram_chats::editTopic(*client, kRoom, kLogin, true, std::nullopt));

    // Two answers with status 404 are told apart by their code: this one says the link is dead and
    // throws, while the next says the route is unknown and gives an empty optional. The link text
    // does not matter, as the injected answer is used.
    injectAt("links/check", {{"status", 404}, {"errcode", "VANTOR.LINK_GONE"}});
    EXPECT_EQ(failureOf(telegram_chats::checkLink(*client, QStringLiteral("l"), kLogin)).error(),
              ChatError::telegramLinkGone);
    injectAt("links/check", {{"status", 404}, {"errcode", "M_UNRECOGNIZED"}});
    EXPECT_EQ(run(telegram_chats::checkLink(*client, QStringLiteral("l"), kLogin)), std::nullopt);
    // The status is fine but the kind is not a known one. The answer is refused as a whole rather
    // than passed on with a guessed kind.
    injectAt("links/check", {{"body", {{"kind", "planet"}}}});
    EXPECT_EQ(failureOf(telegram_chats::checkLink(*client, QStringLiteral("l"), kLogin)).message(),
              QStringLiteral("telegram: not a chat"));
    // Joining has no empty result to return, so a missing route has to be an exception here,
    // unlike in the link check.
    injectAt("links/join", {{"status", 501}});
    EXPECT_EQ(failureOf(telegram_chats::joinLink(*client, QStringLiteral("l"), kLogin)).error(),
              ChatError::telegramNoRoute);
    // The bridge passes on a refusal by Telegram itself, which gets a kind of its own.
    injectAt("topics/edit", {{"status", 400}, {"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "TOPIC_NOT_MODIFIED"}});
    EXPECT_EQ(failureOf(telegram_chats::editTopic(*client, kRoom, kLogin, std::nullopt, QStringLiteral("x"))).error(),
              ChatError::telegramRefused);

    // A login the bridge does not know is no missing route.
    EXPECT_EQ(failureOf(telegram_chats::joinLink(*client, QStringLiteral("l"), QStringLiteral("1"))).error(),
              ChatError::telegramNoAccount);
}

TEST_F(TelegramAreaRoutesLive, PollsVotersResultsAndVotes) {
    // A limit of 1 with two voters forces a second page: the total stays 2 while the page holds
    // one voter and an offset for the rest.
    const auto page = run(telegram_polls::voters(*client, kRoom, QStringLiteral("$poll"), kLogin, 1, std::nullopt,
                                                 QStringLiteral("1")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 2);
    ASSERT_EQ(page->voters.size(), 1u);
    ASSERT_TRUE(page->nextOffset);
    // The offset goes back just as it came. The second page must bring the other voter and no
    // further offset, which is how a caller knows to stop.
    const auto next = run(telegram_polls::voters(*client, kRoom, QStringLiteral("$poll"), kLogin, 1, page->nextOffset,
                                                 QStringLiteral("1")));
    ASSERT_TRUE(next);
    ASSERT_EQ(next->voters.size(), 1u);
    EXPECT_NE(next->voters[0].peer, page->voters[0].peer);
    EXPECT_EQ(next->nextOffset, std::nullopt);

    // Nothing is returned; the call passes if it does not throw.
    run(telegram_polls::create(*client, kRoom, json{{"question", "Tea?"}, {"answers", {"Yes", "No"}}}, kLogin,
                               std::nullopt));

    // Results are asked for a list of polls and come back as an optional list, whose absence means
    // that the bridge lacks the route.
    const auto before = run(telegram_polls::results(*client, kRoom, {QStringLiteral("$poll")}, kLogin));
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size(), 1u);
    EXPECT_FALSE((*before)[0].voted());
    // The vote answers with the new results, so the caller needs no second request: the total
    // grows by exactly one, and the user counts as having voted.
    const PollResults voted = run(telegram_polls::vote(*client, kRoom, QStringLiteral("$poll"), {QStringLiteral("2")}, kLogin));
    EXPECT_TRUE(voted.voted());
    EXPECT_EQ(voted.total, (*before)[0].total + 1);
    const auto after = run(telegram_polls::results(*client, kRoom, {QStringLiteral("$poll")}, kLogin));
    ASSERT_TRUE(after && after->size() == 1u);
    // Asking again gives the same results, so the vote's own answer was the state the bridge kept.
    EXPECT_EQ((*after)[0], voted);
    // An empty choice takes the vote back.
    EXPECT_FALSE(run(telegram_polls::vote(*client, kRoom, QStringLiteral("$poll"), {}, kLogin)).voted());

    // The poll has no option "9". The fake refuses this itself, without an injected rule.
    EXPECT_EQ(failureOf(telegram_polls::vote(*client, kRoom, QStringLiteral("$poll"), {QStringLiteral("9")}, kLogin)).error(),
              ChatError::pollOptions);
    injectAt("polls/vote", {{"status", 403}, {"errcode", "VANTOR.POLL_CLOSED"}});
    EXPECT_EQ(failureOf(telegram_polls::vote(*client, kRoom, QStringLiteral("$poll"), {QStringLiteral("1")}, kLogin)).error(),
              ChatError::pollClosed);
    // A 405 counts as a missing route too, and gives an empty optional instead of an exception.
    injectAt("polls/results", {{"status", 405}});
    EXPECT_EQ(run(telegram_polls::results(*client, kRoom, {QStringLiteral("$poll")}, kLogin)), std::nullopt);
    // A gateway timeout while creating a poll is reported as botTimeout. The poll can be empty
    // because the injected answer does not look at it.
    injectAt("polls/create", {{"status", 504}});
    EXPECT_EQ(failureOf(telegram_polls::create(*client, kRoom, json::object(), kLogin, std::nullopt)).error(),
              ChatError::botTimeout);
    // The total alone is not enough: without the list of voters the page cannot be read.
    injectAt("polls/voters", {{"body", {{"total", 1}}}});
    EXPECT_EQ(failureOf(telegram_polls::voters(*client, kRoom, QStringLiteral("$poll"), kLogin, 5, std::nullopt,
                                               QStringLiteral("1")))
                  .error(),
              ChatError::unknown);
}

TEST_F(TelegramAreaRoutesLive, PostCountersAndComments) {
    const QString post = QStringLiteral("$post");
    const auto counters = run(telegram_comments::postCounters(*client, kRoom, {post, QStringLiteral("$other")}, kLogin));
    ASSERT_TRUE(counters);
    // Two posts were asked about and two entries come back, the first for the first post. The
    // count of comments is optional, so it is checked before it is read.
    ASSERT_EQ(counters->size(), 2u);
    EXPECT_EQ((*counters)[0].eventId, post);
    ASSERT_TRUE((*counters)[0].comments);
    const std::int64_t before = *(*counters)[0].comments;

    // With neither bound given, the list starts from the newest page.
    const CommentsPage page = run(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, std::nullopt));
    EXPECT_EQ(page.group.id, QStringLiteral("-1002000000001"));
    ASSERT_EQ(page.comments.size(), 2u);
    EXPECT_EQ(page.comments[1].replyTo, 1);

    run(telegram_comments::join(*client, kRoom, post, kLogin));
    // The last argument is the comment being answered, and it comes back as replyTo.
    const TelegramComment mine =
        run(telegram_comments::send(*client, kRoom, post, QStringLiteral("Agreed"), kLogin, std::nullopt, 2));
    EXPECT_TRUE(mine.mine);
    EXPECT_EQ(mine.text, QStringLiteral("Agreed"));
    EXPECT_EQ(mine.replyTo, 2);
    run(telegram_comments::read(*client, kRoom, post, mine.id, kLogin));
    // The first bound keeps only comments newer than id 2. The two that were there drop out and
    // the new one remains.
    const auto newer = run(telegram_comments::list(*client, kRoom, post, kLogin, 2, std::nullopt));
    ASSERT_EQ(newer.comments.size(), 1u);
    EXPECT_EQ(newer.comments[0].id, mine.id);
    // A reaction call returns the comment's whole list of reactions after the change; calling it
    // without a key removes the user's own.
    const auto reactions = run(telegram_comments::react(*client, kRoom, post, mine.id, QStringLiteral("👍"), kLogin));
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_TRUE(reactions[0].mine);
    EXPECT_TRUE(run(telegram_comments::react(*client, kRoom, post, mine.id, std::nullopt, kLogin)).empty());
    const auto recount = run(telegram_comments::postCounters(*client, kRoom, {post}, kLogin));
    ASSERT_TRUE(recount && recount->size() == 1u);
    // One comment was sent since the first count. The reaction set and removed in between must not
    // change the number.
    EXPECT_EQ((*recount)[0].comments, before + 1);

    // The fake keeps what the page shows again: the reaction, the read mark,
    // and pages of 20 from the newest.
    run(telegram_comments::react(*client, kRoom, post, 1, QStringLiteral("🔥"), kLogin));
    const auto kept = run(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, std::nullopt));
    // The mark was set by the read call above and comes back with the page.
    EXPECT_EQ(kept.readMaxId, mine.id);
    ASSERT_FALSE(kept.comments.empty());
    ASSERT_EQ(kept.comments[0].reactions.size(), 1u);
    EXPECT_EQ(kept.comments[0].reactions[0].key, QStringLiteral("🔥"));
    // Two comments at first, one sent above and twenty here make 23. A page holds 20, so the
    // newest page leaves three older ones.
    for (int i = 0; i < 20; ++i)
        run(telegram_comments::send(*client, kRoom, post, QStringLiteral("more %1").arg(i), kLogin, std::nullopt,
                                    std::nullopt));
    const auto newest = run(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, std::nullopt));
    EXPECT_EQ(newest.comments.size(), 20u);
    EXPECT_TRUE(newest.moreBefore);
    EXPECT_EQ(newest.total, 23);
    // Comments in a page run from old to new, so the front one is the bound for the page before
    // it. That page holds the remaining three and reports nothing earlier.
    const auto oldest =
        run(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, newest.comments.front().id));
    EXPECT_EQ(oldest.comments.size(), 3u);
    EXPECT_FALSE(oldest.moreBefore);

    // The same 429 means slow mode when sending a comment but a flood limit when joining. The
    // waiting time must survive the translation, from 30000 in the body to 30000ms in the
    // exception.
    injectAt("comments/send", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 30000}});
    const ChatException slow =
        failureOf(telegram_comments::send(*client, kRoom, post, QStringLiteral("x"), kLogin, std::nullopt, std::nullopt));
    EXPECT_EQ(slow.error(), ChatError::commentsSlowMode);
    EXPECT_EQ(slow.retryAfter(), std::optional<std::chrono::milliseconds>(30000ms));
    injectAt("comments/join", {{"status", 429}, {"errcode", "M_LIMIT_EXCEEDED"}, {"retry_after_ms", 5000}});
    const ChatException flood = failureOf(telegram_comments::join(*client, kRoom, post, kLogin));
    EXPECT_EQ(flood.error(), ChatError::telegramFlood);
    EXPECT_EQ(flood.message(), QStringLiteral("telegram: HTTP 429 M_LIMIT_EXCEEDED"));
    // The code, not the bare 403, tells that the user has to join the discussion first.
    injectAt("comments/list", {{"status", 403}, {"errcode", "VANTOR.COMMENTS_JOIN"}});
    EXPECT_EQ(failureOf(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, std::nullopt)).error(),
              ChatError::commentsJoin);
    injectAt("comments/read", {{"status", 404}, {"errcode", "VANTOR.NO_COMMENTS"}});
    EXPECT_EQ(failureOf(telegram_comments::read(*client, kRoom, post, 1, kLogin)).error(), ChatError::commentsGone);
    // Counters are only an addition to a post, so a 404 with an unfamiliar code gives an empty
    // optional, not an exception.
    injectAt("posts/counters", {{"status", 404}, {"errcode", "VANTOR.SOMETHING"}});
    EXPECT_EQ(run(telegram_comments::postCounters(*client, kRoom, {post}, kLogin)), std::nullopt);
    // Without any code a 404 is read as a route the bridge does not have.
    injectAt("comments/react", {{"status", 404}});
    EXPECT_EQ(failureOf(telegram_comments::react(*client, kRoom, post, 1, QStringLiteral("x"), kLogin)).error(),
              ChatError::telegramNoRoute);
    injectAt("comments/list", {{"raw", "<html>"}, {"content_type", "text/html"}});
    EXPECT_EQ(failureOf(telegram_comments::list(*client, kRoom, post, kLogin, std::nullopt, std::nullopt)).message(),
              QStringLiteral("telegram: not JSON"));
}

TEST_F(TelegramAreaRoutesLive, AnExportStartsRunsAndStops) {
    // Before any export the state is an answer of its own, not an error.
    EXPECT_EQ(run(telegram_export::state(*client, kLogin)).state, TelegramExportState::none);
    const qint64 seq = fake->lastRequest();
    const TelegramExport started = run(telegram_export::start(*client, kRoom, kLogin));
    EXPECT_EQ(started.state, TelegramExportState::running);
    const json sent = lastSeen(seq);
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["path"], "/api/telegram/v3/vantor/export");
    EXPECT_EQ(sent["query"], expectedQuery());
    EXPECT_EQ(sent["body"], json({{"room_id", kRoom.toStdString()}}));

    // A second start is refused while the first export still runs, so this has to come before the
    // stop below.
    EXPECT_EQ(failureOf(telegram_export::start(*client, kRoom, kLogin)).error(), ChatError::telegramExportBusy);
    const TelegramExport later = run(telegram_export::state(*client, kLogin));
    EXPECT_EQ(later.state, TelegramExportState::running);
    EXPECT_GT(later.messages, 0);
    const TelegramExport stopped = run(telegram_export::stop(*client, kLogin));
    EXPECT_EQ(stopped.state, TelegramExportState::stopped);
    // The number noted before the start still serves, since lastSeen takes the newest entry.
    // Start, state and stop share one path and differ only in the method.
    EXPECT_EQ(lastSeen(seq)["method"], "DELETE");

    // Started again, it runs to its end.
    run(telegram_export::start(*client, kRoom, kLogin));
    TelegramExport now;
    // Each ask moves the fake's export on, so three of them reach the end without waiting. Only
    // the last answer matters.
    for (int i = 0; i < 3; ++i) now = run(telegram_export::state(*client, kLogin));
    EXPECT_EQ(now.state, TelegramExportState::done);
    EXPECT_GT(now.bytes, 0);

    // The method has to be named, because a rule for the path alone would fit the other two calls
    // as well.
    injectAt("export", {{"status", 507}}, "POST");
    EXPECT_EQ(failureOf(telegram_export::start(*client, kRoom, kLogin)).error(), ChatError::telegramExportNoSpace);
    injectAt("export", {{"status", 403}}, "GET");
    EXPECT_EQ(failureOf(telegram_export::state(*client, kLogin)).error(), ChatError::notAllowed);
    // An array where an object is expected cannot be read as a state, even though the status is
    // fine.
    injectAt("export", {{"body", json::array()}}, "DELETE");
    EXPECT_EQ(failureOf(telegram_export::stop(*client, kLogin)).error(), ChatError::unknown);
    EXPECT_EQ(failureOf(telegram_export::state(*client, QStringLiteral("1"))).error(), ChatError::telegramNoAccount);
}

} // namespace
} // namespace tolm::test
