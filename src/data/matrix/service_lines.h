#pragma once
// Service lines of the timeline: which bridge parser reads an event's service
// content, the call line of an own-network call, and the process-wide memory
// of what happened to each own-network call (answered, ended, rejected),
// fed from every sync and from every list build.

#include "data/bridges/bridge_room.h"
#include "data/telegram_service.h"
#include "matrix_client/event.h"

#include <QHash>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace tolm::matrix_service {

// What is known of one own-network call.
struct CallFacts {
    std::optional<std::int64_t> answeredMs;  // earliest m.call.answer
    std::optional<std::int64_t> endedMs;     // earliest m.call.hangup or m.call.reject
    std::optional<QString> reason;           // "reason" of that ending event
    QString endedBy;                         // its sender
    bool rejected = false;                   // it was an m.call.reject

    bool operator==(const CallFacts&) const = default;
};

// Call facts by room and call id. Never pruned: the facts of a call stay as
// long as the account's service, however often the call's timeline is opened.
class CallFactsBook {
public:
    // A book with no facts (readers given none).
    static const CallFactsBook& none();

    // Notes an m.call.answer, m.call.hangup or m.call.reject (anything else,
    // a call without a text call_id and group calls with a conf_id are
    // ignored). Earlier events win; the same event twice changes nothing.
    void note(const QString& roomId, const QString& type, const QString& sender, const nlohmann::json& content,
              std::int64_t ms);
    // Notes an event whose type starts with "m.call.".
    void note(const mx::Event& event);

    const CallFacts* find(const QString& roomId, const QString& callId) const;
    std::size_t size() const { return facts_.size(); }

private:
    QHash<QString, CallFacts> facts_;
};

// The call line of an own-network m.call.invite at the time now: kind call,
// network vantor, video and outgoing flags, the end (missed or busy while
// unanswered, none while ringing or once answered) and the talk time.
TelegramService callServiceOf(const mx::Event& invite, const QString& ownUserId, std::int64_t nowMs,
                              const CallFactsBook& book = CallFactsBook::none());

// What choosing a service line needs of the room.
struct ServiceLineRoom {
    std::optional<BridgeRoom> bridgeRoom;
    // The room has a direct-chat partner (m.direct, or the invite's flag).
    bool hasDirectPartner = false;
    QString ownUserId;
    // The library's display name of a room member; empty without member state.
    std::function<QString(const QString& userId)> nameOf;
    // The core's saved name of a user in this room.
    std::function<std::optional<QString>(const QString& userId)> savedName;
    std::int64_t nowMs = 0;
    const CallFactsBook* calls = nullptr;  // no facts when null
};

// The service line of an event: the call line for an m.call.invite in any
// room; in a bridge portal, the portal network's parser over the shown
// content of an m.room.message; none otherwise.
std::optional<TelegramService> serviceOf(const mx::Event& event, const ServiceLineRoom& room);

} // namespace tolm::matrix_service
