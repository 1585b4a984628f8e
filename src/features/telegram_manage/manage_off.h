#pragma once
// The chats whose management the Telegram bridge cannot serve, for the rest
// of the signed-in run: a room id, or "*" when an action not tied to one
// chat (making a chat, joining by link) found the routes missing. Screens
// stop offering management there. The set lives in memory only and starts
// empty again whenever the signed-in state changes.

#include "base/registry/registry.h"

#include <QString>

#include <set>

namespace tolm {

// The id of actions that belong to no one chat.
inline constexpr const char* kManageOffAll = "*";

class TelegramManageOff final : public Notifier<std::set<QString>> {
public:
    TelegramManageOff() = default;
    // A new set with id added, so listeners hear of it; twice changes nothing.
    void add(const QString& id);
    bool holds(const QString& id) const { return state().count(id) > 0; }
};

// Made again (empty) on every sign-in and sign-out.
extern const NotifierProvider<TelegramManageOff> telegramManageOffProvider;

} // namespace tolm
