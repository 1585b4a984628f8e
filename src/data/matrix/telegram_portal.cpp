/*
 * Finds the room id and login of a Telegram portal, and starts bridge calls nobody waits for in
 * the service's own task scope.
 */
#include "data/matrix/telegram_portal.h"

#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"

namespace tolm::matrix_service {

std::optional<TelegramPortal> telegramPortalOf(Core& core, const mx::Room& room) {
    const auto portal = core.bridgeRoom(room);
    if (!portal || portal->network != ChatNetwork::telegram) return std::nullopt;
    return TelegramPortal{room.id(), portal->receiver};
}

std::optional<TelegramPortal> telegramPortalOf(Core& core, const mx::Client& client, const QString& chatId) {
    auto room = client.room(chatId);
    if (!room) return std::nullopt;
    return telegramPortalOf(core, *room);
}

namespace {

QCoro::Task<void> quietly(Core& core, std::function<QCoro::Task<void>()> call) {
    try {
        // Called inside the try, so a throw before any task exists is dropped too. The call
        // parameter stays in this coroutine's frame, keeping its captures alive meanwhile.
        auto task = call();
        co_await core.tasks().run(std::move(task));
    } catch (const TaskCancelled&) {
        // Cancellation must pass through, or the scope's cancel would look like a finished call.
        throw;
    } catch (...) {
        // Best effort: the mark is kept here either way.
    }
}

} // namespace

void mirrorToTelegram(Core& core, std::function<QCoro::Task<void>()> call) {
    core.tasks().spawn(quietly(core, std::move(call)));
}

} // namespace tolm::matrix_service
