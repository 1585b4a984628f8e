/*
 * Turns the story references in a chat's messages into what their rows draw and what a tap opens.
 * Reads go through one key per story into loads_ and stills_; when either reports a change,
 * tellSoon passes a single delayed notice to the owner, whose rows can then ask state and still
 * again.
 */
#include "features/conversation/chat_stories.h"

#include "data/models.h"

#include <QTimer>

namespace tolm {

ChatStories::ChatStories(Uses uses, QObject* parent)
    : QObject(parent),
      uses_(std::move(uses)),
      loads_(std::make_unique<StoryLoads>(uses_.container)),
      stills_(std::make_unique<StoryStills>(*loads_)) {
    loads_->changed = [this] { tellSoon(); };
    stills_->changed = [this] { tellSoon(); };
}

// Cancels running openings while loads_, which they were given by reference, still exists.
ChatStories::~ChatStories() { tasks_.cancel(); }

StoryLoadKey ChatStories::keyOf(const StoryRef& story) const {
    return messageStoryKey(story, uses_.account ? uses_.account() : std::nullopt);
}

void ChatStories::tellSoon() {
    // Answers may land while the list lays its rows out: it hears of them after.
    if (telling_) return;
    telling_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so a change reported from inside it schedules another notice.
        // Several answers before the timer fires make one call.
        telling_ = false;
        if (uses_.changed) uses_.changed();
    });
}

bubble::StoryCellState ChatStories::state(const StoryRef& story) const {
    bubble::StoryCellState out;
    const StoryLoadKey key = keyOf(story);
    if (story.expired) {
        out.gone = true;
    } else {
        const auto thumb = loads_->thumb(key);
        out.gone = thumb && thumb->gone;
        // No answer yet means loading, not gone; an expired story asks for no thumb at all.
        out.loading = !thumb;
    }
    // The info names the author and tells a video's length where the reference does not.
    if (story.name.isEmpty() || story.media == StoryMedia::unknown) {
        if (const auto info = loads_->info(key); info && info->value) {
            out.peerName = info->value->name;
            const auto& stories = info->value->stories;
            // With two or more stories the length would be ambiguous, so duration stays unset.
            if (stories.size() == 1 && stories.front().media == StoryMedia::video) out.duration = stories.front().duration;
        }
    }
    return out;
}

std::optional<QImage> ChatStories::still(const StoryRef& story, QSize pixels) const {
    if (story.expired) return std::nullopt;
    return stills_->still(keyOf(story), pixels);
}

bool ChatStories::tap(QWidget* from, const bubble::RowTarget& target, const ChatMessage& message) {
    if (target.scope != bubble::RowScope::story) return false;
    const bool reply = target.part.startsWith(QStringLiteral("story-reply"));
    const std::optional<StoryRef>& story = reply ? message.repliedStory : message.story;
    // A story tap on a message without that story counts as handled, though nothing opens.
    if (!story) return true;
    StoryOpenUses open{uses_.opener, uses_.snack, uses_.failed};
    tasks_.spawn(openStoryOfMessage(QPointer<QWidget>(from), *loads_, std::move(open), keyOf(*story)));
    return true;
}

} // namespace tolm
