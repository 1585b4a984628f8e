#pragma once
// The one set, for the run, of the Telegram chats whose bridge refused to
// make polls: the new poll page adds to it, the conversation stops offering
// polls there.

#include "base/registry/registry.h"
#include "data/telegram/telegram_poll.h"

#include <memory>

namespace tolm {

extern const Provider<std::shared_ptr<TelegramPollsOff>> telegramPollsOffProvider;

} // namespace tolm
