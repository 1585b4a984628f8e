/*
 * Passes the tracking of posts on screen to one BatchedFreshness and merges its stored counters
 * for albums, reading the store without asking for anything.
 */
#include "features/conversation/post_counters.h"

namespace tolm {

PostCountersController::PostCountersController(std::shared_ptr<Clock> clock, std::function<bool()> looking,
                                               Fetch fetch)
    : counters_(std::move(clock), std::move(looking), std::move(fetch), {kDebounce, kFresh, kBatch}) {}

PostCountersController::~PostCountersController() = default;

// Finds the first member with views and the first with comments in one pass. The entry with
// comments is the base, so its other fields stay together; views come from the other entry, and
// forwards too if the base has none.
std::optional<PostCounters> PostCountersController::ofAll(const std::vector<QString>& eventIds) const {
    const std::map<QString, PostCounters>& stored = counters_.stored();
    const PostCounters* views = nullptr;
    const PostCounters* comments = nullptr;
    for (const QString& id : eventIds) {
        const auto it = stored.find(id);
        if (it == stored.end()) continue;
        if (!views && it->second.views) views = &it->second;
        if (!comments && it->second.comments) comments = &it->second;
    }
    if (!comments) return views ? std::optional<PostCounters>(*views) : std::nullopt;
    if (!views || views == comments) return *comments;
    PostCounters out = *comments;
    out.views = views->views;
    if (!out.forwards) out.forwards = views->forwards;
    return out;
}

} // namespace tolm
