#pragma once
// The groups part of the chat service: the room-level operations every kind
// of chat shares: the live chat details, creating groups, renaming, the
// picture, members in and out, leaving, deleting a bridged chat through its
// bridge, and the memory report and trimming. (Muting is answered by the
// push part.)

#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/ops/group_ops.h"

namespace tolm::matrix_service {

class Leaving;
class Push;

class Groups final : public Part, public GroupOps {
public:
    Groups(Core& shared, std::shared_ptr<mx::Client> client, Leaving& leaving, Push& push)
        : Part(shared, std::move(client)), leaving_(leaving), push_(push) {}

    // One live record of the chat while the feed lives; none while nobody
    // is signed in, the client does not know the room or the user has not
    // joined it. The room stays held as long as the feed lives.
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) override;

    // ---- guarded; the chat operations with the chat id (a gone chat: chatGone)
    // A private group of the own network with the new-group power levels;
    // the members are invited. Waits until a sync brings the room as joined.
    QCoro::Task<QString> createGroup(QString name, std::vector<QString> members,
                                     std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> renameChat(QString chatId, QString name) override;
    // None clears the picture.
    QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> addMember(QString chatId, QString userId) override;
    QCoro::Task<void> removeMember(QString chatId, QString userId) override;
    // Leaves, then forgets on the server (a failure of that is ignored).
    QCoro::Task<void> leaveChat(QString chatId) override;
    // Asks the chat's bridge to delete the chat on its network, then deletes
    // it here; a chat the server reports gone counts as done.
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) override;

    // The rooms the client knows, those fully loaded, the member events they
    // hold and the service's open timelines.
    ServiceMemory memory() const override;
    // Releases every room that no watcher holds, at once.
    QCoro::Task<void> trimMemory() override;

private:
    QCoro::Task<QString> makeGroup(QString name, std::vector<QString> members,
                                   std::optional<OutgoingFile> picture);
    QCoro::Task<void> putAvatar(QString chatId, std::optional<OutgoingFile> picture);
    QCoro::Task<void> leaveRoom(QString chatId);
    QCoro::Task<void> askBridgeToDelete(QString chatId, bool forEveryone);
    // Runs action guarded for the chat, inside the service's task scope.
    QCoro::Task<void> forChat(QString chatId, std::function<QCoro::Task<void>()> action);

    Leaving& leaving_;
    Push& push_;
};

} // namespace tolm::matrix_service
