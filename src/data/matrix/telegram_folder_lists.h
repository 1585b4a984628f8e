#pragma once
// The Telegram chat folders of the user's Telegram accounts, as the Telegram
// bridge keeps them, and asking the bridge to bring over the chats a folder
// lacks (data/bridges/telegram_folder_routes.h). The account "" is the
// bridge's default login. Each runs inside the service's guard and ends
// quietly with the part.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/telegram_folder_ops.h"

namespace tolm::matrix_service {

class TelegramFolderLists final : public Part, public TelegramFolderOps {
public:
    TelegramFolderLists(Core& shared, std::shared_ptr<mx::Client> client);
    ~TelegramFolderLists() override;

    QCoro::Task<TelegramFolders> telegramFolders(QString account) override;
    QCoro::Task<TelegramFolderPull> telegramPullFolder(QString folderId, QString account) override;

private:
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm::matrix_service
