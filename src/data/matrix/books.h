#pragma once
// Small pieces of the chat service's state, each kept by one owner: the parts
// change them only through these methods.

#include "base/feed.h"
#include "data/telegram/sponsored.h"
#include "matrix_client/event.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm::mx {
class Timeline;
}

namespace tolm::matrix_service {

// The timelines of the open chats: the timeline part opens and closes them,
// the other parts look them up.
class OpenTimelines {
public:
    using Map = std::map<QString, std::shared_ptr<mx::Timeline>>;

    // The chat's open timeline; null when it is not open.
    std::shared_ptr<mx::Timeline> of(const QString& chatId) const {
        const auto it = open_.find(chatId);
        return it == open_.end() ? nullptr : it->second;
    }
    bool isOpen(const QString& chatId) const { return open_.count(chatId) > 0; }
    std::size_t size() const { return open_.size(); }
    Map::const_iterator begin() const { return open_.begin(); }
    Map::const_iterator end() const { return open_.end(); }

    void open(const QString& chatId, std::shared_ptr<mx::Timeline> timeline) {
        if (timeline) open_[chatId] = std::move(timeline);
    }
    // Closes the chat's timeline when it is still that one: a watch that
    // ends after a newer one opened leaves the newer open.
    void close(const QString& chatId, const std::shared_ptr<mx::Timeline>& timeline) {
        if (auto it = open_.find(chatId); it != open_.end() && it->second == timeline) open_.erase(it);
    }

private:
    Map open_;
};

// What a bridge reported about an own message sent into a portal.
enum class TelegramDelivery { delivered, pending, failed };
// The delivery a bridge's send-status "status" names; none for other values.
std::optional<TelegramDelivery> telegramDeliveryOf(const QString& status);

// The Telegram bridge's routes that it said it lacks; not asked again this run.
enum class TelegramRoute : std::uint8_t { unread, draft, click, scheduled };
class TelegramRoutes {
public:
    bool missing(TelegramRoute route) const { return missing_.count(route) > 0; }
    void noteMissing(TelegramRoute route) { missing_.insert(route); }

private:
    std::set<TelegramRoute> missing_;
};

// The bridges' delivery reports of this login, by event id; the oldest go
// past the limit.
class DeliveryBook {
public:
    static constexpr std::size_t limit = 2000;

    // A newer report of an event replaces the older and counts as the newest.
    void note(const QString& eventId, TelegramDelivery delivery);
    std::optional<TelegramDelivery> of(const QString& eventId) const;
    std::size_t size() const { return deliveries_.size(); }
    void clear();

private:
    std::map<QString, TelegramDelivery> deliveries_;
    std::deque<QString> order_;  // oldest report first
};

// The recounted unread count of muted chats, by chat id.
class MutedUnreadCounts {
public:
    std::optional<int> of(const QString& chatId) const;
    // Keeps the count; answers whether it changed.
    bool keep(const QString& chatId, int count);
    // The chat's count is recounted on its next read.
    void forget(const QString& chatId) { counts_.erase(chatId); }
    void clear() { counts_.clear(); }

private:
    std::map<QString, int> counts_;
};

// The newest sponsored message of each Telegram portal looked at.
class SponsoredBook {
public:
    // Keeps what the chat's list holds now (none: no ad); changes() tells
    // when the ad's id changed, or a chat is first looked at with an ad.
    void note(const QString& chatId, std::optional<TelegramSponsored> found);
    // Whether the chat was looked at.
    bool knows(const QString& chatId) const { return sponsored_.count(chatId) > 0; }
    // The chat's ad; none when it has none or was not looked at.
    std::optional<TelegramSponsored> of(const QString& chatId) const;
    EventStream<QString>& changes() { return changes_; }

private:
    std::map<QString, std::optional<TelegramSponsored>> sponsored_;
    EventStream<QString> changes_;
};

// What the current login state has seen: when it began, and whether its
// chats are known (after its first sync or its stored rooms).
class LoginRun {
public:
    explicit LoginRun(QDateTime start) : start_(std::move(start)), startMs_(msSince(start_)) {}
    // A new login state begins: none of its chats are known yet.
    void begin(QDateTime now) {
        start_ = std::move(now);
        startMs_ = msSince(start_);
        chatsKnown_ = false;
    }
    void chatsAreKnown() { chatsKnown_ = true; }
    bool chatsKnown() const { return chatsKnown_; }
    const QDateTime& start() const { return start_; }
    // The start in ms since the epoch (the lowest value when unknown), read
    // once: a local time costs a time zone look-up at every conversion.
    qint64 startMs() const { return startMs_; }

private:
    static qint64 msSince(const QDateTime& t) {
        return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    QDateTime start_;
    qint64 startMs_ = 0;
    bool chatsKnown_ = false;
};

// Messages hidden during this run: hidden at once, before the account data
// that lists them comes back.
class HiddenNow {
public:
    void hide(const QString& eventId) { ids_.insert(eventId); }
    const std::set<QString>& ids() const { return ids_; }

private:
    std::set<QString> ids_;
};

// Events loaded outside a timeline, by event id, remembering the order they
// came in so that trimming drops the oldest.
class EventCache {
public:
    void keep(const mx::EventPtr& event) {
        if (!event || event->eventId().isEmpty()) return;
        const QString id = event->eventId();
        auto& entry = events_[id];
        if (entry.event) order_.erase(entry.seq);
        entry = {event, ++seq_};
        order_.emplace(entry.seq, id);
    }
    // The event when it is kept for that room; null otherwise.
    mx::EventPtr find(const QString& roomId, const QString& eventId) const {
        const auto it = events_.find(eventId);
        return it != events_.end() && it->second.event->roomId() == roomId ? it->second.event : nullptr;
    }
    bool contains(const QString& eventId) const { return events_.count(eventId) > 0; }
    std::size_t size() const { return events_.size(); }
    void trimTo(std::size_t limit) {
        while (events_.size() > limit && !order_.empty()) {
            events_.erase(order_.begin()->second);
            order_.erase(order_.begin());
        }
    }

private:
    struct Entry {
        mx::EventPtr event;
        std::uint64_t seq = 0;
    };
    std::map<QString, Entry> events_;
    std::map<std::uint64_t, QString> order_;
    std::uint64_t seq_ = 0;
};

} // namespace tolm::matrix_service
