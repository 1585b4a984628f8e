#pragma once
// "My Stories" (the own stories kept on the profile) and "Stories Archive"
// (every story posted): one scrolling list holding the archive's hint, the
// story grid of the list (ProfileStoriesGrid, own), the empty text and the
// spinner; near its end it asks for the next page, and a tap opens the
// viewer on the own stories in grid order. My Stories also opens the
// archive and, where posting is offered, the story composer.
// Element keys: "own-stories-screen", "own-stories-list", "own-stories-archive",
// "own-stories-add", "own-stories-archive-hint", "own-stories-empty",
// "own-stories-spinner", and the grid's (profile_stories.h).

#include "base/registry/watched.h"
#include "data/stories/pinned_stories.h"
#include "data/stories/story_author_key.h"
#include "features/stories/story_viewer_entry.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tolm {

class BusyRing;
class GroupedList;
class GroupedScaffold;
class ProfileStoriesGrid;
class ProviderContainer;

class OwnStoriesScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The own account's user as a story author; none: the body stays empty.
        std::optional<StoryAuthorKey> key;
        Watched<PinnedStories> list;  // of the key, pinned or archive
        std::function<void()> more;
        ProviderContainer* container = nullptr;  // the stills' lookups; none: no stills
        StoryViewerOpener openViewer;
        // My Stories only: the archive's screen; none hides its button.
        std::function<void(QWidget* from)> openArchive;
        // Starts posting a story; none hides the button.
        std::function<void(QWidget* from)> addStory;
    };

    OwnStoriesScreen(Uses uses, bool archive, QWidget* parent = nullptr);
    ~OwnStoriesScreen() override;

    bool archive() const { return archive_; }
    // The grid of the key's list; none without a key.
    ProfileStoriesGrid* grid() const { return grid_; }
    GroupedList* list() const { return list_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    bool emptyShown() const;
    bool spinnerShown() const;

private:
    void follow();
    void checkNearEnd();

    Uses uses_;
    const bool archive_;
    GroupedScaffold* scaffold_ = nullptr;
    GroupedList* list_ = nullptr;
    ProfileStoriesGrid* grid_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* spinnerRow_ = nullptr;
    BusyRing* spinner_ = nullptr;
};

// What the screens read in the app: the default account's own login as
// the author, its pinned list or archive, the bridge's stills, the viewer.
OwnStoriesScreen::Uses ownStoriesUsesOf(ProviderContainer& container, bool archive);
// Opens the screen as a section over from (the own stories section's maker).
void openOwnStoriesScreen(QWidget* from, ProviderContainer& container, bool archive);

} // namespace tolm
