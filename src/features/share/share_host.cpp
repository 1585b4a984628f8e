/*
 * Subscribes one handler to the receiver's incoming batches and, on a later event loop turn, feeds
 * it the batch that was already waiting, so both ways end in share().
 */
#include "features/share/share_host.h"

#include "base/registry/registry.h"

#include <QTimer>
#include <QWidget>

namespace tolm {

ShareHost::Uses shareHostUses(ProviderContainer& container) {
    ShareHost::Uses uses;
    uses.receiver = container.read(shareReceiverProvider);
    return uses;
}

ShareHost::ShareHost(Uses uses, QWidget* child) : QObject(child), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("share-host"));
    // Without a receiver neither the subscription nor the timer is set up, so takePending() can
    // use the receiver unchecked.
    if (!uses_.receiver) return;
    incoming_ = uses_.receiver->incoming().listen([this](const SharedItems& items) { share(items); });
    // The waiting batch is taken on a later turn, not during the start.
    QTimer::singleShot(0, this, [this] { tasks_.spawn(takePending()); });
}

ShareHost::~ShareHost() { incoming_.cancel(); }

QCoro::Task<void> ShareHost::takePending() {
    std::optional<SharedItems> pending = co_await tasks_.run(uses_.receiver->takePending());
    if (pending) share(*pending);
}

void ShareHost::share(const SharedItems& items) {
    if (uses_.share) uses_.share(items);
}

} // namespace tolm
