#pragma once
// How chat screens find Telegram stories: which account's story strip a chat
// belongs to (by the shown folders that carry stories), the key one story is
// loaded under, the run-long caches of a story's still and of a single story
// with its peer, and the story peer of a chat. Each lookup watches only the
// small value it picks, so rows rebuild when that value moves.

#include "base/completion.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/registry.h"
#include "data/message_story.h"
#include "data/telegram/telegram_stories.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tolm {

struct ChatFolders;

// One story as loaded for one account (none: the bridge's default login).
struct StoryLoadKey {
    std::int64_t peer = 0;
    std::int64_t id = 0;
    std::optional<QString> account;

    bool operator==(const StoryLoadKey&) const = default;
    bool operator<(const StoryLoadKey& o) const {
        return std::tie(peer, id, account) < std::tie(o.peer, o.id, o.account);
    }
};

// A load's outcome: a value; gone (the story no longer exists); or neither
// (any other failure).
template <class T>
struct StoryLoad {
    std::optional<T> value;
    bool gone = false;

    bool operator==(const StoryLoad&) const = default;
};

// The story list of a chat: the login id whose strip holds its stories
// (none: the default account's strip).
using StoryList = std::optional<QString>;

// The accounts of the shown folders that carry stories (the Telegram preset,
// Telegram account folders), each once, in folder order; none stands for a
// folder without an account.
std::vector<std::optional<QString>> storyFolderAccounts(const ChatFolders& folders);
// The list for account among those: its own folder's, else the default one
// when a folder has no account, else the first; none without any folder.
std::optional<StoryList> storyListOf(const std::vector<std::optional<QString>>& accounts,
                                     const std::optional<QString>& account);

// The story-carrying folder accounts of the shown folder set.
extern const StreamProvider<std::vector<std::optional<QString>>> storyFoldersProvider;

std::optional<StoryList> watchStoryListOf(Ref& ref, const std::optional<QString>& account);

// What a chat of the chat list says for stories.
struct ChatStoryLogin {
    bool telegram = false;
    std::optional<QString> login;
    bool operator==(const ChatStoryLogin&) const = default;
};
// Not Telegram while the chat is not in the list; the last rows hold while
// the list reloads or fails.
extern const Family<StreamProvider<ChatStoryLogin>, QString> chatStoryLoginProvider;

struct ChatStoryList {
    std::optional<QString> login;      // the chat's own login id
    std::optional<StoryList> list;     // none: not a Telegram chat
    bool operator==(const ChatStoryList&) const = default;
};
ChatStoryList watchChatStoryList(Ref& ref, const QString& chatId);
// The choice inside it, from what the chat list says of the chat and the
// story folders' accounts.
ChatStoryList chatStoryListOf(const ChatStoryLogin& chat, const std::vector<std::optional<QString>>& folders);

StoryLoadKey storyKeyOf(Ref& ref, const QString& chatId, const StoryRef& story);
// The account a story of the chat is loaded as.
std::optional<QString> storyAccountOf(const ChatStoryList& chat);

using StoryThumbLoad = StoryLoad<QByteArray>;
using StoryInfoLoad = StoryLoad<TelegramStoryPeer>;
// Each key is asked once and its outcome kept for the run, watched or not.
extern const Family<FutureProvider<StoryThumbLoad>, StoryLoadKey> storyThumbProvider;
extern const Family<FutureProvider<StoryInfoLoad>, StoryLoadKey> storyInfoProvider;

// Whether a load said the story is gone.
template <class T>
bool storyGone(const AsyncValue<StoryLoad<T>>& load) {
    return load.value() && load.value()->gone;
}

// A screen's reader of the two run-long loads above: a finished outcome at
// once, none while it runs (changed tells when one lands). It keeps no
// outcome of its own beyond the providers'.
class StoryLoads {
public:
    // none: nothing loads, every story reads as a failed load.
    explicit StoryLoads(ProviderContainer* container);
    ~StoryLoads();
    StoryLoads(const StoryLoads&) = delete;
    StoryLoads& operator=(const StoryLoads&) = delete;

    // Asks when not yet asked.
    std::optional<StoryThumbLoad> thumb(const StoryLoadKey& key);
    std::optional<StoryInfoLoad> info(const StoryLoadKey& key);
    // The outcome, awaited.
    QCoro::Task<StoryThumbLoad> thumbOf(StoryLoadKey key);
    QCoro::Task<StoryInfoLoad> infoOf(StoryLoadKey key);

    std::function<void()> changed;

private:
    template <class T>
    struct Waits {
        std::map<StoryLoadKey, Subscription> listening;
        std::map<StoryLoadKey, StoryLoad<T>> landed;
        std::map<StoryLoadKey, Completion<void>> ends;
    };
    template <class T>
    QCoro::Task<StoryLoad<T>> awaitLoad(const Family<FutureProvider<StoryLoad<T>>, StoryLoadKey>& family,
                                        Waits<T>& waits, StoryLoadKey key);
    template <class T>
    std::optional<StoryLoad<T>> ask(const Family<FutureProvider<StoryLoad<T>>, StoryLoadKey>& family,
                                    Waits<T>& waits, const StoryLoadKey& key);

    ProviderContainer* container_;
    Waits<QByteArray> thumbs_;
    Waits<TelegramStoryPeer> infos_;
};

// The first peer shown now in the chat's strip whose chat is this chat.
struct ChatStoryPeer {
    StoryList list;
    TelegramStoryPeer peer;
    bool operator==(const ChatStoryPeer&) const = default;
};
std::optional<ChatStoryPeer> watchChatStoryPeer(Ref& ref, const QString& chatId);
// The choice inside it.
std::optional<TelegramStoryPeer> storyPeerOfChat(const TelegramStories& strip, const QString& chatId,
                                                 const QDateTime& now);
// The same among peers already shown now (TelegramStories::shown).
std::optional<TelegramStoryPeer> storyPeerAmong(const std::vector<TelegramStoryPeer>& shown, const QString& chatId);

} // namespace tolm
