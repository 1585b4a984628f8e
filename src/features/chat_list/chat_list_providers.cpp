#include "features/chat_list/chat_list_providers.h"

#include "data/providers.h"

namespace tolm {

const Provider<std::shared_ptr<FolderChanges>> folderChangesProvider(
    QStringLiteral("folderChangesProvider"), [](Ref& ref) -> std::shared_ptr<FolderChanges> {
        std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        // The changes borrow the service's folder operations: the service
        // lives as long as they do.
        return std::shared_ptr<FolderChanges>(
            new FolderChanges(service->folders(),
                              [](const std::optional<ChatFolders>& stored) { return withPresets(stored, {}); }),
            [service](FolderChanges* changes) { delete changes; });
    });

} // namespace tolm
