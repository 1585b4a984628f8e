#pragma once
// Service lines of the app's own groups. The server delivers membership and
// profile changes of a group only as state events; the timeline shows the
// ones that matter as centred lines, worded like the lines of bridged
// Telegram groups.

#include "data/telegram_service.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

// One state event of a group as the timeline holds it.
struct GroupStateEvent {
    QString eventId;
    QString type;
    QString sender;
    QString stateKey;
    nlohmann::json content = nlohmann::json::object();
    std::optional<nlohmann::json> previousContent;  // the event's unsigned "prev_content"
    std::int64_t time = 0;                          // origin time, ms since the epoch

    bool operator==(const GroupStateEvent&) const = default;
};

// A derived line and the event at which it is shown.
struct OwnGroupLine {
    QString eventId;
    TelegramService line;

    bool operator==(const OwnGroupLine&) const = default;
};

// The lines of a group's state events (oldest first), in event order.
// creationTime and creatorId come from the room's m.room.create event;
// ownId is "" without a signed-in user; nameOf gives a member's shown name;
// publicNow tells whether the join rule is "public" now. In a channel the
// channel itself speaks, as a bridged channel does: its lines name no one,
// and who joins, leaves or is added is not announced.
std::vector<OwnGroupLine> ownGroupLines(const std::vector<GroupStateEvent>& events,
                                        std::optional<std::int64_t> creationTime,
                                        const std::optional<QString>& creatorId, const QString& ownId,
                                        const std::function<QString(const QString& userId)>& nameOf,
                                        bool publicNow, bool channel = false);

} // namespace tolm
