#pragma once
// Stories that messages name, as the chats load and open them: the key a
// story is loaded under, a cache of its still and its info (each asked
// from the bridge once, whatever the outcome), and the one way a tap on a
// story in a message opens the viewer on that story alone.

#include "base/completion.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/message_story.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_viewer_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <tuple>

class QWidget;

namespace tolm {

class TelegramStoryOps;

// One story as seen through one account (none: the bridge's default login).
struct MessageStoryKey {
    std::int64_t peer = 0;
    std::int64_t id = 0;
    std::optional<QString> account;

    bool operator==(const MessageStoryKey&) const = default;
    bool operator<(const MessageStoryKey& o) const {
        return std::tie(peer, id, account) < std::tie(o.peer, o.id, o.account);
    }
};

inline MessageStoryKey messageStoryKey(const StoryRef& story, const std::optional<QString>& account) {
    return {story.peer, story.id, account};
}

// The outcome of a load: a value, or gone (the story no longer exists), or
// neither (any other failure).
template <class T>
struct StoryCellLoad {
    bool gone = false;
    std::optional<T> value;
    bool operator==(const StoryCellLoad&) const = default;
};

// Stills and story infos by key, kept for as long as the cache lives.
class StoryCellLoads {
public:
    explicit StoryCellLoads(GroupRef<TelegramStoryOps> stories);
    ~StoryCellLoads();

    // The finished load, or none while it runs or before it was asked.
    const StoryCellLoad<QByteArray>* thumb(const MessageStoryKey& key) const;
    const StoryCellLoad<TelegramStoryPeer>* info(const MessageStoryKey& key) const;
    // Start the load unless it ran or runs; told through changed when done.
    void askThumb(const MessageStoryKey& key);
    void askInfo(const MessageStoryKey& key);
    bool thumbLoading(const MessageStoryKey& key) const { return thumbsAsked_.count(key) && !thumbs_.count(key); }
    // The info, awaited: a finished load is reused.
    QCoro::Task<StoryCellLoad<TelegramStoryPeer>> infoOf(MessageStoryKey key);

    std::function<void()> changed;

private:
    QCoro::Task<void> loadThumb(MessageStoryKey key);
    QCoro::Task<void> loadInfo(MessageStoryKey key);

    GroupRef<TelegramStoryOps> stories_;
    std::map<MessageStoryKey, StoryCellLoad<QByteArray>> thumbs_;
    std::map<MessageStoryKey, StoryCellLoad<TelegramStoryPeer>> infos_;
    std::set<MessageStoryKey> thumbsAsked_;
    std::map<MessageStoryKey, Completion<void>> infosAsked_;
    TaskScope tasks_;  // last: cancelled first
};

// Whether the story is known to be gone: marked expired, or its still's
// load said so (false while it loads or after another failure).
bool storyGone(const StoryCellLoads& loads, const StoryRef& story, const std::optional<QString>& account);

struct StoryOpenUses {
    StoryViewerOpener opener;
    std::function<void(QWidget* from, QString text)> snack;
    std::function<void(QWidget* from, ChatError error)> failed;
};

// Waits for the story's info, then, while from is still shown: opens the
// viewer on its peer alone at that story; or says the story is no longer
// available; or tells the Telegram bridge is unavailable.
QCoro::Task<void> openStoryOfMessage(QPointer<QWidget> from, StoryCellLoads& loads, StoryOpenUses uses,
                                     MessageStoryKey key);

} // namespace tolm
