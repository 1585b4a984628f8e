#pragma once
// The call service the app binds: it sends each action to the service that
// serves the current call and republishes the current call whenever a
// wrapped service reports a change. Calls run only on the own network, so
// that service serves every call; a Telegram call is answered on the phone
// and never reaches it.

#include "base/feed.h"
#include "data/call_service.h"

#include <memory>
#include <vector>

namespace tolm {

class CallRouter final : public CallService {
public:
    explicit CallRouter(std::unique_ptr<CallService> ownNetwork);
    CallRouter(const CallRouter&) = delete;
    CallRouter& operator=(const CallRouter&) = delete;

    CallInfoPtr call() const override;
    // Delivered inside the wrapped service's own delivery.
    EventStream<CallInfoPtr>& changes() override { return changes_; }

    QCoro::Task<void> start(QString chatId, bool video) override;
    QCoro::Task<void> answer() override;
    QCoro::Task<void> decline(bool busy) override;
    QCoro::Task<void> hangUp() override;
    // A Telegram call's id is ignored: the own network never sees its invite.
    QCoro::Task<void> expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                   bool video) override;
    QCoro::Task<void> setMuted(bool muted) override;
    QCoro::Task<void> setCamera(bool on) override;
    QCoro::Task<void> flipCamera() override;
    QCoro::Task<void> setSpeaker(bool on) override;

private:
    // The service acting for the current call.
    CallService& current() { return *ownNetwork_; }

    std::unique_ptr<CallService> ownNetwork_;
    EventStream<CallInfoPtr> changes_;
    std::vector<Subscription> wrapped_;  // declared last: dropped before what they reach
};

} // namespace tolm
