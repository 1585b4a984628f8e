#pragma once
// The groups part of the chat service: the room-level operations every kind
// of chat shares. Built: the live chat details, the memory report and
// trimming; the others keep their not-built defaults. (Muting is answered by
// the push part.)

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/not_built.h"

namespace tolm::matrix_service {

class Groups final : public Part, public NotBuiltGroup {
public:
    using Part::Part;

    // One live record of the chat while the feed lives; none while nobody
    // is signed in, the client does not know the room or the user has not
    // joined it. The room stays held as long as the feed lives.
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) override;

    // The rooms the client knows, those fully loaded, the member events they
    // hold and the service's open timelines.
    ServiceMemory memory() const override;
    // Releases every room that no watcher holds, at once.
    QCoro::Task<void> trimMemory() override;
};

} // namespace tolm::matrix_service
