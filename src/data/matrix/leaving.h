#pragma once
// Leaving and deleting chats, and chats that left the account elsewhere: the
// server's joined rooms are compared with the local ones at the right moments,
// vanished chats are removed locally and announced on goneChats.

#include "base/feed.h"
#include "data/matrix/part.h"
#include "data/ops/leaving_ops.h"

#include <QCoroTask>
#include <QString>

#include <set>
#include <vector>

namespace tolm::matrix_service {

class Leaving final : public Part, public LeavingOps {
public:
    explicit Leaving(Core& core, std::shared_ptr<mx::Client> client);

    // Leaves and forgets a chat; a chat that is gone already counts as done.
    QCoro::Task<void> deleteChat(QString chatId) override;
    // Room ids that left the account; replays nothing.
    EventStream<QString>& goneChats() override { return goneChats_; }
    // True only when the server no longer lists the chat as joined (the chat
    // is then dropped and announced); false whenever that cannot be told.
    QCoro::Task<bool> isGone(QString chatId);
    // Removes a room from the local state.
    QCoro::Task<void> forgetLocally(QString chatId);
    // Starts the gone-chats look; once, from the session's start.
    void watchGoneChats();
    // Ends the look and closes goneChats.
    void closeGoneChats();
    bool goneChatsClosed() const { return goneClosed_; }

private:
    QCoro::Task<void> dropGone(QString chatId);
    QCoro::Task<std::set<QString>> dropGoneChats();
    void lookAgainForGone();
    QCoro::Task<void> lookForGoneChats();

    EventStream<QString> goneChats_;
    bool goneClosed_ = false;
    std::set<QString> dropping_;
    bool goneLookDone_ = false;
    bool goneLookRunning_ = false;
    int goneGeneration_ = 0;
    int extraGoneLooks_ = 0;
    std::vector<Subscription> goneWatches_;
};

} // namespace tolm::matrix_service
