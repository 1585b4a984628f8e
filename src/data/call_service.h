#pragma once
// What the app sees of calls: the current call and its changes. The call
// state itself (CallInfo) comes with the call machine; NoCallService never
// has a call.

#include "base/feed.h"

#include <memory>

namespace tolm {

struct CallInfo;  // defined with the call machine; compared by identity

class CallService {
public:
    virtual ~CallService() = default;
    // The current call, none when there is none.
    virtual std::shared_ptr<const CallInfo> call() const = 0;
    // Every new state of the current call (none when it was cleared); no replay.
    virtual EventStream<std::shared_ptr<const CallInfo>>& changes() = 0;
};

class NoCallService final : public CallService {
public:
    std::shared_ptr<const CallInfo> call() const override { return nullptr; }
    EventStream<std::shared_ptr<const CallInfo>>& changes() override { return changes_; }

private:
    EventStream<std::shared_ptr<const CallInfo>> changes_;
};

} // namespace tolm
