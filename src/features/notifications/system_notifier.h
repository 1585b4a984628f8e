#pragma once
// The platform's notification service as the notification centre uses it.
// NoSystemNotifier shows nothing; the desktop one posts over the session
// bus (desktop_notifier.h).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "features/notifications/notification_records.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <set>

namespace tolm {

class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;
    // Prepares the platform's notification service; never fails and makes
    // no round trip to it (it runs before the first frame).
    virtual QCoro::Task<void> init() = 0;
    // Posts the notification, replacing the one of its room.
    virtual QCoro::Task<void> show(ChatNotification notification) = 0;
    virtual QCoro::Task<void> cancel(QString roomId) = 0;
    virtual QCoro::Task<void> cancelAll() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<bool> isAllowed() = 0;
    virtual QCoro::Task<void> openSettings() { co_return; }
    // Room ids of notifications the user opened.
    virtual EventStream<QString>& taps() = 0;
    // Answers given from notification actions; none by default.
    virtual EventStream<NotificationAnswer>& answers() { return noAnswers_; }
    // Which chats still exist (conversation shortcuts); nothing by default.
    virtual QCoro::Task<void> keepConversations(std::set<QString>) { co_return; }
    // Awaited when the app comes back to the front.
    virtual QCoro::Task<void> backInFront() { co_return; }

private:
    EventStream<NotificationAnswer> noAnswers_;
};

class NoSystemNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification) override { co_return; }
    QCoro::Task<void> cancel(QString) override { co_return; }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }

private:
    EventStream<QString> taps_;
};

extern const Provider<std::shared_ptr<SystemNotifier>> systemNotifierProvider;

} // namespace tolm
