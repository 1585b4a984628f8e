/*
 * Defines the provider whose factory makes a default-built TelegramPollsOff and reads no other
 * provider.
 */
#include "features/polls/polls_off.h"

namespace tolm {

const Provider<std::shared_ptr<TelegramPollsOff>> telegramPollsOffProvider(
    QStringLiteral("telegramPollsOffProvider"),
    [](Ref&) -> std::shared_ptr<TelegramPollsOff> { return std::make_shared<TelegramPollsOff>(); });

} // namespace tolm
