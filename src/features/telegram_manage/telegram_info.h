#pragma once
// The cached chat information and administrators of a Telegram chat (or an
// own group, which the chat service answers behind the same operations), and
// how management screens read them: only while the chat can be managed, and
// closing themselves the moment it no longer can.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "data/telegram/telegram_chat_info.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace tolm {

// The chat's information as the chat service answers it; absent until
// answered and for chats that have none (a failure reads as none too).
// Dropped when nothing watches it; made again on sign-in and sign-out.
extern const FutureFamily<std::optional<TelegramChatInfo>, QString> telegramChatInfoProvider;

// The chat's creator and administrators; an empty list until known.
extern const FutureFamily<std::vector<TelegramMember>, QString> telegramAdminsProvider;

// Asks the chat's information and administrators again, each only where a
// screen already holds it (nothing is asked for a chat nobody shows).
void refreshTelegramInfo(ProviderContainer& container, const QString& chatId);

// The chat's information while it can be managed: absent when the bridge
// lacks its routes (TelegramManageOff holds the chat; "*" alone does not
// count), while none is known, or when the bridge does not let the user
// manage it. Watching this provider rebuilds a screen on every change of
// either source.
extern const ProviderFamily<std::optional<TelegramChatInfo>, QString> managedTelegramInfoProvider;

std::optional<TelegramChatInfo> managedTelegramInfo(ProviderContainer& container, const QString& chatId);
// The same, with onChange called on each change for the subscription's life
// (now: also at once with what is known).
[[nodiscard]] Subscription watchManagedTelegramInfo(ProviderContainer& container, const QString& chatId,
                                                    std::function<void(const std::optional<TelegramChatInfo>&)> onChange,
                                                    bool now = false);

// Closes screen's page (when it is the top page of its stack and not the
// first) the moment the chat is added to TelegramManageOff; a set that
// already held the chat closes nothing. Lives as long as screen.
void closeWhenUnmanaged(QWidget* screen, ProviderContainer& container, const QString& chatId);
// The same, following the set of unmanaged chats a screen's Uses holds.
void closeWhenUnmanaged(QWidget* screen, const Watched<std::set<QString>>& manageOff, const QString& chatId);

} // namespace tolm
