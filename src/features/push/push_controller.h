#pragma once
// Keeps one http pusher registered for the signed-in session where the
// platform has a push messaging service, remembers which pusher it
// registered, watches whether pushes really come for the messages the live
// sync announces, and publishes how pushes reach the device (PushMode). On
// the desktop the messaging service is the do-nothing one: the controller
// stays unavailable and registers nothing.

#include "base/clock.h"
#include "base/completion.h"
#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/notifications/notification_records.h"
#include "features/push/push_record_store.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class ChatService;
class IncomingOps;
class PusherOps;

enum class PushAvailability { available, notConfigured, noPlayServices };

struct PushDelivery {
    QString eventId;
    QString roomId;
    bool operator==(const PushDelivery&) const = default;
};

class PushMessaging {
public:
    virtual ~PushMessaging() = default;
    virtual QCoro::Task<PushAvailability> start() = 0;
    // The device's push token; fails when there is none.
    virtual QCoro::Task<QString> currentToken() = 0;
    virtual QCoro::Task<void> deleteToken() = 0;
    virtual EventStream<QString>& tokenChanges() = 0;
    virtual EventStream<PushDelivery>& deliveries() = 0;
};

class NoPushMessaging final : public PushMessaging {
public:
    QCoro::Task<PushAvailability> start() override { co_return PushAvailability::notConfigured; }
    QCoro::Task<QString> currentToken() override;
    QCoro::Task<void> deleteToken() override { co_return; }
    EventStream<QString>& tokenChanges() override { return tokens_; }
    EventStream<PushDelivery>& deliveries() override { return deliveries_; }

private:
    EventStream<QString> tokens_;
    EventStream<PushDelivery> deliveries_;
};

// The signed-in user and this device, once both are known.
struct PusherIdentity {
    QString userId;
    QString deviceId;
};

class PushController final : public SessionPush {
public:
    static constexpr std::chrono::milliseconds kStepLimit{20000};
    static constexpr std::chrono::milliseconds kStartLimit{10000};
    static constexpr std::chrono::milliseconds kPushWait{120000};
    static constexpr int kMisses = 3;

    struct Uses {
        std::shared_ptr<PushMessaging> messaging;
        GroupRef<IncomingOps> incoming;
        GroupRef<PusherOps> pushers;
        std::shared_ptr<PushRecordStore> store;
        std::function<std::optional<PusherIdentity>()> identity;
        std::function<QString()> language;
        std::shared_ptr<Clock> clock;
        // Told each debug line ("Push: ..."); none: the debug log.
        std::function<void(const QString&)> log;
    };

    explicit PushController(Uses uses);
    ~PushController() override;

    QCoro::Task<void> start() override;
    void onSignedIn(bool signedIn) override;
    void onConnected() override;
    PushMode mode() const override { return mode_; }
    EventStream<PushMode>& modes() override { return modes_; }
    // The current mode first, then every change.
    Subscription watchMode(std::function<void(const PushMode&)> onMode);
    void dispose() override;
    // Resolves when the queued steps so far have run.
    QCoro::Task<void> settled();

    bool registered() const { return registered_; }
    bool givenUp() const { return givenUp_; }
    int misses() const { return misses_; }

private:
    void queue(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> runQueue();
    QCoro::Task<void> startStep();
    QCoro::Task<void> registerStep();
    QCoro::Task<void> signOutStep(bool wasSignedIn);
    void failRegistration(bool stillWorks);
    void setMode(PushMode mode);
    void announced(const IncomingMessage& message);
    void delivered(const PushDelivery& delivery);
    void stopWatch();
    void say(const QString& line);
    template <class T>
    QCoro::Task<T> limited(QCoro::Task<T> task, std::chrono::milliseconds limit);

    Uses uses_;
    PushMode mode_ = PushMode::unavailable;
    EventStream<PushMode> modes_;
    bool closed_ = false;
    bool started_ = false;
    std::optional<bool> signedIn_;
    bool registered_ = false;
    bool givenUp_ = false;
    std::deque<std::function<QCoro::Task<void>()>> steps_;
    bool running_ = false;
    std::vector<Completion<void>> settledWaiters_;
    std::vector<Subscription> subscriptions_;
    std::map<QString, std::unique_ptr<TimerHandle>> waits_;
    std::vector<std::unique_ptr<TimerHandle>> spent_;
    std::set<QString> arrived_;
    int misses_ = 0;
    TaskScope tasks_;  // last: cancelled first
};

// The platform's push messaging service; none on the desktop.
extern const Provider<std::shared_ptr<PushMessaging>> pushMessagingProvider;

// The running app's pusher of the session: a push controller on the
// container's messaging service, record store and clock, identified by the
// Matrix session of service.
std::unique_ptr<SessionPush> makeSessionPush(ProviderContainer& container, std::shared_ptr<ChatService> service,
                                             std::function<QString()> language);

} // namespace tolm
