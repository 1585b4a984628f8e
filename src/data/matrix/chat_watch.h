#pragma once
// The start shared by the live watches of one chat: wait until the chat's
// room is known, then push once and again after every sync that names it.

#include "data/matrix/core.h"
#include "matrix_client/client.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tolm::matrix_service {

// Watch needs: core, chatId, service (a cancel token), syncs (a
// subscription), alive() and push(). False when the watch went first.
template <class Watch>
QCoro::Task<bool> followChat(std::shared_ptr<Watch> self) {
    if (!self->client->room(self->chatId)) {
        std::weak_ptr<Watch> weak = self;
        std::function<bool()> giveUp = [weak] {
            auto w = weak.lock();
            return !w || !w->alive();
        };
        auto known = self->core->roomOnceKnown(self->chatId, giveUp);
        auto room = co_await self->service.run(std::move(known));
        if (!room || !self->alive()) co_return false;
    }
    self->push();
    std::weak_ptr<Watch> weak = self;
    const QString id = self->chatId;
    self->syncs = self->client->syncs().listen([weak, id](const mx::SyncUpdatePtr& update) {
        auto w = weak.lock();
        if (w && update && update->joined(id)) w->push();
    });
    co_return true;
}

} // namespace tolm::matrix_service
