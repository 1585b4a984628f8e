#include "data/matrix/groups.h"

#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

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
