#pragma once
// Stories that messages name, as the chats load and open them: the key a
// story is loaded under (its still and info come from the run-long story
// lookups), whether it is gone, and the one way a tap on a story in a
// message opens the viewer on that story alone.

#include "data/chat_exception.h"
#include "data/message_story.h"
#include "data/stories/story_lookups.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_viewer_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tolm {

// The key a story named by a message loads under, for the chat's account.
inline StoryLoadKey messageStoryKey(const StoryRef& story, const std::optional<QString>& account) {
    return {story.peer, story.id, account};
}

// Whether the story is known to be gone: marked expired, or its still's
// load said so (false while it loads or after another failure).
bool storyGone(StoryLoads& loads, const StoryRef& story, const std::optional<QString>& account);

struct StoryOpenUses {
    StoryViewerOpener opener;
    std::function<void(QWidget* from, QString text)> snack;
    std::function<void(QWidget* from, ChatError error)> failed;
};

// Waits for the story's info, then, while from is still shown: opens the
// viewer on its peer alone at that story; or says the story is no longer
// available; or tells the Telegram bridge is unavailable.
QCoro::Task<void> openStoryOfMessage(QPointer<QWidget> from, StoryLoads& loads, StoryOpenUses uses,
                                     StoryLoadKey key);

} // namespace tolm
