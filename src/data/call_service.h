#pragma once
// What screens see of calls: the current call, its changes and the user's
// actions on it. Screens read the service from callServiceProvider and never
// reach the network's call service directly. NoCallService has no calls at
// all; the call router is the one the app binds once calls exist.

#include "base/feed.h"
#include "data/calls/call_info.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

class CallService {
public:
    virtual ~CallService() = default;
    // The current call, null when there is none.
    virtual CallInfoPtr call() const = 0;
    // Every new state of the current call (null when it was cleared); no replay.
    virtual EventStream<CallInfoPtr>& changes() = 0;

    // Places a call in a direct chat.
    virtual QCoro::Task<void> start(QString chatId, bool video) = 0;
    // Answers the ringing call.
    virtual QCoro::Task<void> answer() = 0;
    // Refuses the ringing call; busy when the call system's decline refuses it.
    // The default lives here only: overrides take the argument as given.
    virtual QCoro::Task<void> decline(bool busy = false) = 0;
    // Ends any call.
    virtual QCoro::Task<void> hangUp() = 0;
    // Prepares the answer of a call accepted in the call system before its invite came.
    virtual QCoro::Task<void> expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                           bool video) = 0;
    virtual QCoro::Task<void> setMuted(bool muted) = 0;
    virtual QCoro::Task<void> setCamera(bool on) = 0;
    virtual QCoro::Task<void> flipCamera() = 0;
    virtual QCoro::Task<void> setSpeaker(bool on) = 0;
};

// No calls: nothing current, no changes, every action done at once.
class NoCallService final : public CallService {
public:
    CallInfoPtr call() const override { return nullptr; }
    EventStream<CallInfoPtr>& changes() override { return changes_; }

    QCoro::Task<void> start(QString, bool) override { co_return; }
    QCoro::Task<void> answer() override { co_return; }
    QCoro::Task<void> decline(bool) override { co_return; }
    QCoro::Task<void> hangUp() override { co_return; }
    QCoro::Task<void> expectAnswer(QString, QString, QString, QString, bool) override { co_return; }
    QCoro::Task<void> setMuted(bool) override { co_return; }
    QCoro::Task<void> setCamera(bool) override { co_return; }
    QCoro::Task<void> flipCamera() override { co_return; }
    QCoro::Task<void> setSpeaker(bool) override { co_return; }

private:
    EventStream<CallInfoPtr> changes_;
};

} // namespace tolm
