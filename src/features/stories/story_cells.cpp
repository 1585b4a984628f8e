/*
 * Tells whether a story named in a message is gone, and opens the viewer after one awaited info
 * lookup, which ends in the opener, the snack or the failed callback; one that is unset is
 * skipped.
 */
#include "features/stories/story_cells.h"

#include "l10n/app_localizations.h"

#include <QWidget>

namespace tolm {

bool storyGone(StoryLoads& loads, const StoryRef& story, const std::optional<QString>& account) {
    if (story.expired) return true;
    const auto thumb = loads.thumb(messageStoryKey(story, account));
    // No still known yet counts as not gone, so a later call can answer differently.
    return thumb && thumb->gone;
}

QCoro::Task<void> openStoryOfMessage(QPointer<QWidget> from, StoryLoads& loads, StoryOpenUses uses,
                                     StoryLoadKey key) {
    auto asking = loads.infoOf(key);
    const StoryInfoLoad load = co_await std::move(asking);
    // The chat went meanwhile: nothing to show it over.
    if (!from) co_return;
    if (load.value) {
        StoryViewerOpen open;
        open.account = key.account;
        open.peers = {*load.value};
        open.index = 0;
        open.alone = true;
        const auto& stories = load.value->stories;
        // With stories 7, 9 and 12 and the key's id 9 the position is 1; without a match it keeps
        // its default.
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
