#pragma once
// The one entry into the story viewer, whatever opens it (the stories row,
// a ringed avatar, the own-story cell, a profile's stories, a story in a
// message). Callers take a StoryViewerOpener in their Uses; the app binds
// storyViewerOpenerProvider to the viewer.

#include "base/registry/registry.h"
#include "data/telegram/telegram_stories.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

struct StoryViewerOpen {
    std::optional<QString> account;  // the Telegram login; none: the default one
    std::vector<TelegramStoryPeer> peers;  // paged through in this order
    int index = 0;                   // the peer to start at (clamped)
    bool alone = false;              // show the peers as given, not the live strip
    bool own = false;                // the user's own stories: own controls, nothing marked seen
    std::optional<int> position;     // the story to open the first peer at; none: its first unread

    bool operator==(const StoryViewerOpen&) const = default;
};

// Opens the viewer over from's window; an empty list opens nothing.
using StoryViewerOpener = std::function<void(QWidget* from, StoryViewerOpen open)>;

// Does nothing until the app binds the viewer.
extern const Provider<StoryViewerOpener> storyViewerOpenerProvider;

} // namespace tolm
