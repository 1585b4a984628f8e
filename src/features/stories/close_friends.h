#pragma once
// The close friends of a Telegram account (none: the bridge's default
// login): loaded from the bridge while someone watches, dropped after a save
// so the next reader sees the bridge's list; and the editor of that list
// alone, reached from the Telegram settings.

#include "base/registry/registry.h"
#include "data/telegram/telegram_stories.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class ChatService;

extern const FutureFamily<std::vector<StoryPerson>, std::optional<QString>> closeFriendsProvider;

// The account's close friends once loaded; a ChatException of the load throws.
QCoro::Task<std::vector<StoryPerson>> loadCloseFriends(ProviderContainer& container, std::optional<QString> account);
// Saves the list and drops the cached one; the list the bridge holds now.
QCoro::Task<std::vector<StoryPerson>> saveCloseFriendsOf(ProviderContainer& container,
                                                         std::shared_ptr<ChatService> service,
                                                         std::vector<std::int64_t> peers,
                                                         std::optional<QString> account);

// The audience sheet on the close-friends list alone, over from; ends when
// the list is saved or left.
QCoro::Task<void> editCloseFriends(QWidget* from, std::optional<QString> account);

} // namespace tolm
