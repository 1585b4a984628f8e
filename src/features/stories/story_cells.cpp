#include "features/stories/story_cells.h"

#include "data/ops/telegram_story_ops.h"
#include "l10n/app_localizations.h"

#include <QLoggingCategory>
#include <QWidget>

namespace tolm {

Q_LOGGING_CATEGORY(lcStoryCells, "tolm.stories.cells")

StoryCellLoads::StoryCellLoads(GroupRef<TelegramStoryOps> stories) : stories_(std::move(stories)) {}

StoryCellLoads::~StoryCellLoads() {
    // Whoever waits for an info ends now rather than never.
    tasks_.cancel();
    for (auto& entry : infosAsked_) entry.second.fail(std::make_exception_ptr(TaskCancelled()));
}

const StoryCellLoad<QByteArray>* StoryCellLoads::thumb(const MessageStoryKey& key) const {
    const auto it = thumbs_.find(key);
    return it == thumbs_.end() ? nullptr : &it->second;
}

const StoryCellLoad<TelegramStoryPeer>* StoryCellLoads::info(const MessageStoryKey& key) const {
    const auto it = infos_.find(key);
    return it == infos_.end() ? nullptr : &it->second;
}

void StoryCellLoads::askThumb(const MessageStoryKey& key) {
    if (!thumbsAsked_.insert(key).second) return;
    tasks_.spawn(loadThumb(key));
}

void StoryCellLoads::askInfo(const MessageStoryKey& key) {
    if (infosAsked_.count(key)) return;
    infosAsked_.emplace(key, Completion<void>{});
    tasks_.spawn(loadInfo(key));
}

QCoro::Task<void> StoryCellLoads::loadThumb(MessageStoryKey key) {
    StoryCellLoad<QByteArray> load;
    if (stories_) {
        try {
            auto asking = stories_->telegramStoryThumb(key.peer, key.id, key.account);
            load.value = co_await tasks_.run(std::move(asking));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            load.gone = e.error() == ChatError::storyGone;
            qCInfo(lcStoryCells) << "story still" << key.peer << key.id << "not had:" << e.toString();
        }
    }
    thumbs_[key] = std::move(load);
    if (changed) changed();
}

QCoro::Task<void> StoryCellLoads::loadInfo(MessageStoryKey key) {
    StoryCellLoad<TelegramStoryPeer> load;
    if (stories_) {
        try {
            auto asking = stories_->telegramStory(key.peer, key.id, key.account);
            load.value = co_await tasks_.run(std::move(asking));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            load.gone = e.error() == ChatError::storyGone;
            qCInfo(lcStoryCells) << "story" << key.peer << key.id << "not had:" << e.toString();
        }
    }
    infos_[key] = std::move(load);
    if (auto it = infosAsked_.find(key); it != infosAsked_.end()) it->second.complete();
    if (changed) changed();
}

QCoro::Task<StoryCellLoad<TelegramStoryPeer>> StoryCellLoads::infoOf(MessageStoryKey key) {
    askInfo(key);
    if (const auto* done = info(key)) co_return *done;
    Completion<void> ended = infosAsked_.at(key);
    auto waiting = ended.wait();
    co_await tasks_.run(std::move(waiting));
    const auto* done = info(key);
    co_return done ? *done : StoryCellLoad<TelegramStoryPeer>{};
}

bool storyGone(const StoryCellLoads& loads, const StoryRef& story, const std::optional<QString>& account) {
    if (story.expired) return true;
    const auto* thumb = loads.thumb(messageStoryKey(story, account));
    return thumb && thumb->gone;
}

QCoro::Task<void> openStoryOfMessage(QPointer<QWidget> from, StoryCellLoads& loads, StoryOpenUses uses,
                                     MessageStoryKey key) {
    auto asking = loads.infoOf(key);
    const StoryCellLoad<TelegramStoryPeer> load = co_await std::move(asking);
    // The chat went meanwhile: nothing to show it over.
    if (!from) co_return;
    if (load.value) {
        StoryViewerOpen open;
        open.account = key.account;
        open.peers = {*load.value};
        open.index = 0;
        open.alone = true;
        const auto& stories = load.value->stories;
        for (std::size_t i = 0; i < stories.size(); ++i)
            if (stories[i].id == key.id) open.position = int(i);
        if (uses.opener) uses.opener(from, std::move(open));
        co_return;
    }
    if (load.gone) {
        if (uses.snack) uses.snack(from, AppLocalizations::of(from).text("storyCellGone"));
        co_return;
    }
    if (uses.failed) uses.failed(from, ChatError::telegramUnavailable);
}

} // namespace tolm
