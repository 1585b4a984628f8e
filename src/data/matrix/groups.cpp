#include "data/matrix/groups.h"

#include "data/matrix/core.h"
#include "data/matrix/details_watch.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

namespace {

// The feed owns its watcher: dropping the feed ends the watch.
struct DetailsFeed final : Feed<std::optional<ChatDetails>> {
    std::shared_ptr<DetailsWatch> watch;
    ~DetailsFeed() {
        if (watch) watch->stop();
    }
};

} // namespace

FeedPtr<std::optional<ChatDetails>> Groups::watchChatDetails(QString chatId) {
    auto feed = std::make_shared<DetailsFeed>();
    std::weak_ptr<DetailsFeed> weak = feed;
    feed->watch = std::make_shared<DetailsWatch>(core, std::move(chatId), [weak](const std::optional<ChatDetails>& d) {
        if (auto f = weak.lock()) f->emit(d);
    });
    feed->watch->start();
    return feed;
}

ServiceMemory Groups::memory() const {
    ServiceMemory out;
    const auto memberType = QStringLiteral("m.room.member");
    for (const auto& room : core.client->rooms()) {
        ++out.rooms;
        if (!room->isPartial()) ++out.loadedRooms;
        const auto& state = room->state();
        if (auto members = state.find(memberType); members != state.end())
            out.memberEvents += static_cast<std::int64_t>(members->second.size());
    }
    out.openTimelines = static_cast<std::int64_t>(core.timelines.size());
    return out;
}

QCoro::Task<void> Groups::trimMemory() {
    core.releaseIdleRooms(std::chrono::milliseconds(0));
    co_return;
}

} // namespace tolm::matrix_service
