/*
 * Works out sort orders for pinned chats, trying a small change before a full renumbering. A new
 * top chat gets half the smallest order, a single misplaced chat gets the midpoint of its
 * neighbours, and otherwise the chats are spaced evenly.
 */
#include "data/pin_orders.h"

#include <algorithm>
#include <cmath>

namespace tolm {

std::optional<double> topPinOrder(const std::vector<std::optional<double>>& orders) {
    std::optional<double> smallest;
    for (const auto& o : orders)
        if (o && (!smallest || *o < *smallest)) smallest = *o;
    if (!smallest) return 0.5;
    // Starting from 0.5, halving works 28 times before the result falls to 1e-9 or less.
    const double half = *smallest / 2;
    if (half > 1e-9) return half;
    return std::nullopt;
}

namespace {

// Equal, missing or non-finite orders fail. A skip equal to the size leaves nothing out and tests
// the whole list.
bool rises(const std::vector<std::optional<double>>& orders, std::size_t skip) {
    std::optional<double> last;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (i == skip) continue;
        if (!orders[i] || !std::isfinite(*orders[i])) return false;
        if (last && !(*orders[i] > *last)) return false;
        last = orders[i];
    }
    return true;
}

} // namespace

std::vector<std::pair<QString, double>> pinOrdersFor(const std::vector<QString>& chatIds,
                                                     const std::vector<std::optional<double>>& known) {
    const std::size_t n = std::min(chatIds.size(), known.size());
    std::vector<std::optional<double>> orders(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(n));
    if (rises(orders, n)) return {};
    const bool allKnown = std::all_of(orders.begin(), orders.end(), [](const auto& o) { return o && std::isfinite(*o); });
    // A chat without an order renumbers them all: its place is not known.
    for (std::size_t i = 0; allKnown && i < n; ++i) {
        // For 0.2, 0.9, 0.4 the rest rises without the second, which then gets 0.3.
        if (!rises(orders, i)) continue;
        const double before = i == 0 ? 0.0 : *orders[i - 1];
        const double after = i + 1 == n ? 1.0 : *orders[i + 1];
        if (after - before > 2e-9) return {{chatIds[i], before + (after - before) / 2}};
    }
    std::vector<std::pair<QString, double>> out;
    for (std::size_t i = 0; i < n; ++i) {
        const double order = static_cast<double>(i + 1) / static_cast<double>(n + 1);
        // Three chats get 0.25, 0.5 and 0.75; one already at its value is not written.
        if (!orders[i] || *orders[i] != order) out.emplace_back(chatIds[i], order);
    }
    return out;
}

} // namespace tolm
