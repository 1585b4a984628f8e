#pragma once
// Orders of pinned chats and the folder document's reading. A pinned chat
// carries an order in the open interval (0, 1); lower comes first.

#include "data/chat_folders.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

inline constexpr const char* kChatFoldersType = "com.vantor.chat_folders";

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

// The folder document as read: "v" (1 unless a whole number), "folders"
// (objects only; not a list: none), the two keep flags (true only when true).
ChatFolders chatFoldersOf(const nlohmann::json& content);
// The document with the record's keys written over the stored one: keys the
// record does not hold, and keys whose reading the change left as it was,
// stay as stored.
nlohmann::json chatFoldersJson(const ChatFolders& folders, const nlohmann::json& stored);

} // namespace tolm
