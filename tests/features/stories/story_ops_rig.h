/*
 * Keeps one log of the story calls made by the code under test and answers them from fields the
 * test fills. Changing calls share one error, views draw pages or errors from a queue, and thumbs
 * and single stories are looked up by id. StoryService exposes the fake as its story group.
 * StoryServiceRig gives two ways to it, a provider container and a direct group reference, both
 * ending in the same log.
 */
#pragma once
// A Telegram story group that answers what a test sets and writes down
// what was asked, behind a chat service of stand-ins; a gate holds an
// answer until the test lets it through.

#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"

#include "support/gate.h"
#include "support/not_built.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tolm::test {

class StoryOpsFake final : public NotBuiltTelegramStory {
public:
    // One shape for six kinds of call, so some fields serve twice: offset is the page offset for
    // views but the peer number as text for thumb and story. Fields a call has no use for keep
    // their empty values, which matters when whole entries are compared.
    struct Asked {
        QString op;
        std::int64_t id = 0;
        std::optional<QString> account;
        QString offset;
        bool pinned = false;
        std::optional<StoryPrivacy> privacy;
        bool operator==(const Asked&) const = default;
    };

    QCoro::Task<std::vector<std::int64_t>> telegramDeleteStories(std::vector<std::int64_t> ids,
                                                                 std::optional<QString> account) override {
        // A list of ids is noted by its first one, or 0 when empty: deleting 7 and 8 is logged as
        // 7, though both come back as the answer.
        asked.push_back({QStringLiteral("delete"), ids.empty() ? 0 : ids.front(), account, {}, false, {}});
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        co_return ids;
    }
    QCoro::Task<std::vector<std::int64_t>> telegramToggleStoriesPinned(std::vector<std::int64_t> ids, bool pinned,
                                                                       std::optional<QString> account) override {
        asked.push_back({QStringLiteral("pin"), ids.empty() ? 0 : ids.front(), account, {}, pinned, {}});
        // Thrown after the call is logged, so refused calls are counted as well; the error stays
        // set until the test clears it.
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        co_return ids;
    }
    QCoro::Task<void> telegramEditStoryPrivacy(std::int64_t id, StoryPrivacy privacy,
                                               std::optional<QString> account) override {
        asked.push_back({QStringLiteral("privacy"), id, account, {}, false, privacy});
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        co_return;
    }
    QCoro::Task<StoryViewsPage> telegramStoryViews(std::int64_t id, std::optional<QString> account,
                                                   QString offset) override {
        asked.push_back({QStringLiteral("views"), id, account, offset, false, {}});
        // The reply is picked before any wait, so held calls keep their pages in the order they
        // were asked. With P1 and P2 queued, the first call owns P1 even if the second is asked
        // before the gate opens. An empty queue gives an empty page.
        std::variant<StoryViewsPage, ChatError> reply =
            viewPages.empty() ? std::variant<StoryViewsPage, ChatError>(StoryViewsPage{}) : viewPages.front();
        if (!viewPages.empty()) viewPages.pop_front();
        if (held) {
            // Each held call gets a gate of its own, with one copy queued for release and one
            // awaited here. Setting held back to false affects later calls; those already waiting
            // still need release.
            Gate gate;
            gates.push_back(gate);
            co_await gate;
        }
        // A queued error surfaces after the gate opens, so a test can watch the loading state
        // before the failure.
        if (auto* error = std::get_if<ChatError>(&reply)) throw ChatException(*error, QStringLiteral("refused"));
        co_return std::get<StoryViewsPage>(reply);
    }
    QCoro::Task<QByteArray> telegramStoryThumb(std::int64_t peer, std::int64_t id,
                                               std::optional<QString> account) override {
        asked.push_back({QStringLiteral("thumb"), id, account, QString::number(peer), false, {}});
        if (const auto it = thumbErrors.find(id); it != thumbErrors.end())
            throw ChatException(it->second, QStringLiteral("refused"));
        // An id with neither an error nor a picture gets empty bytes, not a failure.
        co_return thumbs.count(id) ? thumbs.at(id) : QByteArray();
    }
    QCoro::Task<TelegramStoryPeer> telegramStory(std::int64_t peer, std::int64_t id,
                                                 std::optional<QString> account) override {
        asked.push_back({QStringLiteral("story"), id, account, QString::number(peer), false, {}});
        if (const auto it = storyErrors.find(id); it != storyErrors.end())
            throw ChatException(it->second, QStringLiteral("refused"));
        // An unknown id gives a default peer; a test that needs not found as a failure must put
        // the error in storyErrors.
        co_return stories.count(id) ? stories.at(id) : TelegramStoryPeer{};
    }

    void release() {
        // Lets the oldest waiting call go and does nothing when none waits. The gate leaves the
        // queue before it opens, so code that resumes and asks again finds the queue already up to
        // date.
        if (gates.empty()) return;
        Gate gate = gates.front();
        gates.pop_front();
        gate.open();
    }
    int count(const QString& op) const {
        int n = 0;
        for (const auto& a : asked) n += a.op == op;
        return n;
    }

    std::optional<ChatError> fails;
    std::deque<std::variant<StoryViewsPage, ChatError>> viewPages;
    std::map<std::int64_t, QByteArray> thumbs;
    std::map<std::int64_t, ChatError> thumbErrors;
    std::map<std::int64_t, TelegramStoryPeer> stories;
    std::map<std::int64_t, ChatError> storyErrors;
    bool held = false;
    std::deque<Gate> gates;
    std::vector<Asked> asked;
};

class StoryService final : public NotBuiltChatService {
public:
    StoryService() {
        Answers answers = notBuiltGroups();
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    StoryOpsFake ops;
};

struct StoryServiceRig {
    std::shared_ptr<StoryService> service = std::make_shared<StoryService>();
    StoryOpsFake& ops() { return service->ops; }
    // The story lookups over this service, made at first use.
    ProviderContainer& container() {
        // Later calls return the same container, so what its providers have built is kept within
        // one rig. The override makes lookups of the chat service find this rig's service.
        if (!made)
            made = std::make_unique<ProviderContainer>(std::vector<Override>{
                chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service))});
        return *made;
    }
    // Declared after service, so it is destroyed first, while the service it refers to still
    // exists.
    std::unique_ptr<ProviderContainer> made;
    // Goes straight to the service without creating the container.
    GroupRef<TelegramStoryOps> group() const {
        return groupRef<TelegramStoryOps>(std::static_pointer_cast<ChatService>(service), &ChatService::telegramStories);
    }
};

// Despite the name the story is unpinned unless the last argument says otherwise; fields not set
// here keep their defaults, so there is no meaningful date or expiry.
inline TelegramStory pinnedStoryOf(std::int64_t id, StoryMedia media = StoryMedia::photo, bool pinned = false) {
    TelegramStory s;
    s.id = id;
    s.media = media;
    s.pinned = pinned;
    return s;
}

} // namespace tolm::test
