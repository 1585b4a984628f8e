/*
 * Gives story tests a provider container whose Telegram story calls are answered from maps and
 * optionals that the test fills in. The operations class answers the calls and records some of
 * them, and the service class plugs it into the chat service's answers. The rig overrides the
 * providers with that service, a fake clock and a recording opener, so the notifiers it hands out
 * work against the prepared data. A test sets answers or failures through the service's ops before
 * the call that should meet them, then reads the recorded calls back from the same place.
 */
#pragma once
// A container whose chat service answers the story strips, the hidden
// strip, a profile's stories and hiding, on a fake clock, with the viewer
// opener recorded.

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/stories/story_lookups.h"
#include "data/stories/telegram_stories_state.h"
#include "features/stories/story_viewer_entry.h"

#include "support/fake_clock.h"
#include "support/not_built.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace tolm::test {

// A peer as the bridge writes it; its stories expire a day after the clock's start.
inline nlohmann::json storyPeerJson(std::int64_t peer, std::int64_t maxRead, std::vector<std::int64_t> ids,
                                    std::optional<QString> room = std::nullopt, const char* first = "Ann") {
    // The stories differ only in their ids; an empty list of ids gives a peer with an empty array.
    nlohmann::json stories = nlohmann::json::array();
    for (auto id : ids)
        stories.push_back({{"id", id}, {"date", 1767268800}, {"expire_date", 1767355200}, {"media", "photo"}});
    nlohmann::json p = {{"peer", peer}, {"name", "Ann Lee"}, {"first_name", first}, {"max_read_id", maxRead},
                        {"stories", stories}};
    // Without a room the key is left out altogether, not written as null.
    if (room) p["room"] = room->toStdString();
    return p;
}

// Dereferences the parse result unchecked, so the JSON must be one that tryParse accepts, such as
// storyPeerJson makes.
inline TelegramStoryPeer storyPeer(const nlohmann::json& json) { return *TelegramStoryPeer::tryParse(json); }

class StoryStripOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<TelegramStories> telegramStoryStrip(std::optional<QString> account) override {
        // An account with no entry gets an empty strip instead of an error. No account is a key of
        // its own, separate from any named one.
        TelegramStories s = strips[account];
        co_return s;
    }
    QCoro::Task<TelegramStories> telegramHiddenStories(std::optional<QString> account) override {
        TelegramStories s = hidden[account];
        co_return s;
    }
    QCoro::Task<void> telegramHideStories(std::int64_t peer, bool hide, std::optional<QString> account) override {
        // Recorded before the failure is thrown, so a refused call shows up too. The strips
        // themselves are not changed: a later reload gives the old lists unless the test edits
        // them.
        hides.emplace_back(peer, hide, account);
        if (hideFails) throw ChatException(*hideFails, QStringLiteral("refused"));
        co_return;
    }
    QCoro::Task<TelegramStoryPeer> telegramPeerStories(std::int64_t peer, std::optional<QString> account) override {
        peerAsked.emplace_back(peer, account);
        if (peerFails) throw ChatException(*peerFails, QStringLiteral("refused"));
        // With no profile set the answer is a default peer; a failure comes only from peerFails.
        TelegramStoryPeer p = profile.value_or(TelegramStoryPeer{});
        co_return p;
    }
    QCoro::Task<std::optional<bool>> telegramStoriesMutedAll(std::optional<bool> muted) override {
        mutedCalls.push_back(muted);
        if (mutedFails) throw ChatException(*mutedFails, QStringLiteral("refused"));
        // An empty argument only reads the value, while true or false stores it first and gives it
        // back. The throw above comes earlier, so a refused change leaves the old value standing.
        if (muted) mutedAll = *muted;
        std::optional<bool> v = mutedAll;
        co_return v;
    }

    std::map<std::optional<QString>, TelegramStories> strips;
    std::map<std::optional<QString>, TelegramStories> hidden;
    std::optional<ChatError> hideFails;
    std::vector<std::tuple<std::int64_t, bool, std::optional<QString>>> hides;
    std::optional<TelegramStoryPeer> profile;
    std::optional<ChatError> peerFails;
    std::vector<std::pair<std::int64_t, std::optional<QString>>> peerAsked;
    std::optional<bool> mutedAll;
    std::optional<ChatError> mutedFails;
    std::vector<std::optional<bool>> mutedCalls;
};

class StoryStripService final : public NotBuiltChatService {
public:
    StoryStripService() {
        Answers answers = notBuiltGroups();
        // The answers keep the address of a member, so they are good only as long as this service
        // lives and stays in place.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    StoryStripOps ops;
};

// The order of the fields matters: the container's initializer uses the clock, the service and the
// list of opened viewers, so these must be declared, and thus built, before it.
struct StoryStripRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<StoryStripService> service = std::make_shared<StoryStripService>();
    std::shared_ptr<std::vector<StoryViewerOpen>> opened = std::make_shared<std::vector<StoryViewerOpen>>();
    ProviderContainer container;

    // The accounts of the shown folders that carry stories: by default the
    // Telegram preset (the default strip) and an account folder of "L2".
    using FolderAccounts = std::vector<std::optional<QString>>;
    explicit StoryStripRig(FolderAccounts folders = {std::nullopt, QStringLiteral("L2")})
        : container({clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                     storyFoldersProvider.overrideWithValue(AsyncValue<FolderAccounts>::data(std::move(folders))),
                     chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service)),
                     telegramStoriesStoreProvider.overrideWithValue(nullptr),
                     storyViewerOpenerProvider.overrideWithValue(
                         StoryViewerOpener([opened = opened](QWidget*, StoryViewerOpen open) {
                             // The callback holds its own share of the list, not a pointer to the
                             // rig, and only stores the request; no viewer is shown.
                             opened->push_back(std::move(open));
                         }))}) {}

    // Without an account this is the default strip, answered from the entry of strips whose key is
    // empty.
    TelegramStoriesNotifier& strip(std::optional<QString> account = std::nullopt) {
        return *container.notifier(telegramStoriesProvider(account));
    }
    TelegramStoriesNotifier& hiddenStrip(std::optional<QString> account = std::nullopt) {
        return *container.notifier(telegramHiddenStoriesProvider(account));
    }
};

} // namespace tolm::test
