#pragma once
// Whether the call screen is showing: the call host reads it before opening
// the screen, and the call bar hides while it is true.

#include "base/feed.h"
#include "base/registry/registry.h"

namespace tolm {

class CallScreenOpen final : public Notifier<bool> {
public:
    CallScreenOpen() : Notifier<bool>(false) {}
    bool open() const { return state(); }
    // Does nothing once disposed (the provider that held it is gone).
    void set(bool value);
    void dispose() { disposed_ = true; }
    // Every change of the value; no replay.
    EventStream<bool>& changes() { return changes_; }
    // The call bar asks the call host to show the screen again.
    void requestOpen() {
        if (!disposed_) requests_.emit(true);
    }
    EventStream<bool>& openRequests() { return requests_; }

private:
    bool disposed_ = false;
    EventStream<bool> changes_;
    EventStream<bool> requests_;
};

extern const NotifierProvider<CallScreenOpen> callScreenOpenProvider;

} // namespace tolm
