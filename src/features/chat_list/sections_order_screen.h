#pragma once
// "Order of networks": the sections of the main list divided by network in
// their shown order, dragged into a new one that is stored in the folder
// set at once. A failed write brings the stored order back. Element keys:
// "sections-order-screen", "sections-order-list".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QWidget>

#include <memory>
#include <vector>

class QListWidget;

namespace tolm {
class ChatService;
class FolderChanges;
class ProviderContainer;
} // namespace tolm

namespace tolm::chatlist {

class MainSectionsOrderScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<FolderChanges> folders;
    };

    explicit MainSectionsOrderScreen(Uses uses, QWidget* parent = nullptr);
    ~MainSectionsOrderScreen() override;

    // The section ids as shown.
    std::vector<QString> shownIds() const;
    // A drop: the section at from moves to to (positions in the shown list).
    void moveSection(int from, int to);

private:
    void show();
    QCoro::Task<void> writeOrder(std::vector<QString> order);

    std::shared_ptr<FolderChanges> folders_;
    ChatFolders shown_;
    std::vector<ChatSummaryPtr> chats_;
    QListWidget* list_ = nullptr;
    std::shared_ptr<ChatRowsFeed> feed_;
    Subscription chatsWatch_;
    Subscription foldersWatch_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
