#pragma once
// Listens to the share receiver for as long as the phone home is shown:
// every batch shared into the app goes to one handler, and so does the batch
// that waited from before the start, taken right after it. What the handler
// does is the platform's: with no receiver (this platform) nothing arrives.

#include "base/feed.h"
#include "base/task_scope.h"
#include "platform/share_receiver.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace tolm {

class ProviderContainer;

class ShareHost : public QObject {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<ShareReceiver> receiver;
        // The handling of one batch; none on this platform, which has no
        // intake to hand anything to.
        std::function<void(const SharedItems&)> share;
    };

    // Lives with child, the view it sits around, which it leaves as it is.
    ShareHost(Uses uses, QWidget* child);
    ~ShareHost() override;

private:
    void share(const SharedItems& items);
    QCoro::Task<void> takePending();

    Uses uses_;
    Subscription incoming_;
    TaskScope tasks_;  // last: cancelled first
};

// The host's uses as the container holds them.
ShareHost::Uses shareHostUses(ProviderContainer& container);

} // namespace tolm
