#pragma once
// The delivery marks of own messages in an open portal's window, kept from
// one list build to the next. A message shows its bridge's newest report in
// the window, else a report kept from sync, else delivered when a newer own
// message was delivered or it predates the session, else pending. Only the
// own messages newer than the newest delivered one can change together, so
// a build reads what came and went, not the whole window; a change it cannot
// place (a report or an own message replaced in the middle, the newest
// delivered message gone) walks the window again.

#include "data/matrix/books.h"
#include "matrix_client/event.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tolm::matrix_service {

class DeliveryMarks {
public:
    struct Inputs {
        QString bridgeBot;
        QString ownUserId;
        std::int64_t sessionStartMs = 0;
        // A report kept from sync, by event id.
        std::function<std::optional<TelegramDelivery>(const QString& eventId)> kept;
        // Whether the list shows the event (not taken back, not hidden).
        std::function<bool(const mx::Event&)> shown;
    };

    // Starts a list build: what changed is counted anew.
    void startBuild();
    // Walks the whole window (newest first) again.
    void rebuild(const mx::TimelineEvents& events, const Inputs& inputs);
    // Takes what the window changed since the last build; false when the
    // marks could not follow (rebuild then). locals: the window's leading
    // echoes; inWindow: whether an event (this copy of it) is in the window.
    bool apply(const mx::TimelineEvents& events, std::size_t locals, const std::vector<mx::EventPtr>& came,
               const std::vector<mx::EventPtr>& went, const std::function<bool(const mx::EventPtr&)>& inWindow,
               const Inputs& inputs);
    void clear();

    std::optional<TelegramDelivery> of(const QString& eventId) const;
    // The ids whose mark changed, came or went since startBuild.
    const std::vector<QString>& changed() const { return changed_; }
    // The window's events looked at since startBuild.
    std::size_t eventsRead() const { return read_; }
    bool built() const { return built_; }

private:
    struct Mark {
        TelegramDelivery delivery = TelegramDelivery::pending;
        std::int64_t ts = 0;
    };
    struct Report {
        const mx::Event* event = nullptr;
        TelegramDelivery delivery = TelegramDelivery::pending;
    };

    bool sameInputs(const Inputs& inputs) const;
    bool owns(const mx::Event& event, const Inputs& inputs) const;
    std::optional<std::pair<QString, TelegramDelivery>> reportOf(const mx::Event& event, const Inputs& inputs) const;
    // The report or kept report of an event; none when neither says.
    std::optional<TelegramDelivery> told(const QString& eventId, const Inputs& inputs) const;
    void set(const QString& eventId, TelegramDelivery delivery, std::int64_t ts);

    bool built_ = false;
    QString bot_, me_;
    std::int64_t sessionStartMs_ = 0;
    std::unordered_map<QString, Report> reports_;  // by target, the newest in the window
    std::unordered_map<QString, Mark> marks_;      // own messages by event id
    QString frontier_;                             // the newest delivered own message
    std::vector<QString> above_;                   // own messages newer than it, newest first
    std::vector<QString> changed_;
    std::size_t read_ = 0;
};

} // namespace tolm::matrix_service
