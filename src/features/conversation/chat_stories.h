#pragma once
// The stories the messages of one chat name: what their rows draw (the
// still, whether a story is gone, a video's duration, the author's name)
// and what a tap on one does (the viewer on that story alone, or why not).
// The chat's list asks; stills and infos come from the run-long story
// lookups, stills are decoded off the UI thread, and the rows are laid out
// again when an answer changes them.

#include "base/task_scope.h"
#include "data/stories/story_lookups.h"
#include "features/chat/row_target.h"
#include "features/chat/story_cell_source.h"
#include "features/stories/story_cells.h"
#include "features/stories/story_stills.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class ProviderContainer;

class ChatStories final : public QObject, public bubble::StoryCellSource {
    Q_OBJECT
public:
    struct Uses {
        // Where the story lookups live; none: no story loads.
        ProviderContainer* container = nullptr;
        StoryViewerOpener opener;
        // The chat's own Telegram login (none: the default one).
        std::function<std::optional<QString>()> account;
        // What the rows draw changed: they are laid out again.
        std::function<void()> changed;
        std::function<void(QWidget* from, QString text)> snack;
        std::function<void(QWidget* from, ChatError error)> failed;
    };

    explicit ChatStories(Uses uses, QObject* parent = nullptr);
    ~ChatStories() override;

    bubble::StoryCellState state(const StoryRef& story) const override;
    std::optional<QImage> still(const StoryRef& story, QSize pixels) const override;

    // A tap on a story in a row: true when it was one (the viewer opens, or
    // the chat is told why not).
    bool tap(QWidget* from, const bubble::RowTarget& target, const ChatMessage& message);
    StoryLoads& loads() const { return *loads_; }
    StoryStills& stills() const { return *stills_; }

private:
    StoryLoadKey keyOf(const StoryRef& story) const;
    void tellSoon();

    Uses uses_;
    std::unique_ptr<StoryLoads> loads_;
    std::unique_ptr<StoryStills> stills_;  // borrows loads_
    bool telling_ = false;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
