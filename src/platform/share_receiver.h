#pragma once
// Content that another program shares into the app (the system's share
// action) arrives through a share receiver. This platform has none: the
// provider keeps the receiver that never delivers anything, and a platform
// with a share intake binds its own.

#include "base/feed.h"
#include "base/registry/registry.h"

#include <QVariantList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tolm {

// One batch of shared content, as the platform's receiver gives it.
struct SharedItems {
    QVariantList items;

    bool operator==(const SharedItems&) const = default;
};

class ShareReceiver {
public:
    virtual ~ShareReceiver() = default;
    // Every batch shared while the app runs (none replayed).
    virtual EventStream<SharedItems>& incoming() = 0;
    // The batch shared before anyone listened, once; none when there is none.
    virtual QCoro::Task<std::optional<SharedItems>> takePending() = 0;
};

// No share intake: nothing arrives, nothing waits.
class NoShareReceiver final : public ShareReceiver {
public:
    EventStream<SharedItems>& incoming() override { return incoming_; }
    QCoro::Task<std::optional<SharedItems>> takePending() override { co_return std::nullopt; }

private:
    EventStream<SharedItems> incoming_;
};

// One constant NoShareReceiver, kept on this platform.
extern const Provider<std::shared_ptr<ShareReceiver>> shareReceiverProvider;

} // namespace tolm
