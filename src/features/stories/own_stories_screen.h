#pragma once
// "My Stories" (the own stories kept on the profile) and "Stories Archive"
// (every story posted): the grid of the list with paging, a tap opening the
// viewer on the own stories in grid order. My Stories also opens the
// archive and, where posting is offered, the story composer.
// Element keys: "own-stories-screen", "own-stories-archive", "own-stories-add",
// and the grid's (stories_archive_grid.h).

#include "base/registry/watched.h"
#include "data/stories/pinned_stories.h"
#include "features/stories/story_viewer_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

class GlyphButton;
class GroupedScaffold;
class ProviderContainer;
class StoriesArchiveGrid;

class OwnStoriesScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The own account's user as a story author; none: the body stays empty.
        std::optional<StoryAuthorKey> key;
        Watched<PinnedStories> list;  // of the key, pinned or archive
        std::function<void()> more;
        std::function<QCoro::Task<std::optional<QByteArray>>(std::int64_t peer, std::int64_t id,
                                                             std::optional<QString> account)>
            still;
        StoryViewerOpener openViewer;
        // My Stories only: the archive's screen; none hides its button.
        std::function<void(QWidget* from)> openArchive;
        // Starts posting a story; none hides the button.
        std::function<void(QWidget* from)> addStory;
    };

    OwnStoriesScreen(Uses uses, bool archive, QWidget* parent = nullptr);
    ~OwnStoriesScreen() override;

    bool archive() const { return archive_; }
    StoriesArchiveGrid* grid() const { return grid_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    // What the viewer is asked for at a tap on the grid.
    StoryViewerOpen openOf(const std::vector<TelegramStory>& stories, int index) const;

private:
    Uses uses_;
    const bool archive_;
    GroupedScaffold* scaffold_ = nullptr;
    StoriesArchiveGrid* grid_ = nullptr;
    Subscription listWatch_;
};

// What the screens read in the app: the default account's own login as
// the author, its pinned list or archive, the bridge's stills, the viewer.
OwnStoriesScreen::Uses ownStoriesUsesOf(ProviderContainer& container, bool archive);
// Opens the screen as a section over from (the own stories section's maker).
void openOwnStoriesScreen(QWidget* from, ProviderContainer& container, bool archive);

} // namespace tolm
