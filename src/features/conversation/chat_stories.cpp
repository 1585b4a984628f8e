#include "features/conversation/chat_stories.h"

#include "data/models.h"

#include <QTimer>

#include <algorithm>

namespace tolm {

ChatStories::ChatStories(Uses uses, QObject* parent)
    : QObject(parent), uses_(std::move(uses)), loads_(std::make_unique<StoryCellLoads>(uses_.stories)) {
    loads_->changed = [this] { tellSoon(); };
}

ChatStories::~ChatStories() = default;

MessageStoryKey ChatStories::keyOf(const StoryRef& story) const {
    return messageStoryKey(story, uses_.account ? uses_.account() : std::nullopt);
}

void ChatStories::tellSoon() {
    // Answers may land while the list lays its rows out: it hears of them after.
    if (telling_) return;
    telling_ = true;
    QTimer::singleShot(0, this, [this] {
        telling_ = false;
        if (uses_.changed) uses_.changed();
    });
}

bubble::StoryCellState ChatStories::state(const StoryRef& story) const {
    bubble::StoryCellState out;
    const MessageStoryKey key = keyOf(story);
    if (story.expired) {
        out.gone = true;
    } else {
        loads_->askThumb(key);
        const auto* thumb = loads_->thumb(key);
        out.gone = thumb && thumb->gone;
        out.loading = !thumb;
    }
    // The info names the author and tells a video's length where the reference does not.
    if (story.name.isEmpty() || story.media == StoryMedia::unknown) {
        loads_->askInfo(key);
        if (const auto* info = loads_->info(key); info && info->value) {
            out.peerName = info->value->name;
            const auto& stories = info->value->stories;
            if (stories.size() == 1 && stories.front().media == StoryMedia::video) out.duration = stories.front().duration;
        }
    }
    return out;
}

std::optional<QImage> ChatStories::still(const StoryRef& story, QSize pixels) const {
    if (story.expired || pixels.isEmpty()) return std::nullopt;
    const MessageStoryKey key = keyOf(story);
    const StillKey at{key, pixels.width(), pixels.height()};
    if (const auto it = stills_.find(at); it != stills_.end()) return it->second;
    loads_->askThumb(key);
    const auto* thumb = loads_->thumb(key);
    if (!thumb || !thumb->value || thumb->value->isEmpty()) {
        // The still of another size stays on screen while this one is made.
        for (const auto& [k, image] : stills_)
            if (std::get<0>(k) == key) return image;
        return std::nullopt;
    }
    const QImage decoded = QImage::fromData(*thumb->value);
    if (decoded.isNull()) return std::nullopt;
    QImage scaled = decoded.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2,
                         pixels.width(), pixels.height());
    stills_[at] = scaled;
    stillOrder_.push_back(at);
    while (stillOrder_.size() > kStillsKept) {
        stills_.erase(stillOrder_.front());
        stillOrder_.pop_front();
    }
    return scaled;
}

bool ChatStories::tap(QWidget* from, const bubble::RowTarget& target, const ChatMessage& message) {
    if (target.scope != bubble::RowScope::story) return false;
    const bool reply = target.part.startsWith(QStringLiteral("story-reply"));
    const std::optional<StoryRef>& story = reply ? message.repliedStory : message.story;
    if (!story) return true;
    StoryOpenUses open{uses_.opener, uses_.snack, uses_.failed};
    tasks_.spawn(openStoryOfMessage(QPointer<QWidget>(from), *loads_, std::move(open), keyOf(*story)));
    return true;
}

} // namespace tolm
