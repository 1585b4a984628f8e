/*
 * Replaces the chat service's story calls with in-memory ones that a test steers through public
 * fields. Apart from the file lookup, a call first writes itself into a list or counter, then
 * waits at its gate if it has one, then throws the set error or answers, so a test can also see
 * calls that are still waiting or were refused. StoryOverlayService owns the fake and hands out
 * its address, and storyGroupOf wraps that service as a group reference. The last two functions
 * build peers and stories with fixed contents.
 */
#pragma once
// The bridge's story routes as the overlay tests need them: each call is
// noted; answers, failures and holds are set per test.

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_stories.h"

#include "support/gate.h"
#include "support/not_built.h"

#include <QTimeZone>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::test {

class StoryOverlayOps final : public NotBuiltTelegramStory {
public:
    // Filled by position in telegramReplyStory; peer and id share a type, so swapping the two
    // fields would still compile and mix them up.
    struct Reply {
        std::int64_t peer;
        std::int64_t id;
        QString text;
        std::optional<QString> account;
    };
    struct Report {
        std::optional<QString> comment;
        std::optional<QString> option;
    };
    struct Share {
        QString chat;
        QString comment;
    };

    QCoro::Task<void> telegramReplyStory(std::int64_t peer, std::int64_t id, QString text,
                                         std::optional<QString> account) override {
        // Noted before the gate, so replies grows while repliesAnswered stays behind until the
        // reply gets through.
        replies.push_back({peer, id, text, account});
        if (replyGate) {
            // The wait is on a copy, so the test may reset or replace replyGate while this call is
            // suspended.
            Gate gate = *replyGate;
            co_await gate;
        }
        // Read after the gate opens, so a test can still choose the failure while the reply is
        // held.
        if (replyFails) throw ChatException(*replyFails, QStringLiteral("refused"));
        ++repliesAnswered;
    }
    QCoro::Task<std::optional<bool>> telegramStoryMuted(std::int64_t, std::optional<QString>) override {
        ++mutedAsks;
        if (mutedGate) {
            Gate gate = *mutedGate;
            co_await gate;
        }
        if (mutedFails) throw ChatException(*mutedFails, QStringLiteral("refused"));
        // The value is read after the wait; by default it is a present false, while an empty
        // optional stands for no known answer.
        co_return muted;
    }
    QCoro::Task<std::optional<bool>> telegramSetStoryMuted(std::int64_t, bool on, std::optional<QString>) override {
        setMuted.push_back(on);
        if (setMutedFails) throw ChatException(*setMutedFails, QStringLiteral("refused"));
        // Echoes the wanted state and leaves the muted field alone, so a later telegramStoryMuted
        // still answers what the test put there.
        std::optional<bool> answer = on;
        co_return answer;
    }
    QCoro::Task<void> telegramShareStory(QString chatId, std::int64_t, std::int64_t, std::optional<QString>,
                                         QString comment) override {
        shares.push_back({chatId, comment});
        // Failures are looked up by chat, so one share can be refused while the others pass; the
        // refused one is in shares too.
        if (auto it = shareFails.find(chatId); it != shareFails.end())
            throw ChatException(it->second, QStringLiteral("refused"));
        // Makes the body a coroutine: without it the throw above would leave the call itself
        // instead of being kept in the task until it is awaited.
        co_return;
    }
    QCoro::Task<std::optional<StoryReport>> telegramReportStory(std::int64_t, std::int64_t, std::optional<QString>,
                                                                std::optional<QString> comment,
                                                                std::optional<QString> option) override {
        reports.push_back({comment, option});
        if (reportFails) throw ChatException(*reportFails, QStringLiteral("refused"));
        std::optional<StoryReport> answer;
        // Answers are used up in order, but the last one stays and repeats: with A and B queued,
        // three calls get A, B, B. An empty queue gives no report, and a call that throws above
        // uses up nothing.
        if (!reportAnswers.empty()) {
            answer = reportAnswers.front();
            if (reportAnswers.size() > 1) reportAnswers.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<QString> telegramStoryFile(std::int64_t, std::int64_t id, std::optional<QString>) override {
        // Just a name made from the id, such as /tmp/story-7 for 7; no file is written there.
        QString path = QStringLiteral("/tmp/story-") + QString::number(id);
        co_return path;
    }

    std::vector<Reply> replies;
    int repliesAnswered = 0;  // replies the bridge took
    std::optional<Gate> replyGate;
    std::optional<ChatError> replyFails;
    int mutedAsks = 0;
    std::optional<Gate> mutedGate;
    std::optional<ChatError> mutedFails;
    std::optional<bool> muted = false;
    std::vector<bool> setMuted;
    std::optional<ChatError> setMutedFails;
    std::vector<Share> shares;
    std::map<QString, ChatError> shareFails;
    std::vector<Report> reports;
    std::optional<ChatError> reportFails;
    std::deque<std::optional<StoryReport>> reportAnswers;
};

class StoryOverlayService final : public NotBuiltChatService {
public:
    StoryOverlayService() {
        Answers answers = notBuiltGroups();
        // The groups keep a plain pointer to the member below, so it is valid as long as this
        // service lives.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    StoryOverlayOps ops;
};

inline GroupRef<TelegramStoryOps> storyGroupOf(const std::shared_ptr<StoryOverlayService>& service) {
    return GroupRef<TelegramStoryOps>(service, &ChatService::telegramStories);
}

inline TelegramStoryPeer storyPeer(std::int64_t id, bool group = false, bool locked = false) {
    TelegramStoryPeer peer;
    peer.peer = id;
    peer.name = QStringLiteral("Anna Maria");
    // The outer spaces are deliberate content: code that shows the first name untrimmed will
    // differ from the expected text.
    peer.firstName = QStringLiteral("  Anna Maria ");
    peer.username = QStringLiteral("anna");
    peer.group = group;
    peer.repliesLocked = locked;
    return peer;
}

// A public photo story of a day.
inline TelegramStory publicStoryOf(std::int64_t id) {
    TelegramStory story;
    story.id = id;
    // A fixed moment in UTC rather than the current time; the expiry is exactly 86400 seconds
    // later, at 1767355200, in any time zone the test runs in.
    story.date = QDateTime::fromSecsSinceEpoch(1767268800, Qt::UTC);
    story.expiry = story.date.addDays(1);
    story.isPublic = true;
    story.media = StoryMedia::photo;
    return story;
}

} // namespace tolm::test
