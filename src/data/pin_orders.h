#pragma once
// Orders of pinned chats: a pinned chat carries an order in the open
// interval (0, 1); lower comes first.

#include "data/chat_folders.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// The order of a chat pinned on top of chats with these orders: 0.5 when
// none has one, else half the smallest when that stays above 1e-9, else
// none (the others must be renumbered).
std::optional<double> topPinOrder(const std::vector<std::optional<double>>& orders);

// The orders to write so that the chats rise in the given sequence, known
// their current orders: nothing when they already rise; only one chat's
// when the others rise without it and its neighbours (0 and 1 at the ends)
// leave more than 2e-9 between them; else (i + 1) / (n + 1) for each, only
// those that change.
std::vector<std::pair<QString, double>> pinOrdersFor(const std::vector<QString>& chatIds,
                                                     const std::vector<std::optional<double>>& known);

} // namespace tolm
