/*
 * Updates compare with what is already held, so that a caller or listener can react to changes
 * alone, and lookups answer none for an unknown id. The delivery reports are also bounded, which
 * needs their map and their order queue to hold the same ids at all times.
 */
#include "data/matrix/books.h"

#include <algorithm>

namespace tolm::matrix_service {

std::optional<TelegramDelivery> telegramDeliveryOf(const QString& status) {
    if (status == QLatin1String("SUCCESS")) return TelegramDelivery::delivered;
    if (status == QLatin1String("PENDING")) return TelegramDelivery::pending;
    if (status == QLatin1String("FAIL_RETRIABLE") || status == QLatin1String("FAIL_PERMANENT"))
        return TelegramDelivery::failed;
    return std::nullopt;
}

void DeliveryBook::note(const QString& eventId, TelegramDelivery delivery) {
    // The old place in the queue must go too, or reaching it later would drop the newer report.
    // The scan is spared for an id not yet known.
    if (deliveries_.erase(eventId)) std::erase(order_, eventId);
    deliveries_[eventId] = delivery;
    order_.push_back(eventId);
    while (order_.size() > limit) {
        deliveries_.erase(order_.front());
        order_.pop_front();
    }
}

std::optional<TelegramDelivery> DeliveryBook::of(const QString& eventId) const {
    auto it = deliveries_.find(eventId);
    if (it == deliveries_.end()) return std::nullopt;
    return it->second;
}

void DeliveryBook::clear() {
    deliveries_.clear();
    order_.clear();
}

std::optional<int> MutedUnreadCounts::of(const QString& chatId) const {
    auto it = counts_.find(chatId);
    if (it == counts_.end()) return std::nullopt;
    return it->second;
}

bool MutedUnreadCounts::keep(const QString& chatId, int count) {
    auto [it, fresh] = counts_.try_emplace(chatId, count);
    // A first count is a change even when it is 0.
    if (fresh) return true;
    if (it->second == count) return false;
    it->second = count;
    return true;
}

void SponsoredBook::note(const QString& chatId, std::optional<TelegramSponsored> found) {
    const auto idOf = [](const std::optional<TelegramSponsored>& s) -> std::optional<QString> {
        if (!s) return std::nullopt;
        return s->eventId;
    };
    auto it = sponsored_.find(chatId);
    const bool had = it != sponsored_.end();
    if (had && idOf(it->second) == idOf(found)) return;
    // A first look that finds no ad is stored silently; a later ad, or its disappearance, is told.
    const bool tell = found.has_value() || had;
    // Stored before the emission, so a listener that calls of() gets the new ad.
    sponsored_.insert_or_assign(chatId, std::move(found));
    if (tell) changes_.emit(chatId);
}

std::optional<TelegramSponsored> SponsoredBook::of(const QString& chatId) const {
    auto it = sponsored_.find(chatId);
    if (it == sponsored_.end()) return std::nullopt;
    return it->second;
}

} // namespace tolm::matrix_service
