#pragma once
// The chat list's own organisation, kept on the home server so that every
// device sees it: the chat folders as one account-data document, pinned
// chats as the m.favourite tag with an order, archived chats as the
// m.lowpriority tag with the time of archiving. An archived chat goes back
// to the main list when somebody else writes in it, unless the user asked
// to keep it there.

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/matrix/write_queue.h"
#include "data/matrix/part.h"
#include "data/ops/folder_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Room;
class Event;
struct SyncUpdate;
}

namespace tolm::matrix_service {

inline constexpr const char* kArchivedAtKey = "com.vantor.archived_at";

class ChatList;
class Push;

class Folders final : public Part, public FolderOps {
public:
    Folders(Core& shared, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList);
    ~Folders();

    // The folder document while the chats are known; none without one.
    FeedPtr<std::optional<ChatFolders>> watchFolders() override;
    // One change of the document at a time, each read from the server
    // first; a document of a newer version is refused (notAllowed).
    QCoro::Task<void> updateFolders(FoldersChange change) override;
    // Pinned on top of the chats pinned in the same list (main or archive).
    QCoro::Task<void> setPinned(QString chatId, bool pinned) override;
    // The pinned chats in the order the user arranged them; as few orders
    // as possible are written.
    QCoro::Task<void> reorderPinned(std::vector<QString> chatIds) override;
    // Archiving and unarchiving also unpin.
    QCoro::Task<void> setArchived(QString chatId, bool archived) override;

private:
    using Tags = nlohmann::json;  // tag name -> content object

    QCoro::Task<void> writeFolders(FoldersChange change);
    QCoro::Task<void> pin(QString chatId, bool pinned);
    QCoro::Task<void> reorder(std::vector<QString> chatIds);
    QCoro::Task<void> archive(QString chatId, bool archived);
    QCoro::Task<void> writePinOrders(std::vector<QString> chatIds, std::vector<std::optional<double>> known);
    QCoro::Task<void> putTag(std::shared_ptr<mx::Room> room, Tags& tags, QString tag, nlohmann::json content);
    QCoro::Task<void> dropTag(std::shared_ptr<mx::Room> room, Tags& tags, QString tag);
    QCoro::Task<void> showTags(std::shared_ptr<mx::Room> room, Tags tags);
    std::vector<std::shared_ptr<mx::Room>> pinnedBeside(const mx::Room& room) const;
    // Takes archived chats with a new message from somebody else back.
    void afterSync(const mx::SyncUpdate& update);
    QCoro::Task<void> unarchive(QString chatId);
    // Some folder of the set takes the chat by its rules.
    bool inSomeFolder(const ChatFolders& folders, const QString& chatId) const;

    WriteQueue writes_;
    TaskScope tasks_;
    // chats whose automatic unarchive runs now
    std::set<QString> unarchiving_;
    Subscription syncs_;
    Push& push_;
    ChatList& chatList_;
};

// A message that may take a chat out of the archive: a message, encrypted
// message or sticker that is neither redacted nor an edit.
bool isNewMessage(const mx::Event& event);
// "com.vantor.archived_at" of the m.lowpriority tag when a whole number,
// else the time of the room's creation event, else 0 (ms).
qint64 archivedAtOf(const mx::Room& room);

// A fresh copy of the room's tags: every tag with its content when that is
// an object, an empty object otherwise.
nlohmann::json tagsOf(const mx::Room& room);
// The order of the room's m.favourite tag when it is a number.
std::optional<double> pinOrderOf(const mx::Room& room);
bool isArchived(const mx::Room& room);

} // namespace tolm::matrix_service
