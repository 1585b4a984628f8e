/*
 * Passes folder requests to the bridge, each wrapped in the service's guard and run in tasks_ so
 * that it ends with the part.
 */
#include "data/matrix/telegram_folder_lists.h"

#include "data/bridges/telegram_folder_routes.h"
#include "data/matrix/core.h"

namespace tolm::matrix_service {

namespace {

// Turns the empty account into none, since an optional holding "" would still count as a login: ""
// gives none, "42" gives "42".
std::optional<QString> loginOf(const QString& account) {
    if (account.isEmpty()) return std::nullopt;
    return account;
}

} // namespace

TelegramFolderLists::TelegramFolderLists(Core& shared, std::shared_ptr<mx::Client> client)
    : Part(shared, std::move(client)) {}

TelegramFolderLists::~TelegramFolderLists() = default;

QCoro::Task<TelegramFolders> TelegramFolderLists::telegramFolders(QString account) {
    auto action = [this, account]() { return fetchTelegramFolders(core.telegram(), loginOf(account)); };
    auto guarded = core.guard<TelegramFolders>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<TelegramFolderPull> TelegramFolderLists::telegramPullFolder(QString folderId, QString account) {
    // Copies the arguments, so the action does not depend on the coroutine's own parameters.
    auto action = [this, folderId, account]() {
        return pullTelegramFolder(core.telegram(), folderId, loginOf(account));
    };
    auto guarded = core.guard<TelegramFolderPull>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

} // namespace tolm::matrix_service
